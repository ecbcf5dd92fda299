// What the analysis drivers share: the event the shell loop passes on, a
// driver's working copy of the current data set, one pass of the loop up to
// the driver's own commands, the driver interface and the shell loop that
// runs it, the reading and recording of a command's argument lines, the
// results slots of a record, Store and Recall Results, the listing's print
// and view, and the do_<name>.ini defaults files.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/core/data_set.h"
#include "platform/events.h"
#include "shell/analysis_context.h"
#include "shell/common_dispatcher.h"
#include "shell/main_program.h"

namespace tervalix {

// The current event as every driver loop passes it to the common chain.
struct driver_event {
  int type = 0;
  Event message;
  std::string command_text;

  bool from_command_file() const { return type == kEventCommandLine; }
  // A button or menu item of the driver (the first value is its id).
  bool is_control(int id) const { return !from_command_file() && message.value1 == id; }
  // A command-file line that begins with the keyword as a whole word.
  bool is_command(std::string_view keyword) const;
  // A command-file line in which the keyword stands anywhere as a whole word
  // (the calculate commands of some analyses may follow other words).
  bool mentions_command(std::string_view keyword) const;
  // The control, or the command keyword: both reach the same handler.
  bool is(int id, std::string_view keyword) const { return is_control(id) || is_command(keyword); }
};

// A driver's own copy of one data set: the analysis works on it and writes
// it back only when results are stored.
struct working_copy {
  int set = 0;
  data_set_record record;
  std::vector<data_point> points;
  // True while the copy may be stored: as loaded (or recalled), and as a
  // computation with results left it. A driver clears it when a calculation
  // is refused or fails, leaving the copy half-written, and one whose store
  // waits for a fit clears it on loading: Store Results needs it.
  bool has_results = false;

  // Copies the current set's record and points, which may be stored as they are.
  void load();
  // True when another set became current since the copy was made.
  bool stale() const;
};

// What one pass of a driver loop found.
enum class driver_pass {
  kLeave,             // no data set left, or another algorithm selected
  kBooksHandled,      // the summary books took the event: refresh the dialog
  kSpreadsheetDone,   // the data spreadsheet ran and may have replaced the copy
  kMouseDown,         // a press in the graph area: show the dialog, take the next event
  kDataSetChanged,    // another set is current: load again
  kOwnEvent,          // the event is the driver's to test against its commands
};

// One pass of the loop every driver runs: the next event through the common
// chain, then the summary books, then the data spreadsheet with the copy,
// then the tests that end or restart the driver, in that order.
driver_pass next_driver_event(int row, driver_event& event, working_copy& copy);

// One run of an analysis, as its entry's driver makes it for the shell loop.
// The driver's state lives in what the three steps share, for that run only;
// each step is handed the context of the session it runs in.
struct driver_interface {
  // Before the loop: the dialog opened, the data set taken, the dialog shown
  // for the first event. False when the analysis does not start (leave is
  // then not called).
  std::function<bool(analysis_context&)> load;
  // One pass: what the driver does with the event and the pass's finding,
  // then the dialog shown for the next event. False when it leaves.
  std::function<bool(analysis_context&, const driver_event&, driver_pass)> event;
  // On leaving: the dialog closed, what the driver changed restored.
  std::function<void(analysis_context&)> leave;
  // The copy each pass hands the data spreadsheet and checks for staleness.
  std::shared_ptr<working_copy> copy;
};

// What most drivers do, as steps on the state they share: start it (false
// when the analysis does not start), show the dialog before every event, act
// on each pass (false when the driver leaves) and finish on leaving.
struct driver_steps {
  std::function<bool(analysis_context&)> start;
  std::function<void(analysis_context&)> show;
  std::function<bool(analysis_context&, const driver_event&, driver_pass)> act;
  std::function<void(analysis_context&)> finish;
};
driver_interface driver_of_steps(std::shared_ptr<working_copy> copy, driver_steps steps);

// The steps of a driver whose state holds its dialog and copy: started and
// acted on by the functions given, the dialog shown before every event and
// hidden on leaving.
template <class Driver>
driver_interface dialog_driver(std::shared_ptr<Driver> d, void (*start)(Driver&, analysis_context&),
                               void (*show)(const Driver&),
                               void (*act)(Driver&, analysis_context&, const driver_event&, driver_pass)) {
  return driver_of_steps(std::shared_ptr<working_copy>(d, &d->copy),
                         {[d, start](analysis_context& context) {
                            start(*d, context);
                            return true;
                          },
                          [d, show](analysis_context&) { show(*d); },
                          [d, act](analysis_context& context, const driver_event& event, driver_pass pass) {
                            act(*d, context, event, pass);
                            return true;
                          },
                          [d](analysis_context&) { d->dialog.hide(); }});
}

// The shell loop every analysis runs in: the driver the factory makes for
// the row loaded, then each pass of next_driver_event handed to it until it
// leaves or the pass does, then its leave step.
void run_driver(int row, const analysis_driver& factory);

// The summary books are an analysis of their own, built above the shell: they
// offer their handler here, and every driver pass gives it the event.
void install_summary_books_handler(common_handler handler);

// Argument lines of a replayed command. The next line of the command file,
// trimmed ("" when none is left); replayed_arguments refuses one longer than
// the 80 characters of an argument field.
std::string next_argument_line();
// True when the argument line asks to keep the current value.
bool keeps_current_value(std::string_view argument_line);
// The argument line that keeps a value, as the history records it.
inline constexpr std::string_view kKeepValue = "<default>";

// Reads the next argument line into value: "<default>" anywhere in the line
// keeps the value when the driver accepts it, a blank line gives 0, else the
// first word is read as the number. False, with the value unchanged, when
// the first word is not a number.
bool replay_argument(float& value, bool accepts_default = true);
bool replay_argument(double& value, bool accepts_default = true);
bool replay_argument(int& value, bool accepts_default = true);

// The values a dialog field accepts. A replayed argument is held to the
// same values as the field that it fills.
struct field_range {
  std::string_view label;     // the field's label, named when a line is refused
  double lowest = 0.0;
  double highest = 0.0;
  bool above_lowest = false;  // the lowest value itself is refused (a half-life above 0)

  bool holds(double value) const {
    return (above_lowest ? value > lowest : value >= lowest) && value <= highest;
  }
};

// "T-Score for Increase "150" is not a number from 0 to 100"
std::string out_of_range_text(const field_range& range, const std::string& word);

// Limits that fields of several analyses share: a time in the data's time
// unit (a half-life, a secretion SD), a concentration (above 1.0E30 a value
// stands for a missing one) and a Z or T score (the most the listings show).
// Each is a float exactly, so that a single-precision value at a limit is
// the limit.
inline constexpr double kLongestTime = 1.0E6;
inline constexpr double kLargestConcentration = 1.0E30f;
inline constexpr double kLargestScore = 1.0E5;

// The argument lines of one replayed analysis command, each checked against
// its dialog field. A line gives its field a value when its first word is a
// number within the field's range; a blank line counts as 0; a line
// "<default>" keeps the field's value where the command accepts that, and
// where it does not, a line without a number counts as 0. Any other line
// refuses the whole command: the lines that follow are still
// read, so that none of them is taken for a command, and accept() then logs
// the refusal, naming the first refused line, and gives no field its value.
class replayed_arguments {
 public:
  // The lines come from the command file, or from the source given.
  explicit replayed_arguments(std::string keyword, bool accepts_default = true,
                              std::function<std::string()> source = next_argument_line);

  // The next line as the value of one field. Returns the value that line
  // gives the field (its current value when the line is refused), for
  // readers whose later lines depend on it.
  double take(double& value, const field_range& range);
  float take(float& value, const field_range& range);
  int take(int& value, const field_range& range);

  // Lines that hold several fields: next_line() reads the line, each
  // take_field() then takes the next field off it ("<default>" keeps the
  // value, no field left gives 0).
  void next_line();
  double take_field(double& value, const field_range& range);
  float take_field(float& value, const field_range& range);
  int take_field(int& value, const field_range& range);
  // The rest of the line as a logical: a word that begins with T or F sets
  // it to 1 or 0; any other word, or none, keeps it.
  void take_logical(int& value);
  // What is left of the line after the fields taken.
  const std::string& rest_of_line() const { return line_; }

  // Refuses the command at the line read last, for a reason that no range
  // expresses (only the first refusal counts).
  void reject(const std::string& reason);

  // True when no line was refused: every field then takes the value read.
  // Otherwise logs the refusal and changes nothing.
  bool accept();
  bool refused() const { return !refusal_.empty(); }
  const std::string& refusal() const { return refusal_; }

 private:
  // Takes the next word of the line as the field's value; no word left gives 0.
  template <typename Number>
  Number take_checked(Number& value, const field_range& range);
  // Takes a field "<default>" off the line; true when there was one.
  bool takes_default_field();
  void refuse(const std::string& word, const field_range& range);

  std::string keyword_;
  bool accepts_default_;
  std::function<std::string()> source_;
  int line_number_ = 0;
  std::string line_;
  std::string refusal_;
  std::vector<std::function<void()>> assignments_;
};

// Records a command and its argument lines in the session command file, so
// that a replay reads them back in the same order.
void record_command(const std::string& keyword, const std::vector<std::string>& argument_lines = {});

// The results slots of a record: column 1 of ANSWER and INTEGER holds the
// current model; each analysis that keeps a model has a column of its own,
// which its entry names (analysis_entry::result_slot).

// The place (from 1) of the first point whose concentration is missing, 0
// when every one is present.
int first_missing_concentration(std::span<const data_point> points);

// The one check of the data every analysis makes before it records or
// computes anything, however the data reached it. No analysis computes with
// a missing concentration ("ApEn cannot use missing values: point 71 of
// HANDLE is missing."), nor with what the reader refuses in a data file
// ("Pulse cannot use the data set HANDLE: SEM(9) = 0 is too small ..."). A
// box (with the title) names the first such point and the answer is false.
bool analysable_series(const data_set_record& record, std::span<const data_point> points,
                       const std::string& analysis, const std::string& title = "Please select a new data set.");
// The same check for an analysis that leaves missing concentrations out
// itself: only what the reader refuses.
bool series_as_read(const data_set_record& record, std::span<const data_point> points, const std::string& analysis,
                    const std::string& title = "Please select a new data set.");

// The magnitudes of concentrations and uncertainties whose squares and sums
// of squares single precision holds with room to spare.
inline constexpr double kSmallestSingleMagnitude = 1.0E-15;
inline constexpr double kLargestSingleMagnitude = 1.0E15;
// An analysis that computes in single precision refuses a series whose
// largest concentration or uncertainty lies outside those magnitudes rather
// than answer with overflowed or vanished sums: a box names the value that
// set the scale and the range (a change of units brings the data in), and
// the answer is false. Smaller values beside a largest one within the range
// count as 0 in the sums and pass.
bool within_single_precision(const data_set_record& record, std::span<const data_point> points,
                             const std::string& analysis, const std::string& title = "Please select a new data set.");

// Copies ANSWER(1..200) and INTEGER(1..9) of the current model into a slot.
void copy_model_to_slot(data_set_record& record, int slot);
// True when the slot holds a model (its first integer, nHL, is above 0).
bool slot_holds_model(const data_set_record& record, int slot);

// The keywords of Store and Recall Results, which every driver that stores
// its results records and replays.
inline constexpr std::string_view kStoreResultsKeyword = "STORE_RESULTS";
inline constexpr std::string_view kRecallResultsKeyword = "RECALL_RESULTS";

// True when the copy may be stored (see working_copy::has_results).
// Otherwise (the last calculation was refused or failed, or the driver's
// store waits for a calculation) a box and a log line say so, the store is a
// failed step whose run goes on, and the answer is false.
bool results_to_store(const working_copy& copy);
// Store Results: with results to store, logs "Current Results Stored",
// records STORE_RESULTS, writes the copy's record and points back over the
// set it came from and says so in the status bar. False, after a box, when
// there are no results or the store refuses them (the set is gone or its
// points moved).
bool store_results(const working_copy& copy);
// The same for a driver that has decided itself that its copy holds results.
bool store_copy(const working_copy& copy);
// Recall Results: logs "Current Results Recalled" and, when asked, records
// RECALL_RESULTS; the driver then loads its copy again.
void note_results_recalled(bool record_it);

// Print Results: records the keyword (when not blank) and prints the listing
// headed by the two captions. View Results: records the keyword (when not
// blank) and opens the listing.
void print_listing(const std::string& keyword, const std::string& caption1, const std::string& caption2,
                   const std::string& listing);
void view_listing(const std::string& keyword, const std::string& listing);

// A long computation the user may stop: it runs with the windows painted
// under the busy cursor, every control greyed, and calls look between its
// steps; Escape (in the dialog or the main window) stops it there. False
// when the user stopped it: the log and the status bar say so, and the
// computation must have stored nothing (the caller records and stores only
// after a true answer).
using between_steps = std::function<void()>;
bool computed_unless_stopped(const std::string& analysis,
                             const std::function<void(const between_steps& look)>& computation);

// The defaults file of an analysis: do_<name>.ini in the system folder.
std::string defaults_file_name(const std::string& name);
// The largest magnitude of a value in a defaults file: every setting of the
// analyses is far smaller, and a whole-number setting must fit an int.
inline constexpr double kLargestDefaultValue = 2147483647.0;
// Reads exactly count numbers in free form (blanks, commas or line ends
// between them); with a header, the first line is handed there and not read
// as values. False when the file is missing or empty, ends early, holds a
// word that is not a number, or a value that is not finite or lies beyond
// kLargestDefaultValue: the caller keeps its built-in defaults.
bool read_defaults_file(const std::string& name, int count, std::vector<double>& values,
                        std::string* header = nullptr);
// The same read with every number as it stands: the caller checks each
// against its setting's range.
bool read_defaults_numbers(const std::string& name, int count, std::vector<double>& values,
                           std::string* header = nullptr);
// Writes the lines through a scratch file renamed over the old one; false,
// with the old file intact, when that fails.
bool write_defaults_file(const std::string& name, const std::vector<std::string>& lines);


}  // namespace tervalix
