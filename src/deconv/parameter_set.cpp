// Edits of the deconvolution driver's working pulse model: labels, toggles,
// half-life count, Clear, results slots, Store Results' copy and the
// arguments of a replayed Calculate. Every edit keeps the model within the
// 200 entries of the answer table.
#include "deconv/parameter_set.h"

#include <algorithm>
#include <cmath>

#include "deconv/core/deconv_model.h"
#include "model/core/pulse_model.h"
#include "shell/analysis_command.h"
#include "shell/analysis_frame.h"

namespace tervalix {

namespace {

constexpr int kFirstHalfLife = kFirstHalfLifeParameter;
constexpr double kConcentrationFlagLimit = 1.0E-6;

// Offset 0 flags every pulse's position, 1 its log height.
void set_pulse_flags(data_set_record& record, int offset, int flag) {
  // The view is const but its accessors hand out references into the record, so the loop writes
  // the record's own flags; without pulses it writes nothing.
  const pulse_model_view model(record);
  for (int p = 1; p <= model.nPk(); ++p) model.fit_flag(model.position_index(p) + offset) = flag;
}

// Moves entries first..last of the model (values and flags) by shift rows.
void move_rows(data_set_record& record, int first, int last, int shift) {
  // A move copies and leaves the source row as it was, so callers overwrite or blank the rows they
  // vacate.
  auto move = [&](int i) {
    record.ANSWER(i + shift) = record.ANSWER(i);
    record.FIT_FLAG(i + shift) = record.FIT_FLAG(i);
  };
  // The ranges overlap, so the order matters. Moving rows 5 to 10 down by 2 must start with 10 to
  // 12; starting with 5 to 7 would destroy row 7 before it had been moved.
  if (shift > 0) {
    for (int i = last; i >= first; --i) move(i);
  } else {
    for (int i = first; i <= last; ++i) move(i);
  }
}

// Each half-life after the first adds a fraction and a half-life, and each pulse a position and a
// log height. With kHL = 4, two half-lives put kPk at 4 + 4 - 1 = 7, and three pulses then give np
// = 7 + 6 - 1 = 12. Without pulses np is kPk - 1.
bool counts_usable(int np, int nHL, int kHL, int nPk, int kPk) {
  return nHL >= 1 && nHL <= kMaxEliminationComponents && kHL == kFirstHalfLife && kPk == kHL + 2 * nHL - 1 &&
         nPk >= 0 && np == kPk + 2 * nPk - 1 && np <= kAnswerRows;
}

}  // namespace

bool pulse_model_counts_usable(const data_set_record& record) {
  const const_pulse_model_view model(record);
  return counts_usable(pulse_model_parameter_count(record), model.nHL(), model.kHL(), model.nPk(), model.kPk());
}

void toggle_position_flags(data_set_record& record) {
  // Flips the word between 0 and 1, which relies on it holding one of these two, as it is then
  // written out as the fit flag itself.
  record.FIT_ALL_POSITIONS = 1 - record.FIT_ALL_POSITIONS;
  set_pulse_flags(record, 0, record.FIT_ALL_POSITIONS);
}

void toggle_height_flags(data_set_record& record) {
  record.FIT_ALL_HEIGHTS = 1 - record.FIT_ALL_HEIGHTS;
  set_pulse_flags(record, 1, record.FIT_ALL_HEIGHTS);
  const pulse_model_view model(record);
  // At or below the limit the concentration's flag stays as it is, whichever way the toggle went.
  if (model.start_concentration() > kConcentrationFlagLimit)
    model.fit_flag(kStartConcentrationParameter) = record.FIT_ALL_HEIGHTS;
}

std::string change_half_life_count(data_set_record& record, int& grid_rows, int n) {
  const pulse_model_view model(record);
  const int nHL = model.nHL();
  // Comes before the test for three half-lives, so asking such a model for 3 is no change and not
  // a refusal.
  if (n == nHL || (n != 1 && n != 2)) return "";
  if (nHL == 3) return "This model has three half-lives: it cannot be changed to " + std::to_string(n) + " here.";
  const int k = kFirstHalfLife;
  // A reference into the record: the additions to it below change the model's own first-pulse
  // index.
  int& kPk = model.kPk();
  if (n == 2) {
    // Tested before anything is written, so a refusal leaves the model whole: 198 rows can still
    // grow to 200, 199 cannot.
    if (grid_rows + 2 > kAnswerRows) return "A second half-life leaves no room for the pulses of this model.";
    // Runs while kPk and grid_rows still describe the old layout. Without pulses grid_rows is kPk
    // - 1 and nothing moves.
    move_rows(record, kPk, grid_rows, 2);
    grid_rows += 2;
    kPk += 2;
    model.nHL() = 2;
    // The second half-life is taken from the old first one, so it must be set before that is
    // halved: 20 becomes 10 and 30, with the fraction 0.5 between them.
    record.ANSWER(k + 2) = 1.5 * record.ANSWER(k);
    record.ANSWER(k + 1) = 0.5;
    record.ANSWER(k) = 0.5 * record.ANSWER(k);
    record.FIT_FLAG(k + 1) = 0;
    record.FIT_FLAG(k + 2) = 0;
    return "";
  }
  // The mean is computed before the call overwrites the first half-life. Half-lives of 10 and 30
  // give 20, so going from one to two and back restores the value.
  reduce_to_one_half_life(record, grid_rows, (record.ANSWER(k) + record.ANSWER(k + 2)) / 2.0);
  return "";
}

void reduce_to_one_half_life(data_set_record& record, int& grid_rows, double half_life) {
  const pulse_model_view model(record);
  int& kPk = model.kPk();
  // Rows taken by the further components: kPk = 7 gives 2, kPk = 9 gives 4. With one half-life it
  // is 0, and only the half-life's value changes.
  const int shift = kPk - (kFirstHalfLife + 1);
  model.nHL() = 1;
  record.ANSWER(kFirstHalfLife) = half_life;
  move_rows(record, kPk, grid_rows, -shift);
  kPk -= shift;
  grid_rows -= shift;
  // grid_rows is already the new count here, so the blanked rows are those just past it: 12 rows
  // reduced by 2 blank 11 and 12.
  for (int i = 1; i <= shift; ++i) record.ANSWER(grid_rows + i) = kMissingValue;
}

void clear_pulse_model(data_set_record& record) {
  // With no half-life the counts fail pulse_model_counts_usable until another model is installed.
  pulse_model_view(record).set_layout({0, 0, 0, 0});
  for (int k = 1; k <= kAnswerRows; ++k) {
    record.ANSWER(k) = kMissingValue;
    record.FIT_FLAG(k) = 0;
  }
  record.FIT_ALL_HEIGHTS = 0;
  record.FIT_ALL_POSITIONS = 0;
}

void take_slot_model(data_set_record& record, int slot) {
  for (int i = 1; i <= kIntegerRows; ++i) record.INTEGER(i) = record.INTEGER(i, slot);
  for (int k = 1; k <= kAnswerRows; ++k) {
    record.ANSWER(k) = record.ANSWER(k, slot);
    record.FIT_FLAG(k) = slot == kDeconvSlot ? record.SAVED_FIT_FLAG(k) : 0;
  }
  if (slot == kDeconvSlot) return;
  record.FIT_ALL_HEIGHTS = 0;
  record.FIT_ALL_POSITIONS = 0;
}

void keep_model_for_store(data_set_record& record, const std::string& method) {
  record.FILESUBTYPE = method;
  // The copy must precede the blanking below, which would otherwise reach the slot's entries too.
  copy_model_to_slot(record, kDeconvSlot);
  record.SAVED_FIT_FLAG_TABLE = record.FIT_FLAG_TABLE;
  // The clamp keeps the loop within the table whatever the counts say; a count of 0 or less blanks
  // all the rows.
  const int np = std::clamp(pulse_model_parameter_count(record), 0, kAnswerRows);
  for (int k = np + 1; k <= kAnswerRows; ++k) record.ANSWER(k) = kMissingValue;
}

namespace {

// The values a parameter of the model accepts: the secretion SD and the
// half-lives above 0. A fraction takes any value, as the fit leaves it
// unbounded (a two-half-life optimum can weigh a component below 0), so that
// a Calculate never refuses the model a Calculate ended with.
field_range parameter_range(int k, int kHL, int kPk) {
  if (k == kSDParameter) return {"SEC.SD.", 0.0, kLongestTime, true};
  // Half-lives sit at even distances from kHL: with kHL = 4 and kPk = 7 these are rows 4 and 6,
  // while row 5, the fraction, falls through to the wide range.
  if (k >= kHL && k < kPk && (k - kHL) % 2 == 0) return {"half-life", 0.0, kLongestTime, true};
  return {"parameter value", -kLargestConcentration, kLargestConcentration};
}

std::string counts_refusal(const calculate_arguments& a) {
  return counts_usable(a.np, a.nHL, a.kHL, a.nPk, a.kPk)
             ? ""
             : "the counts np, nHL, kHL, nPk, kPk do not form a model of at most 200 parameters";
}

// decon_CALCULATE: the five counts, each on its line, then one line per
// parameter with its value (every digit of the double kept) and its fit
// flag, both as list-directed output writes them.
const command_table<calculate_arguments>& calculate_command() {
  using P = calculate_arguments;
  // Built once, on the first call, and shared by reading, checking, recording and declaring, so
  // the four cannot disagree on the argument order or ranges.
  static const command_table<P> table = [] {
    // Each count within what a model of at most 200 parameters allows; the
    // rule that joins them is checked after the five.
    const int first_pulse = kFirstHalfLife + 1;
    // With three components at most, kPk may be 5 to 9. Single ranges let 6 and 8 through;
    // counts_refusal then rejects them, as they fit no number of half-lives. The pulse limit below
    // is (200 - 5 + 1) / 2 = 98.
    const int last_pulse = kFirstHalfLife + 2 * kMaxEliminationComponents - 1;
    command_table<P> t{
        {kDeconCalculateKeyword, false, ""},
        {argument<&P::np>({"number of parameters", kFirstHalfLife, kAnswerRows}).recorded_as("*"),
         argument<&P::nHL>({"number of half-lives", 1, kMaxEliminationComponents}).recorded_as("*"),
         argument<&P::kHL>({"first half-life", kFirstHalfLife, kFirstHalfLife}).recorded_as("*"),
         argument<&P::nPk>({"number of pulses", 0, (kAnswerRows - first_pulse + 1) / 2}).recorded_as("*"),
         argument<&P::kPk>({"first pulse", first_pulse, last_pulse}).recorded_as("*")}};
    // Declared without limits because they depend on the row: parameter_range supplies them once
    // kHL and kPk are known.
    const argument_declaration value = row_argument({"parameter value"}, argument_kind::kDouble, "*");
    const argument_declaration flag = row_argument({"fit flag", 0, 1}, argument_kind::kInteger, "*", true);
    t.repeated.rows = [](const P& a) { return a.np; };
    t.repeated.most_rows = kAnswerRows;
    // Joins the five counts before the first value line is read, so that np can be relied on as
    // the number of rows.
    t.repeated.form_rows = [](P& a) { return counts_refusal(a); };
    // The accessors return the address of element k - 1 for row k, so one declaration serves both
    // for storing a value read and for writing it out.
    t.repeated.arguments = {
        {value, [](P& a, int k) -> argument_value { return &a.values[static_cast<std::size_t>(k - 1)]; },
         [](const P& a, int k) { return parameter_range(k, a.kHL, a.kPk); }, nullptr, nullptr},
        {flag, [](P& a, int k) -> argument_value { return &a.flags[static_cast<std::size_t>(k - 1)]; }, nullptr,
         nullptr, nullptr}};
    return t;
  }();
  return table;
}

}  // namespace

calculate_arguments model_arguments(const data_set_record& record, int np) {
  const const_pulse_model_view model(record);
  calculate_arguments a{np, model.nHL(), model.kHL(), model.nPk(), model.kPk(), {}, {}};
  // Only the copying is clamped; a.np keeps the number passed in. Elements past the last copied
  // row stay 0.
  for (int k = 1; k <= std::clamp(np, 0, kAnswerRows); ++k) {
    a.values[static_cast<std::size_t>(k - 1)] = record.ANSWER(k);
    a.flags[static_cast<std::size_t>(k - 1)] = record.FIT_FLAG(k);
  }
  return a;
}

bool read_calculate_arguments(const std::function<std::string()>& next_line, calculate_arguments& arguments,
                              std::string& error) {
  // Starts from zeros, so nothing of an earlier call remains when a line is refused or leaves out
  // its flag.
  arguments = calculate_arguments{};
  return replay_arguments(calculate_command(), arguments, &error, next_line);
}

bool calculate_arguments_accepted(calculate_arguments& arguments) {
  return arguments_accepted(calculate_command(), arguments);
}

std::vector<std::string> calculate_argument_lines(const data_set_record& record, int np) {
  calculate_arguments arguments = model_arguments(record, np);
  return argument_lines(calculate_command().heading, calculate_command().bind(arguments));
}

void record_calculate_arguments(const data_set_record& record, int np) {
  calculate_arguments arguments = model_arguments(record, np);
  record_arguments(calculate_command(), arguments);
}

void apply_calculate_arguments(const calculate_arguments& arguments, data_set_record& record) {
  pulse_model_view(record).set_layout({arguments.nHL, arguments.kHL, arguments.nPk, arguments.kPk});
  // Expects arguments whose counts were accepted: np is used here as the bound of both arrays
  // without a clamp. Rows beyond np keep what they held.
  for (int k = 1; k <= arguments.np; ++k) {
    record.ANSWER(k) = arguments.values[static_cast<std::size_t>(k - 1)];
    record.FIT_FLAG(k) = arguments.flags[static_cast<std::size_t>(k - 1)];
  }
}

command_declaration calculate_command_declaration() { return calculate_command().declaration(); }

}  // namespace tervalix
