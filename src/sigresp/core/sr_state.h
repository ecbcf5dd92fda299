// The state of the Tambrel signal-response analysis: the parameter table
// SR_PARAMETERS, the settings the driver binds to dialog 139, the copies of
// the chosen series, the model grid and its result columns, and the goodness
// of the current model. The analysis' entry holds one for the run of the
// program; the model's functions take the state they work on.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "data/core/data_set.h"

namespace tervalix {

inline constexpr int kSrSlots = 60;
inline constexpr int kSrUsedSlots = 47;
inline constexpr int kSrInputs = 5;  // A to E
inline constexpr int kSrRawColumns = 25;
inline constexpr int kSrResultColumns = 18;

// First-parameter offset of input i (1 = A .. 5 = E); its slots are
// offset + 1 (Delay) to offset + 8 (Threshold).
inline constexpr std::array<int, kSrInputs + 1> kSrInputOffset = {0, 2, 10, 18, 26, 34};
inline constexpr int kSrEliminationOffset = 42;
// Slots by role.
inline constexpr int kSrMaxDelay = 1, kSrMaxSpread = 2;
inline constexpr int kSrDelay = 1, kSrSpread = 2, kSrSlope = 3, kSrQuadratic = 4, kSrY0 = 5, kSrHighLimit = 6,
                     kSrHillSlope = 7, kSrThreshold = 8;  // added to an input's offset
inline constexpr int kSrC0 = 43, kSrBasal = 44, kSrHalfLife = 45, kSrFraction2 = 46, kSrHalfLife2 = 47;

// The parameter table, indexed by slot number 1..60 (element 0 unused), one
// array per field so that the engine can vary the constrained values in place.
struct SR_PARAMETERS {
  int n_parameters = 0;
  std::array<std::string, kSrSlots + 1> name;
  std::array<double, kSrSlots + 1> value{};
  std::array<double, kSrSlots + 1> constrained_value{};
  std::array<int, kSrSlots + 1> fit_flag{};
  std::array<int, kSrSlots + 1> in_use{};
  std::array<int, kSrSlots + 1> constraint_type{};
  std::array<int, kSrSlots + 1> grid_row{};
  std::array<int, kSrSlots + 1> grid_param{};

  // The slots 1..n as the engine sees them.
  std::span<double> constrained_slots(int n) { return {constrained_value.data() + 1, static_cast<std::size_t>(n)}; }
};

// Clears all 60 slots and writes the defaults of the 47 used ones.
void set_sr_parameter_defaults(SR_PARAMETERS& table);

// A matrix of doubles stored column after column, indexed from 1 as the
// model's formulas are written; a column is one contiguous span.
struct sr_columns {
  int rows = 0;
  std::vector<std::vector<double>> data;  // data[c - 1][i - 1]

  void allocate(int row_count, int column_count) {
    rows = row_count;
    data.assign(column_count, std::vector<double>(row_count, 0.0));
  }
  void release() { rows = 0; data.clear(); }
  bool exists() const { return !data.empty(); }
  double& operator()(int i, int c) { return data[c - 1][i - 1]; }
  double operator()(int i, int c) const { return data[c - 1][i - 1]; }
  double* column(int c) { return data[c - 1].data(); }
  const double* column(int c) const { return data[c - 1].data(); }
};

// A work array with indexes -n..n.
struct sr_symmetric_array {
  int n = 0;
  std::vector<double> data;
  void allocate(int half) { n = half; data.assign(2 * static_cast<std::size_t>(half) + 1, 0.0); }
  void release() { n = 0; data.clear(); }
  void clear() { std::fill(data.begin(), data.end(), 0.0); }
  double& operator()(int j) { return data[static_cast<std::size_t>(j + n)]; }
  double operator()(int j) const { return data[static_cast<std::size_t>(j + n)]; }
};

struct sr_series_copy {
  data_set_record record;
  std::vector<data_point> points;
};

struct sr_state {
  // Settings of the driver.
  bool first_entry = true;
  bool options_hidden = true;
  int n_sets = 0;
  std::array<int, kSrInputs + 1> input_on{};                 // 1..5
  std::array<int, kSrInputs + 1> input_set{0, 1, 0, 0, 0, 0};
  int response_set = 0;
  std::array<int, kSrInputs + 1> transform{0, 1, 1, 1, 1, 1};
  int combination = 2;
  int spreading = 1;
  int n_exponentials = 1;
  double step_size = 0.2;
  // The engine's own defaults, so that the option fields and the values a
  // replay keeps with "<default>" start equal.
  int max_iterations = 2000;
  double conv_limit = 5.0E-6;
  int conv_cycles = 2;
  double cc_limit = 0.9995;
  double derivative_range = 1.0E7;
  int fit_method = 3;
  int fit_criterion = 2;
  int fit_confidence = 2;
  std::string listing_file;
  int model_error = 0;

  SR_PARAMETERS parameters;

  // Series copies, grid and result arrays.
  std::vector<std::string> OPTIONS;
  sr_series_copy current;
  std::array<sr_series_copy, kSrInputs + 2> series;  // 1..5 inputs, 6 the response
  sr_columns raw_data;                                 // n_max rows, 25 columns
  std::vector<double> residuals;                       // 1..n_max as [u - 1]
  std::vector<int> f_pointer;                          // rows of raw_data, [u - 1]
  std::vector<double> fit_use;                         // per response row: REPS when in use, else 0
  sr_columns results;                                  // n_grid rows, 18 columns
  sr_symmetric_array accum1, accum2;

  // Scalars.
  int n_inputs = 0;
  std::array<int, kSrInputs + 1> input_count{};  // n_a .. n_e
  int n_f = 0;
  int n_max = 0;
  double dt = 0.0;
  double t_start = 0.0, t_end = 0.0;
  int n_grid = 0;
  int n_used = 0;
  int first_used = 0, last_used = 0;
  int n_in_use = 0;
  double ssr = 0.0;
  double ssr0 = 1.0;

  double max_delay() const { return parameters.value[kSrMaxDelay]; }
  double max_spread() const { return parameters.value[kSrMaxSpread]; }
  // Columns of raw_data of series k (1..5 inputs, 6 the response).
  static int y_column(int k) { return 4 * k - 3; }
  static int dy_column(int k) { return 4 * k - 2; }
  static int x_column(int k) { return 4 * k - 1; }
  static int reps_column(int k) { return 4 * k; }
  static constexpr int kResponse = 6;
  static constexpr int kModelColumn = 25;
};

// Releases the arrays the driver holds while it runs.
void release_sr_arrays(sr_state& state);

}  // namespace tervalix
