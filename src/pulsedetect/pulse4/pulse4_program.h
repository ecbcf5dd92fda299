// The Pulse4 analysis's hand-over to its pulse program: the command file,
// the run in a folder of its own, and the reading back of the model, its
// variance, the question values and the program's listing.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "data/core/data_set.h"
#include "shell/analysis_context.h"

namespace tervalix {

// The seven dialog values and the four question values.
struct pulse4_parameters {
  // Initial Basal Concentration, Min Secretion Event SD, Runs Z for Presumed
  // Peaks, P for Peak Addition, P for Peak Removal.
  std::array<float, 5> real{};
  // Min and Max # Presumed Peaks.
  std::array<int, 2> integer{};
  int question_int = 2;
  std::array<float, 3> question_real{50.0f, 0.0f, 90.0f};
};

struct pulse4_files {
  std::string data_file;
  std::string listing;
  std::string o1_file;
  std::string answer_file;
  std::string command_file;
};

// The command file: lines 1 to 11, and the question values on lines 12 to
// 15 when asked.
std::vector<std::string> pulse4_command_lines(const pulse4_files& files, const pulse4_parameters& parameters,
                                              bool with_questions);

// "pulse4" and the seven dialog values, cut at 80.
std::string pulse4_method_label(const pulse4_parameters& parameters);

// The answer file as the Pulse4 program writes it: the first number of each
// line (its first 80 characters) into ANSWER(1..), a line holding "FRACT" (any
// case) marks two half-lives, a line holding "variance" gives REAL(2); the
// values the table cannot hold go into beyond. False when the file cannot be
// read or a line (blank ones too) does not begin with a number.
bool read_pulse4_answers(analysis_context& context, const std::string& path, data_set_record& record, int& count,
                         bool& two_half_lives, std::vector<double>& beyond);

// questions.out: exactly one whole number and three numbers, one a line.
// The items as written go into words. False otherwise.
bool read_question_values(const std::string& path, int& question_int, std::array<float, 3>& question_real,
                          std::vector<std::string>& words);

// Runs the program in a new folder under the temp folder (its fixed output
// names never meet another run's) and reads its results into the record and
// the points; the question values it used follow the recorded command in the
// command history (the driver's own when the run failed before them, so that
// the history always replays). Returns the error flag (0 or 1), or
// kPulseProgramCancelled when the user ended the program. left_out holds the
// positions of the pulses the model has no room for. What failed is told in
// the context's log (and boxes, for the run).
int RUN_PULSE4_PROGRAM(analysis_context& context, const pulse4_files& files, int& pulse_count,
                       std::span<data_point> points, data_set_record& record, const pulse4_parameters& parameters,
                       std::vector<double>& left_out);

// The reading back alone, from the folder in which the program ran; the
// question values it used replace the given ones.
int READ_PULSE4_RESULTS(analysis_context& context, const pulse4_files& files, const std::string& folder,
                        int& pulse_count, std::span<data_point> points, data_set_record& record,
                        const pulse4_parameters& parameters, int& question_int, std::array<float, 3>& question_real,
                        std::vector<double>& left_out);

}  // namespace tervalix
