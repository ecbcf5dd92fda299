// The fields of dialog 139, the Tambrel signal-response dialog.
#pragma once

#include <array>

#include "sigresp/fit_engine.h"
#include "sigresp/sr_state.h"

namespace tervalix::tambrel {

inline constexpr int kDialog = 139;
// Per input A..E (index 1..5).
inline constexpr std::array<int, kSrInputs + 1> kInputOnField = {0, 1177, 1178, 1179, 1180, 1181};
inline constexpr std::array<int, kSrInputs + 1> kInputSetField = {0, 1117, 1116, 1118, 1139, 1140};
inline constexpr std::array<int, kSrInputs + 1> kArrowField = {0, 1121, 1122, 1123, 1141, 1142};
inline constexpr std::array<int, kSrInputs + 1> kTransformField = {0, 1113, 1119, 1120, 1137, 1127};
inline constexpr int kResponseSet = 1131;
inline constexpr int kSingleInputArrow = 1125;
inline constexpr std::array<int, 4> kCombinationBlock = {1145, 1144, 1128, 1148};
inline constexpr int kExponentials = 1143;
inline constexpr int kCombination = 1128;
inline constexpr int kSpreading = 1134;
inline constexpr int kSpreadingLabel = 1135;
inline constexpr int kSsr = 1150;
inline constexpr int kPercentSsr = 1151;
inline constexpr int kOptionsButton = 1153;
inline constexpr int kMaxDelay = 1146;
inline constexpr int kMaxSpread = 1147;
inline constexpr int kGrid = 1007;
inline constexpr int kEstimate = 1152;
inline constexpr int kView = 1105;
inline constexpr int kFirstLabel = 1163;  // result labels 1163 to 1170
inline constexpr int kLastLabel = 1170;
inline constexpr int kStepSize = 1149;
inline constexpr int kMaxIterations = 1154;
inline constexpr int kConvLimit = 1157;
inline constexpr int kConvCycles = 1158;
inline constexpr int kMethod = 1159;
inline constexpr int kCriterion = 1160;
inline constexpr int kConfidence = 1161;
inline constexpr int kCcLimit = 1172;
inline constexpr int kDerivativeRange = 1174;
inline constexpr int kPlotAsYouGo = 1162;
// The fields the fitting engine reads its options from and shows its state in.
inline constexpr fit_field_set kFitFields = {kDialog,     kMaxIterations, kConvLimit,  kConvCycles,
                                             kMethod,     kCriterion,     kConfidence, kPlotAsYouGo,
                                             kFirstLabel, kEstimate,      kCcLimit,    kDerivativeRange};

}  // namespace tervalix::tambrel
