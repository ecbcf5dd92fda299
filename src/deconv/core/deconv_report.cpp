// The deconvolution listing's heading, fit sections, triage and stop lines
// and the log lines of removed pulses, formed through the formatter.
#include "deconv/core/deconv_report.h"

#include "numeric_text/edit_format.h"
#include "numeric_text/number_text.h"
#include "numeric_text/text_utils.h"

namespace tervalix {

namespace {

// The width of the A13 fields below; a label of another length is cut or filled to it so that the
// columns line up.
constexpr int kLabelLength = 13;
// A pulse whose log height lies below this counts as switched off and is left out of the results;
// one at exactly -14.9 is still listed.
constexpr double kSwitchedOffLogHeight = -14.9;

std::string padded_label(const std::vector<std::string>& labels, int k) {
  // k is a parameter number counted from 1; a number with no label gives 13 blanks instead of
  // reading past the vector.
  std::string label = k >= 1 && k <= static_cast<int>(labels.size()) ? labels[k - 1] : "";
  label.resize(kLabelLength, ' ');
  return label;
}

}  // namespace

std::string deconv_listing_heading(int mode) { return mode == 0 ? " Quillotan Output\n" : " Deconv Output\n"; }

std::string fit_start_listing(const std::string& set_name, double initial_variance, const std::vector<int>& fitted,
                              const std::vector<double>& initial_values, const std::vector<std::string>& labels) {
  std::string listing = " " + trim(set_name) + "\n Initial Estimate of Deconvolution Parameters\n";
  listing += format_values("(1X,A,:,1P,G15.6)", std::string("The Initial Variance = "), initial_variance) + '\n';
  // fitted and initial_values run in parallel, element m of both belonging to one parameter, so
  // initial_values must be at least as long as fitted. The labels are looked up by parameter
  // number, not by m.
  for (std::size_t m = 0; m < fitted.size(); ++m) {
    listing += format_values("('  Parameter(',I3,') {',A13,'} Initial Value = ',1P,G15.5)", fitted[m],
                             padded_label(labels, fitted[m]), initial_values[m]) +
               '\n';
  }
  return listing;
}

std::string fit_refusal_listing(const std::string& refusal_line, const std::string& reason) {
  // The colon in the format ends the output when no value is left, so the format that prints the
  // initial variance serves here for text alone.
  std::string listing = format_values("(1X,A,:,1P,G15.6)", refusal_line) + '\n';
  if (!reason.empty()) listing += " " + reason + '\n';
  return listing;
}

std::string fit_cancelled_listing() { return list_values(std::string("The calculation was aborted by the user")) + '\n'; }

std::string fit_not_converged_listing() {
  return list_values(std::string("The parameter estimation failed to converge!")) + '\n';
}

// Unlike the listing texts above, this comes without a line end, which the caller has to supply.
std::string fit_not_converged_summary_line() {
  return " The parameter estimation failed to converge: these results are the best parameters found, not an optimum.";
}

std::string stored_unconverged_log_line() {
  return "The stored results are from a parameter estimation that failed to converge!";
}

std::string pulse_outside_data_line(int p, double position, float lo, float hi) {
  return " Peak " + INTEGER_TO_TEXT(p) + " at " + time_text(position) + " lies outside the time range of the data (" +
         time_text(lo) + " to " + time_text(hi) + "): the data do not determine its fit.";
}

std::string fit_results_listing(const data_set_record& record, const pulse_model_layout& layout,
                                const std::vector<std::string>& labels, const std::string& letters, double variance) {
  // The slash in the format puts an empty line before the heading.
  std::string listing =
      format_values("(/,' Results of the Deconvolution Parameter Estimation, Variance = ',1P,G15.5)", variance) + '\n';
  auto parameter_line = [&](int k) {
    // Both ANSWER and letters go by parameter number, so letters needs a character for each
    // parameter listed here, up to the last pulse's log height, and not just for the fitted ones.
    listing += format_values("(5X,A13,2X,1P,G15.5,2X,A1)", padded_label(labels, k), record.ANSWER(k),
                             std::string(1, letters[static_cast<std::size_t>(k - 1)])) +
               '\n';
  };
  // The rows before kPk belong to no pulse and are listed whatever their values.
  for (int k = 1; k <= layout.kPk - 1; ++k) parameter_line(k);
  for (int p = 1; p <= layout.nPk; ++p) {
    // Skipping drops the position along with the log height. The pulses after it keep their own
    // rows and labels, so the listing shows a gap in place of new numbers.
    if (record.ANSWER(layout.log_height_index(p)) < kSwitchedOffLogHeight) continue;
    parameter_line(layout.position_index(p));
    parameter_line(layout.log_height_index(p));
  }
  return listing;
}

// The fixed field pads on the left and trim takes the blanks off, so that the number can stand
// inside a sentence: 125.5 gives "125.50".
std::string time_text(double t) { return trim(format_values("(F15.2)", t)); }

std::string three_decimals_text(float p) { return trim(format_values("(F10.3)", p)); }

std::string pulse_range_log_line(float lo, double position, float hi) {
  return REAL_TO_TEXT(lo) + " " + DOUBLE_TO_TEXT(position) + " " + REAL_TO_TEXT(hi);
}

std::string pulse_outside_range_log_line(int p) {
  return "Peak " + INTEGER_TO_TEXT(p) + " was removed because it was outside the range of the data.";
}

// The log names the two pulses without saying which one stays; pulses_combined_line does say so.
std::string pulses_combined_log_line(int a, int b) {
  return "Peaks " + INTEGER_TO_TEXT(a) + " and " + INTEGER_TO_TEXT(b) +
         " were combined because that were nearly coincident.";
}

// P is shown to three decimals, so 0.1234 reads "0.123" and the printed figure may differ slightly
// from the one tested.
std::string pulse_not_significant_log_line(int p, float P) {
  return "Peak " + INTEGER_TO_TEXT(p) + " has a P > " + three_decimals_text(P) +
         " and was removed for being not significant!";
}

std::string removal_test_log_line(bool by_uncertainties) {
  return by_uncertainties ? "  (decided by the chi-square of the fit against the data's uncertainties)"
                          : "  (decided by the F test against the fit's residuals)";
}

// The listing's wording of the same removal that pulse_outside_range_log_line words for the log;
// here the number fills a field of four, so 7 is preceded by three extra blanks.
std::string pulse_outside_range_line(int p) {
  return format_values("(' Peak ',I4,' removed because it was outside the range of the data.')", p);
}

// The order of the arguments matters: the removed pulse comes first and the one that stays second.
std::string pulses_combined_line(int removed, int kept) {
  return format_values("(' Peak ',I4,' removed because it was to close to peak ',I4)", removed, kept);
}

std::string parameter_limit_listing() {
  // This block brings its own line ends, with an empty line before and after it, so it can be
  // appended to a listing as it is.
  return "\n The number of parameters exceeds the number of valid data points.\n"
         " The analysis was aborted! \n\n";
}

}  // namespace tervalix
