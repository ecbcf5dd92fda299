// The controls the analysis dialogs share stand under the same id in every
// dialog file that has them: the drivers address them by one id each.
#include "resources/dialog_fields.h"
#include "shell/analysis_dialog_ids.h"

namespace tervalix {

// These checks are made by the compiler: an id that differs stops the build of this file, and no
// test has to run. Renumbering a shared control therefore means changing its constant and each
// dialog listed with it together. A dialog is held to the shared id only once it has a line here.
static_assert(ui::approximate_entropy::kSaveDefaults == kSaveDefaultsButton);
static_assert(ui::pulse_analysis::kSaveDefaults == kSaveDefaultsButton);
static_assert(ui::pulse2_analysis::kSaveDefaults == kSaveDefaultsButton);
static_assert(ui::pulse4_analysis::kSaveDefaults == kSaveDefaultsButton);

static_assert(ui::approximate_entropy::kPrintResults == kPrintButton);
static_assert(ui::pulse_analysis::kPrintResults == kPrintButton);
static_assert(ui::pulse2_analysis::kPrintResults == kPrintButton);
static_assert(ui::pulse4_analysis::kPrintResults == kPrintButton);
static_assert(ui::deconv_analysis::kPrintResults == kPrintButton);
// The cosine dialog names this control kPrint instead of kPrintResults; only the id has to agree,
// not the name.
static_assert(ui::cosine_analysis::kPrint == kPrintButton);
static_assert(ui::monte_carlo_concordance::kPrintResults == kPrintButton);
static_assert(ui::cross_approximate_entropy::kPrintResults == kPrintButton);

static_assert(ui::pulse_analysis::kViewResults == kViewButton);
static_assert(ui::pulse2_analysis::kViewResults == kViewButton);
static_assert(ui::pulse4_analysis::kViewResults == kViewButton);
static_assert(ui::deconv_analysis::kViewResults == kViewButton);
static_assert(ui::cosine_analysis::kView == kViewButton);
static_assert(ui::monte_carlo_concordance::kViewResults == kViewButton);

// The concordance dialog is not in this group although it shares the print and view ids: its
// calculate button is held to kPairCalculateButton at the end.
static_assert(ui::approximate_entropy::kCalculate == kCalculateButton);
static_assert(ui::pulse_analysis::kCalculate == kCalculateButton);
static_assert(ui::pulse2_analysis::kCalculate == kCalculateButton);
static_assert(ui::pulse4_analysis::kCalculate == kCalculateButton);
static_assert(ui::deconv_analysis::kCalculate == kCalculateButton);
static_assert(ui::cosine_analysis::kCalculate == kCalculateButton);

static_assert(ui::pulse_analysis::kStoreResults == kStoreButton);
static_assert(ui::pulse2_analysis::kStoreResults == kStoreButton);
static_assert(ui::pulse4_analysis::kStoreResults == kStoreButton);
static_assert(ui::deconv_analysis::kStoreResults == kStoreButton);
// Storing is the only control for which gold_method is checked, so a driver cannot count on the
// other shared ids there.
static_assert(ui::gold_method::kStore == kStoreButton);

static_assert(ui::pulse_analysis::kRecallResults == kRecallButton);
static_assert(ui::pulse2_analysis::kRecallResults == kRecallButton);
static_assert(ui::pulse4_analysis::kRecallResults == kRecallButton);
static_assert(ui::deconv_analysis::kRecallResults == kRecallButton);

// Unlike the groups above, this one is about a field, and it is the only one that takes in
// periodic_analysis.
static_assert(ui::pulse_analysis::kHandle == kHandleField);
static_assert(ui::pulse2_analysis::kHandle == kHandleField);
static_assert(ui::pulse4_analysis::kHandle == kHandleField);
static_assert(ui::deconv_analysis::kHandle == kHandleField);
static_assert(ui::periodic_analysis::kHandle == kHandleField);
static_assert(ui::cosine_analysis::kHandle == kHandleField);

// The calculate buttons of these two dialogs answer to a constant of their own, so code shared
// with the dialogs of kCalculateButton has to be given the right one of the two.
static_assert(ui::monte_carlo_concordance::kCalculate == kPairCalculateButton);
static_assert(ui::cross_correlation::kCalculate == kPairCalculateButton);

}  // namespace tervalix
