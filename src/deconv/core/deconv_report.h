// What the deconvolution analyses write into their listing and session log:
// the listing's heading, a fit's start, refusal, end and results, the lines
// of the pulses the triage and the significance test remove, and the reason
// the automatic cycle stopped at its parameter limit (the answer file is
// model/core/answer_file.h's).
#pragma once

#include <string>
#include <vector>

#include "data/core/data_set.h"
#include "model/core/pulse_model.h"

namespace tervalix {

// The first line of a new listing: mode 0 is the Quillotan analysis.
std::string deconv_listing_heading(int mode);

// The listing's start of a fit: the data set's name, the initial variance
// and the number, label and initial value of each fitted parameter (labels
// hold parameter k at k - 1).
std::string fit_start_listing(const std::string& set_name, double initial_variance, const std::vector<int>& fitted,
                              const std::vector<double>& initial_values, const std::vector<std::string>& labels);

// The listing's line of a refused fit, and the line of its reason when there
// is one.
std::string fit_refusal_listing(const std::string& refusal_line, const std::string& reason);

// The listing's end of a fit the user cancelled, and of one that did not
// converge.
std::string fit_cancelled_listing();
std::string fit_not_converged_listing();

// The line after the secretion summary of a Calculate whose last fit did
// not converge, and the log line after Store's of such a model.
std::string fit_not_converged_summary_line();
std::string stored_unconverged_log_line();

// A fitted pulse outside the data's time range lo to hi.
std::string pulse_outside_data_line(int p, double position, float lo, float hi);

// The results of a fit that ended normally: the variance, then each
// parameter before the pulses and each pulse not switched off (log height
// below -14.9) with its label, value and flag letter (letters hold
// parameter k at k - 1).
std::string fit_results_listing(const data_set_record& record, const pulse_model_layout& layout,
                                const std::vector<std::string>& labels, const std::string& letters, double variance);

// Texts of numbers in the pulse questions and log lines: a time "(F15.2)",
// and a P value or a percentage "(F10.3)", left-adjusted and trimmed.
std::string time_text(double t);
std::string three_decimals_text(float p);

// The session log's lines of the triage and the significance test: the
// time range and the position of a pulse outside it, and why a pulse was
// removed or two were combined.
std::string pulse_range_log_line(float lo, double position, float hi);
std::string pulse_outside_range_log_line(int p);
std::string pulses_combined_log_line(int a, int b);
std::string pulse_not_significant_log_line(int p, float P);
// The line after it naming the test whose P decided the removal.
std::string removal_test_log_line(bool by_uncertainties);

// Pulse p removed because it lies outside the data's time range.
std::string pulse_outside_range_line(int p);

// Pulse removed combined into pulse kept, the two being nearly coincident.
std::string pulses_combined_line(int removed, int kept);

// The whole listing of an automatic cycle that added more fitted
// parameters than there are points in use.
std::string parameter_limit_listing();

}  // namespace tervalix
