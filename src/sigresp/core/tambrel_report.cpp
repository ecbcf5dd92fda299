// The Tambrel listing: the header that tells the inputs, their transforms,
// the combination, the elimination model, the response, the model's limits
// and the engine's options, and the parameter grid's rows with the ones the
// fit varies marked.
#include "sigresp/core/tambrel_report.h"

#include "model/core/listing.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/text_utils.h"

namespace tervalix {
namespace {

// Serves both the initial and the estimated list, so only the trailer differs. A checked row gets
// two blanks and the trailer after its value; an unchecked row ends at the value.
void write_parameter_lines(std::ostream& listing, const std::vector<tambrel_grid_row>& rows, const char* trailer) {
  for (const tambrel_grid_row& row : rows) {
    // In this Fortran-style format the type and a blank take columns 1 to 4 and T25 puts the value
    // at column 25. The label therefore has 20 columns, and a longer one would run into the value.
    std::string line = format_values("(I3,1X,A,T25,1PG15.5)", row.constraint_type, row.label, row.value);
    if (row.checked) line += std::string("  ") + trailer;
    write_listing_lines(listing, line);
  }
}

}  // namespace

// Selected numbers come from s and are turned into words by options.option_text. That function
// must be set: the method, criterion and confidence lines call it whatever the model, and an empty
// std::function throws.
void write_tambrel_header(std::ostream& listing, const sr_state& s, const tambrel_listing_options& options,
                          const std::vector<tambrel_grid_row>& rows, bool batch) {
  write_listing_lines(listing, "Dose_Response Modeller");
  write_listing_lines(
      listing, batch ? " Batch Mode Parameter Optimization Started" : " Interactive Parameter Optimization Started");
  write_listing_lines(listing, "Input Files:");
  // The blank first entry lets the input number, counted from 1, index the letters. A kSrInputs
  // above 5 would need more letters here.
  const char* names[] = {"", "A", "B", "C", "D", "E"};
  for (int i = 1; i <= kSrInputs; ++i) {
    // Letters follow the input's number, not its order among those in use: with inputs 1 and 3 on,
    // the listing shows File_A and File_C.
    if (s.input_on[i] == 0) continue;
    const data_set_record& record = s.series[i].record;
    write_listing_lines(listing, std::string(" File_") + names[i] + " = " + trim_right(record.HANDLE));
    write_listing_lines(listing, std::string(10, ' ') + trim_right(record.FILENAME));
    write_listing_lines(listing, "          with a " +
                                     options.option_text(tambrel_choice::kTransform, i, s.transform[i]) +
                                     " Dose-Response curve");
  }
  write_listing_lines(listing, " ");
  if (s.n_inputs > 1) {
    write_listing_lines(listing, "Combined by " + options.option_text(tambrel_choice::kCombination, 0, s.combination));
    write_listing_lines(listing, " ");
  }
  // Any other count, zero included, leaves out both the sentence and its blank line.
  if (s.n_exponentials == 1 || s.n_exponentials == 2) {
    write_listing_lines(listing, std::string("Convolved with a ") + (s.n_exponentials == 1 ? "one" : "two") +
                                     " exponential elimination model. ");
    write_listing_lines(listing, " ");
  }
  const data_set_record& response = s.series[sr_state::kResponse].record;
  write_listing_lines(listing, "Output File = " + trim_right(response.HANDLE));
  write_listing_lines(listing, std::string(14, ' ') + trim_right(response.FILENAME));
  write_listing_lines(listing, " ");
  write_listing_lines(listing, format_values("('Maximum Delay  = ',1PG15.5)", s.max_delay()));
  write_listing_lines(listing, format_values("('Maximum Spread = ',1PG15.5)", s.max_spread()));
  // The spreading is named only when the maximum spread exceeds a hundredth of dt. With dt = 2 the
  // bound is 0.02, so a spread of 0.05 names it and 0.01 does not; the maximum itself is printed
  // either way.
  if (s.max_spread() > 0.01 * s.dt)
    write_listing_lines(listing, std::string(17, ' ') + "with " +
                                     options.option_text(tambrel_choice::kSpreading, 0, s.spreading) + " spreading");
  // This is the step as a fraction of dt, not a time: CREATE_NEW_MODEL multiplies it by dt to get
  // the grid spacing.
  write_listing_lines(listing, format_values("('Integration Spacing = ',1PG15.5)", s.step_size));
  write_listing_lines(listing, " ");
  write_listing_lines(listing, format_values("('Maximum Number of Iteration = ',I12)", options.max_iterations));
  // Eight decimals keep small limits readable: 5.0E-6 prints as 0.00000500.
  write_listing_lines(listing, format_values("('Convergence Limit = ',F12.8,' for',I2,' Interations')",
                                             options.conv_limit, options.conv_cycles));
  write_listing_lines(listing, format_values("('Cross-Correlation Limit set to ',F10.8)", options.cc_limit));
  write_listing_lines(listing,
                      format_values("('Maximum Derivative Range Limit set to ',1PG15.1)", options.derivative_range));
  write_listing_lines(listing,
                      "Minimization Algorithm = " + options.option_text(tambrel_choice::kMethod, 0, s.fit_method));
  write_listing_lines(
      listing, "Minimization Criterion = " + options.option_text(tambrel_choice::kCriterion, 0, s.fit_criterion));
  write_listing_lines(
      listing, "Confidence Interval Type = " + options.option_text(tambrel_choice::kConfidence, 0, s.fit_confidence));
  write_listing_lines(listing, " ");
  write_listing_lines(listing, "Initial Parameters were ");
  write_parameter_lines(listing, rows, " initial value before the fit");
  write_listing_lines(listing, " ");
}

// The values printed are those in the rows handed in, so the caller has to form the rows again
// after the fit; rows kept from the header would repeat the initial values.
void write_estimated_parameters(std::ostream& listing, const std::vector<tambrel_grid_row>& rows) {
  write_listing_lines(listing, " ");
  write_listing_lines(listing, "Estimated Parameters");
  write_parameter_lines(listing, rows, " estimated value");
}

}  // namespace tervalix
