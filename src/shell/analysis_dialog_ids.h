// The controls that the analysis dialogs share, by id. A dialog has those of
// them that its analysis offers.
#pragma once

namespace tervalix {

inline constexpr int kSaveDefaultsButton = 1011;  // "Save Parameters as Default"
inline constexpr int kPrintButton = 1012;         // "Print Results"
inline constexpr int kViewButton = 1013;          // "View Results"
inline constexpr int kCalculateButton = 1014;     // "Calculate"
inline constexpr int kStoreButton = 1016;         // "Store Results"
inline constexpr int kRecallButton = 1018;        // "Recall Results"
inline constexpr int kHandleField = 1019;         // the data set's handle
inline constexpr int kPairCalculateButton = 1088;  // "Calculate" of the two-series analyses

}  // namespace tervalix
