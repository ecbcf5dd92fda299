// The analyses the main loop runs, one per algorithm row, as the program
// installed them. A row whose analysis has no driver runs a placeholder driver
// that hands every event to HANDLE_COMMON_EVENT and leaves when the driver
// loop of every analysis would leave.
#include <stdexcept>

#include "data/data_store.h"
#include "platform/questions.h"
#include "session/core/session.h"
#include "shell/algorithm_table.h"
#include "shell/analysis_entry.h"
#include "shell/analysis_frame.h"
#include "shell/main_program.h"

namespace tervalix {

namespace {

// Keeps the session's list of analyses, where a row is a place counted from 1, and runs the driver
// of a chosen row. The list has to be installed first, since lookups by key, command declarations
// and runs all read it. A key is turned into its row by a search, and the row then leads to the
// entry. A row with an empty driver runs the placeholder instead.
struct installed_list {
  std::vector<analysis_entry> analyses;
};

std::vector<analysis_entry>& analyses() { return session_part<installed_list>().analyses; }

// Row 1 is index 0, so with five analyses rows 1 to 5 pass, while 0 (a key not found) and 6 throw.
analysis_entry& entry_of_row(int row) {
  if (row < 1 || row > algorithm_count()) throw std::out_of_range("no analysis is installed on this row");
  return analyses()[static_cast<std::size_t>(row - 1)];
}

void declare_commands(int row, const analysis_entry& analysis) {
  for (const command_declaration& command : analysis.commands) declare_analysis_command(row, command);
}

// The two-series analyses need a second data set before they start.
bool lacks_second_series(int row, analysis_context& context) {
  const analysis_entry& analysis = entry_of_row(row);
  if (!analysis.needs_two_sets || context.set_count() >= 2) return false;
  const std::string name = *analysis.two_sets_name != '\0' ? analysis.two_sets_name : analysis.title;
  context.box(kButtonsOk, kIconExclamation,
              name + " requires two data sets.\nTherefore, please read another data set.", "Please get more data.");
  return true;
}

// The lambdas and the copy field share one working copy, so what load reads is what the driver
// loop checks for staleness.
driver_interface placeholder_driver(int row) {
  auto copy = std::make_shared<working_copy>();
  return {.load = [row, copy](analysis_context& context) {
            // False here makes run_driver return before its loop, without calling leave.
            if (lacks_second_series(row, context)) return false;
            copy->load();
            return true;
          },
          .event = [copy](analysis_context&, const driver_event&, driver_pass pass) {
            // Reloading brings the copy's set number up to the current set; without it the loop
            // would report a changed data set on pass after pass.
            if (pass == driver_pass::kSpreadsheetDone || pass == driver_pass::kDataSetChanged) copy->load();
            return true;
          },
          .leave = [](analysis_context&) {},
          .copy = copy};
}

}  // namespace

int algorithm_count() { return static_cast<int>(analyses().size()); }

algorithm_row ALGORITHM_ROW(int row) {
  const analysis_entry& analysis = entry_of_row(row);
  return {analysis.key, analysis.title, analysis.needs_two_sets};
}

// The first row with an equal key wins; 0 means that none has it.
int algorithm_row_of(std::string_view key) {
  for (int row = 1; row <= algorithm_count(); ++row) {
    if (key == ALGORITHM_ROW(row).key) return row;
  }
  return 0;
}

// 0 stands both for an unknown key and for an analysis that keeps no model.
int result_slot_of(std::string_view key) {
  const int row = algorithm_row_of(key);
  return row == 0 ? 0 : entry_of_row(row).result_slot;
}

void install_analysis_list(std::vector<analysis_entry> list) {
  // The list must be in place before the loop, which counts and reads its rows.
  analyses() = std::move(list);
  for (int row = 1; row <= algorithm_count(); ++row) declare_commands(row, entry_of_row(row));
}

const std::vector<analysis_entry>& installed_analyses() { return analyses(); }

void install_analysis_driver(int row, analysis_driver driver) { entry_of_row(row).driver = std::move(driver); }

void install_analysis(const analysis_entry& analysis) {
  const int row = algorithm_row_of(analysis.key);
  // An unknown key gives row 0 and throws here, before any command is declared.
  install_analysis_driver(row, analysis.driver);
  declare_commands(row, analysis);
}

void run_analysis_driver(int row) {
  const analysis_driver& driver = entry_of_row(row).driver;
  run_driver(row, driver ? driver : analysis_driver(placeholder_driver));
}

}  // namespace tervalix
