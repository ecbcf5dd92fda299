// The report writers of the irregularity analyses: result texts, stored
// slots, log tables and graphs (golden files).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/irregularity_fixture.h"
#include "irregularity/apen/apen_report.h"
#include "irregularity/concordance/concordance_report.h"
#include "irregularity/correlation/correlation_report.h"
#include "irregularity/series_graph.h"
#include "irregularity/xapen/xapen_report.h"
#include "resources/dialog_fields.h"

namespace tervalix {
namespace {

using testing_irregularity::expect_golden;

// Each row is X, Y, DY and REPS in that order, with REPS cut from float to int so that one array
// type can hold all four. A test gives a point REPS 0 where it is to be drawn as an inserted one,
// as in {50, 15, 0, 0}.
std::vector<data_point> points_of(const std::vector<std::array<float, 4>>& rows) {
  std::vector<data_point> points;
  for (const auto& [x, y, dy, reps] : rows) {
    data_point p;
    p.X = x;
    p.Y = y;
    p.DY = dy;
    p.REPS = static_cast<int>(reps);
    points.push_back(p);
  }
  return points;
}

// The text of the graph that write_graph writes.
std::string graph_of(const std::function<void(graph_lines&)>& write_graph) {
  graph_lines lines;
  write_graph(lines);
  return lines.text;
}

// The graph's lines one to an element, as its text holds them.
std::vector<std::string> text_lines_of(const graph_lines& lines) {
  const std::string& text = lines.text;
  std::vector<std::string> split;
  // The condition sets end before the body reads it, and a piece is taken only when a newline
  // closes it. Two closed lines therefore give two elements and no empty third, which makes back()
  // the last line written; text behind the last newline would be dropped.
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    split.push_back(text.substr(start, end - start));
  return split;
}

data_set_record record_named(const std::string& handle, int points) {
  data_set_record record;
  // The path follows from the handle, RZV-A giving /data/RZV-A.dat. Golden texts that print these
  // fields depend on them, so a change here can change those files too.
  record.FILENAME = "/data/" + handle + ".dat";
  record.HANDLE = handle;
  record.FILETYPE = "razevir ng/mL";
  record.NUMBER_OF_POINTS = points;
  return record;
}

// The label of R drops trailing zeros but keeps the point, so 1.0 prints as "1.", while results
// keep six significant digits (1.234567 becomes 1.23457). The plain result shows the same text in
// the dialog as in the log; the noise result leaves its parameters out of the dialog text, and the
// length 1 or 2 picks the dialog field.
TEST(ApenReport, ResultLinesCarryTheRAndNLabels) {
  apen_results_of_length result;
  result.data = 1.234567f;
  result.noise_mean = 1.5f;
  result.noise_sd = 0.25f;
  const apen_item first = apen_result_item(apen_item_kind::apen, 1, 0.2f, 143, result);
  EXPECT_EQ(first.line, "ApEn(1,0.2,143) = 1.23457");
  EXPECT_EQ(first.dialog, first.line);
  EXPECT_EQ(first.field, ui::approximate_entropy::kApenM1);
  const apen_item noise = apen_result_item(apen_item_kind::noise_added, 2, 1.0f, 10, result);
  EXPECT_EQ(noise.line, "Noise Added ApEn(2,1.,10) = 1.50000 +/- 0.250000");
  EXPECT_EQ(noise.dialog, " Noise Added = 1.50000 +/- 0.250000");
  EXPECT_EQ(noise.field, ui::approximate_entropy::kNoiseAddedM2);
  EXPECT_EQ(apen_r_label(0.25f), "0.25");
  // A small R goes over to the exponent form, which keeps its trailing zeros, unlike 0.25 above.
  EXPECT_EQ(apen_r_label(0.005f), "5.000000E-03");
}

TEST(ApenReport, HeadingListsTheOptionsBeforeR) {
  const apen_heading plain = apen_heading_lines("/data/a.dat", 0, 0, 0.2f, 1000);
  EXPECT_EQ(plain.log, (std::vector<std::string>{"ApEn Calculation on /data/a.dat", " R = 0.200000",
                                                 " with 1000 Monte-Carlo cycles"}));
  // With both options off no line comes before R, so the R line is the front of the listing. It is
  // padded with blanks, which the log's R line is not.
  EXPECT_EQ(plain.listing.front(), "  R = 0.200000            ");
  const apen_heading both = apen_heading_lines("/data/a.dat", 1, 1, 0.2f, 100);
  EXPECT_EQ(both.listing[0], " Data were first differenced.");
  EXPECT_EQ(both.listing[1], " Data were converted to Z-scores.");
  // Two option lines and the two that are there without options make four.
  EXPECT_EQ(both.listing.size(), 4u);
}

// The slots next to the analysis's own act as sentinels: REAL(4), REAL(24) and INTEGER(5) hold 7,
// 8 and 9 in the source and 70, 80 and 90 in the target. A copy that reached one slot too far
// would bring the source's number across.
TEST(ApenReport, StoresOnlyItsOwnSlots) {
  data_set_record record;
  record.REAL(4) = 7;
  record.REAL(24) = 8;
  record.INTEGER(5) = 9;
  std::array<apen_results_of_length, 2> results;
  results[0].data = 1;
  results[0].p = 0.5f;
  results[1].data = 2;
  results[1].p = 0.25f;
  store_apen_parameters(record, 1, 0, 0.3f, 200);
  store_apen_results(record, results);
  // Each length takes nine REAL slots with data first and p last: 6 to 14 for the first length, 15
  // to 23 for the second. R lies just before them in REAL(5).
  EXPECT_EQ(record.REAL(6), 1);
  EXPECT_EQ(record.REAL(14), 0.5f);
  EXPECT_EQ(record.REAL(15), 2);
  EXPECT_EQ(record.REAL(23), 0.25f);
  data_set_record stored;
  stored.REAL(4) = 70;
  stored.REAL(24) = 80;
  stored.INTEGER(5) = 90;
  copy_apen_slots(record, stored);
  EXPECT_EQ(stored.REAL(5), 0.3f);
  EXPECT_EQ(stored.INTEGER(8), 200);
  EXPECT_EQ(stored.REAL(23), 0.25f);
  EXPECT_EQ(stored.REAL(4), 70);
  EXPECT_EQ(stored.REAL(24), 80);
  EXPECT_EQ(stored.INTEGER(5), 90);
}

TEST(ApenReport, DataGraph) {
  // The third point has REPS 0 and the last has no error, so the golden file covers an inserted
  // point and a bar of no height. The lowest bar end is 1 - 0.5 = 0.5 and the highest 3 + 0.5 =
  // 3.5.
  const auto points = points_of({{0, 1, 0.5f, 1}, {10, 3, 0.5f, 1}, {20, 2, 0.25f, 0}, {30, 2.5f, 0, 2}});
  graph_lines lines;
  apen_data_graph(lines, record_named("RZV-A", 4), points);
  expect_golden("apen_data.grf", lines.text);
  // Y from 0.5 to 3.5 + 0.05 x 3.0.
  EXPECT_EQ(text_lines_of(lines)[16], " " + graph_value(0.5) + graph_value(3.65f) + " 0 0");
  // Only the first two points are passed, both with REPS 1. Without an inserted point the option
  // to mark missing values must not appear at all, and the block before the final line still has
  // to be closed.
  graph_lines valid;
  apen_data_graph(valid, record_named("RZV-A", 2), {points[0], points[1]});
  const std::vector<std::string> valid_lines = text_lines_of(valid);
  EXPECT_EQ(valid_lines[valid_lines.size() - 2], "#ENDIF");
  EXPECT_EQ(valid.text.find("Mark Missing Values"), std::string::npos);
}

// Each data row is a blank and graph_value's field of each of its values,
// at the edges of G editing's fixed and exponent forms, rounding carries,
// signed zeros, the missing value and an overflowing bar end.
TEST(SeriesGraph, RowsAreABlankAndTheGraphValuesOfThePoint) {
  const std::vector<float> values = {0.0f,      -0.0f,     0.099999994f, 0.1f,  0.099995f, 1.0f,  9.99995f,
                                     99999.5f,  99999.4f,  1.0e5f,       -1.0f, 123456.7f, -2.5e-7f, 3.4e38f,
                                     -1.0e35f,  7.77777e-3f, -0.5f,      12.345f};
  std::vector<data_point> points;
  // The offsets 3 and 7, wrapped round the list, let every value serve once as X, once as Y and
  // once as DY. Point 0, for example, takes X = 0, Y = values[3] = 0.1 and DY = values[7] =
  // 99999.5.
  for (std::size_t i = 0; i < values.size(); ++i)
    points.push_back(points_of({{values[i], values[(i + 3) % values.size()], values[(i + 7) % values.size()], 1}})[0]);
  graph_lines bar_block, curve_block;
  append_series_block(bar_block, series_block::error_bars, points);
  append_series_block(curve_block, series_block::curve, points);
  const std::vector<std::string> bars = text_lines_of(bar_block), curve = text_lines_of(curve_block);
  // Two lines come before the data, the second being the point count, so the row of point i is
  // element i + 2. The sizes are asserted first because the loop indexes both vectors without a
  // check.
  ASSERT_EQ(bars.size(), points.size() + 2);
  ASSERT_EQ(curve.size(), points.size() + 2);
  EXPECT_EQ(bars[1], graph_count(static_cast<int>(points.size()), " 1"));
  for (std::size_t i = 0; i < points.size(); ++i) {
    const data_point& p = points[i];
    EXPECT_EQ(bars[i + 2], " " + graph_value(p.X) + graph_value(p.Y - p.DY) + graph_value(p.Y + p.DY)) << i;
    EXPECT_EQ(curve[i + 2], " " + graph_value(p.X) + graph_value(p.Y)) << i;
  }
}

// Series A from 0 to 30 without inserted points above series B from 10 to 50
// with its last point inserted: both panels span the times 0 to 50, each its
// own concentrations; B's inserted point is drawn in its black blocks and
// again in the green block, whose option only A would declare.
TEST(SeriesPairGraph, AAboveBOnTheTimeAxisOfBoth) {
  const auto a = points_of({{0, 1, 0.5f, 1}, {10, 3, 0.5f, 1}, {20, 2, 0.25f, 1}, {30, 2.5f, 0, 2}});
  const auto b = points_of({{10, 10, 1, 1}, {30, 20, 2, 1}, {50, 15, 0, 0}});
  graph_lines graph;
  two_series_data_graph(graph, record_named("RZV-A", 4), a, record_named("RZV-B", 3), b);
  expect_golden("two_series_data.grf", graph.text);
  const std::vector<std::string> lines = text_lines_of(graph);
  // Collects the line that follows each line starting with the given text, in file order, so A's
  // panel comes before B's. The bound i + 1 keeps a match on the last line from reading past the
  // end.
  auto after = [&](const std::string& start) {
    std::vector<std::string> next;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
      if (lines[i].rfind(start, 0) == 0) next.push_back(lines[i + 1]);
    return next;
  };
  // The time range is found four times, twice in each panel, and is the same for both series. The
  // Y ranges differ: B's runs from 10 - 1 = 9 to 20 + 2 = 22.
  EXPECT_EQ(after("AXIS X"), std::vector<std::string>(4, graph_range(0, 50)));
  EXPECT_EQ(after("AXIS Y"), (std::vector<std::string>{graph_range(0.5, 3.5), graph_range(0.5, 3.5),
                                                       graph_range(9, 22), graph_range(9, 22)}));
  EXPECT_EQ(after("STRING LEFT"), (std::vector<std::string>{" 6.6 10.5 0. 0", " 6.6 5.5  0. 0"}));
  // B's last point has DY 0, so both ends of its bar are 15. The bar is expected twice, once among
  // the black bars and once in the green block.
  const std::string inserted_bar = " " + graph_value(50) + graph_value(15) + graph_value(15);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), inserted_bar), 2);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), graph_declare("Show Missing Values", true)), 0);
  // The search stops at the first block under this option, and the count from there to the end
  // must be 1: A has no inserted point and so gets no green block.
  const auto green = std::find(lines.begin(), lines.end(), graph_if("Show Missing Values"));
  ASSERT_NE(green, lines.end());
  EXPECT_EQ(std::count(green, lines.end(), graph_if("Show Missing Values")), 1);
  // The five lines behind the condition are compared as one run, since their order matters. The
  // count line says 1 because the green bars hold the inserted point alone.
  EXPECT_EQ(std::vector<std::string>(green + 1, green + 6),
            (std::vector<std::string>{"COLOR Green", graph_if("Show Error Bars"), "ERRORBARS", graph_count(1, " 1"),
                                      inserted_bar}));
  EXPECT_EQ(lines.back(), "CLOSE");
}

// Both series share the times 0 to 60 in steps of 10, and the last argument is the largest lag L =
// 3. The sums 24 and 29 over seven points give the means 3.4286 and 4.1429 that the log test
// expects.
correlation_results seven_point_correlation() {
  const auto a = points_of({{0, 1, 0, 1}, {10, 3, 0, 1}, {20, 2, 0, 1}, {30, 5, 0, 1}, {40, 4, 0, 1},
                            {50, 6, 0, 1}, {60, 3, 0, 1}});
  const auto b = points_of({{0, 2, 0, 1}, {10, 2, 0, 1}, {20, 4, 0, 1}, {30, 3, 0, 1}, {40, 6, 0, 1},
                            {50, 5, 0, 1}, {60, 7, 0, 1}});
  return correlate_series(record_named("RZV-A", 7), a, record_named("RZV-B", 7), b, 3);
}

TEST(CorrelationReport, LogTablesHaveARowPerLag) {
  const std::vector<std::string> lines = correlation_log_lines(seven_point_correlation());
  // time step, 2 x (5 heading lines + L + 1 rows), 2 + 2L + 1, 2 + 2L + 1.
  ASSERT_EQ(lines.size(), 1u + 2 * (5 + 4) + 2 * (2 + 7));
  EXPECT_EQ(lines[0], " Delta Time Interval = 10.000");
  EXPECT_EQ(lines[2], " Mean of A-series = 3.4286");
  EXPECT_EQ(lines[5], "  Lag   Autocovar       Autocorr         S.E.           PACF");
  // At lag 0 the autocorrelation is 1 by definition, and the other columns stay blank.
  EXPECT_EQ(lines[6], "    0                    1.0000");
  EXPECT_EQ(lines[10], "");
  EXPECT_EQ(lines[11], " Mean of B-series = 4.1429");
  EXPECT_EQ(lines[19], "");
  EXPECT_EQ(lines[20], "  Lag   CrossCovar      CrossCorr        S.E.");
  EXPECT_EQ(lines[21].substr(0, 5), "   -3");
  EXPECT_EQ(lines[29], "  Lag       Kendall's Tau       S.E.");
  EXPECT_EQ(lines.back().substr(0, 5), "    3");
}

TEST(CorrelationReport, Graph) {
  expect_golden("correlation.grf",
                graph_of([](graph_lines& lines) { correlation_graph(lines, seven_point_correlation()); }));
  // The width is a minimum: 12345 is written whole in a field of 4, while 7 is filled up with
  // blanks on the left.
  EXPECT_EQ(count_field(12345, 4), "12345");
  EXPECT_EQ(count_field(7, 4), "   7");
}

TEST(XapenReport, HeadingsAndResultLines) {
  EXPECT_EQ(xapen_log_heading("/d/a.dat", "/d/b.dat", 0.2, 1000),
            (std::vector<std::string>{"", "XApEn Analysis", " A-series=/d/a.dat", " B-series=/d/b.dat",
                                      " R = 0.200 * SD", " MC Cycles = 1000"}));
  // R = 0.05 changes to the exponent form where 0.2 stays fixed.
  EXPECT_EQ(xapen_log_heading("a", "b", 0.05, 3)[4], " R = 5.000E-02 * SD");
  const std::vector<std::string> listing = xapen_listing_heading("/d/a.dat", "/d/b.dat", 0.2, 1000);
  EXPECT_EQ(listing[4], "   R =       0.200     SD");
  EXPECT_EQ(listing[5], "   MC Cycles =     1000");
  xapen_results results;
  results.data = {1.25, 0.5};
  results.noise_mean = {1.2, 0.45};
  results.noise_sd = {0.01, 0.02};
  results.surrogates = true;
  std::vector<xapen_line> lines = xapen_result_lines(0.25, 143, results);
  // The result for length 1 is at element 0 and the one for length 2 at element 5. Element 4
  // between them has field 0, so it belongs to no dialog field.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0].text, " XApEn(1,0.25,143) = 1.2500");
  EXPECT_EQ(lines[1].text, " +Noise XApEn(1,0.25,143) = 1.2000 +/ 1.00000E-02");
  EXPECT_EQ(lines[4].field, 0);
  EXPECT_EQ(lines[5].field, ui::cross_approximate_entropy::kXapenM2);
  // Without surrogates the noise and surrogate lines become empty but keep their places, so the
  // positions of the other lines do not move.
  results.surrogates = false;
  lines = xapen_result_lines(0.2, 143, results);
  EXPECT_EQ(lines[0].text, " XApEn(1,0.2,143) = 1.2500");
  EXPECT_EQ(lines[1].text, "");
  EXPECT_EQ(lines[7].text, "");
}

TEST(XapenReport, HitsSummaryAndGraph) {
  const int n = 4;
  xapen_hits hits;
  // A column holds the lags -n to n, with lag k at index n + k. For n = 4 that is nine entries
  // with lag 0 at index 4.
  for (auto& column : hits) column.assign(2 * n + 1, 0);
  hits[0][n] = 4;
  hits[1][n] = 3;
  hits[2][n] = 2;
  EXPECT_EQ(xapen_hits_log_lines(hits, n),
            (std::vector<std::string>{"", "", " Summary of \"Hits\"", "        Lag       m=0       m=1       m=2",
                                      "          0         4         3         2"}));
  // Hits at lags -2 and 1 widen the table to the rows -2, -1, 0 and 1. The row at -1 is kept
  // though it has no hits, because the rows run from the first lag with hits to the last.
  hits[0][n - 2] = 1;
  hits[2][n + 1] = 5;
  EXPECT_EQ(xapen_hits_log_lines(hits, n).size(), 4u + 4);
  expect_golden("xapen_hits.grf", graph_of([&](graph_lines& lines) { xapen_hits_graph(lines, hits, n, 10.0f); }));
  xapen_hits none;
  for (auto& column : none) column.assign(2 * n + 1, 0);
  // When no lag has a hit there is nothing to narrow the range by, and all nine lags are listed.
  EXPECT_EQ(xapen_hits_log_lines(none, n).size(), 4u + 2 * n + 1);
}

TEST(ConcordanceReport, ProbabilityRowsAndLabels) {
  // The index of a probability is its number of events. The right-hand column sums from that index
  // to the end: 0.25 + 0.75 = 1 for 0 events, 0.75 for 1.
  EXPECT_EQ(concordance_probability_rows({0.25, 0.75}),
            (std::vector<std::string>{"P(#events=  0)=0.2500        P(#events>=  0)=1.0000",
                                      "P(#events=  1)=0.7500        P(#events>=  1)=0.7500"}));
  EXPECT_EQ(concordance_series_label(143, 7), "  143 points      7 peaks");
  EXPECT_EQ(concordance_count_label(3), "    3 coincident");
}

// Series whose pulse models hold `count` events 10 apart, from time 5.
data_set_record record_with_events(const std::string& handle, int count, double shift) {
  data_set_record record = record_named(handle, 5);
  // INTEGER(3) is the number of events and INTEGER(4) the slot of the first, which is why the
  // answers below start at 3. Each event takes two slots, its time and then a second value.
  record.INTEGER(3) = count;
  record.INTEGER(4) = 3;
  for (int p = 0; p < count; ++p) {
    // With shift 1 the times are 6, 16 and 26. The sign alternates so that the second values go up
    // and down: 0.5, 0.6 and 0.3 without a shift.
    record.ANSWER(3 + 2 * p) = 5 + 10 * p + shift;
    record.ANSWER(4 + 2 * p) = 0.5 + 0.1 * p * (p % 2 ? 1 : -1) + shift / 10;
  }
  return record;
}

TEST(ConcordanceReport, GraphsForZeroToThreeCoincidences) {
  const auto pa = points_of({{0, 1, 0.5f, 1}, {10, 3, 0.5f, 1}, {20, 2, 0.25f, 0}, {30, 2.5f, 0, 2}, {40, 2, 0.1f, 1}});
  const auto pb = points_of({{0, 2, 0.5f, 0}, {10, 4, 0.5f, 1}, {20, 3, 0.25f, 1}, {30, 3.5f, 0, 2}, {40, 3, 0.1f, 1}});
  for (int coincidences = 0; coincidences <= 3; ++coincidences) {
    // A has events at 5, 15 and 25, B the first few of 6, 16 and 26. Partners lie 1 apart and
    // other pairs at least 9, outside the window of -5 to 5, so the number of B's events is the
    // number of coincidences, down to none.
    const data_set_record ra = record_with_events("RZV-A", 3, 0);
    const data_set_record rb = record_with_events("RZV-B", coincidences, 1);
    // The series are given addresses, so the record and points must outlive them.
    const concordance_series a{&ra, &pa, secretion_events(ra)};
    const concordance_series b{&rb, &pb, secretion_events(rb)};
    coincidence_pairs matches;
    COUNT_COINCIDENCES(event_times(a.events), event_times(b.events), -5, 5, &matches);
    ASSERT_EQ(static_cast<int>(matches.size()), coincidences);
    expect_golden("concordance_" + std::to_string(coincidences) + ".grf",
                  graph_of([&](graph_lines& lines) { concordance_graph(lines, a, b, matches); }));
  }
}

TEST(ConcordanceReport, ListingOfTheCoincidences) {
  const auto points = points_of({{0, 1, 0.5f, 1}, {10, 3, 0.5f, 1}});
  const data_set_record ra = record_with_events("RZV-A", 2, 0);
  const data_set_record rb = record_with_events("RZV-B", 2, 1);
  const concordance_series a{&ra, &points, secretion_events(ra)};
  const concordance_series b{&rb, &points, secretion_events(rb)};
  coincidence_pairs matches;
  COUNT_COINCIDENCES(event_times(a.events), event_times(b.events), -5, 5, &matches);
  // The lambda is called on the spot to join the listing into one text, adding the newline that
  // the lines do not carry.
  expect_golden("concordance_listing.txt", [&] {
    std::string text;
    for (const std::string& line : concordance_listing(a, b, -5, 5, matches)) text += line + "\n";
    return text;
  }());
}

}  // namespace
}  // namespace tervalix
