// The edits the deconvolution driver makes to the pulse model of its working
// record: the row labels of the parameter grid, the fit-flag toggles, the
// change between one and two half-lives, Clear, taking a model from a
// results slot and keeping one for Store Results, and the arguments of a
// replayed Calculate.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/core/data_set.h"
#include "deconv/core/deconv_model.h"
#include "model/core/pulse_model.h"

namespace tervalix {

// Rows of the pulse model's parameters: the SD and the first half-life.
inline constexpr int kSdRow = kSDParameter;
inline constexpr int kHalfLifeRow = kFirstHalfLifeParameter;

// Method names of the two modes' results.
inline constexpr const char* kDeconvMethod = "DECONV";
inline constexpr const char* kQuillotanMethod = "QUILLOTAN";

// True when the counts nHL, kHL, nPk, kPk form a model the driver can show
// and evaluate: one to three half-lives from parameter 4, the pulses right
// after them, at most 200 parameters.
bool pulse_model_counts_usable(const data_set_record& record);

// Toggle Positions and Toggle Heights: the toggle word flips and every pulse
// position (height) takes it as its fit flag; Toggle Heights gives it to the
// concentration at time 0 as well when that is above 1.0E-6.
void toggle_position_flags(data_set_record& record);
void toggle_height_flags(data_set_record& record);

// Changes the number of half-lives to n (1 or 2): from one to two the pulses
// move down two rows, HALF-LIFE(1) is halved, FRACTION(2) = 0.5 and
// HALF-LIFE(2) = 1.5 times the old half-life, both new rows not fitted; from
// two to one the half-life becomes the mean of the two and the pulses move
// up. Any other n changes nothing. Returns "" or, with nothing changed, the
// reason for a refusal: a model with three half-lives, or no room for two
// more rows.
std::string change_half_life_count(data_set_record& record, int& grid_rows, int n);

// Keeps the first elimination component alone, with the given half-life:
// the pulses move up over the rows of the others, the rows freed at the end
// hold the missing value.
void reduce_to_one_half_life(data_set_record& record, int& grid_rows, double half_life);

// Clear: no model (the driver installs the default one), every parameter
// missing, no fit flag, both toggles off.
void clear_pulse_model(data_set_record& record);

// The results slot of a record that keeps the Deconv model, with its fit flags.
inline constexpr int kDeconvSlot = 6;

// Takes the model of a results slot into the working model. The Deconv slot
// (stored Deconv results) brings its fit flags and keeps the toggles; the
// other slots clear the flags and the toggles.
void take_slot_model(data_set_record& record, int slot);

// Store Results: the method name, the model into the Deconv slot (all 200
// entries, with the fit flags), then the missing value in the working model
// beyond its last parameter.
void keep_model_for_store(data_set_record& record, const std::string& method);

// The keyword of the Calculate command, which a command file replays.
inline constexpr std::string_view kDeconCalculateKeyword = "decon_CALCULATE";

// The arguments of decon_CALCULATE: np, nHL, kHL, nPk, kPk, then np lines of
// a value and a fit flag (value k at [k - 1]).
struct calculate_arguments {
  int np = 0, nHL = 0, kHL = 0, nPk = 0, kPk = 0;
  std::array<double, kAnswerRows> values{};
  std::array<int, kAnswerRows> flags{};
};
// The first np parameters of the model as arguments.
calculate_arguments model_arguments(const data_set_record& record, int np);
// Reads them from next_line (one argument line per call), each count, value
// and flag checked against its range (a value line without a flag gives 0).
// False, with the reason, when a line is refused or the counts do not form a
// model of at most 200 parameters; the value lines are then not read.
bool read_calculate_arguments(const std::function<std::string()>& next_line, calculate_arguments& arguments,
                              std::string& error);
// True when each value lies in its range; otherwise a box and a log line
// name the first that does not.
bool calculate_arguments_accepted(calculate_arguments& arguments);
// The argument lines that replay the model's first np parameters: the
// counts, then each value (every digit of the double kept) with its flag.
std::vector<std::string> calculate_argument_lines(const data_set_record& record, int np);
// Records decon_CALCULATE with those lines.
void record_calculate_arguments(const data_set_record& record, int np);
// Puts the arguments into the working model.
void apply_calculate_arguments(const calculate_arguments& arguments, data_set_record& record);
// The declaration of decon_CALCULATE.
struct command_declaration;
command_declaration calculate_command_declaration();

}  // namespace tervalix
