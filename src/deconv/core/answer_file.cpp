// Writing and reading the deconvolution answer file. The reader parses into
// a model of its own and checks it whole, so that a file that does not hold
// a usable model changes nothing.
#include "deconv/core/answer_file.h"

#include "model/core/pulse_model.h"
#include "session/core/edit_format.h"
#include "session/core/number_reader.h"
#include "session/core/text_utils.h"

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

}  // namespace

std::string answer_file_line(double value, char flag, const std::string& label) {
  return format_values("(1P,G16.5,1X,A1,2X,A)", static_cast<float>(value), std::string(1, flag), trim_right(label));
}

std::vector<std::string> answer_file_lines(const data_set_record& record, const std::vector<std::string>& labels,
                                           const std::string& flag_letters, double variance) {
  std::vector<std::string> lines;
  for (std::size_t k = 0; k < flag_letters.size(); ++k) {
    lines.push_back(answer_file_line(record.ANSWER(static_cast<int>(k) + 1), flag_letters[k], labels[k]));
  }
  lines.push_back(answer_file_line(variance, ' ', "variance"));
  return lines;
}

bool read_answer_file(const std::vector<std::string>& lines, answer_file_model& model, answer_file_error& error) {
  error = answer_file_error{};
  model = answer_file_model{};
  model.answer.fill(kMissingValue);
  model.flag.fill(-1);
  int k = 0;
  for (const std::string& whole : lines) {
    const std::string line = whole.substr(0, std::min(whole.size(), kAnswerLineLength));
    if (trim(line).empty()) continue;
    double value = 0;
    if (!first_number(line, value)) {
      error = {answer_file_fault::kLineWithoutNumber, trim(line)};
      return false;
    }
    if (k == kAnswerRows) {
      if (index_no_case(line, "variance") != 0) break;  // the variance line of a full model
      error.fault = answer_file_fault::kTooManyValues;
      return false;
    }
    ++k;
    model.answer[static_cast<std::size_t>(k - 1)] = value;
    if (index_no_case(line, "Half") != 0 && model.nHL++ == 0) model.kHL = k;
    if (index_no_case(line, "POSITION") != 0 && model.nPk++ == 0) model.kPk = k;
    if (index_no_case(line, " Y ") != 0) model.flag[static_cast<std::size_t>(k - 1)] = 1;
    if (index_no_case(line, " N ") != 0) model.flag[static_cast<std::size_t>(k - 1)] = 0;
  }
  // A model without pulses has its pulse index right after its half-lives.
  if (model.nPk == 0) model.kPk = model.kHL + 2 * model.nHL - 1;
  error.fault = check_model(model, k);
  return error.fault == answer_file_fault::kNone;
}

void apply_answer_file_model(const answer_file_model& model, data_set_record& record) {
  for (int k = 1; k <= kAnswerRows; ++k) {
    record.ANSWER(k) = model.answer[static_cast<std::size_t>(k - 1)];
    const int flag = model.flag[static_cast<std::size_t>(k - 1)];
    if (flag >= 0) record.FIT_FLAG(k) = flag;
  }
  pulse_model_view(record).set_layout({model.nHL, model.kHL, model.nPk, model.kPk});
}

}  // namespace tervalix
