// The fields of dialog 139, the Tambrel signal-response dialog.
#pragma once

#include <array>

#include "resources/dialog_fields.h"
#include "sigresp/core/sr_state.h"
#include "sigresp/fit_engine.h"

namespace tervalix::tambrel {

namespace dialog = ui::tambrel;

inline constexpr int kDialog = dialog::kDialog;
// Per input A..E (index 1..5).
inline constexpr std::array<int, kSrInputs + 1> kInputOnField = {
    0, dialog::kInputOnA, dialog::kInputOnB, dialog::kInputOnC, dialog::kInputOnD, dialog::kInputOnE};
// Entry 0 is a filler, so that the input number itself is the index, as input_line<1> to
// input_line<5> use it. If kSrInputs grew without new entries here, the added inputs would get
// field 0.
inline constexpr std::array<int, kSrInputs + 1> kInputSetField = {
    0, dialog::kInputSetA, dialog::kInputSetB, dialog::kInputSetC, dialog::kInputSetD, dialog::kInputSetE};
inline constexpr std::array<int, kSrInputs + 1> kArrowField = {
    0, dialog::kArrowA, dialog::kArrowB, dialog::kArrowC, dialog::kArrowD, dialog::kArrowE};
inline constexpr std::array<int, kSrInputs + 1> kTransformField = {
    0, dialog::kTransformA, dialog::kTransformB, dialog::kTransformC, dialog::kTransformD, dialog::kTransformE};
inline constexpr int kResponseSet = dialog::kResponseSet;
inline constexpr int kSingleInputArrow = dialog::kSingleInputArrow;
// Counted from 0, unlike the arrays per input; entry 2 is the same control as kCombination.
inline constexpr std::array<int, 4> kCombinationBlock = {dialog::kCombinationArrow, dialog::kCombinationBox,
                                                        dialog::kCombination, dialog::kCombinationJoin};
inline constexpr int kExponentials = dialog::kExponentials;
inline constexpr int kCombination = dialog::kCombination;
inline constexpr int kSpreading = dialog::kSpreading;
inline constexpr int kSpreadingLabel = dialog::kSpreadingLabel;
inline constexpr int kSsr = dialog::kSsr;
inline constexpr int kPercentSsr = dialog::kPercentSsr;
inline constexpr int kOptionsButton = dialog::kOptionsButton;
// apply_arguments stores this field and kMaxSpread into their parameter slots after copying the
// whole value table, so they win over the values a replay's slot lines give.
inline constexpr int kMaxDelay = dialog::kMaxDelay;
inline constexpr int kMaxSpread = dialog::kMaxSpread;
// Rows count from 1; column 1 holds the value and column 2 the Fit box. A parameter with grid row
// 0 has no cell here.
inline constexpr int kGrid = dialog::kGrid;
// The button reads "Abort" while a fit runs, and show_fit_outcome puts "Estimate Values" back.
inline constexpr int kEstimate = dialog::kEstimate;
inline constexpr int kView = dialog::kView;
// Result line l goes to kFirstLabel + l, and an abort or error to kFirstLabel + 6, the seventh
// label.
inline constexpr int kFirstLabel = dialog::kResult1;  // the eight result labels, numbered in a row
inline constexpr int kLastLabel = dialog::kResult8;
inline constexpr int kStepSize = dialog::kStepSize;
inline constexpr int kMaxIterations = dialog::kMaxIterations;
inline constexpr int kConvLimit = dialog::kConvLimit;
inline constexpr int kConvCycles = dialog::kConvCycles;
inline constexpr int kMethod = dialog::kMethod;
inline constexpr int kCriterion = dialog::kCriterion;
inline constexpr int kConfidence = dialog::kConfidence;
inline constexpr int kCcLimit = dialog::kCcLimit;
inline constexpr int kDerivativeRange = dialog::kDerivativeRange;
// The recorded estimate command has no argument for this field, so a replay does not set it.
inline constexpr int kPlotAsYouGo = dialog::kPlotAsYouGo;
// The fields the fitting engine reads its options from and shows its state in.
inline constexpr fit_field_set kFitFields = {kDialog,     kMaxIterations, kConvLimit,  kConvCycles,
                                             kMethod,     kCriterion,     kConfidence, kPlotAsYouGo,
                                             kFirstLabel, kEstimate,      kCcLimit,    kDerivativeRange};

}  // namespace tervalix::tambrel
