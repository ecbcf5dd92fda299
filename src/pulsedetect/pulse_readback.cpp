// The hand-over to a pulse program and the reading of what it leaves: the
// run (stale outputs deleted before, exit status and every output checked
// after, a time limit), the answer file's values, the per-point o1 file, the
// model's shape, the words of the method labels and the model's curves.
#include "pulsedetect/pulse_readback.h"

#include "data/converter_runner.h"
#include "model/core/answer_file.h"
#include "model/core/pulse_model.h"
#include "platform/busy_wait.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/main_window.h"
#include "platform/questions.h"
#include "pulsedetect/pulse_frame.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/number_reader.h"
#include "numeric_text/text_utils.h"
#include "session/session_files.h"
#include "shell/analysis_context.h"

namespace tervalix {

namespace {

constexpr std::size_t kLabelLength = 80;

bool blank(const std::string& line) { return trim(line).empty(); }

void tell_program_failure(analysis_context& context, const std::string& text) {
  context.box(kButtonsOk, kIconExclamation, text, "Pulse Program Error");
}

// Passes on why a pulse program failed to the log and a box: the reason it
// gave on its standard error (held in the file), else what the run found
// (it could not start, crashed, or ended with another status).
void report_program_reason(analysis_context& context, const std::string& error_file, const std::string& failure) {
  // The result of the read is not tested: if no line with text comes back, reason stays empty and
  // the box shows failure instead.
  std::vector<std::string> lines;
  read_file_lines(error_file, lines);
  std::string reason;
  for (const std::string& line : lines) {
    if (blank(line)) continue;
    context.log("  " + trim_right(line));
    reason += (reason.empty() ? "" : "\n") + trim_right(line);
  }
  tell_program_failure(context, reason.empty() ? failure : reason);
}

}  // namespace

// Clears the old outputs, runs the program, then sorts the outcome into cancelled, failed or
// finished. The order matters at both ends: the outputs go before the run, and the error file goes
// only after its reason has been reported.
int run_pulse_program(analysis_context& context, const std::string& program, const std::string& command_file,
                      const std::string& folder, const std::vector<std::string>& outputs, int time_limit_seconds) {
  for (const std::string& output : outputs) delete_file(output);
  const std::string error_file = NEW_SCRATCH_FILE("pulse_err_", ".err");
  bool ran = false, cancelled = false;
  std::string failure;
  {
    // The wait lives only in this block, so it has ended before a failure box is put up.
    busy_wait wait;
    ran = RUN_OUTSIDE_PROGRAM(program_arguments(program).name(command_file, "the command file"), folder,
                              time_limit_seconds,
                              [&wait] { return wait.cancel_requested(); }, error_file, &failure);
    // Must be read before the wait goes out of scope; it tells a run ended by the user from one
    // that failed.
    cancelled = wait.cancelled();
  }
  // A cancelled run is not reported as a failure, so the user sees no error box after Escape.
  if (!ran && !cancelled) report_program_reason(context, error_file, failure);
  delete_file(error_file);
  if (!ran) return cancelled ? kPulseProgramCancelled : 1;
  // A successful run is not enough: the first output that is missing turns the result into 1 and
  // ends the check.
  for (const std::string& output : outputs) {
    if (!file_exists(output)) {
      context.log(program + " LEFT NO " + output);
      tell_program_failure(context, program + " ended without writing its output " + output + ".");
      return 1;
    }
  }
  return 0;
}

bool has_second_half_life(float fraction) { return fraction >= 0.001f; }

// The view writes through to the record. nHL is set first because the first pulse's place is
// derived from it. nPk is left alone; set_pulse_count fills it once the values have been read.
void set_model_shape(data_set_record& record, bool two_half_lives) {
  const pulse_model_view model(record);
  model.nHL() = two_half_lives ? 2 : 1;
  model.kHL() = kFirstHalfLifeParameter;
  model.kPk() = first_pulse_parameter(model.nHL());
}

void clear_answers(data_set_record& record) {
  for (int k = 1; k <= kAnswerRows; ++k) record.ANSWER(k) = kMissingValue;
}

std::optional<answer_file_values> read_answer_file_into(analysis_context& context, const std::string& path,
                                                        data_set_record& record, answer_blank_lines blank_lines) {
  std::vector<std::string> lines;
  // An unreadable file returns before anything is cleared, so the record keeps its earlier
  // answers.
  if (!read_file_lines(path, lines)) {
    context.log("THE ANSWER FILE " + path + " CANNOT BE OPENED");
    return std::nullopt;
  }
  // Cleared before filling, so a file shorter than the previous one leaves none of the old values
  // behind it.
  clear_answers(record);
  answer_file_values read = read_answer_file_values(lines, blank_lines);
  // The list counts from 0 and ANSWER from 1, so table[0] goes to ANSWER(1).
  for (std::size_t k = 0; k < read.table.size(); ++k) record.ANSWER(static_cast<int>(k) + 1) = read.table[k];
  if (!read.complete) context.log("THE ANSWER FILE HOLDS A LINE WITHOUT A NUMBER");
  return read;
}

bool read_answer_values(analysis_context& context, const std::string& path, data_set_record& record, int& count,
                        std::vector<double>& beyond) {
  count = 0;
  beyond.clear();
  const std::optional<answer_file_values> read =
      read_answer_file_into(context, path, record, answer_blank_lines::kSkipped);
  if (!read) return false;
  count = static_cast<int>(read->table.size());
  beyond = read->beyond;
  // When a line has no number this is false, yet count, beyond and the table already hold what was
  // read; callers must go by the result.
  return read->complete;
}

// Numbers the pulses on from the last one the table holds. With 200 rows and kPk 5, pulse 99 has
// its position at value 201, which is beyond[0], and its height at 202.
std::vector<double> pulses_beyond_table(const data_set_record& record, const std::vector<double>& beyond) {
  std::vector<double> positions;
  const int kPk = const_pulse_model_view(record).kPk();
  const int last = kAnswerRows + static_cast<int>(beyond.size());
  // The bound tests the row of the height, so a position without its height is not listed. With
  // three values beyond the table and kPk 5, pulse 99 ends at 202 and counts, while pulse 100
  // would need 204 of 203.
  for (int p = model_pulse_room(kPk) + 1; kPk + 2 * p - 1 <= last; ++p) {
    positions.push_back(beyond[static_cast<std::size_t>(kPk + 2 * (p - 1) - kAnswerRows - 1)]);
  }
  return positions;
}

// With kPk 5, 10 values hold 3 pulses, while 2 values give -1, which set_pulse_count refuses.
int pulses_in_values(int count, int kPk) { return (count - kPk + 1) / 2; }

// Needs kPk in the record, so set_model_shape has to come first. On failure neither nPk nor
// pulse_count is changed.
bool set_pulse_count(analysis_context& context, data_set_record& record, int count, int& pulse_count) {
  const pulse_model_view model(record);
  const int nPk = pulses_in_values(count, model.kPk());
  if (nPk < 0) {
    context.log("THE ANSWER FILE HOLDS LESS THAN A PULSE MODEL");
    return false;
  }
  model.nPk() = nPk;
  pulse_count = nPk;
  return true;
}

// Blank lines are skipped before the header and between points, and lines after the last point
// needed are ignored. A failure after the header leaves the values read so far in the vectors, so
// they are usable only when the result is true.
bool read_o1_values(const std::string& path, std::size_t count, std::vector<double>& first,
                    std::vector<double>* second) {
  std::vector<std::string> lines;
  if (!read_file_lines(path, lines)) return false;
  auto line = lines.begin();
  while (line != lines.end() && blank(*line)) ++line;
  if (line == lines.end()) return false;
  ++line;  // the header
  first.clear();
  if (second) second->clear();
  while (first.size() < count) {
    while (line != lines.end() && blank(*line)) ++line;
    if (line == lines.end()) return false;
    std::string text = *line++;
    double a = 0, b = 0;
    if (!next_written_double(text, a)) return false;
    if (second) {
      // Both numbers are read before either is stored, so the two vectors keep the same length
      // even when a line breaks off.
      if (!next_written_double(text, b)) return false;
      second->push_back(b);
    }
    first.push_back(a);
  }
  return true;
}

std::string label_value_text(float value) { return trim(format_values("(1P,G15.4)", value)); }

// Trailing blanks go first, so a padded label does not push the word out. A 78-character label
// plus a five-letter word makes 84 characters, and the cut leaves just one letter of the word.
void append_label_word(std::string& label, const std::string& word) {
  label = trim_right(label) + " " + trim(word);
  if (label.size() > kLabelLength) label.resize(kLabelLength);
}

int model_curves(std::span<data_point> points, const data_set_record& record) {
  int error = 0;
  PULSE_MODEL_CURVE(points, record, error);
  // Runs even when the concentration curve failed; the two error codes are only combined
  // afterwards.
  const int rate_error = SECRETION_RATE_AT_DATA(points, record);
  return error != 0 || rate_error != 0 ? 1 : 0;
}

}  // namespace tervalix
