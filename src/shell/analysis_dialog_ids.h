// The controls that the analysis dialogs share, by id, as Gantrelo's dialog
// file gives them: every other dialog that has one has it under the same id.
#pragma once

#include "resources/dialog_fields.h"

namespace tervalix {

inline constexpr int kSaveDefaultsButton = ui::cluster_analysis::kSaveDefaults;  // "Save Parameters as Default"
inline constexpr int kPrintButton = ui::cluster_analysis::kPrintResults;         // "Print Results"
inline constexpr int kViewButton = ui::cluster_analysis::kViewResults;           // "View Results"
inline constexpr int kCalculateButton = ui::cluster_analysis::kCalculate;        // "Calculate"
inline constexpr int kStoreButton = ui::cluster_analysis::kStoreResults;         // "Store Results"
inline constexpr int kRecallButton = ui::cluster_analysis::kRecallResults;       // "Recall Results"
inline constexpr int kHandleField = ui::cluster_analysis::kHandle;               // the data set's handle
// "Calculate" of the two-series analyses
inline constexpr int kPairCalculateButton = ui::cross_approximate_entropy::kCalculate;

}  // namespace tervalix
