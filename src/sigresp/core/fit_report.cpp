// The fit report's listing lines and result lines, formed through the
// formatter from the fit's settings, its problem and its covariance.
#include "sigresp/core/fit_report.h"

#include <cmath>
#include <vector>

#include "numeric_text/edit_format.h"
#include "numeric_text/text_utils.h"

namespace tervalix {
namespace {

// Cuts before it pads, so the result has exactly width characters: with width 5, "ab" gains three
// blanks and "abcdefg" becomes "abcde".
std::string padded(const std::string& text, std::size_t width) {
  std::string line = text.substr(0, std::min(text.size(), width));
  line.resize(width, ' ');
  return line;
}

// Trailing blanks go first, so a name stored with wide padding still fits; one longer than 12
// characters loses its end rather than shifting the columns after it.
std::string name12(const fit_problem& problem, int index) { return padded(trim_right(problem.names[index]), 12); }

// The null check for the listing sits here, so the writers below format their text without testing
// the pointer. The newline ends the last record; a slash at the start of a format is what gives
// the blank line before a block.
void write(std::ostream* listing, const std::string& records) {
  if (listing != nullptr) *listing << records << '\n';
}

}  // namespace

std::string fit_result_line(const std::string& text) { return padded(text, kFitResultWidth); }

void write_fit_counts(std::ostream* listing, const FIT_SETTINGS& s) {
  write(listing, format_values("(/,'Number of Usable Data  Points = ',I8,/,'Number of Paramters to Fit    = ',I8)",
                               s.n, s.k));
}

void write_fit_refusal(std::ostream* listing, const std::string& reason) {
  write(listing, format_values("(/,A,/)", reason));
}

void write_fitted_values(std::ostream* listing, const fit_problem& problem) {
  write(listing, format_values("(/,'Fitted Constrained Values')"));
  for (int i = 0; i < problem.NPAR; ++i)
    if (problem.fit_flags[i] != 0)
      write(listing, format_values("(2X,A12,1P,G15.6)", name12(problem, i), problem.params[i]));
}

// Fills only entries 2 to 5 of the lines. fit_steps::end_step blanks entries 1 to 5, so this has
// to run after it or the criteria are lost.
void put_information_criteria(FIT_SETTINGS& s, double SSR) {
  // The position is counted from 1, so the criterion must begin with "Least-Squares", in upper or
  // lower case; finding it further along does not count.
  if (index_no_case(s.criterion, "Least-Squares") != 1) {
    for (int l = 2; l < 6; ++l) s.lines[l] = std::string(kFitResultWidth, ' ');
    return;
  }
  // The logarithm needs a positive SSR and n is a divisor. An SSR of zero or one that is not a
  // number leaves the four lines as they were.
  if (!(SSR > 0.0) || s.n == 0) return;
  const double n = s.n, k = s.k;
  // The criteria share this term and differ only in what they add for the number of fitted
  // parameters, so their differences do not depend on the SSR.
  const double base = n * std::log(SSR / n);
  auto line = [](const char* label, double value) {
    return fit_result_line(label + trim(format_values("(1P,G16.6)", value)));
  };
  s.lines[2] = line("Akaike IC = ", base + 2.0 * k);
  // The divisor n - k - 1 is zero when n = k + 1, and the line is then blank. With n = 10 and k =
  // 3 the added term is 2 * 3 * 10 / 6 = 10, against 6 in the line above.
  s.lines[3] = s.n - s.k - 1 == 0 ? std::string(kFitResultWidth, ' ')
                                  : line("Bias-Corr AIC = ", base + 2.0 * k * n / (n - k - 1.0));
  s.lines[4] = line("Bayesian IC = ", base + k + k * std::log(n));
  s.lines[5] = line("Schwartz Bayesian = ", base + k * std::log(n));
}

void write_best_value(std::ostream* listing, const fit_problem& problem, const FIT_SETTINGS& s, double best) {
  write(listing, format_values("(/,'Best ',A,' = ',1P,G15.6)", trim_right(s.criterion), best));
  write(listing, "  Based up these values:");
  for (int i = 0; i < problem.NPAR; ++i)
    if (problem.listed[i] != 0)
      write(listing, format_values("(A12,T20,1P,G15.5)", name12(problem, i), problem.listed_values[i]));
}

void write_no_confidence_intervals(std::ostream* listing, FIT_SETTINGS& s) {
  write(listing,
        format_values("(/,A,' algorithm does not support any confidence intervals')", trim_right(s.method)));
  s.lines[1] = fit_result_line("Confidence Intervals Not Supported By Particle Swarm");
}

void write_asymptotic_errors(std::ostream* listing, const fit_state& fit, const fit_problem& problem) {
  const int k = fit.settings.k, n = fit.settings.n;
  // Indexes from 1 into the covariance stored column after column: with k = 3, C(2, 3) is element
  // (3 - 1) * 3 + 1 = 7.
  auto C = [&](int j, int m) { return fit.PprimeP[static_cast<std::size_t>(m - 1) * k + (j - 1)]; };
  // With n = k there are no degrees of freedom left to divide by, so the error block is left out
  // while the correlations are still written.
  if (n > k) {
    write(listing, format_values("(/,'Asymptotic Standard Errors of Constrained Values')"));
    for (int j = 1; j <= k; ++j) {
      const int i = fit.fitted[j - 1];
      // The diagonal element is scaled by the scale value per degree of freedom: 0.5 with a scale
      // of 64 and n - k = 8 gives 4, so the error is 2.
      const double se = std::sqrt(std::fabs(C(j, j) * fit.scale / (n - k)));
      write(listing, format_values("(2X,A12,1P,G15.6,' +/- ',G15.6)", name12(problem, i), problem.params[i], se));
    }
  }
  write(listing, format_values("(/,'Correlation-Matrix of Constrained Values')"));
  for (int j = 1; j <= k; ++j) {
    std::vector<FormatValue> row{name12(problem, fit.fitted[j - 1])};
    // Only the lower triangle is written, as the matrix is symmetric; row j ends with its own
    // diagonal, 1 up to rounding. A covariance of 3 between variances 4 and 9 gives 3 / (2 * 3) =
    // 0.5.
    for (int m = 1; m <= j; ++m) row.emplace_back((1.0 / std::sqrt(C(j, j))) * C(j, m) / std::sqrt(C(m, m)));
    write(listing, edit_format("(A12,T15,1P,100G15.5)", row));
  }
}

void write_result_lines(std::ostream* listing, const FIT_SETTINGS& s) {
  write(listing, " ");
  for (const std::string& line : s.lines) write(listing, fit_result_line(line));
}

}  // namespace tervalix
