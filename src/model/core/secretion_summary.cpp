// Secretion summary of a pulse fit and the descriptive statistics blocks of
// its pulse heights, masses and interpulse intervals.
#include "model/core/secretion_summary.h"

#include <cmath>
#include <limits>
#include <vector>

#include "model/core/listing.h"
#include "model/core/pulse_model.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/text_utils.h"

namespace tervalix {
namespace {

// The colon edit descriptor ends output once the values run out, so a call with only a label and
// one value prints no SD or N part, and one format serves both kinds of line.
constexpr const char* kStatsFormat = "(A,' = ',1P,G15.5,:,' ;   SD = ',G15.5,' ;   N = ',I6)";
constexpr const char* kCriterionFormat = "(A,1P,G15.5)";

// Ascending exchange sort of values(1..n), as the median is defined on it.
void exchange_sort(std::span<float> values) {
  // Testing i + 1 against the size, rather than i against size() - 1, keeps the unsigned
  // arithmetic from wrapping on an empty span.
  for (std::size_t i = 0; i + 1 < values.size(); ++i)
    for (std::size_t j = i + 1; j < values.size(); ++j)
      if (values[i] > values[j]) std::swap(values[i], values[j]);
}

struct fit_statistics {
  // Divisor and N of the criteria. Points tallied in unweighted_points are not included here.
  int counted_points = 0;
  int unweighted_points = 0;  // counted points whose DY cannot weight them
  double sum_of_squares = 0.0;
};

// Points with REPS of 0 are left out of both tallies. A point with replicates but no usable
// uncertainty is only tallied, so the caller can report it.
fit_statistics weighted_sum_of_squares(std::span<const data_point> points) {
  fit_statistics stats;
  for (const data_point& p : points) {
    if (p.REPS == 0) continue;
    if (!has_usable_uncertainty(p)) {
      ++stats.unweighted_points;
      continue;
    }
    // The check above must come first, since DY is the divisor here. With Y = 5, FX1 = 4 and DY =
    // 0.5, r is 2 and the point adds 4.
    const float r = (p.Y - p.FX1) / p.DY;
    stats.sum_of_squares += r * r;
    ++stats.counted_points;
  }
  return stats;
}

// Only a flag of exactly 1 counts as fitted. The second bound keeps the index within the answer
// rows whatever last_parameter is.
int counted_parameters(const data_set_record& record, int last_parameter) {
  int k = 0;
  for (int index = 1; index <= last_parameter && index <= kAnswerRows; ++index)
    if (record.FIT_FLAG(index) == 1) ++k;
  return k;
}

void write_pulse_table(const data_set_record& record, const pulse_model_layout& layout, std::ostream& listing) {
  const int nPk = layout.nPk;
  const double SD = const_pulse_model_view(record).SD();
  // Sized by nPk, which the caller has already found to be above 0. The positions are turned into
  // intervals in place as the table is written.
  std::vector<float> positions(nPk), heights(nPk), masses(nPk);
  write_listing_lines(listing, format_values("(I5,' Predicted Secretion Peaks',/,T10,'Position',T25,'Height',T40,'Mass')", nPk));
  for (int p = 1; p <= nPk; ++p) {
    positions[p - 1] = static_cast<float>(record.ANSWER(layout.position_index(p)));
    // The record holds the base 10 logarithm of the height, so a stored 2 gives 100.
    heights[p - 1] = static_cast<float>(std::pow(10.0, record.ANSWER(layout.log_height_index(p))));
    // One SD serves all pulses, so masses keep the ratios of the heights: height 2 with SD 10
    // gives about 50.13.
    masses[p - 1] = static_cast<float>(heights[p - 1] * SD * 2.5066273);
    write_listing_lines(listing, format_values("(I4,1P,3G15.5)", p, positions[p - 1], heights[p - 1], masses[p - 1]));
    // Only the previous slot is overwritten, because the current position is still needed for the
    // next difference. Positions 10, 25, 45 end as 15, 20, 45.
    if (p >= 2) positions[p - 2] = positions[p - 1] - positions[p - 2];
  }
  // These calls sort their arrays, so they must follow the table, where index p still ties height
  // and mass to one pulse.
  DESCRIPTIVE_STATS_LINE("Secretion Pulse Height", heights, nPk, listing);
  DESCRIPTIVE_STATS_LINE("Secretion Pulse Mass", masses, nPk, listing);
  // The last slot still holds a position, not an interval, and is excluded by the count. A single
  // pulse gives a count of 0 and no block.
  DESCRIPTIVE_STATS_LINE("Secretion InterPulse Interval", positions, nPk - 1, listing);
}

void write_and_store_criteria(data_set_record& record, const fit_statistics& stats, int k, std::ostream& listing) {
  const double N = stats.counted_points;
  const double SS = stats.sum_of_squares;
  double criteria[4] = {0.0, 0.0, 0.0, 0.0};
  // With fewer than two weighted points, or a sum of squares too near 0 for its logarithm, all
  // four criteria are written and stored as 0.
  if (N > 1.5 && SS > 1e-20) {
    const double Q = N * std::log(SS / N);
    criteria[0] = 2.0 * k + Q;
    // The correction needs N of at least k + 2 to keep its divisor positive. N = 10 and k = 3 add
    // 60 / 6 = 10 to Q; otherwise the fixed value, which is finite as a float, is printed and
    // stored.
    criteria[1] = N - k - 1 > 0.5 ? 2.0 * k * N / (N - k - 1) + Q : -1.0E36;
    criteria[2] = k + k * std::log(N) + Q;
    criteria[3] = k * std::log(N) + Q;
  }
  const char* labels[4] = {"Akaike's Information Criterion = ", "Akaike's Information Criterion bias-corrected= ",
                           "Bayesian Information Criterion = ", "Schwartz's Bayesian Criterion = "};
  write_listing_lines(listing, format_values(kCriterionFormat, std::string(" ")));
  for (int c = 0; c < 4; ++c) {
    const float value = static_cast<float>(criteria[c]);
    write_listing_lines(listing, format_values(kCriterionFormat, std::string(labels[c]), value));
    // A non-finite value is still printed, but the record keeps what it held in that slot.
    if (std::isfinite(value)) record.REAL(kFirstCriterionReal + c) = value;
  }
}

}  // namespace

void DESCRIPTIVE_STATS_LINE(const std::string& label, std::span<float> values, int count, std::ostream& listing) {
  // A count beyond the span is cut to its size, so an empty span also ends at the next line.
  const int n = std::min(count, static_cast<int>(values.size()));
  if (n <= 0) return;
  const std::string name = trim_right(label);
  write_listing_lines(listing, "");
  // One value has no spread or shape to describe, so only its mean is written.
  if (n == 1) {
    write_listing_lines(listing, format_values(kStatsFormat, "Mean " + name + "  ", values[0]));
    return;
  }
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += values[i];
  const double mean = sum / n;
  double m2 = 0.0, m3 = 0.0, m4 = 0.0;
  for (int i = 0; i < n; ++i) {
    const double d = values[i] - mean;
    m2 += d * d;
    m3 += d * d * d;
    m4 += d * d * d * d;
  }
  // Divided by n, not n - 1: values 1, 2, 3, 4 give m2 = 5 and a variance of 1.25.
  const double variance = m2 / n;
  // Equal values leave skewness and kurtosis undefined.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double skewness = variance > 0.0 ? (m3 / n) / std::pow(variance, 1.5) : nan;
  // Subtracting 3 puts a normal distribution at 0; the values 1, 2, 3, 4 give 1.64 - 3 = -1.36.
  const double kurtosis = variance > 0.0 ? (m4 / n) / (variance * variance) - 3.0 : nan;
  const std::span<float> sample = values.first(n);
  // Only the first n values are reordered; anything after them in the span stays put.
  exchange_sort(sample);
  const int h = n / 2;
  // For 1, 2, 3, 4, h is 2 and the median is the mean of sample[1] and sample[2], 2.5. An odd n
  // takes the middle value directly.
  const double median = n % 2 == 1 ? sample[h] : (static_cast<double>(sample[h - 1]) + sample[h]) * 0.5;
  write_listing_lines(listing, format_values(kStatsFormat, "Mean " + name, mean, std::sqrt(variance), n));
  write_listing_lines(listing, format_values(kStatsFormat, "Skewness " + name, skewness));
  write_listing_lines(listing, format_values(kStatsFormat, "Kurtosis " + name, kurtosis));
  write_listing_lines(listing, format_values(kStatsFormat, "Median " + name, median));
}

int SECRETION_SUMMARY(const std::string& listing_name, data_set_record& record, std::span<const data_point> points) {
  pulse_model_layout layout;
  // Checked before the listing is opened, so a refused record never touches the file. The stream
  // overload reads the layout again for its own use.
  if (read_points_and_layout(record, points.size(), layout) < 0) return 1;
  std::ofstream listing;
  if (!open_listing_for_append(listing_name, listing)) return 1;
  return SECRETION_SUMMARY(listing, record, points);
}

int SECRETION_SUMMARY(std::ostream& listing, data_set_record& record, std::span<const data_point> points) {
  pulse_model_layout layout;
  const int n = read_points_and_layout(record, points.size(), layout);
  if (n < 0) return 1;
  const std::span<const data_point> set = points.first(n);

  double sum = 0.0;
  for (const data_point& p : set) sum += p.Y;
  // The spacing of the first two points is applied to every point: X starting 0, 10 with Y of 1,
  // 2, 3 gives 60.
  const double area = n >= 2 ? (set[1].X - set[0].X) * sum : 0.0;
  const double average = n >= 1 ? sum / n : 0.0;
  write_listing_lines(listing, format_values("(/,'Summary of Secretion Results:',/,'Area Under the Concentration Data = ',1P,G15.5,:,/,'Average Data Value = ',G15.5,/,'Secretion Half-Width = ',G15.5)",
                                             static_cast<float>(area), static_cast<float>(average),
                                             static_cast<float>(const_pulse_model_view(record).SD() * 2.354)));
  if (n < 2) write_listing_lines(listing, "The area needs at least 2 points and is given as 0.");
  // Without pulses the summary still succeeds, but no criteria are computed and the record stays
  // unchanged.
  if (layout.nPk <= 0) return 0;

  write_pulse_table(record, layout, listing);
  const fit_statistics stats = weighted_sum_of_squares(set);
  if (stats.unweighted_points > 0)
    write_listing_lines(listing, format_values("(/,I6,' point(s) with zero or missing DY carry no weight in the criteria.')",
                                               stats.unweighted_points));
  write_and_store_criteria(record, stats, counted_parameters(record, layout.last_parameter()), listing);
  return 0;
}

}  // namespace tervalix
