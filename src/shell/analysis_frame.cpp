// The frame every analysis driver is built on: one pass of the driver loop,
// the argument lines of replayed commands, results slots, Store and Recall
// Results, the listing's print and view, and the defaults files. The drivers
// keep their own state; this module holds only the summary books' handler.
#include "shell/analysis_frame.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <utility>

#include "data/core/data_conditioner.h"
#include "data/data_store.h"
#include "graphics/crosshair.h"
#include "platform/busy_wait.h"
#include "platform/files.h"
#include "platform/main_window.h"
#include "platform/questions.h"
#include "session/core/session.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/number_reader.h"
#include "numeric_text/number_text.h"
#include "numeric_text/text_utils.h"
#include "session/folders.h"
#include "session/session_files.h"
#include "session/text_file_services.h"
#include "shell/algorithm_table.h"
#include "shell/command_files.h"
#include "shell/data_spreadsheet.h"

namespace tervalix {

namespace {

// The status bar's part for the notices of the analyses (the first two show
// the crosshair's readout).
constexpr int kNoticePart = 3;
const std::string kStoredNotice = "Current results stored in ";
const std::string kCancelledNotice = " cancelled by the user";

constexpr std::size_t kArgumentLength = 80;

// Installed with the analyses the session installed.
struct summary_books_hook {
  common_handler handler = nullptr;
};

common_handler& summary_books_handler() { return session_part<summary_books_hook>().handler; }

// A limit as a short text: six significant digits without trailing zeros
// (10, 0.45, 2.5E-02, 1E+06).
std::string bound_text(double bound) {
  // An exponent of three digits has no room for its E in a G field.
  if (bound != 0.0 && (std::fabs(bound) >= 1.0E100 || std::fabs(bound) < 1.0E-99)) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6G", bound);
    return text;
  }
  const std::string text = trim(format_values("(1PG13.6)", bound));
  const std::size_t exponent = std::min(text.find('E'), text.size());
  std::string mantissa = text.substr(0, exponent);
  if (mantissa.find('.') != std::string::npos) {
    mantissa.erase(mantissa.find_last_not_of('0') + 1);
    if (mantissa.back() == '.') mantissa.pop_back();
  }
  return mantissa + text.substr(exponent);
}

// A blank text gives 0; otherwise its first word is read as the number, and
// a word that is not one leaves the value as it was.
template <typename Number, typename Reader>
bool read_or_zero(std::string& text, Number& value, Reader read) {
  if (text.empty()) {
    value = 0;
    return true;
  }
  Number read_value{};
  if (!read(text, read_value)) return false;
  value = read_value;
  return true;
}

// Reads the next argument line with the reader that fits the value's type.
template <typename Number, typename Reader>
bool replay_number(Number& value, bool accepts_default, Reader read) {
  std::string line = next_argument_line();
  if (accepts_default && keeps_current_value(line)) return true;
  return read_or_zero(line, value, read);
}

}  // namespace

bool driver_event::is_command(std::string_view keyword) const {
  return from_command_file() && recognises_command(command_text, keyword);
}

bool driver_event::mentions_command(std::string_view keyword) const {
  if (!from_command_file() || !contains_keyword(command_text, keyword)) return false;
  claim_command_line();
  return true;
}

void working_copy::load() {
  // The notice of a store or of a stop speaks of the copy it stored or the
  // computation stopped, and the crosshair's readout of the graph it was read
  // from: another analysis or another set takes them away.
  const std::string notice = status_text(kNoticePart);
  if (notice.starts_with(kStoredNotice) || notice.ends_with(kCancelledNotice)) set_status_text(kNoticePart, "");
  clear_crosshair_readout();
  has_results = true;
  set = CURRENT_DATA_SET();
  GET_DATA_SET_RECORD(record, set);
  GET_DATA_SET_POINTS(set, points);
}

bool working_copy::stale() const { return set != CURRENT_DATA_SET(); }

driver_pass next_driver_event(int row, driver_event& event, working_copy& copy) {
  HANDLE_COMMON_EVENT(event.type, event.message, event.command_text);
  if (const common_handler books = summary_books_handler();
      books && books(event.type, event.message, event.command_text) != 0) {
    return driver_pass::kBooksHandled;
  }
  if (DATA_SPREADSHEET(event.type, event.message, event.command_text, copy.record, copy.points) != 0) {
    return DATA_SET_COUNT() == 0 ? driver_pass::kLeave : driver_pass::kSpreadsheetDone;
  }
  if (DATA_SET_COUNT() == 0 || SELECTED_ALGORITHM() != row) return driver_pass::kLeave;
  if (event.type == kEventMouseDown) return driver_pass::kMouseDown;
  if (copy.stale()) return driver_pass::kDataSetChanged;
  return driver_pass::kOwnEvent;
}

void run_driver(int row, const analysis_driver& factory) {
  analysis_context context;
  const driver_interface driver = factory(row);
  if (!driver.load(context)) return;
  driver_event event;
  for (;;) {
    const driver_pass pass = next_driver_event(row, event, *driver.copy);
    if (pass == driver_pass::kLeave || !driver.event(context, event, pass)) break;
  }
  driver.leave(context);
}

driver_interface driver_of_steps(std::shared_ptr<working_copy> copy, driver_steps steps) {
  auto shared = std::make_shared<const driver_steps>(std::move(steps));
  return {.load =
              [shared](analysis_context& context) {
                if (!shared->start(context)) return false;
                shared->show(context);
                return true;
              },
          .event =
              [shared](analysis_context& context, const driver_event& event, driver_pass pass) {
                if (!shared->act(context, event, pass)) return false;
                shared->show(context);
                return true;
              },
          .leave = [shared](analysis_context& context) { shared->finish(context); },
          .copy = std::move(copy)};
}

void install_summary_books_handler(common_handler handler) { summary_books_handler() = handler; }

std::string next_argument_line() { return trim(NEXT_COMMAND_LINE()); }

bool keeps_current_value(std::string_view argument_line) { return index_no_case(argument_line, kKeepValue) != 0; }

bool replay_argument(float& value, bool accepts_default) {
  return replay_number(value, accepts_default, [](std::string& text, float& v) { return next_real(text, v); });
}

bool replay_argument(double& value, bool accepts_default) {
  return replay_number(value, accepts_default, [](std::string& text, double& v) { return next_written_double(text, v); });
}

bool replay_argument(int& value, bool accepts_default) {
  return replay_number(value, accepts_default, [](std::string& text, int& v) { return next_integer(text, v); });
}

namespace {

bool read_number(std::string& text, double& value) { return next_written_double(text, value); }
bool read_number(std::string& text, float& value) { return next_real(text, value); }
bool read_number(std::string& text, int& value) { return next_integer(text, value); }

}  // namespace

replayed_arguments::replayed_arguments(std::string keyword, bool accepts_default,
                                       std::function<std::string()> source)
    : keyword_(std::move(keyword)), accepts_default_(accepts_default), source_(std::move(source)) {}

void replayed_arguments::next_line() {
  line_ = source_();
  ++line_number_;
  // The field holds 80 characters. Values beyond them would be lost (a fit
  // flag, a digit), so such a line is refused; a note after "!" may run on
  // (recorded lines carry one), and the field reads the line as before.
  const std::string values = trim_right(std::string_view(line_).substr(0, line_.find('!')));
  if (values.size() > kArgumentLength)
    reject("the line is longer than its field of " + std::to_string(kArgumentLength) + " characters");
  if (line_.size() > kArgumentLength) line_.resize(kArgumentLength);
}

template <typename Number>
Number replayed_arguments::take_checked(Number& value, const field_range& range) {
  std::string word;
  Number read{};
  const bool blank = !next_word(line_, word);
  std::string text = word;
  // A command that knows no "<default>" reads a line without a number as 0,
  // "<default>" included, as a blank line reads.
  const bool read_as_number = blank || read_number(text, read);
  if (!read_as_number && !accepts_default_) read = Number{};
  if ((!read_as_number && accepts_default_) || !range.holds(static_cast<double>(read))) {
    refuse(word, range);
    return value;
  }
  Number* field = &value;
  assignments_.push_back([field, read] { *field = read; });
  return read;
}

std::string out_of_range_text(const field_range& range, const std::string& word) {
  return std::string(range.label) + " \"" + word + "\" is not a number " + (range.above_lowest ? "above " : "from ") +
         bound_text(range.lowest) + (range.above_lowest ? " up to " : " to ") + bound_text(range.highest);
}

void replayed_arguments::refuse(const std::string& word, const field_range& range) {
  reject(out_of_range_text(range, word));
}

void replayed_arguments::reject(const std::string& reason) {
  if (refused()) return;
  refusal_ = keyword_ + " refused: argument line " + std::to_string(line_number_) + ", " + reason + ".";
}

double replayed_arguments::take(double& value, const field_range& range) {
  next_line();
  if (accepts_default_ && keeps_current_value(line_)) return value;
  return take_checked(value, range);
}

float replayed_arguments::take(float& value, const field_range& range) {
  next_line();
  if (accepts_default_ && keeps_current_value(line_)) return value;
  return take_checked(value, range);
}

int replayed_arguments::take(int& value, const field_range& range) {
  next_line();
  if (accepts_default_ && keeps_current_value(line_)) return value;
  return take_checked(value, range);
}

bool replayed_arguments::takes_default_field() {
  line_.erase(0, std::min(line_.size(), line_.find_first_not_of(' ')));
  if (index_no_case(line_, kKeepValue) != 1) return false;
  line_.erase(0, kKeepValue.size());
  return true;
}

double replayed_arguments::take_field(double& value, const field_range& range) {
  return takes_default_field() ? value : take_checked(value, range);
}

float replayed_arguments::take_field(float& value, const field_range& range) {
  return takes_default_field() ? value : take_checked(value, range);
}

int replayed_arguments::take_field(int& value, const field_range& range) {
  return takes_default_field() ? value : take_checked(value, range);
}

void replayed_arguments::take_logical(int& value) {
  const std::string word = trim(line_);
  line_.clear();
  if (word.empty() || keeps_current_value(word)) return;
  const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
  if (first != 'T' && first != 'F') return;
  int* field = &value;
  const int read = first == 'T' ? 1 : 0;
  assignments_.push_back([field, read] { *field = read; });
}

bool replayed_arguments::accept() {
  if (refused()) {
    WRITE_LOG_LINE(refusal_);
    fail_step(refusal_ + " The command file ends here rather than read the lines after it out of place.",
              step_end::kRunEnds);
    return false;
  }
  for (const auto& assign : assignments_) assign();
  assignments_.clear();
  return true;
}

void record_command(const std::string& keyword, const std::vector<std::string>& argument_lines) {
  WRITE_COMMAND_FILE_LINE(keyword);
  for (const std::string& line : argument_lines) WRITE_COMMAND_FILE_LINE(line);
}

void copy_model_to_slot(data_set_record& record, int slot) {
  for (int i = 1; i <= kAnswerRows; ++i) record.ANSWER(i, slot) = record.ANSWER(i);
  for (int i = 1; i <= kIntegerRows; ++i) record.INTEGER(i, slot) = record.INTEGER(i);
}

bool slot_holds_model(const data_set_record& record, int slot) {
  return record.INTEGER(kComponentCountInteger, slot) > 0;
}

int first_missing_concentration(std::span<const data_point> points) {
  const auto missing = std::find_if(points.begin(), points.end(),
                                    [](const data_point& p) { return is_missing(p.Y); });
  return missing == points.end() ? 0 : static_cast<int>(missing - points.begin()) + 1;
}

namespace {

bool concentrations_present(const data_set_record& record, std::span<const data_point> points,
                            const std::string& analysis, const std::string& title) {
  const int k = first_missing_concentration(points);
  if (k == 0) return true;
  const std::string text =
      analysis + " cannot use missing values:\rpoint " + INTEGER_TO_TEXT(k) + " of " + trim(record.HANDLE) + " is missing.";
  message_box(kButtonsOk, kIconExclamation, text, title);
  fail_step(text);
  return false;
}

bool refuse_fault(const data_set_record& record, const series_fault& fault, const std::string& analysis,
                  const std::string& title, const std::string& remedy = "") {
  if (fault.reason.empty()) return true;
  const std::string text = analysis + " cannot use the data set " + trim(record.HANDLE) + ":\r" + fault.reason + ".";
  message_box(kButtonsOk, kIconExclamation, text + remedy, title);
  fail_step(text);
  return false;
}

}  // namespace

bool series_as_read(const data_set_record& record, std::span<const data_point> points, const std::string& analysis,
                    const std::string& title) {
  return refuse_fault(record, first_series_fault(record, points), analysis, title);
}

bool within_single_precision(const data_set_record& record, std::span<const data_point> points,
                             const std::string& analysis, const std::string& title) {
  const series_fault fault = scale_outside(record, points, kSmallestSingleMagnitude, kLargestSingleMagnitude);
  return refuse_fault(record, fault, analysis, title,
                      "\rIt computes in single precision: express the data in another unit.");
}

bool analysable_series(const data_set_record& record, std::span<const data_point> points,
                       const std::string& analysis, const std::string& title) {
  return concentrations_present(record, points, analysis, title) && series_as_read(record, points, analysis, title);
}

bool results_to_store(const working_copy& copy) {
  if (copy.has_results) return true;
  const std::string text = "There are no results to store: nothing was calculated, or the last calculation";
  const std::string reason = "was refused or failed and what it left is not stored. The data set is unchanged.";
  WRITE_LOG_LINE(text + " " + reason);
  // The run goes on: the next set of a batch is analysed and stored as it
  // would be without this one, and the exit status tells of the failure.
  message_box(kButtonsOk, kIconExclamation, text + "\r" + reason, "Store Results");
  fail_step("STORE_RESULTS: " + text + " " + reason);
  return false;
}

bool store_results(const working_copy& copy) { return results_to_store(copy) && store_copy(copy); }

namespace {

// True when both records hold the same pulse model: its parameters and counts.
bool same_pulse_model(const data_set_record& a, const data_set_record& b) {
  for (int i = 1; i <= kAnswerRows; ++i)
    if (a.ANSWER(i) != b.ANSWER(i) && !(is_missing(a.ANSWER(i)) && is_missing(b.ANSWER(i)))) return false;
  for (int i = 1; i <= kIntegerRows; ++i)
    if (a.INTEGER(i) != b.INTEGER(i)) return false;
  return true;
}

// The copy's record as it is stored: a pulse model other than the stored
// one comes from the data as they are now, so the mark of results from
// before a spreadsheet edit goes.
data_set_record record_to_store(const working_copy& copy) {
  data_set_record record = copy.record;
  data_set_record stored;
  if (record.results_before_edit && GET_DATA_SET_RECORD(stored, copy.set) && !same_pulse_model(stored, record))
    record.results_before_edit = false;
  return record;
}

// A store that replaced the points (a deconvolved series, residuals) may
// leave a series that the analyses refuse: the user hears of it now, not
// from the next analysis.
void tell_if_stored_set_unusable(const working_copy& copy) {
  const series_fault fault = first_series_fault(copy.record, copy.points);
  if (fault.reason.empty()) return;
  const std::string text = "The results are stored, but the analyses cannot use " + trim(copy.record.HANDLE) +
                           " as it now stands: " + fault.reason + ".";
  WRITE_LOG_LINE(text);
  message_box(kButtonsOk, kIconExclamation, text, "Store Results");
}

}  // namespace

bool store_copy(const working_copy& copy) {
  if (!PUT_DATA_SET_RECORD(copy.set, record_to_store(copy)) || !PUT_DATA_SET_POINTS(copy.set, copy.points)) {
    const std::string text = "The results could not be stored: the data set has changed.";
    message_box(kButtonsOk, kIconExclamation, text, "Store Results");
    fail_step("STORE_RESULTS: " + text);
    return false;
  }
  WRITE_LOG_LINE("Current Results Stored");
  WRITE_COMMAND_FILE_LINE(std::string(kStoreResultsKeyword));
  set_status_text(kNoticePart, kStoredNotice + trim(copy.record.HANDLE));
  tell_if_stored_set_unusable(copy);
  return true;
}

void note_results_recalled(bool record_it) {
  WRITE_LOG_LINE("Current Results Recalled");
  if (record_it) WRITE_COMMAND_FILE_LINE(std::string(kRecallResultsKeyword));
}

void print_listing(const std::string& keyword, const std::string& caption1, const std::string& caption2,
                   const std::string& listing) {
  if (!keyword.empty()) WRITE_COMMAND_FILE_LINE(keyword);
  PRINT_TEXT_FILE(trim(caption1), trim(caption2), listing);
}

void view_listing(const std::string& keyword, const std::string& listing) {
  if (!keyword.empty()) WRITE_COMMAND_FILE_LINE(keyword);
  EDIT_TEXT_FILE(listing, 0);
}

bool computed_unless_stopped(const std::string& analysis,
                             const std::function<void(const between_steps& look)>& computation) {
  try {
    busy_wait wait;
    computation([&wait] { wait.stop_if_cancelled(); });
  } catch (const work_cancelled&) {
    WRITE_LOG_LINE(analysis + " CANCELLED BY THE USER");
    set_status_text(kNoticePart, analysis + kCancelledNotice);
    return false;
  }
  return true;
}

std::string defaults_file_name(const std::string& name) { return SYSTEM_FOLDER() + "do_" + name + ".ini"; }

bool read_defaults_numbers(const std::string& name, int count, std::vector<double>& values, std::string* header) {
  std::vector<std::string> lines;
  if (!read_file_lines(defaults_file_name(name), lines) || lines.empty()) return false;
  if (header) *header = lines.front();
  std::string all_values;
  for (std::size_t i = header ? 1 : 0; i < lines.size(); ++i) all_values += lines[i] + " ";
  std::vector<double> read;
  if (read_list_directed(all_values, read) < count) return false;
  values.assign(read.begin(), read.begin() + count);
  return true;
}

bool read_defaults_file(const std::string& name, int count, std::vector<double>& values, std::string* header) {
  std::vector<double> read;
  if (!read_defaults_numbers(name, count, read, header)) return false;
  // The analyses convert the values to int and float.
  const auto usable = [](double value) { return std::isfinite(value) && std::fabs(value) <= kLargestDefaultValue; };
  if (!std::all_of(read.begin(), read.end(), usable)) return false;
  values = std::move(read);
  return true;
}

bool write_defaults_file(const std::string& name, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return write_file_atomically(defaults_file_name(name), text);
}

}  // namespace tervalix
