// The answer file: the pulse model one parameter a line, the value first.
// One reader takes every such file apart (values, fit flags, the values the
// model's table has no room for, the variance); the Deconv reader builds a
// model from what it read. The writers give the layouts the files are read
// in: Deconv's (value, fit flag, label), the pulse programs' (value, label),
// Gantrelo's and the Pulse basal secretion estimate's (value, label and the
// pulse's number).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "data/core/data_set.h"

namespace tervalix {

// ---- Reading -----------------------------------------------------------------

// What a blank line of an answer file means: Deconv's files and the Pulse and
// Pulse2 programs' skip it; the Pulse4 program writes none, so there it has
// no number.
enum class answer_blank_lines { kSkipped, kRefused };

// The lines of an answer file taken apart. Only each line's first 80
// characters are read; its first field (ended by a blank, a comma or a
// slash) is the next value.
struct answer_file_values {
  std::vector<double> table;      // the values the model's table holds, at most kAnswerRows
  std::vector<int> flags;         // beside each value of the table: 1 (" Y "), 0 (" N "), -1 neither
  std::vector<double> beyond;     // the values past the table, in order
  std::optional<double> variance; // the value of the last line naming "variance"
  int variance_at = 0;            // that line's value number, from 1
  // The lines of the table naming "Half" (half-lives) and "POSITION"
  // (pulses), and the value number of the first of each (0 where none).
  int nHL = 0, kHL = 0, nPk = 0, kPk = 0;
  bool fraction = false;          // a line names "FRACT" (a second elimination component)
  bool complete = true;           // false when a line without a number ended the reading
  std::string refused_line{};     // that line, trimmed
};

answer_file_values read_answer_file_values(const std::vector<std::string>& lines,
                                           answer_blank_lines blank_lines = answer_blank_lines::kSkipped);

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

// Reads the lines of an answer file into a model (Deconv's Read Answer
// File): a line holding "Half" counts a half-life, one holding "POSITION" a
// pulse (the first of each sets its index), " Y " and " N " set the fit
// flag; a full table may be followed by its variance line alone. False, with
// the fault, when the lines do not make a model the program can use.
bool read_answer_file(const std::vector<std::string>& lines, answer_file_model& model, answer_file_error& error);

// Puts a model that was read into the record: the parameters (the missing
// value beyond those read), the counts, and the fit flags the file set.
void apply_answer_file_model(const answer_file_model& model, data_set_record& record);

// ---- Writing -----------------------------------------------------------------

// Deconv's line in "(1P,G16.5,1X,A1,2X,A)": the value in single precision,
// the flag letter ('Y', 'N' or a blank) and the label without its trailing
// blanks.
std::string answer_file_line(double value, char flag, const std::string& label);

// Deconv's whole file: parameters 1..np of the record's model with the given
// flag letters (one per parameter) and labels, then the variance line.
std::vector<std::string> answer_file_lines(const data_set_record& record, const std::vector<std::string>& labels,
                                           const std::string& flag_letters, double variance);

// That file as one text, each line ended by '\n'.
std::string answer_file_text(const data_set_record& record, const std::vector<std::string>& labels,
                             const std::string& flag_letters, double variance);

// A pulse program's line in "(1X,1P,G15.7,4X,A)": the value and its label.
std::string program_answer_line(double value, const std::string& label);

// Gantrelo's file: the basal secretion, C0, the SD and the first half-life,
// then each pulse's position and log height, every line flagged 'N'.
std::vector<std::string> gantrelo_answer_lines(const data_set_record& record);

// The Pulse analysis's file after its basal secretion estimate: the fixed
// parameters (the second component's too where the model has one), then
// each pulse's position and log height.
std::vector<std::string> basal_estimate_answer_lines(const data_set_record& record);

}  // namespace tervalix
