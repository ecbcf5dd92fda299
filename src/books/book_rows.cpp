// The row writers of the three summary books: the stored pulse model, the
// approximate-entropy, cosine and information-criterion results, and the
// production, interval and area figures computed from the record and its
// points. Nothing is kept between calls.
#include "books/book_rows.h"

#include <cmath>
#include <vector>

#include "books/replicate_sd_fit.h"
#include "model/core/pulse_model.h"
#include "numeric_text/number_text.h"
#include "numeric_text/numeric_utils.h"
#include "numeric_text/text_utils.h"

namespace tervalix {
namespace {

constexpr double kRootTwoPi = 2.5066282749176025;  // sqrt(2 pi) rounded to single precision
constexpr std::size_t kBookRowLength = 10000;
// Where the books read a stored model's elimination: the half-lives and the
// fraction from kFirstHalfLifeParameter on, as every stored model keeps them.
constexpr pulse_model_layout kStoredElimination{};

bool present(double value) { return !is_no_result(value); }

// The text of a real field; empty for a value that is not finite.
std::string real_text(float value) { return std::isfinite(value) ? REAL_TO_TEXT(value) : std::string(); }
std::string real_or_empty(double value) { return present(value) ? real_text(static_cast<float>(value)) : ""; }
std::string integer_or_empty(int value) { return value >= 0 ? INTEGER_TO_TEXT(value) : ""; }
// log10 of a single-precision value when it lies above 0, else empty.
std::string positive_log_text(double value) {
  const float v = static_cast<float>(value);
  return v > 0.0f ? real_text(std::log10(v)) : "";
}

// One row: the handle, then each field after a comma.
struct book_row {
  std::string text;
  explicit book_row(const data_set_record& record) : text(book_handle(trim_right(record.HANDLE))) {}
  void add(const std::string& field) { text += "," + field; }
  void append_to(std::string& book) const { book += trim_right(text.substr(0, kBookRowLength)) + "\n"; }
};

// The stored events: position and log height of event p = 1..count.
struct stored_events {
  const data_set_record& record;
  int count;
  explicit stored_events(const data_set_record& r) : record(r), count(book_event_count(r)) {}
  double position(int p) const { return const_pulse_model_view(record).position(p); }
  double log_height(int p) const { return const_pulse_model_view(record).log_height(p); }
  // 10^h SD sqrt(2 pi) in double precision.
  double area(int p) const { return std::pow(10.0, log_height(p)) * const_pulse_model_view(record).SD() * kRootTwoPi; }
  float log_area(int p) const { return std::log10(static_cast<float>(area(p))); }
  // log10 of the time from event p - 1 to event p.
  float log_interval(int p) const { return static_cast<float>(std::log10(position(p) - position(p - 1))); }
};

// Fields F to J of the Secretion Areas and Intervals books: the model's basal
// secretion, secretion SD, half-lives and fraction.
void add_model_fields(book_row& row, const data_set_record& record) {
  const const_pulse_model_view model(record);
  const bool one_half_life = model.nHL() == 1;
  row.add(positive_log_text(model.basal()));
  row.add(positive_log_text(model.SD()));
  row.add(positive_log_text(model.value(kStoredElimination.half_life_index(1))));
  const float fraction = static_cast<float>(model.value(kStoredElimination.fraction_index(2)));
  row.add(one_half_life || !present(fraction) ? "" : real_text(fraction));
  row.add(one_half_life ? "" : positive_log_text(model.value(kStoredElimination.half_life_index(2))));
}

// Mean, standard deviation (divisor count - 1) and median of count values
// that the median sorts in place; the median of an even count is the mean of
// the two middle values.
struct spread {
  float mean = 0;
  float sd = 0;
};
spread mean_and_sd(const std::vector<float>& values) {
  const int count = static_cast<int>(values.size());
  spread s;
  float sum = 0.0f;
  for (float v : values) sum += v;
  s.mean = sum / static_cast<float>(count);
  float squares = 0.0f;
  for (float v : values) squares += (v - s.mean) * (v - s.mean);
  s.sd = std::sqrt(squares / static_cast<float>(count - 1));
  return s;
}
float sorted_median(std::vector<float>& values) {
  const int q = static_cast<int>(values.size());
  std::vector<float> work(q);
  MERGE_SORT_REAL(values.data(), q, work.data());
  return q % 2 == 1 ? values[(q + 1) / 2 - 1] : 0.5f * (values[q / 2 - 1] + values[q / 2]);
}

// Columns AX to AZ: the log interpulse intervals in stored order.
void add_interval_statistics(book_row& row, const stored_events& events) {
  const int m = events.count;
  std::vector<float> peaks;
  for (int p = 2; p <= m; ++p) peaks.push_back(events.log_interval(p));
  const spread s = m >= 2 ? mean_and_sd(peaks) : spread{};
  row.add(m >= 2 ? real_text(s.mean) : "");
  row.add(m >= 3 ? real_text(s.sd) : "");
  row.add(m >= 2 ? real_text(sorted_median(peaks)) : "");
}

// Columns BA to BC: the event areas; the median is the log of the median area.
void add_area_statistics(book_row& row, const stored_events& events) {
  const int m = events.count;
  std::vector<float> areas;
  std::vector<float> log_areas;
  for (int p = 1; p <= m; ++p) {
    areas.push_back(static_cast<float>(events.area(p)));
    log_areas.push_back(std::log10(areas.back()));
  }
  const spread s = m >= 1 ? mean_and_sd(log_areas) : spread{};
  row.add(m >= 1 ? real_text(s.mean) : "");
  row.add(m >= 2 ? real_text(s.sd) : "");
  row.add(m >= 1 ? real_text(std::log10(sorted_median(areas))) : "");
}

}  // namespace

std::string book_handle(const std::string& handle) {
  std::string text = handle;
  for (char& c : text) {
    if (c == ',') c = ';';
  }
  if (!text.empty() && std::string_view("=+-@").find(text[0]) != std::string_view::npos) text.insert(0, "'");
  return text;
}

int book_event_count(const data_set_record& record) {
  const const_pulse_model_view model(record);
  const int m = model.nPk();
  if (m <= 0) return m;
  const long long first = model.kPk();
  const long long last = first + 2LL * m - 1;
  return first >= first_pulse_parameter(1) && last <= kAnswerRows ? m : 0;
}

void WRITE_MOST_RESULTS_ROW(const data_set_record& record, std::span<const data_point> points, std::string& book) {
  book_row row(record);
  const const_pulse_model_view model(record);
  const bool one_half_life = model.nHL() == 1;
  const stored_events events(record);
  const int m = events.count;
  const int n = record.NUMBER_OF_POINTS;
  const float dt = points.size() >= 2 ? points[1].X - points[0].X : 0.0f;

  const auto stored = [&](int k) { return real_or_empty(model.value(k)); };
  row.add(real_or_empty(model.basal()));                                           // B
  row.add(real_or_empty(model.start_concentration()));                             // C
  row.add(real_or_empty(static_cast<double>(2.354f) * model.SD()));                // D
  row.add(stored(kStoredElimination.half_life_index(1)));                          // E
  row.add(one_half_life ? "" : stored(kStoredElimination.fraction_index(2)));      // F
  row.add(one_half_life ? "" : stored(kStoredElimination.half_life_index(2)));     // G
  row.add(integer_or_empty(m));                                                    // H
  row.add(integer_or_empty(record.INTEGER(kOutlierCountInteger)));                 // I

  float pulsatile = 0.0f;  // J, summed in double and kept in single precision
  for (int p = 1; p <= m; ++p) pulsatile = static_cast<float>(static_cast<double>(pulsatile) + events.area(p));
  const bool basal_present = present(model.basal());
  const float total = basal_present ? static_cast<float>(static_cast<double>(static_cast<float>(n) * dt) *
                                                             model.basal() + pulsatile)
                                    : 0.0f;
  row.add(m >= 1 ? real_text(pulsatile) : "0.");                                   // J
  row.add(basal_present ? real_text(total) : "0.");                                // K
  row.add(m >= 1 && basal_present ? real_text((100.0f * pulsatile) / total) : "0.");  // L

  float sum_y = 0.0f;
  for (int i = 0; i < n && i < static_cast<int>(points.size()); ++i) sum_y += points[i].Y;
  row.add(real_text(sum_y / static_cast<float>(n)));                               // M
  row.add(real_text(dt * sum_y));                                                  // N
  row.add(real_or_empty(record.REAL(kPpiLagReal)));                                // O
  row.add(real_or_empty(record.REAL(kFitVarianceReal)));                           // P
  row.add(integer_or_empty(record.INTEGER(kApEnCyclesInteger)));                   // Q
  for (int k = kFirstApEnReal; k <= kLastCosineReal; ++k)                          // R to AP
    row.add(real_or_empty(record.REAL(k)));
  row.add(real_or_empty(record.REAL(kReplicateMdcReal)));                          // AQ
  row.add(real_or_empty(record.REAL(kReplicateCvReal)));                           // AR
  row.add(real_text(dt));                                                          // AS
  row.add(INTEGER_TO_TEXT(n));                                                     // AT
  const replicate_sd_fit fit = FIT_REPLICATE_SD_MODEL(record, points);
  row.add(real_or_empty(fit.mean_reps));                                           // AU
  row.add(real_or_empty(fit.MDC));                                                 // AV
  row.add(real_or_empty(fit.CV));                                                  // AW
  add_interval_statistics(row, events);                                            // AX to AZ
  add_area_statistics(row, events);                                                // BA to BC
  for (int k = kFirstCriterionReal; k <= kLastCriterionReal; ++k)                 // BD to BG
    row.add(real_or_empty(record.REAL(k)));
  row.append_to(book);
}

void WRITE_SECRETION_AREA_ROWS(const data_set_record& record, bool include_partial_rows, std::string& book) {
  const stored_events events(record);
  for (int i = 1; i <= events.count; ++i) {
    if (i == 1 && !include_partial_rows) continue;
    book_row row(record);
    row.add(real_text(events.log_area(i)));
    row.add(real_text(static_cast<float>(events.position(i))));
    row.add(i > 1 ? real_text(events.log_interval(i)) : "");
    row.add(i > 1 ? real_text(events.log_area(i - 1)) : "");
    add_model_fields(row, record);
    row.append_to(book);
  }
}

void WRITE_SECRETION_INTERVAL_ROWS(const data_set_record& record, bool include_partial_rows, std::string& book) {
  const stored_events events(record);
  for (int j = 1; j <= events.count - 1; ++j) {
    if (j == 1 && !include_partial_rows) continue;
    book_row row(record);
    row.add(real_text(events.log_interval(j + 1)));
    row.add(real_text(static_cast<float>(events.position(j))));
    row.add(real_text(events.log_area(j)));
    row.add(j > 1 ? real_text(events.log_interval(j)) : "");
    add_model_fields(row, record);
    row.append_to(book);
  }
}

}  // namespace tervalix
