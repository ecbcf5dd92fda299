// The drivers the main loop calls, one per algorithm row. An analysis
// installs its own; until then a row runs a placeholder loop that hands every
// event to HANDLE_COMMON_EVENT and leaves when the driver loop of every
// analysis would leave.
#include <array>

#include "data/data_store.h"
#include "platform/questions.h"
#include "shell/algorithm_table.h"
#include "shell/analysis_entry.h"
#include "shell/analysis_frame.h"
#include "shell/main_program.h"

namespace tervalix {

namespace {

// The program's make-up, installed once before its session begins: the
// process's, not a session's.
std::array<analysis_driver, kAlgorithmCount + 1> installed_drivers;

// The two-series analyses need a second data set before they start.
bool lacks_second_series(int row) {
  if (!ALGORITHM_ROW(row).needs_two_sets || DATA_SET_COUNT() >= 2) return false;
  const char* analysis = row == kConcordanceRow  ? "Monte-Carlo Concordance"
                         : row == kCorrelationRow ? "Cross-Correlation"
                                                  : "Cross-ApEn";
  message_box(kButtonsOk, kIconExclamation,
              std::string(analysis) + " requires two data sets.\nTherefore, please read another data set.",
              "Please get more data.");
  return true;
}

void placeholder_driver(int row) {
  if (lacks_second_series(row)) return;
  const int sets_at_entry = DATA_SET_COUNT();
  driver_event event;
  working_copy copy;
  copy.load();
  for (;;) {
    const driver_pass pass = next_driver_event(row, event, copy);
    if (pass == driver_pass::kLeave) return;
    if (pass == driver_pass::kSpreadsheetDone || pass == driver_pass::kDataSetChanged) copy.load();
    // Concordance works on the sets it found at its start.
    if (row == kConcordanceRow && DATA_SET_COUNT() != sets_at_entry) return;
  }
}

}  // namespace

void install_analysis_driver(int row, analysis_driver driver) { installed_drivers[row] = std::move(driver); }

void install_analysis(const analysis_entry& analysis) {
  install_analysis_driver(analysis.row, analysis.driver);
  for (const command_declaration& command : analysis.commands) declare_analysis_command(analysis.row, command);
}

void run_analysis_driver(int row) {
  if (installed_drivers[row]) {
    installed_drivers[row](row);
  } else {
    placeholder_driver(row);
  }
}

}  // namespace tervalix
