// The drivers the main loop calls, one per algorithm row. An analysis
// installs its own; until then a row runs a placeholder loop that hands every
// event to HANDLE_COMMON_EVENT and leaves when the driver loop of every
// analysis would leave.
#include <array>
#include <vector>

#include "data/data_store.h"
#include "platform/questions.h"
#include "shell/algorithm_table.h"
#include "shell/common_dispatcher.h"
#include "shell/data_spreadsheet.h"
#include "shell/main_program.h"

namespace tervalix {

namespace {

std::array<analysis_driver, kAlgorithmCount + 1> installed_drivers;

// The two-series analyses need a second data set before they start.
bool lacks_second_series(int row) {
  if (!ALGORITHM_ROW(row).needs_two_sets || DATA_SET_COUNT() >= 2) return false;
  const char* analysis = row == 4 ? "Monte-Carlo Concordance" : row == 5 ? "Cross-Correlation" : "Cross-ApEn";
  message_box(kButtonsOk, kIconExclamation,
              std::string(analysis) + " requires two data sets.\nTherefore, please read another data set.",
              "Please get more data.");
  return true;
}

// The driver's copy of the current set, read again whenever another set
// became current or the spreadsheet may have stored changes.
struct driver_copy {
  int set = 0;
  data_set_record record;
  std::vector<data_point> points;
  void refresh(bool always) {
    if (!always && set == CURRENT_DATA_SET()) return;
    set = CURRENT_DATA_SET();
    GET_DATA_SET_RECORD(record, set);
    GET_DATA_SET_POINTS(set, points);
  }
};

void placeholder_driver(int row) {
  if (lacks_second_series(row)) return;
  const int sets_at_entry = DATA_SET_COUNT();
  int event_type = 0;
  Event event_message;
  std::string command_text;
  driver_copy copy;
  for (;;) {
    HANDLE_COMMON_EVENT(event_type, event_message, command_text);
    copy.refresh(false);
    if (DATA_SPREADSHEET(event_type, event_message, command_text, copy.record, copy.points) == 1) copy.refresh(true);
    if (SELECTED_ALGORITHM() != row || DATA_SET_COUNT() == 0) return;
    // Concordance works on the sets it found at its start.
    if (row == 4 && DATA_SET_COUNT() != sets_at_entry) return;
  }
}

}  // namespace

void install_analysis_driver(int row, analysis_driver driver) { installed_drivers[row] = std::move(driver); }

void run_analysis_driver(int row) {
  if (installed_drivers[row]) {
    installed_drivers[row](row);
  } else {
    placeholder_driver(row);
  }
}

}  // namespace tervalix
