// What the Tambrel estimate writes into its listing: the header with the
// inputs, the model and the engine's options, and the parameter grid's rows
// before and after the fit. The lines are formed here from what the driver
// hands over; the writer never reads the dialog itself.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "sigresp/core/sr_state.h"

namespace tervalix {

// One row of the parameter grid as the dialog shows it.
struct tambrel_grid_row {
  int constraint_type = 0;
  std::string label;
  double value = 0.0;
  bool checked = false;
};

// The choice lists whose selected options the header names.
enum class tambrel_choice { kTransform, kCombination, kSpreading, kMethod, kCriterion, kConfidence };

// What the header shows as the dialog shows it: the text of an option once
// it is selected in its choice list (for a transform, in the list of input
// 1..5; the input is 0 for the others), and the engine's options as read
// back from where the driver holds them.
struct tambrel_listing_options {
  std::function<std::string(tambrel_choice choice, int input, int selected)> option_text;
  int max_iterations = 0;
  double conv_limit = 0.0;
  int conv_cycles = 0;
  double cc_limit = 0.0;
  double derivative_range = 0.0;
};

// The listing's header, up to and with the initial parameters.
void write_tambrel_header(std::ostream& listing, const sr_state& s, const tambrel_listing_options& options,
                          const std::vector<tambrel_grid_row>& rows, bool batch);

// The parameters after the fit.
void write_estimated_parameters(std::ostream& listing, const std::vector<tambrel_grid_row>& rows);

}  // namespace tervalix
