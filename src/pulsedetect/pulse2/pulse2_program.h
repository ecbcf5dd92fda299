// The Pulse2 analysis's hand-over to its pulse program: the command file,
// the run, and the reading back of the model, the reported basal
// concentration, the method label and the per-point series.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "data/core/data_set.h"
#include "shell/analysis_context.h"

namespace tervalix {

// Half-Life-1, Fraction Half-Life-2, Half-Life-2, Filter S.D., Probability
// Cut-Off and Basal Concentration, then "Baseline is Variable" (1 or 0).
struct pulse2_parameters {
  std::array<float, 6> P{};
  int variable_baseline = 1;
};

struct pulse2_files {
  std::string data_file;
  std::string listing;
  std::string o1_file;
  std::string answer_file;
  std::string command_file;
};

// The command file: four names, the six reals in "(1P,G15.5)", the flag in
// "(1X,I10)".
std::vector<std::string> pulse2_command_lines(const pulse2_files& files, const pulse2_parameters& parameters);

// "PULSE2", the six reals and " VARIABLE" or " FIXED", cut at 80.
std::string pulse2_method_label(const pulse2_parameters& parameters);

// Scans the listing's lines (their first 30 characters): a line holding
// "BASE-CONC." gives the basal concentration (its first word after the first
// ten characters, 0 when none), a line holding "Located" ends the scan.
// False when the listing cannot be read or has no "Located" line.
bool read_basal_concentration(const std::string& listing, float& basal_concentration);

// Runs the program and reads its results into the record, the points and
// the parameters' Basal Concentration; the positions of the pulses the model
// cannot hold go into left_out. Returns the error flag (0 or 1), or
// kPulseProgramCancelled when the user ended the program. What failed is
// told in the context's log (and boxes, for the run).
int RUN_PULSE2_PROGRAM(analysis_context& context, const pulse2_files& files, int& pulse_count,
                       std::span<data_point> points, data_set_record& record, pulse2_parameters& parameters,
                       std::vector<double>& left_out);

// The reading back alone.
int READ_PULSE2_RESULTS(analysis_context& context, const pulse2_files& files, int& pulse_count,
                        std::span<data_point> points, data_set_record& record, pulse2_parameters& parameters,
                        std::vector<double>& left_out);

}  // namespace tervalix
