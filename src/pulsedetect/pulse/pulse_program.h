// The Pulse analysis's hand-over to the pulse program: its command file, the
// run, and the reading back of its model, nadir count, method label and
// per-point secretion estimate into the working copy; then the basal
// secretion estimate that the "Calculate" button adds to a run.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "data/core/data_set.h"
#include "shell/analysis_context.h"

namespace tervalix {

// The ten Pulse parameters in grid order: Half-Life-1 and its s.e., Fraction
// Half-Life-2 and its s.e., Half-Life-2 and its s.e., Bandpass Filter S.D.,
// Derivative Window Size, Derivative Z-Score, Secretion Z-Score.
using pulse_parameters = std::array<float, 10>;

// The files of one run, full names.
struct pulse_files {
  std::string data_file;
  std::string listing;
  std::string o1_file;
  std::string answer_file;
  std::string o8_file;
  std::string command_file;
};

// The pulse command file: the five file names, then P(1) to P(10) in
// "(1P,G15.5)".
std::vector<std::string> pulse_command_lines(const pulse_files& files, const pulse_parameters& P);

// "PULSE" (or "PULSE+" with the basal option) and the ten values, the window
// size as a whole number, cut at 80 characters.
std::string pulse_method_label(const pulse_parameters& P, bool basal_option);

// The nadir count of the listing: the first line whose first 30 characters
// hold "Found" and, past its first six characters, "Valleys"; its first word
// after those six is the count. False when no line holds both.
bool read_nadir_count(const std::string& listing, int& nadirs);

// Runs the pulse program on the command file and reads its results into the
// record (model, shape, method label) and the points (FX1 model, FX2 model
// secretion rate, FX3 the program's secretion estimate); the positions of
// the pulses the model cannot hold go into left_out. Returns the error
// flag: 0, or 1 when the run or any read failed or the model overflowed, or
// kPulseProgramCancelled when the user ended the program. What failed is
// told in the context's log (and boxes, for the run).
int RUN_PULSE_PROGRAM(analysis_context& context, const pulse_files& files, int& peak_count, int& nadir_count,
                      std::span<data_point> points, data_set_record& record, const pulse_parameters& P,
                      bool basal_option, std::vector<double>& left_out);

// The reading back alone, for files the program has left.
int READ_PULSE_RESULTS(analysis_context& context, const pulse_files& files, int& peak_count, int& nadir_count,
                       std::span<data_point> points, data_set_record& record, const pulse_parameters& P,
                       bool basal_option, std::vector<double>& left_out);

// Takes the mean excess of the program's secretion estimate (FX3) over the
// model's secretion rate (FX2) from the pulses into the basal secretion: the
// model's basal secretion plus the excess becomes the estimate, every pulse
// amplitude is lowered by the excess, and the pulses no longer above it or
// whose estimate at their nearest sample is not significant above the basal
// secretion at the Secretion Z-Score are removed; reports this in the
// listing, rewrites the answer file and the model curves. Returns the error
// flag: 1 (with a line in the context's log) when the listing or the answer
// file cannot be written or the model overflows, else 0.
int ESTIMATE_BASAL_SECRETION(analysis_context& context, std::span<data_point> points, data_set_record& record,
                             const std::string& o1_file, const std::string& listing, const std::string& answer_file,
                             int& peak_count, float secretion_z);

}  // namespace tervalix
