// The Pulse4 analysis's pulse program: its command file, its run in a folder
// of its own under the temp folder, and the reading back of the model with
// its variance, the question values it used (into the method label and the
// command history) and its listing, which takes the place of the driver's.
#include "pulsedetect/pulse4/pulse4_program.h"

#include "platform/files.h"
#include "pulsedetect/pulse_readback.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/number_reader.h"
#include "numeric_text/number_text.h"
#include "numeric_text/random.h"
#include "numeric_text/text_utils.h"
#include "session/folders.h"
#include "session/session_files.h"

namespace tervalix {

namespace {

// Writes the Pulse4 command lines, runs the program in a temporary folder and carries its results
// into the record, the points and the command history. RUN_PULSE4_PROGRAM owns the folder from
// creation to removal; READ_PULSE4_RESULTS works inside that span, since it takes the question
// values and the listing from there. The question values travel by reference from the reading back
// to the recording, so the history gets what the program really used.
constexpr std::size_t kQuestionWordWidth = 30;

// The files the program leaves in its folder.
std::string program_listing(const std::string& folder) { return folder + "pulse4.out"; }
std::string question_file(const std::string& folder) { return folder + "questions.out"; }

// Writes four lines in the order in which a replay takes them: the whole number, then the three
// reals.
void record_question_values(int question_int, const std::array<float, 3>& question_real) {
  WRITE_COMMAND_FILE_LINE(INTEGER_TO_TEXT(question_int));
  for (float value : question_real) WRITE_COMMAND_FILE_LINE(REAL_TO_TEXT(value));
}

}  // namespace

std::vector<std::string> pulse4_command_lines(const pulse4_files& files, const pulse4_parameters& parameters,
                                              bool with_questions) {
  const auto real = [](float value) { return format_values("(1P,G15.5)", value); };
  const auto integer = [](int value) { return format_values("(1X,I10)", value); };
  const pulse4_parameters& p = parameters;
  // The two counts stand between real[1] and real[2], and the last two file names come after the
  // numbers, so the lines do not follow the order of the structure's fields.
  std::vector<std::string> lines{trim_right(files.data_file), trim_right(files.listing), real(p.real[0]),
                                 real(p.real[1]),              integer(p.integer[0]),     integer(p.integer[1]),
                                 real(p.real[2]),              real(p.real[3]),           real(p.real[4]),
                                 trim_right(files.o1_file),    trim_right(files.answer_file)};
  if (with_questions) {
    lines.push_back(integer(p.question_int));
    for (float value : p.question_real) lines.push_back(real(value));
  }
  return lines;
}

std::string pulse4_method_label(const pulse4_parameters& parameters) {
  const pulse4_parameters& p = parameters;
  std::string label = "pulse4";
  for (float value : {p.real[0], p.real[1]}) append_label_word(label, label_value_text(value));
  for (int value : p.integer) append_label_word(label, std::to_string(value));
  for (float value : {p.real[2], p.real[3], p.real[4]}) append_label_word(label, label_value_text(value));
  return label;
}

bool read_pulse4_answers(analysis_context& context, const std::string& path, data_set_record& record, int& count,
                         bool& two_half_lives, std::vector<double>& beyond) {
  // Cleared before the file is opened, so a failed read leaves no counts or positions from an
  // earlier call.
  count = 0;
  two_half_lives = false;
  beyond.clear();
  const std::optional<answer_file_values> read =
      read_answer_file_into(context, path, record, answer_blank_lines::kRefused);
  if (!read) return false;
  count = static_cast<int>(read->table.size());
  beyond = read->beyond;
  two_half_lives = read->fraction;
  // Without a variance line the slot is marked missing, which keeps an earlier fit's variance from
  // standing beside the new model.
  record.REAL(kFitVarianceReal) = read->variance ? static_cast<float>(*read->variance) : kMissingValue;
  // An incomplete file still fills the outputs and the variance above; only the result tells the
  // caller to reject them.
  return read->complete;
}

bool read_question_values(const std::string& path, int& question_int, std::array<float, 3>& question_real,
                          std::vector<std::string>& words) {
  std::vector<std::string> lines;
  if (!read_file_lines(path, lines)) return false;
  words.clear();
  for (const std::string& line : lines) {
    // Blank lines are skipped and do not count towards the four. The words keep the spelling of
    // the file because they go into the method label.
    if (!trim(line).empty()) words.push_back(trim(line).substr(0, kQuestionWordWidth));
  }
  if (words.size() != 4) return false;
  // Parsing uses up the text, so it runs on a copy and words stays whole. Whatever is left over
  // refuses the line: "2" passes, "2 5" does not.
  std::string text = words[0];
  if (!next_integer(text, question_int) || !trim(text).empty()) return false;
  for (std::size_t i = 0; i < 3; ++i) {
    text = words[i + 1];
    if (!next_real(text, question_real[i]) || !trim(text).empty()) return false;
  }
  return true;
}

int READ_PULSE4_RESULTS(analysis_context& context, const pulse4_files& files, const std::string& folder,
                        int& pulse_count, std::span<data_point> points, data_set_record& record,
                        const pulse4_parameters& parameters, int& question_int, std::array<float, 3>& question_real,
                        std::vector<double>& left_out) {
  int count = 0;
  bool two_half_lives = false;
  std::vector<double> beyond;
  if (!read_pulse4_answers(context, files.answer_file, record, count, two_half_lives, beyond)) return 1;
  // The shape can only be set now, because the answer file itself tells whether there are two
  // half-lives.
  set_model_shape(record, two_half_lives);
  if (!set_pulse_count(context, record, count, pulse_count)) return 1;
  left_out = pulses_beyond_table(record, beyond);
  record.FILESUBTYPE = pulse4_method_label(parameters);
  int used_int = 0;
  std::array<float, 3> used_real{};
  std::vector<std::string> words;
  // Read into locals, since a file that fails at its third line has already filled the first two
  // values; the caller's values change only when all four are good.
  if (!read_question_values(question_file(folder), used_int, used_real, words)) {
    context.log("questions.out DOES NOT HOLD ONE WHOLE NUMBER AND THREE NUMBERS");
    return 1;
  }
  question_int = used_int;
  question_real = used_real;
  // The label ends up with the seven dialog values followed by the four question words.
  for (const std::string& word : words) append_label_word(record.FILESUBTYPE, word);
  delete_file(files.o1_file);
  // An error here is kept and returned at the end, so the listing is still moved into place when
  // the curves fail.
  const int error = model_curves(points, record);
  // The old listing makes way for the new one under the same name. The earlier error returns come
  // before this point and leave it standing.
  delete_file(files.listing);
  if (!rename_file(program_listing(folder), files.listing)) {
    context.log("THE PULSE4 LISTING CANNOT BE MOVED TO " + files.listing);
    return 1;
  }
  return error;
}

int RUN_PULSE4_PROGRAM(analysis_context& context, const pulse4_files& files, int& pulse_count,
                       std::span<data_point> points, data_set_record& record, const pulse4_parameters& parameters,
                       std::vector<double>& left_out) {
  // The closing slash matters: file names are appended to this text directly.
  const std::string folder = TEMP_FOLDER() + "pulse4_" + RANDOM_NAME_20() + "/";
  // The question values follow the recorded command: those the program used,
  // or the driver's when it left none, so that the history always replays.
  int question_int = parameters.question_int;
  std::array<float, 3> question_real = parameters.question_real;
  const std::vector<std::string> outputs = {files.answer_file, program_listing(folder), question_file(folder)};
  // When the folder cannot be made, the program is not started and the error is 1, but the steps
  // below still run.
  int error = make_folder(folder)
                  ? run_pulse_program(context, context.system_folder() + "pulse4", files.command_file, folder, outputs)
                  : 1;
  if (error == 0) {
    error = READ_PULSE4_RESULTS(context, files, folder, pulse_count, points, record, parameters, question_int,
                                question_real, left_out);
  }
  // Done whatever the error is: the driver has already recorded seven arguments, and a replay
  // takes eleven.
  record_question_values(question_int, question_real);
  // The folder is emptied first because the next call removes only an empty one. This must stay
  // after the reading back, which uses files in it.
  delete_matching_files(folder, "*");
  remove_empty_folder(folder);
  return error;
}

}  // namespace tervalix
