// Reading and writing the answer file. The reader takes the lines apart once;
// the Deconv reader checks the model they make whole, so that a file that
// does not hold a usable model changes nothing.
#include "model/core/answer_file.h"

#include "model/core/pulse_model.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/number_reader.h"
#include "numeric_text/text_utils.h"

namespace tervalix {

namespace {

constexpr std::size_t kAnswerLineLength = 80;
constexpr int kMaxHalfLives = 3;

// The first field of a line: ended by a blank, a comma or a slash.
bool first_number(const std::string& line, double& value) {
  std::string field = line;
  const std::size_t slash = field.find('/');
  if (slash != std::string::npos) field.erase(slash);
  return next_written_double(field, value);
}

// The search gives 0 when the word is absent, so a word counts wherever it stands in the line,
// even inside a longer one.
bool names(const std::string& line, const char* word) { return index_no_case(line, word) != 0; }

// The labels and flags of a value the table holds.
void note_table_line(const std::string& line, answer_file_values& read) {
  // The value must be in the table already, so that the size is its number counted from 1. The
  // counts rise at every match, but only the first match sets an index.
  const int k = static_cast<int>(read.table.size());
  if (names(line, "Half") && read.nHL++ == 0) read.kHL = k;
  if (names(line, "POSITION") && read.nPk++ == 0) read.kPk = k;
  int flag = -1;
  // The letter needs a blank on both sides, and a line with both letters ends up as 0 because N is
  // tested last.
  if (names(line, " Y ")) flag = 1;
  if (names(line, " N ")) flag = 0;
  read.flags.push_back(flag);
}

// The first half-life is value 4 and each further one brings two values, so the pulses start at 5,
// 7 or 9 for one, two or three half-lives. Each pulse takes two values: one half-life and 10
// pulses give kPk = 5 and np = 24. More lines than np are accepted, since the variance line takes
// a row of the table too.
answer_file_fault check_model(const answer_file_model& m, int lines) {
  using enum answer_file_fault;
  if (m.nHL == 0) return kNoHalfLife;
  if (m.nHL > kMaxHalfLives) return kTooManyHalfLives;
  if (m.kHL != 4) return kFirstHalfLifeMisplaced;
  if (m.kPk != m.kHL + 2 * m.nHL - 1) return kPulsesMisplaced;
  const int np = m.kPk + 2 * m.nPk - 1;
  if (np > kAnswerRows) return kTooManyParameters;
  if (lines < np) return kEndsBeforeLastPulse;
  return kNone;
}

// Gantrelo's and the basal estimate's lines: a value and its label, or a
// value, its label and the pulse's number.
struct numbered_layout {
  const char* parameter_form;
  const char* pulse_form;
  const char* position_label;
  const char* height_label;
};

void append_pulse_lines(std::vector<std::string>& lines, const data_set_record& record, const numbered_layout& form) {
  const const_pulse_model_view model(record);
  for (int p = 1; p <= model.nPk(); ++p) {
    lines.push_back(format_values(form.pulse_form, model.position(p), std::string(form.position_label), p));
    lines.push_back(format_values(form.pulse_form, model.log_height(p), std::string(form.height_label), p));
  }
}

}  // namespace

answer_file_values read_answer_file_values(const std::vector<std::string>& lines, answer_blank_lines blank_lines) {
  answer_file_values read;
  for (const std::string& whole : lines) {
    const std::string line = whole.substr(0, std::min(whole.size(), kAnswerLineLength));
    if (trim(line).empty() && blank_lines == answer_blank_lines::kSkipped) continue;
    double value = 0;
    if (!first_number(line, value)) {
      // The values read so far stay in the result, so a caller has to look at complete before
      // using them.
      read.complete = false;
      read.refused_line = trim(line);
      break;
    }
    if (read.table.size() < static_cast<std::size_t>(kAnswerRows)) {
      read.table.push_back(value);
      // Each table value gets one flag, which keeps table and flags the same length. Lines past
      // the table get none and count no half-life or pulse.
      note_table_line(line, read);
    } else {
      read.beyond.push_back(value);
    }
    if (names(line, "FRACT")) read.fraction = true;
    if (names(line, "variance")) {
      read.variance = value;
      // This is taken after the value was stored, so the number includes it: a variance line after
      // 24 parameters is value 25.
      read.variance_at = static_cast<int>(read.table.size() + read.beyond.size());
    }
  }
  return read;
}

bool read_answer_file(const std::vector<std::string>& lines, answer_file_model& model, answer_file_error& error) {
  error = answer_file_error{};
  model = answer_file_model{};
  model.answer.fill(kMissingValue);
  model.flag.fill(-1);
  const answer_file_values read = read_answer_file_values(lines);
  if (!read.complete) {
    error = {answer_file_fault::kLineWithoutNumber, read.refused_line};
    return false;
  }
  // A full table may be followed by the variance line of its fit alone.
  if (!read.beyond.empty() && (read.beyond.size() > 1 || read.variance_at != kAnswerRows + 1)) {
    error.fault = answer_file_fault::kTooManyValues;
    return false;
  }
  std::copy(read.table.begin(), read.table.end(), model.answer.begin());
  std::copy(read.flags.begin(), read.flags.end(), model.flag.begin());
  model.nHL = read.nHL;
  model.kHL = read.kHL;
  model.nPk = read.nPk;
  model.kPk = read.kPk;
  // A model without pulses has its pulse index right after its half-lives.
  if (model.nPk == 0) model.kPk = model.kHL + 2 * model.nHL - 1;
  // With one half-life and no pulses kPk is 5 by now, so the check asks for just the 4 fixed
  // values.
  error.fault = check_model(model, static_cast<int>(read.table.size()));
  return error.fault == answer_file_fault::kNone;
}

// Nothing is checked here: the model must come from a read_answer_file call that returned true,
// since a failed one can leave it partly filled.
void apply_answer_file_model(const answer_file_model& model, data_set_record& record) {
  for (int k = 1; k <= kAnswerRows; ++k) {
    record.ANSWER(k) = model.answer[static_cast<std::size_t>(k - 1)];
    const int flag = model.flag[static_cast<std::size_t>(k - 1)];
    // Flag -1 keeps the flag the record already has, whereas the parameters are replaced in every
    // row.
    if (flag >= 0) record.FIT_FLAG(k) = flag;
  }
  pulse_model_view(record).set_layout({model.nHL, model.kHL, model.nPk, model.kPk});
}

// The blanks around the flag let the reader find it again as " Y " or " N "; a blank flag reads
// back as -1.
std::string answer_file_line(double value, char flag, const std::string& label) {
  return format_values("(1P,G16.5,1X,A1,2X,A)", static_cast<float>(value), std::string(1, flag), trim_right(label));
}

// The length of flag_letters sets how many parameters are written, so labels needs at least as
// many entries.
std::vector<std::string> answer_file_lines(const data_set_record& record, const std::vector<std::string>& labels,
                                           const std::string& flag_letters, double variance) {
  std::vector<std::string> lines;
  for (std::size_t k = 0; k < flag_letters.size(); ++k) {
    lines.push_back(answer_file_line(record.ANSWER(static_cast<int>(k) + 1), flag_letters[k], labels[k]));
  }
  lines.push_back(answer_file_line(variance, ' ', "variance"));
  return lines;
}

std::string answer_file_text(const data_set_record& record, const std::vector<std::string>& labels,
                             const std::string& flag_letters, double variance) {
  std::string text;
  for (const std::string& line : answer_file_lines(record, labels, flag_letters, variance)) text += line + '\n';
  return text;
}

std::string program_answer_line(double value, const std::string& label) {
  return format_values("(1X,1P,G15.7,4X,A)", value, label);
}

std::vector<std::string> gantrelo_answer_lines(const data_set_record& record) {
  // The colon ends the format once no value is left, so the same form serves both uses: a
  // parameter line stops after its label, while pulse 7 gets POSITION-007.
  constexpr numbered_layout form{"(1X,1P,G20.10,2X,'N',2X,A,:,'-',I3.3)", "(1X,1P,G20.10,2X,'N',2X,A,:,'-',I3.3)",
                                 "POSITION", "LogHeight"};
  const const_pulse_model_view model(record);
  const auto line = [&form](double value, const char* label) {
    return format_values(form.parameter_form, value, std::string(label));
  };
  std::vector<std::string> lines{line(model.basal(), "BASAL SEC."), line(model.start_concentration(), "CONC(T=0)"),
                                 line(model.SD(), "SEC. SD."), line(model.value(model.kHL()), "HALF-LIFE(1)")};
  append_pulse_lines(lines, record, form);
  return lines;
}

std::vector<std::string> basal_estimate_answer_lines(const data_set_record& record) {
  // A label shorter than its field is set to the right: POSITION gets one blank in front in A9,
  // which lines its number up with that of logHeight.
  constexpr numbered_layout form{"(1X,1P,G15.7,10X,A12)", "(1X,1P,G15.7,10X,A9,:,'-',I3.3)", "POSITION",
                                 "logHeight"};
  std::vector<std::string> lines;
  const auto line = [&](int k, const char* label) {
    lines.push_back(format_values(form.parameter_form, record.ANSWER(k), std::string(label)));
  };
  line(kBasalParameter, "basal secr");
  line(kStartConcentrationParameter, "Conc (T=0)");
  line(kSDParameter, "SEC. SD.");
  line(kFirstHalfLifeParameter, "HL-1");
  // The fraction goes before the second half-life; these are the two values that move the first
  // pulse from 5 to 7.
  if (const_pulse_model_view(record).nHL() == 2) {
    line(kFirstHalfLifeParameter + 1, "Frac-2");
    line(kFirstHalfLifeParameter + 2, "HL-2");
  }
  append_pulse_lines(lines, record, form);
  return lines;
}

}  // namespace tervalix
