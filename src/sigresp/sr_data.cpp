// Input data, model grid and evaluation of the Tambrel analysis. The chosen
// input and response series are copied out of the data-set store into
// raw_data (refused when a series cannot carry the model: fewer than two
// points, or times that do not increase); the grid is laid out between the
// inputs' common range less the maximum delay and spread (refused when it
// would hold fewer than 2 or more than kSrMaxGridPoints points); and the
// model is evaluated at the response times with its sums of squares.
#include "sigresp/sr_data.h"

#include <algorithm>

#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/questions.h"
#include "numeric_text/text_utils.h"
#include "shell/analysis_frame.h"
#include "sigresp/core/sr_model.h"
#include "sigresp/fit_engine.h"
#include "sigresp/sr_plot.h"
#include "sigresp/tambrel_dialog.h"
#include "sigresp/tambrel_fields.h"

namespace tervalix {
namespace {

using namespace tambrel;

// The text comes before the title here, the reverse of the order in box_words.
void information_box(analysis_context& context, const std::string& text, const std::string& title) {
  context.box(kButtonsOk, kIconInformation, text, title, 1);
}

// The record and the points are filled together, so the name used in messages belongs to the
// points being checked.
void copy_set(const analysis_context& context, int set, sr_series_copy& copy) {
  context.record(set, copy.record);
  context.points(set, copy.points);
}

// A set index the store holds: one outside 1..n_sets becomes 1.
int usable_set(int set, int n_sets) { return set >= 1 && set <= n_sets ? set : 1; }

// The model interpolates a series only over at least two points with
// increasing times.
bool series_carries_model(const sr_series_copy& copy) {
  const auto& p = copy.points;
  // Besides the interpolation, first_interval depends on this: it reads the first two points
  // without a test.
  if (p.size() < 2) return false;
  // Times must strictly increase, so 0, 1, 1 fails at the third point. The negated comparison also
  // fails when a time is not a number.
  for (std::size_t i = 1; i < p.size(); ++i)
    if (!(p[i].X > p[i - 1].X)) return false;
  return true;
}

// Every series passes the shared data check; an input may hold no missing
// concentration, while the response's missing ones are left out of the fit.
bool refuse_series(analysis_context& context, const sr_series_copy& copy, bool is_response) {
  // True means refused, and the caller must then stop loading. The response goes through a
  // different check from the inputs because its missing values can be left out of the fit.
  const bool usable = is_response ? series_as_read(copy.record, copy.points, "Tambrel")
                                  : analysable_series(copy.record, copy.points, "Tambrel");
  if (!usable) return true;
  if (series_carries_model(copy)) return false;
  information_box(context,
                  "The data set " + trim_right(copy.record.HANDLE) +
                      " needs at least two points\rwith increasing times.",
                  "Unusable data.");
  return true;
}

// Call it only after the series has passed refuse_series. It looks at the first spacing alone:
// times 0, 2, 3 give 2, not the smallest gap.
double first_interval(const sr_series_copy& copy) {
  return static_cast<double>(copy.points[1].X - copy.points[0].X);
}

// Points count from 0 and table rows from 1, so point 0 lands in row 1. The table must already
// have a row for each point; a series shorter than the table leaves the rows after its last point
// untouched.
void copy_into_raw_data(sr_state& s, int k, const sr_series_copy& copy) {
  for (std::size_t i = 0; i < copy.points.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    s.raw_data(row, sr_state::y_column(k)) = copy.points[i].Y;
    s.raw_data(row, sr_state::dy_column(k)) = copy.points[i].DY;
    s.raw_data(row, sr_state::x_column(k)) = copy.points[i].X;
    s.raw_data(row, sr_state::reps_column(k)) = copy.points[i].REPS;
  }
}

void show_input_fields(int i, bool present) {
  const FieldState state = present ? FieldState::kEnabled : FieldState::kHidden;
  for (int field : {kInputSetField[i], kArrowField[i], kTransformField[i]})
    kTambrelDialog.set_field_state(field, state);
}

// Grid rows hold only the parameters in use, so row and parameter numbers differ: if grid_param[2]
// is 5, row 2 shows parameter 5. Column 1 takes the value and column 2 the box that marks it for
// the fit.
void fill_parameter_grid(const SR_PARAMETERS& table, int n_in_use) {
  kTambrelDialog.set_grid_rows(kGrid, n_in_use);
  for (int r = 1; r <= n_in_use; ++r) {
    const int j = table.grid_param[r];
    // The cell takes practically any number; limits such as a delay of at least zero are checked
    // when the model is evaluated.
    kTambrelDialog.set_grid_cell_range(kGrid, 1, r, -1.0E300, 1.0E300);
    kTambrelDialog.set_grid_row_label(kGrid, r, table.name[j]);
    kTambrelDialog.put_grid_cell_double(kGrid, 1, r, table.value[j], "(1PG16.6)");
    kTambrelDialog.put_grid_cell_check_box(kGrid, 2, r, table.fit_flag[j] != 0);
  }
}

void append_ssr_failure(const std::string& listing_file) {
  const std::string stars = " " + std::string(27, '*');
  append_to_existing_file(listing_file, "  \n" + stars + "\n Could not calculate the SSR\n" + stars + "\n  \n");
}

}  // namespace

// Checks the response first, then each input that is on, and fills raw_data only when all have
// passed. A refusal sets status to 1 and returns early, so raw_data must not be used then. Success
// leaves status alone, so the caller has to clear it beforehand.
void GET_NEW_DATA(sr_state& s, analysis_context& context, int& status) {
  s.n_sets = context.set_count();
  s.OPTIONS.assign(s.n_sets, "");
  for (int i = 1; i <= s.n_sets; ++i) {
    data_set_record record;
    context.record(i, record);
    s.OPTIONS[i - 1] = trim_right(record.HANDLE);
  }
  copy_set(context, context.current_set(), s.current);
  for (int i = 1; i <= kSrInputs; ++i) {
    // A choice kept from a larger store may no longer exist: with 3 sets, an index of 5 falls back
    // to 1. This has to come before the index is used to select in the list or to copy a set.
    s.input_set[i] = usable_set(s.input_set[i], s.n_sets);
    kTambrelDialog.put_choices(kInputSetField[i], s.OPTIONS, s.input_set[i]);
  }
  // The counts are cleared before the first check, so a refused response does not leave those of
  // an earlier load behind.
  s.input_count.fill(0);
  s.n_f = s.n_max = 0;
  s.response_set = usable_set(s.response_set, s.n_sets);
  kTambrelDialog.put_choices(kResponseSet, s.OPTIONS, s.response_set);
  sr_series_copy& response = s.series[sr_state::kResponse];
  copy_set(context, s.response_set, response);
  if (refuse_series(context, response, true)) {
    status = 1;
    return;
  }
  // dt starts as the response's first interval and is lowered by each input in the loop: 5 for the
  // response with 2 and 3 for the inputs gives 2. The grid spacing is a fraction of it.
  s.dt = first_interval(response);
  s.n_f = s.n_max = static_cast<int>(response.points.size());
  s.n_inputs = 0;
  for (int i = 1; i <= kSrInputs; ++i) {
    const bool present = s.input_on[i] == 1;
    show_input_fields(i, present);
    if (!present) continue;
    ++s.n_inputs;
    sr_series_copy& input = s.series[i];
    copy_set(context, s.input_set[i], input);
    if (refuse_series(context, input, false)) {
      status = 1;
      return;
    }
    s.dt = std::min(s.dt, first_interval(input));
    const double first = input.points.front().X, last = input.points.back().X;
    // The first input that is on sets the range, whatever its number, replacing the one from an
    // earlier load. Each further input can only narrow it: 0 to 100 and 10 to 80 leave 10 to 80.
    if (s.n_inputs == 1) {
      s.t_start = first;
      s.t_end = last;
    }
    s.t_start = std::max(s.t_start, first);
    s.t_end = std::min(s.t_end, last);
    s.input_count[i] = static_cast<int>(input.points.size());
    // Tracks the longest series, the response included, because all of them share the rows of one
    // table.
    s.n_max = std::max(s.n_max, s.input_count[i]);
  }
  if (s.n_inputs == 0) {
    status = 1;
    information_box(context, "Dose-Response requires at least\rone input data set.", "Please select an input file.");
    return;
  }
  // With one input the single arrow takes the place of the combination fields, since there is
  // nothing to combine.
  const bool single = s.n_inputs == 1;
  kTambrelDialog.set_field_state(kSingleInputArrow, single ? FieldState::kEnabled : FieldState::kHidden);
  for (int field : kCombinationBlock)
    kTambrelDialog.set_field_state(field, single ? FieldState::kHidden : FieldState::kEnabled);
  // The size is final only after the loop over the inputs. The table must be allocated before the
  // copies below, and the residuals and pointers get the same number of rows.
  s.raw_data.allocate(s.n_max, kSrRawColumns);
  s.residuals.assign(s.n_max, 0.0);
  s.f_pointer.assign(s.n_max, 0);
  for (int i = 1; i <= kSrInputs; ++i)
    if (s.input_on[i] == 1) copy_into_raw_data(s, i, s.series[i]);
  copy_into_raw_data(s, sr_state::kResponse, response);
}

// Needs the range and dt that GET_NEW_DATA sets. The old results are released first, so a refused
// grid does not leave a curve from the previous model. As there, status is only ever set to 1.
void CREATE_NEW_MODEL(sr_state& s, analysis_context& context, int& status) {
  s.accum1.release();
  s.accum2.release();
  s.results.release();
  // A step_size of 0.5 with dt = 2 gives a spacing of 1 in the units of the times.
  const double h = s.step_size * s.dt;
  // A spacing that is zero, negative or not a number skips the count; the -1 then falls under the
  // refusal for too few points.
  const int n_grid = h > 0.0 ? sr_grid_points(s.t_start, s.t_end, s.max_delay(), s.max_spread(), h) : -1;
  if (n_grid < 2) {
    status = 1;
    information_box(context,
                    "There are too few points in results!\rA wider range of data, a smaller maximum\r"
                    "spread, or a smaller step might help!",
                    "More data needed.");
    return;
  }
  // Tested before anything is laid out, so n_grid is stored only when it lies between 2 and
  // kSrMaxGridPoints, both allowed.
  if (n_grid > kSrMaxGridPoints) {
    status = 1;
    information_box(context,
                    "There are too many points in results!\rA larger step or a shorter range\r"
                    "of data might help!",
                    "Too much data.");
    return;
  }
  s.n_grid = n_grid;
  lay_out_grid(s);
  // Must come before the grid is filled, which shows n_in_use rows.
  choose_parameters_in_use(s);
  fill_parameter_grid(s.parameters, s.n_in_use);
  pick_response_points(s);
}

void EVAL_THE_FUNCTION(sr_state& s, analysis_context& context, int& status) {
  // Cleared first, so a failed evaluation does not leave the sum of an earlier curve.
  s.ssr = 0.0;
  // SIGNAL_RESPONSE_MODEL sets its error on failure but does not clear it on success, so it has to
  // start at zero.
  int model_status = 0;
  // The curve is calculated at all n_f response times, including those outside the range the fit
  // uses; tambrel_fit_problem passes only the stretch from first_used to last_used.
  SIGNAL_RESPONSE_MODEL(s, context, model_status, s.n_f, s.raw_data.column(sr_state::x_column(sr_state::kResponse)),
                        s.raw_data.column(sr_state::kModelColumn));
  if (model_status != 0) {
    append_ssr_failure(s.listing_file);
    status = 1;
    return;
  }
  s.ssr = weighted_ssr(s);
  kTambrelDialog.put_field_double(kSsr, s.ssr, "(1pg15.4)");
  // Responses in use that all have one value leave no reference to compare with.
  if (s.ssr0 != 0.0)
    kTambrelDialog.put_field_double(kPercentSsr, 100.0 * s.ssr / s.ssr0, "(1pg15.4)");
  else
    kTambrelDialog.clear_field(kPercentSsr);
  // Reached only after a successful evaluation, so a failed model does not write a new plot.
  WRITE_SR_PLOT(s);
}

namespace {

// The reason the box gives for a failed check of the model.
std::string failure_text(const sr_model_failure& failure) {
  using kind = sr_model_failure_kind;
  switch (failure.kind) {
    case kind::kNegativeDelay:
      return "The delay must be greater than or equal to zero.";
    case kind::kDelayBeyondMaximum:
      return "The delay must be less than the maximum delay.";
    case kind::kNegativeSpread:
      // The parameter's text opens the sentence here, so it has to bring the verb as well as the
      // name.
      return failure.parameter + " greater than or equal to zero.";
    case kind::kSpreadBeyondMaximum:
      return failure.parameter + " less than the maximum spread.";
    case kind::kHillSlopeNotPositive:
      return "The Hill Slope must be greater than zero.";
    case kind::kHillThresholdNotPositive:
      return "The Hill Threshold must be greater than zero.";
    case kind::kNegativeBasal:
      return "The basal must not be less than zero.";
    case kind::kHalfLifeNotPositive:
      return "The half-life must be greater than zero.";
    case kind::kFirstHalfLifeNotPositive:
      return "The first half-life must be greater than zero.";
    case kind::kFractionOutsideZeroToOne:
      return "The fractional amplitude of second half-life must \rbe between zero and one.";
    case kind::kSecondHalfLifeNotPositive:
      return "The second half-life must be greater than zero.";
    case kind::kNegativeC0:
      return "The C(0) must not be less than zero.";
  }
  return "";
}

}  // namespace

box_words words_of(const sr_model_failure& failure) { return {" ", failure_text(failure)}; }

// Shared by the plain evaluation and the fit, so a failed check during a fit opens the same box.
// It has no batch flag and does not hold the box back. ERROR is left untouched on success.
void SIGNAL_RESPONSE_MODEL(sr_state& s, analysis_context& context, int& ERROR, int N, const double* X, double* CALC) {
  const std::optional<sr_model_failure> failure = evaluate_signal_response(s, N, X, CALC);
  if (!failure) return;
  ERROR = 1;
  tell_in_box(context, words_of(*failure));
}

// The problem holds pointers into s and callbacks that refer to s and the context, so both must
// outlive it. Loading data again reallocates raw_data, after which a new problem has to be formed.
fit_problem tambrel_fit_problem(sr_state& s, analysis_context& context, int batch) {
  constexpr int F = sr_state::kResponse;
  // first_used counts from 1 and the pointers from 0. With rows 3 to 10 in use, from is 2 and N is
  // 8, so X[0] is row 3. The X, Y, SD, USE and CALC pointers must all be shifted alike to stay on
  // the same row.
  const int from = s.first_used - 1;
  SR_PARAMETERS& table = s.parameters;
  fit_problem problem;
  problem.N = s.last_used - s.first_used + 1;
  problem.X = s.raw_data.column(sr_state::x_column(F)) + from;
  problem.Y = s.raw_data.column(sr_state::y_column(F)) + from;
  problem.SD = s.raw_data.column(sr_state::dy_column(F)) + from;
  // Rows between the first and last in use that are not in use weigh nothing.
  problem.USE = s.fit_use.data() + from;
  problem.extra = problem.USE;
  problem.CALC = s.raw_data.column(sr_state::kModelColumn) + from;
  problem.NPAR = table.n_parameters;
  // The table counts parameters from 1 and the engine from 0, so each pointer skips element 0 and
  // params[0] is constrained_value[1]. The engine varies the constrained values, while
  // listed_values are those the parameter grid shows.
  problem.params = table.constrained_value.data() + 1;
  problem.listed_values = table.value.data() + 1;
  problem.fit_flags = table.fit_flag.data() + 1;
  problem.names = table.name.data() + 1;
  problem.listed = table.in_use.data() + 1;
  // The model takes its parameters from s, not from PARAMS, so the trial values must be mapped
  // into the table before the evaluation; otherwise each trial would give the curve of the
  // previous values.
  problem.model = [&s, &context](int NPAR, double* PARAMS, int N, const double* X, const double*, double* CALC,
                                 int& ERROR) {
    map_constrained_values(s.parameters, NPAR, PARAMS);
    SIGNAL_RESPONSE_MODEL(s, context, ERROR, N, X, CALC);
  };
  problem.progress = [&s] { FIT_PROGRESS(s); };
  problem.batch = batch;
  return problem;
}

}  // namespace tervalix
