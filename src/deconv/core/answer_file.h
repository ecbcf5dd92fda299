// The answer file of the deconvolution analyses: one line per parameter of
// the pulse model (value, fit flag, label) and a last line with the variance
// of the fit, and the reader that takes such a file back into a model.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "data/core/data_set.h"

namespace tervalix {

// One answer line in "(1P,G16.5,1X,A1,2X,A)": the value in single precision,
// the flag letter ('Y', 'N' or a blank) and the label without its trailing
// blanks.
std::string answer_file_line(double value, char flag, const std::string& label);

// The lines of a whole file: parameters 1..np of the record's model with the
// given flag letters (one per parameter) and labels, then the variance line.
std::vector<std::string> answer_file_lines(const data_set_record& record, const std::vector<std::string>& labels,
                                           const std::string& flag_letters, double variance);

// A model read from an answer file, not yet in any record.
struct answer_file_model {
  std::array<double, kAnswerRows> answer{};
  std::array<int, kAnswerRows> flag{};  // 1, 0, or -1 where the line held neither letter
  int nHL = 0, kHL = 0, nPk = 0, kPk = 0;
};

// Why the lines of an answer file make no model the program can use.
enum class answer_file_fault {
  kNone,
  kLineWithoutNumber,        // a line (line) does not begin with a number
  kTooManyValues,            // more than 200 values
  kNoHalfLife,
  kTooManyHalfLives,         // more than three
  kFirstHalfLifeMisplaced,   // the first half-life is not the fourth value
  kPulsesMisplaced,          // the pulses do not follow the half-lives
  kTooManyParameters,        // more than 200 parameters
  kEndsBeforeLastPulse,
};

// A fault with the line its message shows (trimmed).
struct answer_file_error {
  answer_file_fault fault = answer_file_fault::kNone;
  std::string line{};  // kLineWithoutNumber
};

// Reads the lines of an answer file: each line's first number is the next
// parameter; a line holding "Half" counts a half-life, one holding
// "POSITION" a pulse (the first of each sets its index), " Y " and " N " set
// the fit flag. False, with the fault, when the lines do not make a model
// the program can use.
bool read_answer_file(const std::vector<std::string>& lines, answer_file_model& model, answer_file_error& error);

// Puts a model that was read into the record: the parameters (the missing
// value beyond those read), the counts, and the fit flags the file set.
void apply_answer_file_model(const answer_file_model& model, data_set_record& record);

}  // namespace tervalix
