// The data conditioner: the last step of every read. It works in place on the
// points of the set just read and may insert points among them (filling a gap
// of two or three sampling intervals with interpolated points that carry
// REPS 0, so that no fit counts them). Every rejection gives one box titled
// "Serious error in data set" and its log lines, and answers false; the
// reader then discards the set.
#include "data/core/data_conditioner.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "numeric_text/edit_format.h"
#include "numeric_text/number_text.h"
#include "numeric_text/numeric_utils.h"
#include "numeric_text/text_utils.h"

namespace tervalix {
namespace {

const char* const kSeriousError = "Serious error in data set";
// A set needs more valid points than this.
constexpr int kFewestValidPoints = 3;
const std::string kNoteIndent(10, ' ');

// The rejections whose log line repeats the box text.
void reject(const std::string& text, read_notices& notices) {
  add_box(notices, text, kSeriousError);
  add_log_line(notices, text);
}

void give_default_titles(data_set_record& set) {
  const char* const defaults[] = {"CONC", "SEM", "TIME", "REPS"};
  for (int i = 0; i < 4; ++i)
    if (set.COLUMN_TITLE[i].find_first_not_of(' ') == std::string::npos) set.COLUMN_TITLE[i] = defaults[i];
}

// The first point that cannot be weighed: its uncertainty is too small
// against its value, or one of them is not a number. The two lines say which
// point and what is wrong with it, naming a missing value (NaN or an empty
// field, read as the missing value) as such; both are empty when every point
// passes.
struct point_fault {
  std::string first_line, second_line;
};

bool unknown(float value) { return std::isnan(value) || is_missing(value); }

// The smallest uncertainty, relative to the concentration, that weighs a
// point: any below it would outweigh the rest of the series.
constexpr float kLeastRelativeUncertainty = 1.0E-5f;

bool weighable(const data_point& point) {
  return !std::isnan(point.DY) && !std::isnan(point.Y) && point.DY > kLeastRelativeUncertainty * std::fabs(point.Y);
}

point_fault first_unweighable_point(const data_point* p, int n) {
  for (int k = 0; k < n; ++k) {
    if (weighable(p[k])) continue;
    const std::string point = "Data point " + INTEGER_TO_TEXT(k + 1);
    if (unknown(p[k].Y))
      return {point + " has no concentration (NaN or an empty field).",
              "The first column of the data file must hold a number!"};
    if (unknown(p[k].DY))
      return {point + " has no uncertainty (NaN or an empty field).",
              "The second column of the data file must hold a number!"};
    return {point + " has too small of an uncertainty.", "The second column of the data file cannot be this small!"};
  }
  return {};
}

void empty_result_slots(data_set_record& set) {
  for (int column = 2; column <= kResultColumns; ++column) {
    for (int i = 1; i <= kAnswerRows; ++i) set.ANSWER(i, column) = 0.0;
    for (int i = 1; i <= kIntegerRows; ++i) set.INTEGER(i, column) = kUnsetInteger;
  }
  set.SAVED_FIT_FLAG_TABLE.fill(0);
  set.FIT_ALL_POSITIONS = 0;
  set.FIT_ALL_HEIGHTS = 0;
}

struct increment_summary {
  float minimum = 0, maximum = 0, median = 0;
};

// The time steps p[i + 1].X - p[i].X of the sorted points, i from 0 to n - 2.
float increment(const data_point* p, int i) { return p[i + 1].X - p[i].X; }

std::uint32_t bits_of(float value) { return std::bit_cast<std::uint32_t>(value); }

// The k-th smallest step (k from 0), taken a byte of its bit pattern at a
// time from the top: the steps of non-negative floats order as their bit
// patterns do, so four counting passes over the points find the value that
// a sort would put at place k, without a copy of the steps.
float kth_smallest_increment(const data_point* p, int n, int k) {
  std::uint32_t prefix = 0, known = 0;
  for (int shift = 24; shift >= 0; shift -= 8) {
    std::array<int, 256> counts{};
    for (int i = 0; i < n - 1; ++i) {
      const std::uint32_t bits = bits_of(increment(p, i));
      if ((bits & known) == prefix) ++counts[(bits >> shift) & 0xFFu];
    }
    std::uint32_t digit = 0;
    while (k >= counts[digit]) k -= counts[digit++];
    prefix |= digit << shift;
    known |= 0xFFu << shift;
  }
  return std::bit_cast<float>(prefix);
}

// Minimum, maximum and median of the steps; D(i) of the steps numbered from 1
// is the sorted d[i - 1].
increment_summary summarise_sorted_copy(const data_point* p, int n) {
  const int m = n - 1;
  std::vector<float> d(m), work(m);
  for (int i = 0; i < m; ++i) d[i] = increment(p, i);
  MERGE_SORT_REAL(d.data(), m, work.data());
  const float median = m % 2 == 1 ? d[m / 2] : (d[m / 2 - 1] + d[m / 2]) * 0.5f;
  return {d.front(), d.back(), median};
}

// The same summary without a copy of the steps where every step is a
// non-negative number, as in every set of rising times. A step of NaN or -0
// (the set is then rejected, naming its smallest step) takes the sorted copy,
// whose order of such steps the message depends on.
increment_summary summarise_increments(const data_point* p, int n) {
  const int m = n - 1;
  float minimum = increment(p, 0), maximum = minimum;
  for (int i = 0; i < m; ++i) {
    const float d = increment(p, i);
    if (std::isnan(d) || std::signbit(d)) return summarise_sorted_copy(p, n);
    minimum = std::min(minimum, d);
    maximum = std::max(maximum, d);
  }
  const float upper = kth_smallest_increment(p, n, m / 2);
  const float median = m % 2 == 1 ? upper : (kth_smallest_increment(p, n, m / 2 - 1) + upper) * 0.5f;
  return {minimum, maximum, median};
}

data_point interpolated_point(const data_point& before, int set_number) {
  data_point point = before;
  point.REPS = 0;
  point.FX1 = point.FX2 = point.FX3 = point.FX4 = kMissingValue;
  point.SET_NUMBER = static_cast<std::int16_t>(set_number);
  return point;
}

// The ratio of a time step to the sampling interval, as the gaps are found.
float interval_ratio(float step, float median) { return step * (1.0f / median); }
bool one_interval(float ratio) { return ratio > 0.98f && ratio < 1.02f; }

// The points missing in a step of ratio r to the sampling interval: 0 for
// one interval, 1 or 2 for a gap of two or three, -1 for any other step.
int missing_points(float r) {
  if (one_interval(r)) return 0;
  if (r > 1.96f && r < 2.04f) return 1;
  if (r > 2.94f && r < 3.06f) return 2;
  return -1;
}

// The log line of the points added in a gap after the time.
std::string added_points_note(int missing, float time) {
  return kNoteIndent +
         (missing == 1 ? "DATA_CONDITIONER: added a point after time = " : "DATA_CONDITIONER: added two points after time = ") +
         REAL_TO_TEXT(time);
}

// Fills the `missing` places opened before p(k) (p numbered from 1), in a
// gap of the set: one point halfway, or two at the thirds.
void fill_gap(data_point* p, int k, int missing, int set_number) {
  auto P = [p](int i) -> data_point& { return p[i - 1]; };
  const data_point& a = P(k - 1);
  const data_point& b = P(k + missing);
  if (missing == 1) {
    data_point& added = P(k);
    added = interpolated_point(a, set_number);
    added.X = (a.X + b.X) * 0.5f;
    added.Y = (a.Y + b.Y) * 0.5f;
    added.DY = a.DY + b.DY;
    return;
  }
  // One third as the seven-digit single-precision constant 0.3333333
  // (0.33333331), one step below 1.0f / 3: the inserted times fall a little
  // short of the thirds.
  const float c = 0.3333333f;
  data_point& first = P(k);
  data_point& second = P(k + 1);
  first = interpolated_point(a, set_number);
  first.X = (2 * a.X + b.X) * c;
  first.Y = (2 * a.Y + b.Y) * c;
  first.DY = 2 * a.DY + b.DY;
  second = interpolated_point(a, set_number);
  second.X = (a.X + 2 * b.X) * c;
  second.Y = (a.Y + 2 * b.Y) * c;
  second.DY = a.DY + 2 * b.DY;
}

// Fills every gap of two or three median steps of the sorted points with one
// or two points, adding the log line of each to notes. At a step of any other
// size it stops and returns false when stop_at_other_step, else goes on.
bool fill_gaps(std::vector<data_point>& points, int set_number, float median, bool stop_at_other_step,
               std::vector<std::string>& notes) {
  for (int k = 2; k <= static_cast<int>(points.size()); ++k) {
    const int missing = missing_points(interval_ratio(points[k - 1].X - points[k - 2].X, median));
    if (missing == 0) continue;
    if (missing < 0) {
      if (stop_at_other_step) return false;
      continue;
    }
    notes.push_back(added_points_note(missing, points[k - 2].X));
    points.insert(points.begin() + (k - 1), static_cast<std::size_t>(missing), data_point{});
    fill_gap(points.data(), k, missing, set_number);
  }
  return true;
}

void give_default_counts(data_set_record& set) {
  const int defaults[] = {0, 4, 0, 5};
  for (int i = 1; i <= 4; ++i)
    if (set.INTEGER(i) < -1000) set.INTEGER(i) = defaults[i - 1];
}

std::string bad_variance_model_text(const std::string& file_name) {
  const char* const lines[] = {
      "You have entered a data set with a variance model",
      "which consists of a constant Coefficient of Variation.",
      "",
      nullptr,  // the file name
      "",
      "This variance model implies that the measurement errors",
      "of the concentrations approach zero when the",
      "concentration approaches zero.  I.e. it simply means that",
      "the Minimal Detectable Concentration is zero.  Since this",
      "is clearly wrong it is expected that this software will",
      "not provide optimal results with this variance model!",
  };
  std::string text;
  for (std::size_t i = 0; i < std::size(lines); ++i) {
    if (i > 0) text += '\r';
    text += lines[i] ? std::string(lines[i]) : file_name;
  }
  return text;
}

// Whether every time is above the one before: the sort would leave such
// points as they are (it reorders equal times), so they need no work copy.
bool times_rise(const data_point* p, int n) {
  for (int k = 1; k < n; ++k)
    if (!(p[k - 1].X < p[k].X)) return false;
  return true;
}

bool is_valid_point(const data_point& point) { return point.REPS != 0 && point.Y > 0; }

int count_valid_points(const data_point* p, int n) {
  return static_cast<int>(std::count_if(p, p + n, is_valid_point));
}

// Counts the valid points (REPS not 0, Y above 0). With more than three,
// warns (unless quiet) when DY / Y is the same for all of them.
bool check_valid_points(const data_set_record& set, const data_point* p, bool quiet, read_notices& notices) {
  const int m = count_valid_points(p, set.NUMBER_OF_POINTS);
  double sum = 0;
  for (int k = 0; k < set.NUMBER_OF_POINTS; ++k) {
    if (is_valid_point(p[k])) sum += p[k].DY / p[k].Y;
  }
  if (m <= kFewestValidPoints) {
    add_box(notices, "Not Enough Valid Data Points!", kSeriousError);
    add_log_line(notices, kNoteIndent + "DATA_CONDITIONER: Serious error in data set: Not Enough Valid Data Points!");
    return false;
  }
  const double mean = sum / m;
  double squares = 0;
  for (int k = 0; k < set.NUMBER_OF_POINTS; ++k) {
    if (!is_valid_point(p[k])) continue;
    const float q = p[k].DY / p[k].Y;
    squares += (q - mean) * (q - mean);
  }
  const double sd = std::sqrt(squares / m);
  if (sd * 1000 < std::fabs(mean) && !quiet)
    add_box(notices, bad_variance_model_text(trim_right(set.FILENAME)), "Bad Variance Model");
  return true;
}

// A value of point k as a formula names it: "SEM(9) = 0". The columns are
// those of the point's first three fields: 0 Y, 1 DY, 2 X.
std::string point_value_text(const data_set_record& set, int column, int k, float value) {
  static const char* const defaults[] = {"CONC", "SEM", "TIME"};
  std::string title = trim(set.COLUMN_TITLE[static_cast<std::size_t>(column)]);
  if (title.empty()) title = defaults[column];
  return title + "(" + INTEGER_TO_TEXT(k) + ") = " + REAL_TO_TEXT(value);
}

series_fault first_unweighable(const data_set_record& set, const data_point* p, int n) {
  for (int k = 1; k <= n; ++k) {
    const data_point& point = p[k - 1];
    if (weighable(point)) continue;
    return {k, point_value_text(set, 1, k, point.DY) + " is too small an uncertainty for " +
                   point_value_text(set, 0, k, point.Y) + ": it must be above 1E-05 times the concentration"};
  }
  return {};
}

series_fault first_time_out_of_order(const data_set_record& set, const data_point* p, int n) {
  for (int k = 1; k <= n; ++k) {
    if (!std::isfinite(p[k - 1].X)) return {k, point_value_text(set, 2, k, p[k - 1].X) + " is not a time"};
    if (k > 1 && !(p[k - 2].X < p[k - 1].X))
      return {k, point_value_text(set, 2, k, p[k - 1].X) + " does not come after " +
                     point_value_text(set, 2, k - 1, p[k - 2].X) + ": the times must rise"};
  }
  return {};
}

// On rising times: the first step that is far smaller than the largest one
// or is not the sampling interval (the median step).
series_fault first_uneven_step(const data_set_record& set, const data_point* p, int n) {
  const increment_summary steps = summarise_increments(p, n);
  for (int k = 2; k <= n; ++k) {
    const float step = increment(p, k - 2);
    if (step >= 1.0E-5f * steps.maximum && one_interval(interval_ratio(step, steps.median))) continue;
    return {k, "the time step from " + point_value_text(set, 2, k - 1, p[k - 2].X) + " to " +
                   point_value_text(set, 2, k, p[k - 1].X) + " is not the sampling interval " +
                   REAL_TO_TEXT(steps.median) + ": the times must be evenly spaced"};
  }
  return {};
}

}  // namespace

series_fault first_series_fault(const data_set_record& set, std::span<const data_point> points) {
  const data_point* p = points.data();
  const int n = static_cast<int>(points.size());
  if (series_fault fault = first_unweighable(set, p, n); !fault.reason.empty()) return fault;
  if (series_fault fault = first_time_out_of_order(set, p, n); !fault.reason.empty()) return fault;
  if (const int valid = count_valid_points(p, n); valid <= kFewestValidPoints)
    return {0, "it holds " + INTEGER_TO_TEXT(valid) +
                   " valid points (REPS not 0 and a concentration above 0), and at least " +
                   INTEGER_TO_TEXT(kFewestValidPoints + 1) + " are needed"};
  return first_uneven_step(set, p, n);
}

series_fault condition_as_read(const data_set_record& set, int set_number, std::vector<data_point>& points,
                               std::vector<std::string>& notes) {
  const int n = static_cast<int>(points.size());
  if (series_fault fault = first_unweighable(set, points.data(), n); !fault.reason.empty()) return fault;
  std::vector<data_point> work(points.size());
  if (n > 0) SORT_DATA_POINTS_BY_TIME(points.data(), n, work.data());
  // A step of another size is the fault named below.
  if (n >= 2) fill_gaps(points, set_number, summarise_increments(points.data(), n).median, false, notes);
  return first_series_fault(set, points);
}

float least_weighable_uncertainty(float y) { return 2.0f * kLeastRelativeUncertainty * std::fabs(y); }

namespace {

// The point whose value in the column (0 concentration, 1 uncertainty) has
// the largest magnitude, from 1; 0 when every value is 0 or missing.
int point_of_largest_magnitude(std::span<const data_point> points, int column) {
  int largest = 0;
  double scale = 0.0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const float value = column == 0 ? points[i].Y : points[i].DY;
    if (column == 0 && is_missing(value)) continue;
    const double magnitude = std::fabs(value);
    if (magnitude > scale) {
      largest = static_cast<int>(i) + 1;
      scale = magnitude;
    }
  }
  return largest;
}

}  // namespace

series_fault scale_outside(const data_set_record& set, std::span<const data_point> points, double smallest,
                           double largest) {
  for (int column : {0, 1}) {
    const int k = point_of_largest_magnitude(points, column);
    if (k == 0) continue;
    const data_point& point = points[static_cast<std::size_t>(k) - 1];
    const double magnitude = std::fabs(column == 0 ? point.Y : point.DY);
    if (magnitude >= smallest && magnitude <= largest) continue;
    return {k, point_value_text(set, column, k, column == 0 ? point.Y : point.DY) +
                   ", the largest magnitude of the " + (column == 0 ? "concentrations" : "uncertainties") +
                   ", lies outside the magnitudes " + trim(edit_format("(1PE8.1)", {smallest})) + " to " +
                   trim(edit_format("(1PE8.1)", {largest}))};
  }
  return {};
}

bool holds_results(const data_set_record& set) {
  for (int i = 1; i <= kAnswerRows; ++i)
    if (!is_missing(set.ANSWER(i))) return true;
  for (int i = 1; i <= kRealResults; ++i)
    if (!is_missing(set.REAL(i))) return true;
  for (int slot = 2; slot <= kResultColumns; ++slot)
    if (set.INTEGER(kComponentCountInteger, slot) > 0) return true;
  return false;
}

void SORT_DATA_POINTS_BY_TIME(data_point* points, int n, data_point* work) {
  if (n <= 1) return;
  if (n == 2) {
    if (points[1].X < points[0].X) {
      work[0] = points[0];
      points[0] = points[1];
      points[1] = work[0];
    }
    return;
  }
  const int h = n / 2;
  SORT_DATA_POINTS_BY_TIME(points, h, work);
  SORT_DATA_POINTS_BY_TIME(points + h, n - h, work + h);
  int i = 0, j = h;
  for (int place = 0; place < n; ++place) {
    if (i >= h) work[place] = points[j++];
    else if (j >= n) work[place] = points[i++];
    else if (points[i].X < points[j].X) work[place] = points[i++];
    else work[place] = points[j++];
  }
  std::copy(work, work + n, points);
}

bool condition_data_set(data_set_record& set, std::vector<data_point>& points, int set_number, bool quiet,
                        read_notices& notices) {
  give_default_titles(set);
  const int n = static_cast<int>(points.size());
  if (const point_fault fault = first_unweighable_point(points.data(), n); !fault.first_line.empty()) {
    add_box(notices, fault.first_line + "\r" + fault.second_line, kSeriousError);
    add_log_line(notices, kSeriousError);
    add_log_line(notices, fault.first_line);
    return false;
  }

  empty_result_slots(set);

  if (!times_rise(points.data(), n)) {
    std::vector<data_point> work(points.size());
    SORT_DATA_POINTS_BY_TIME(points.data(), n, work.data());
  }
  add_log_line(notices, kNoteIndent + "DATA_CONDITIONER: data set sorted");

  const increment_summary increments = summarise_increments(points.data(), n);
  if (increments.minimum == 0 || increments.minimum < 1.0E-5f * increments.maximum) {
    reject("Minimal Time Increment is Too Small: " + REAL_TO_TEXT(increments.minimum), notices);
    return false;
  }
  if (increments.median / increments.minimum > 1.02f) {
    reject("Median/Minimum time increment is too big: " + REAL_TO_TEXT(increments.minimum), notices);
    return false;
  }
  std::vector<std::string> gap_notes;
  const bool even = fill_gaps(points, set_number, increments.median, true, gap_notes);
  for (std::string& note : gap_notes) add_log_line(notices, std::move(note));
  if (!even) {
    add_box(notices, "Irregular data spacing: ", kSeriousError);
    add_log_line(notices, kNoteIndent + "DATA_CONDITIONER: Serious error in data set: Irregular data spacing");
    return false;
  }
  const int added = static_cast<int>(points.size()) - n;
  set.LAST_POINT += added;
  set.NUMBER_OF_POINTS += added;

  if (set.FILETYPE.empty() || set.FILETYPE[0] == ' ') set.FILETYPE = "CONCENTRATION";
  give_default_counts(set);

  return check_valid_points(set, points.data(), quiet, notices);
}

}  // namespace tervalix
