// The fit results graph: golden graphs of a two-pulse Quillotan fixture and
// the windows the interpreter records for them, the fixture's residuals,
// outliers, autocorrelations, secretion and PPI values against a numpy and
// statsmodels reference, and the rules of each panel on small sets.
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "graphics/graph_options.h"
#include "graphics/graphics_fixture.h"
#include "model/fit_results_plot.h"
#include "core/model_fixture.h"
#include "platform/questions.h"

namespace tervalix {
namespace {

using testing_graphics::read_lines;

// Shared "not found" result of the line finders below. It is the largest size_t, so adding 1 wraps
// to 0: compare with npos before using an offset from a find as a line index.
constexpr std::size_t npos = std::string::npos;

// The written graph, line by line, with readers for its number lines.
struct graph_file {
  std::vector<std::string> lines;

  // Compares whole lines, leading blanks included, so window lines must be asked for as written,
  // with the blank in " 5.5 11.8 4.85 6.5". A from beyond the last line gives npos because the
  // loop does not run.
  std::size_t find(const std::string& line, std::size_t from = 0) const {
    for (std::size_t i = from; i < lines.size(); ++i)
      if (lines[i] == line) return i;
    return npos;
  }
  bool has(const std::string& line) const { return find(line) != npos; }
  // rfind with position 0 can match only at the start of the line, so a prefix that occurs later
  // in a line does not count.
  std::size_t find_prefix(const std::string& prefix) const {
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].rfind(prefix, 0) == 0) return i;
    return npos;
  }
  // Looks for text anywhere within a line, unlike has. An option label is therefore found in its
  // declaration as well as in the blocks it controls, and a false result shows that neither was
  // written.
  bool mentions(const std::string& text) const {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
  }
  std::size_t count_of(const std::string& line) const {
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
  }
  // The index of the first line equal to line after the line equal to after.
  std::size_t find_after(const std::string& after, const std::string& line) const {
    // The npos test must come before the addition: npos + 1 is 0, and a missing after line would
    // turn into a search of the whole graph.
    const std::size_t start = find(after);
    return start == npos ? npos : find(line, start + 1);
  }
  // Reads numbers until the first word that is not one, so a line of text gives an empty vector.
  // An index past the end, npos included, records a failure and returns empty; the test runs on,
  // and callers check the size before indexing.
  std::vector<double> numbers(std::size_t index) const {
    std::vector<double> values;
    if (index >= lines.size()) {
      ADD_FAILURE() << "no line " << index;
      return values;
    }
    std::istringstream in(lines[index]);
    for (double v; in >> v;) values.push_back(v);
    return values;
  }
  // The value lines of the CURVE, POINTS or ERRORBARS at index.
  std::vector<std::vector<double>> series(std::size_t index) const {
    std::vector<std::vector<double>> rows;
    if (index == npos) {
      ADD_FAILURE() << "series not found";
      return rows;
    }
    // The count line follows the keyword and holds two numbers, the first being the number of
    // value lines. With "2 5" at index + 1, rows are read from index + 2 and index + 3, and the
    // next command is at index + 4.
    const std::vector<double> count = numbers(index + 1);
    if (count.size() != 2) {
      ADD_FAILURE() << "no count line after line " << index;
      return rows;
    }
    for (int i = 1; i <= static_cast<int>(count[0]); ++i) rows.push_back(numbers(index + 1 + i));
    return rows;
  }
};

// Close to a value printed with five or six significant digits.
void expect_printed(double printed, double value, const std::string& what) {
  // Rounding to five significant digits moves a value by at most 5e-5 of itself: 1.00005 may be
  // printed as 1.0000 or 1.0001. The added 1e-6 keeps a tolerance for values at or near 0, where
  // the relative part vanishes.
  EXPECT_NEAR(printed, value, 5e-5 * std::fabs(value) + 1e-6) << what;
}

// Narrows to float so that printed decimals compare equal to float literals. A row too short for
// column k gives NAN, which is unequal even to itself, so an EXPECT_EQ on the column fails instead
// of passing over the gap.
std::vector<float> column(const std::vector<std::vector<double>>& rows, std::size_t k) {
  std::vector<float> values;
  for (const auto& row : rows) values.push_back(row.size() > k ? static_cast<float>(row[k]) : NAN);
  return values;
}

// The fixture of tests/model/fixtures/fit_results_plot_set.txt.
std::pair<data_set_record, std::vector<data_point>> fixture_set() {
  std::ifstream in(model_testing::test_file("fixtures/fit_results_plot_set.txt"));
  // Single-valued keys are collected first and used after the loop, so their order in the file
  // does not matter. A key the file lacks reads as 0, because operator[] inserts a zero.
  std::map<std::string, double> value;
  std::vector<model_testing::pulse> pulses;
  std::vector<data_point> points;
  std::string method;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "pulse") {
      model_testing::pulse p{};
      words >> p.position >> p.log_height;
      pulses.push_back(p);
    } else if (key == "method") {
      // The method may hold several words, so the rest of the line is taken; std::ws drops the
      // blanks between the key and the text.
      std::getline(words >> std::ws, method);
    } else if (std::isalpha(static_cast<unsigned char>(key[0]))) {
      words >> value[key];
    } else {
      data_point p;
      // The first number of a data row has already been consumed as key, so the row is read again
      // from the whole line.
      std::istringstream row(line);
      row >> p.Y >> p.DY >> p.X >> p.REPS >> p.FX1 >> p.FX2 >> p.FX3 >> p.FX4;
      points.push_back(p);
    }
  }
  data_set_record record = model_testing::pulse_record(value["basal"], 0.0, value["sd"], {value["half_life"]}, {},
                                                       pulses, static_cast<int>(points.size()));
  // REAL(1) carries the lag by which PPI markers are placed later than their points; the PPI test
  // below expects a peak at time 5 with a lag of 0.75 to be marked at 5.75.
  record.REAL(1) = static_cast<float>(value["lag"]);
  // The method text decides whether the PPI part is written, and its words fill the parameter
  // column.
  record.FILESUBTYPE = method;
  record.FILENAME = "/data/razevir_series.dat";
  record.HANDLE = "Razevir series 12";
  record.FILETYPE = "Razevir (ng/ml)";
  return {record, points};
}

// "key values..." rows of the reference file.
std::map<std::string, std::vector<std::vector<double>>> reference_values() {
  std::ifstream in(model_testing::test_file("reference/fit_results_plot_reference.txt"));
  std::map<std::string, std::vector<std::vector<double>>> rows;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    std::vector<double> values;
    for (double v; words >> v;) values.push_back(v);
    // Rows with the same key are kept in file order, so at(key)[i] is the i-th row of that key.
    // Keys with one row, such as "residual_range", are read at index 0.
    rows[key].push_back(values);
  }
  return rows;
}

// Points at times 1..n with weighted residuals R (Y = R, FX1 = 0, DY = 1).
std::vector<data_point> residual_points(const std::vector<float>& R, const std::vector<int>& reps = {}) {
  std::vector<data_point> points(R.size());
  for (std::size_t i = 0; i < R.size(); ++i) {
    points[i].X = static_cast<float>(i + 1);
    points[i].Y = R[i];
    points[i].DY = 1.0f;
    points[i].FX1 = 0.0f;
    // REPS of 1 marks a measured point; the tests pass 0 or -1 for inserted ones. A reps list
    // shorter than R leaves the remaining points measured.
    points[i].REPS = i < reps.size() ? reps[i] : 1;
  }
  return points;
}

// A record with one half-life of 45 and a pulse SD of 5. Tests that work out secretion times by
// hand depend on that 5, so changing it changes their expected grids.
data_set_record plain_record(int n, double basal = 1.0, const std::vector<model_testing::pulse>& pulses = {}) {
  return model_testing::pulse_record(basal, 0.0, 5.0, {45.0}, {}, pulses, n);
}

class FitResultsPlotTest : public testing_graphics::GraphicsTest {
 protected:
  // One name serves all graphs of a test, so a later write replaces the file; what a test still
  // needs from an earlier graph must be held in its graph_file.
  std::string graph_name() const { return file("results.grf"); }

  // The record is passed by reference because the call stores the outlier count in INTEGER(5).
  // EXPECT_TRUE is used since gtest's ASSERT macros need a function returning void; after a failed
  // write the lines are still read and returned.
  graph_file write(data_set_record& record, const std::vector<data_point>& points, int panel_options) {
    EXPECT_TRUE(WRITE_FIT_RESULTS_PLOT(record, points, graph_name(), panel_options));
    return graph_file{read_lines(graph_name())};
  }

  // Uses a record of its own that is dropped on return. A test that reads INTEGER(5), or sets
  // pulses or texts, needs the overload above.
  graph_file write(const std::vector<data_point>& points, int panel_options) {
    data_set_record record = plain_record(static_cast<int>(points.size()));
    return write(record, points, panel_options);
  }
};

TEST_F(FitResultsPlotTest, GoldenGraphsDeclareTheirWindowsAndOptionsInOrder) {
  // Page edges of a window and the marker value expected for both of its axes: 1 for the panels, 0
  // for the margin strips.
  struct window {
    float x1, x2, y1, y2;
    int markers;
  };
  // The three main panels share x from 5.5 to 11.8 and are stacked without gaps: secretion 0.85 to
  // 4.85, residuals 4.85 to 6.5, data 6.5 to 10.5. The strips upper and lower lie directly to
  // their left, from 4.5 to 5.5, so an edge moved in one window has to move in its neighbour too.
  const window data{5.5f, 11.8f, 6.5f, 10.5f, 1}, upper{4.5f, 5.5f, 6.5f, 10.5f, 0};
  const window residual{5.5f, 11.8f, 4.85f, 6.5f, 1}, inset{0.8f, 3.5f, 0.85f, 3.85f, 1};
  const window secretion{5.5f, 11.8f, 0.85f, 4.85f, 1}, lower{4.5f, 5.5f, 0.85f, 4.85f, 0};
  // The order counts, since the labels are compared as a list with the options in the order they
  // were declared.
  const std::vector<std::string> every_option = {
      "Position Crosshairs", "Log Concentration Scale", "Show File Name", "Show File Handle",
      "Show Data Points", "Show Connecting Curve", "Show Error Bars", "Show Peak Locations",
      "Show Calculated Curve", "Show Missing Values", "Show Residuals", "Show Outliers",
      "Show Correlation", "Show Calculated Secretion", "Show Model Independent Secretion", "Show PPI Curve",
      "Show PPI Markers", "Show Parameters"};
  struct row {
    int panel_options;
    std::string golden;
    std::vector<window> windows;
  };
  for (const row& r : {row{0, "fit_results_plot_panel0.grf", {data, upper, residual, inset, secretion, lower}},
                       row{1, "fit_results_plot_panel1.grf", {data, residual, inset, secretion}}}) {
    SCOPED_TRACE(r.golden);
    // The fixture is read afresh for each golden file because write changes the record.
    auto [record, points] = fixture_set();
    const graph_file first = write(record, points, r.panel_options);
    // Binary mode keeps the bytes as written, without translated line ends, for the comparison
    // with the golden file.
    std::ifstream in(graph_name(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    model_testing::expect_golden(r.golden, text.str());
    // The second call gets the record as the first one left it, with INTEGER(5) filled in. Equal
    // lines show that the graph does not depend on that earlier result.
    EXPECT_EQ(write(record, points, r.panel_options).lines, first.lines);

    draw();
    // An ASSERT, because the loop below indexes the window table by the expected count.
    ASSERT_EQ(graph_page().window_count, static_cast<int>(r.windows.size()));
    for (std::size_t i = 0; i < r.windows.size(); ++i) {
      const window_entry& entry = graph_page().window_table[i];
      const window& w = r.windows[i];
      EXPECT_EQ(std::vector<float>({entry.x1, entry.x2, entry.y1, entry.y2}),
                std::vector<float>({w.x1, w.x2, w.y1, w.y2}))
          << "window " << i + 1;
      EXPECT_EQ(entry.x_marker, w.markers) << "window " << i + 1;
      EXPECT_EQ(entry.y_marker, w.markers) << "window " << i + 1;
    }
    // The margin windows carry the Y axis of the panel to their right.
    if (r.panel_options == 0) {
      // Indexes from 0: window 1 is the strip beside the data panel (0) and window 5 the strip
      // beside the secretion panel (4). Each has to follow its panel directly in the graph for
      // margin - 1 to be the right partner.
      for (int margin : {1, 5}) {
        EXPECT_EQ(graph_page().window_table[margin].y_min, graph_page().window_table[margin - 1].y_min);
        EXPECT_EQ(graph_page().window_table[margin].y_scale, graph_page().window_table[margin - 1].y_scale);
        EXPECT_EQ(graph_page().window_table[margin].x_min, -1.0f);
      }
    }
    std::vector<std::string> declared;
    for (const graph_option& option : graph_options()) declared.push_back(option.label);
    std::vector<std::string> expected = every_option;
    // With panel options 0 these three parts have no option of their own, so 15 of the 18 labels
    // remain, in the same order.
    if (r.panel_options == 0)
      std::erase_if(expected, [](const std::string& label) {
        return label == "Show Residuals" || label == "Show Correlation" || label == "Show Calculated Secretion";
      });
    EXPECT_EQ(declared, expected);
  }
}

TEST_F(FitResultsPlotTest, FixtureValuesAgreeWithTheReference) {
  auto [record, points] = fixture_set();
  const auto reference = reference_values();
  const graph_file graph = write(record, points, 1);

  std::vector<bool> expected_flags(points.size(), false);
  // The reference numbers points from 1 and the flags count from 0. at() throws on a number
  // outside the set instead of writing past the vector.
  for (double i : reference.at("outliers").at(0)) expected_flags.at(static_cast<std::size_t>(i) - 1) = true;
  EXPECT_EQ(outlier_flags(), expected_flags);
  EXPECT_EQ(outlier_count(), 1);
  EXPECT_EQ(record.INTEGER(5), 1);
  const std::size_t outlier_series = graph.find_after("#IFCHECKED \"Show Outliers\"", "POINTS");
  EXPECT_EQ(column(graph.series(outlier_series), 0), std::vector<float>{170.0f});

  const std::size_t residual_window = graph.find(" 5.5 11.8 4.85 6.5");
  ASSERT_NE(residual_window, npos);
  // The axis range is the fourth line below the window line: low, high and two more numbers, hence
  // the size of 4 checked before use.
  const std::vector<double> residual_range = graph.numbers(residual_window + 4);
  ASSERT_EQ(residual_range.size(), 4u);
  expect_printed(residual_range[0], reference.at("residual_range")[0][0], "rmin");
  expect_printed(residual_range[1], reference.at("residual_range")[0][1], "rmax");

  // The inset: every lag, then the significant ones in red.
  const std::size_t zero_line = graph.find("30. 0.");
  const auto bars = graph.series(graph.find("ERRORBARS", zero_line));
  const auto& lags = reference.at("lag");
  ASSERT_EQ(bars.size(), lags.size());
  std::vector<std::vector<double>> significant;
  // A reference row holds lag, autocorrelation, standard error and a flag for significance. Error
  // bars are written as position, low end and high end, so an autocorrelation of 0.5 with an error
  // of 0.1 is expected as 0.4 and 0.6.
  for (std::size_t k = 0; k < lags.size(); ++k) {
    expect_printed(bars[k][0], lags[k][0], "lag");
    expect_printed(bars[k][1], lags[k][1] - lags[k][2], "AC - SE at lag " + std::to_string(k + 1));
    expect_printed(bars[k][2], lags[k][1] + lags[k][2], "AC + SE at lag " + std::to_string(k + 1));
    if (lags[k][3] != 0) significant.push_back(lags[k]);
  }
  // Without a significant lag the comparison of the red bars would have nothing to compare.
  ASSERT_FALSE(significant.empty());
  // The series keyword stands on the line after COLOR RED, and series needs the index of that
  // keyword.
  const auto red_bars = graph.series(graph.find_after("30. 0.", "COLOR RED") + 1);
  ASSERT_EQ(red_bars.size(), significant.size());
  for (std::size_t k = 0; k < significant.size(); ++k) EXPECT_EQ(red_bars[k][0], significant[k][0]);

  const auto secretion = graph.series(graph.find_after("#IFCHECKED \"Show Calculated Secretion\"", "CURVE"));
  const auto& expected_secretion = reference.at("secretion");
  ASSERT_EQ(secretion.size(), expected_secretion.size());
  for (std::size_t i = 0; i < secretion.size(); ++i) {
    expect_printed(secretion[i][0], expected_secretion[i][0], "secretion time " + std::to_string(i));
    expect_printed(secretion[i][1], expected_secretion[i][1], "secretion rate " + std::to_string(i));
  }
  const std::vector<double> secretion_range = graph.numbers(graph.find(" 5.5 11.8 0.85 4.85") + 4);
  ASSERT_EQ(secretion_range.size(), 4u);
  expect_printed(secretion_range[0], reference.at("secretion_range")[0][0], "smin");
  expect_printed(secretion_range[1], reference.at("secretion_range")[0][1], "smax");

  const auto ppi = graph.series(graph.find_after("#IFCHECKED \"Show PPI Curve\"", "CURVE"));
  ASSERT_EQ(ppi.size(), reference.at("ppi").size());
  for (std::size_t i = 0; i < ppi.size(); ++i) expect_printed(ppi[i][1], reference.at("ppi")[i][1], "PPI curve");
  const auto markers = graph.series(graph.find_after("#IFCHECKED \"Show PPI Markers\"", "POINTS"));
  ASSERT_EQ(markers.size(), reference.at("marker").size());
  for (std::size_t i = 0; i < markers.size(); ++i) {
    expect_printed(markers[i][0], reference.at("marker")[i][0], "marker time");
    expect_printed(markers[i][1], reference.at("marker")[i][1], "marker height");
  }
}

TEST_F(FitResultsPlotTest, OutliersAreMeasuredResidualsAboveFourTimesTheOthers) {
  // Ten residuals of size 1, so the others of an added point measure exactly 1 and the limit is 4.
  // A standard deviation with n - 1 would give about 1.05 and a limit of 4.2, and 4.1 would no
  // longer be an outlier.
  const std::vector<float> tens = {1, -1, 1, -1, 1, -1, 1, -1, 1, -1};
  auto with = [&](std::vector<float> extra) {
    std::vector<float> R = tens;
    R.insert(R.end(), extra.begin(), extra.end());
    return R;
  };
  struct row {
    std::string name;
    std::vector<float> R;
    std::vector<int> reps;
    std::vector<int> outliers;  // points, from 1
  };
  // Twelve points with the last one inserted. Its residual of 1000 must neither be flagged nor
  // enter the measure of the others, or 4.1 would fall far below the limit.
  std::vector<int> last_inserted(12, 1);
  last_inserted[11] = 0;
  // The limit itself is not an outlier: 4.1 > 4 is flagged, 4.0 is not. With the others all 0, 5 >
  // 0 is flagged but 0 > 0 is not. A lone measured point has no others to be compared with and
  // stays unflagged.
  for (const row& r : {
           row{"4.1 times the others", with({4.1f}), {}, {11}},
           row{"4.0 times the others", with({4.0f}), {}, {}},
           row{"one measured point", {100.0f, 1.0f, 2.0f}, {1, 0, 0}, {}},
           row{"an inserted point stays out", with({4.1f, 1000.0f}), last_inserted, {11}},
           row{"every other residual 0", {0, 0, 0, 5}, {}, {4}},
           row{"all residuals 0", {0, 0, 0, 0}, {}, {}},
       }) {
    SCOPED_TRACE(r.name);
    auto points = residual_points(r.R, r.reps);
    data_set_record record = plain_record(static_cast<int>(points.size()));
    write(record, points, 1);
    std::vector<bool> expected(points.size(), false);
    for (int i : r.outliers) expected[i - 1] = true;
    EXPECT_EQ(outlier_flags(), expected);
    EXPECT_EQ(outlier_count(), static_cast<int>(r.outliers.size()));
    EXPECT_EQ(record.INTEGER(5), outlier_count());
  }
}

TEST_F(FitResultsPlotTest, OutlierTextAndResultsOfACallWithoutResiduals) {
  std::vector<float> R(200, 0.1f);
  // Puts 10 at indexes 5, 15 and so on to 115, twelve in all. Even by root mean square, the other
  // 199 residuals of such a point come to about 2.35, and 10 lies above four times that, 9.4; many
  // more large values would hide one another.
  for (int i = 0; i < 12; ++i) R[10 * i + 5] = 10.0f;
  graph_file graph = write(residual_points(R), 1);
  EXPECT_EQ(outlier_count(), 12);
  EXPECT_TRUE(graph.has(" 12 OUTLIERS"));
  EXPECT_EQ(graph.series(graph.find_after("#IFCHECKED \"Show Outliers\"", "POINTS")).size(), 12u);

  // This call leaves a count of 1 and 11 flags behind, the state the last part of the test looks
  // for.
  graph = write(residual_points({1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 4.1f}), 1);
  EXPECT_TRUE(graph.has(" 1 OUTLIER"));
  EXPECT_EQ(graph.count_of("#CHECKED \"Show Outliers\""), 1u);

  // No calculated concentration: no residual section, and the results of
  // the last call that had one stay.
  auto points = residual_points(std::vector<float>(5, 1.0f));
  for (data_point& p : points) p.FX1 = kMissingValue;
  data_set_record record = plain_record(5);
  // A value no count can take, so that finding it afterwards shows the call did not write
  // INTEGER(5).
  record.INTEGER(5) = -7;
  graph = write(record, points, 1);
  EXPECT_FALSE(graph.has("RESIDUALS"));
  EXPECT_EQ(outlier_count(), 1);
  // The flags still have the 11 entries of the earlier set although this one has 5 points. Flags
  // must therefore not be matched to points after a call without residuals.
  EXPECT_EQ(outlier_flags().size(), 11u);
  EXPECT_EQ(record.INTEGER(5), -7);
}

TEST_F(FitResultsPlotTest, ResidualsWithoutAUsableUncertaintyAreDrawnAtZero) {
  auto points = residual_points({1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 3.0f});
  // Point 11 would have an infinite weighted residual, 3 / 0, and point 4 one divided by the
  // missing-value mark. Both are expected at 0 and neither as an outlier, and no unprintable
  // number may reach the graph.
  points[10].DY = 0.0f;
  points[3].DY = kMissingValue;
  const graph_file graph = write(points, 1);
  EXPECT_EQ(outlier_count(), 0);
  const auto residuals = graph.series(graph.find_after("#IFCHECKED \"Show Residuals\"", "POINTS"));
  ASSERT_EQ(residuals.size(), 11u);
  EXPECT_EQ(residuals[10][1], 0.0);
  EXPECT_EQ(residuals[3][1], 0.0);
  EXPECT_FALSE(graph.mentions("Inf") || graph.mentions("NaN") || graph.mentions("*"));

  // Residuals within 1.0E-4 of each other and of 0 get the axis -1 to 1.
  const graph_file flat = write(residual_points(std::vector<float>(5, 5.0e-5f)), 1);
  const std::vector<double> range = flat.numbers(flat.find(" 5.5 11.8 4.85 6.5") + 4);
  EXPECT_EQ(range, (std::vector<double>{-1.0, 1.0, 0.0, 0.0}));
}

TEST_F(FitResultsPlotTest, LagCountsFollowTheNumberOfPoints) {
  struct row {
    int n;
    bool equal_residuals;
    std::size_t lags;
  };
  // The counts fit three quarters of n rounded down, with a ceiling of 29 and none below 10
  // points: 10 gives 7, 38 gives 28, 39 gives 29, and 100 stays at 29. Equal residuals have no
  // variance to divide by and give no lags.
  for (const row& r : {row{9, false, 0}, row{10, false, 7}, row{38, false, 28}, row{39, false, 29},
                       row{100, false, 29}, row{20, true, 0}}) {
    SCOPED_TRACE(r.n);
    std::vector<float> R(static_cast<std::size_t>(r.n));
    for (int i = 0; i < r.n; ++i) R[i] = r.equal_residuals ? 0.5f : std::sin(1.3f * static_cast<float>(i));
    // Panel options 0 still draw the inset and write its zero line, even with no lags, but declare
    // no option for it; the last check of the loop relies on that.
    const graph_file graph = write(residual_points(R), 0);
    const std::size_t zero_line = graph.find("30. 0.");
    ASSERT_NE(zero_line, npos);
    EXPECT_EQ(graph.series(graph.find("ERRORBARS", zero_line)).size(), r.lags);
    EXPECT_EQ(graph.series(graph.find("POINTS", zero_line)).size(), r.lags);
    EXPECT_FALSE(graph.mentions("Show Residuals") || graph.mentions("Show Correlation"));
  }
}

TEST_F(FitResultsPlotTest, PpiPartOnlyForQuillotanResultsWithMarkersOnHighPeaks) {
  auto points = residual_points({0.1f, -0.1f, 0.2f, -0.2f, 0.1f});
  // The highest value is 5, so a peak needs at least 4 to be marked. The plateau of 3 is a peak
  // but reaches only 0.6 of the highest.
  const std::vector<float> ppi = {1, 3, 3, 2, 5};
  for (std::size_t i = 0; i < points.size(); ++i) points[i].FX4 = ppi[i];
  data_set_record record = plain_record(5);
  record.REAL(1) = 0.75f;
  struct row {
    std::string label;
    float first_ppi;
    bool ppi_part;
  };
  // The label must hold the name in capitals, and further words may follow it. A first FX4 of 0
  // keeps the part as long as other points have values, while a first FX4 below 0 removes it
  // whatever the others hold.
  for (const row& r : {row{"QUILLOTAN 2 pulses", 1.0f, true}, row{"QUILLOTAN", 0.0f, true},
                       row{"QUILLOTAN", -1.0f, false}, row{"DECONV", 1.0f, false}, row{"quillotan", 1.0f, false}}) {
    SCOPED_TRACE(r.label);
    record.FILESUBTYPE = r.label;
    points[0].FX4 = r.first_ppi;
    const graph_file graph = write(record, points, 1);
    const std::string comment_text = "COMMENT Maximum Probable Position Indecator = ";
    const std::size_t comment = graph.find_prefix(comment_text);
    EXPECT_EQ(comment != npos, r.ppi_part);
    if (comment != npos) {
      EXPECT_EQ(std::stod(graph.lines[comment].substr(comment_text.size())), 5.0);
    }
    EXPECT_EQ(graph.mentions("Show PPI Curve"), r.ppi_part);
    if (!r.ppi_part) continue;
    // Points 3 (end of the plateau) and 5 are peaks; 3 / 5 is below 0.8.
    const auto markers = graph.series(graph.find_after("#IFCHECKED \"Show PPI Markers\"", "POINTS"));
    ASSERT_EQ(markers.size(), 1u);
    const std::vector<double> range = graph.numbers(graph.find(" 5.5 11.8 0.85 4.85") + 4);
    // The time is 5 plus the lag of 0.75, and the height is 95 % of the way up the secretion axis,
    // so it is computed from the range the graph itself declares.
    EXPECT_EQ(markers[0], (std::vector<double>{5.75, range[0] + 0.95 * (range[1] - range[0])}));
    EXPECT_EQ(graph.numbers(graph.find_after("#IFCHECKED \"Show PPI Markers\"", "POINTS") + 1),
              (std::vector<double>{1, 5}));
  }

  // FX4 all 0: no PPI part at all.
  record.FILESUBTYPE = "QUILLOTAN";
  for (data_point& p : points) p.FX4 = 0.0f;
  EXPECT_FALSE(write(record, points, 1).mentions("PPI"));
}

TEST_F(FitResultsPlotTest, SecretionGridIsRefinedInsideTheDataTimesOnly) {
  // Times 0..100; one pulse at -10 with SD 5 adds its candidates 2.5, 5 and 10
  // (0 equals the first time and is left out; 10 is then held twice), one at
  // 200 adds none.
  auto points = residual_points(std::vector<float>(11, 0.0f));
  for (std::size_t i = 0; i < points.size(); ++i) {
    points[i].X = 10.0f * static_cast<float>(i);
    points[i].FX2 = 1.0f;
  }
  // The candidates of the pulse at -10 lie 2, 2.5, 3 and 4 SDs after it: 0, 2.5, 5 and 10. Those
  // of the pulse at 200 lie beyond the last time, 100.
  data_set_record record = plain_record(11, 2.0, {{-10.0, 0.0}, {200.0, 0.0}});
  graph_file graph = write(record, points, 1);
  const auto curve = graph.series(graph.find_after("#IFCHECKED \"Show Calculated Secretion\"", "CURVE"));
  // Eleven data times plus three candidates. The 10 appears twice because a candidate equal to a
  // later data time is kept, while one equal to the first time is not.
  std::vector<float> times = {0, 2.5f, 5, 10, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
  EXPECT_EQ(column(curve, 0), times);
  // The time 2.5 is 2.5 SDs after the pulse, whose log height of 0 means a height of 1: 2 +
  // exp(-3.125) is about 2.044. The pulse at 200 adds nothing noticeable.
  expect_printed(curve[1][1], 2.0 + std::exp(-0.5 * 2.5 * 2.5), "rate at 2.5");

  // Without pulses the curve runs through the data times at the basal rate;
  // the range always holds 0, and a flat one is widened only for panel
  // options 0. Without FX2 no curve is drawn, but the range is the same.
  struct row {
    double basal;
    int panel_options;
    bool fx2;
    std::vector<double> range;
  };
  for (const row& r : {row{2.0, 1, true, {0.0, 2.0}}, row{2.0, 1, false, {0.0, 2.0}}, row{0.0, 1, true, {0.0, 0.0}},
                       row{0.0, 0, true, {0.0, 0.1}}}) {
    SCOPED_TRACE(r.basal);
    record = plain_record(11, r.basal);
    for (data_point& p : points) p.FX2 = r.fx2 ? 1.0f : kMissingValue;
    graph = write(record, points, r.panel_options);
    const std::vector<double> range = graph.numbers(graph.find(" 5.5 11.8 0.85 4.85") + 4);
    ASSERT_EQ(range.size(), 4u);
    EXPECT_NEAR(range[0], r.range[0], 1e-6);
    EXPECT_NEAR(range[1], r.range[1], 1e-6);
    // The search starts at the secretion window because red is also used earlier, for significant
    // lags; a COLOR RED from here on belongs to the secretion curve.
    const std::size_t red = graph.find("COLOR RED", graph.find(" 5.5 11.8 0.85 4.85"));
    EXPECT_EQ(red != npos, r.fx2);
    if (red == npos) continue;
    const auto rates = graph.series(red + 1);
    // The first CURVE of the graph is the data panel's, whose first column holds the data times.
    EXPECT_EQ(column(rates, 0), column(graph.series(graph.find("CURVE")), 0));
    EXPECT_EQ(column(rates, 1), std::vector<float>(11, static_cast<float>(r.basal)));
  }
}

TEST_F(FitResultsPlotTest, DataPanelFollowsTheColumnsPresent) {
  auto points = residual_points({1.0f, 2.0f, 3.0f});
  // FX1 missing: no calculated curve, no residual section, and the time axis
  // under the data panel. FX1 of -1.0E27 is a curve without residuals.
  struct row {
    float first_fx1;
    bool curve;
    bool residuals;
  };
  // The two negative values tell two tests apart: the missing mark removes both curve and
  // residuals, while -1.0E27 still counts as a calculated value for the curve but not for the
  // residuals.
  for (const row& r : {row{kMissingValue, false, false}, row{-1.0E27f, true, false}, row{0.0f, true, true}}) {
    SCOPED_TRACE(r.first_fx1);
    points[0].FX1 = r.first_fx1;
    const graph_file graph = write(points, 1);
    EXPECT_EQ(graph.mentions("Show Calculated Curve"), r.curve);
    EXPECT_EQ(graph.has("RESIDUALS"), r.residuals);
    EXPECT_EQ(graph.has("AXIS X no_low no_high") && graph.has("TIME"), true);
    EXPECT_EQ(graph.find("AXIS X no_low no_high") < graph.find(" 5.5 11.8 0.85 4.85"), true);
  }

  // The concentration range takes in Y - DY, Y + DY and every FX1 above 0.
  points = residual_points({1.0f, 2.0f, 3.0f});
  points[0].FX1 = -50.0f;
  points[1].FX1 = 0.0f;
  points[2].FX1 = 40.0f;
  graph_file graph = write(points, 1);
  // Y - DY goes down to 0 and Y + DY up to 4; the FX1 of 40 raises the top to 40, and the FX1 of
  // -50 must not pull the bottom below 0.
  EXPECT_EQ(graph.numbers(graph.find("AXIS Y  NO_LOW NO_HIGH") + 1), (std::vector<double>{0.0, 40.0, 0.0, 0.0}));

  // A constant series with error bars of 0 gets a range an axis can lay
  // out, and so does a single time.
  points = residual_points({2.0f, 2.0f, 2.0f});
  for (data_point& p : points) {
    p.DY = 0.0f;
    p.FX1 = 2.0f;
    p.X = 7.0f;
  }
  graph = write(points, 1);
  const std::vector<double> concentration = graph.numbers(graph.find("AXIS Y  NO_LOW NO_HIGH") + 1);
  const std::vector<double> time = graph.numbers(graph.find("AXIS X no_numbers") + 1);
  // The bounds are checked only for lying on either side of the value; how far the range is
  // widened is left open.
  EXPECT_LT(concentration.at(0), 2.0);
  EXPECT_GT(concentration.at(1), 2.0);
  EXPECT_LT(time.at(0), 7.0);
  EXPECT_GT(time.at(1), 7.0);
}

TEST_F(FitResultsPlotTest, InsertedPointsAndPulsesAddTheirBlocks) {
  // Points 2 and 4 are inserted, with REPS of 0 and -1, so both values are covered.
  auto points = residual_points({1.0f, 2.0f, 3.0f, 4.0f}, {1, 0, 1, -1});
  data_set_record record = plain_record(4, 1.0, {{2.5, 0.5}, {3.5, 0.2}});
  graph_file graph = write(record, points, 1);
  // The inserted points 2 and 4 in green, under the error-bar and symbol
  // options; the pulse marks at 98 % of the round concentration range.
  const std::size_t green = graph.find("COLOR Green");
  ASSERT_NE(green, npos);
  EXPECT_EQ(graph.lines[green + 1], "#IFCHECKED \"Show Error Bars\"");
  // Each row is time, Y - DY and Y + DY: point 2 with Y = 2 and DY = 1 gives 2, 1, 3.
  EXPECT_EQ(graph.series(green + 2), (std::vector<std::vector<double>>{{2.0, 1.0, 3.0}, {4.0, 3.0, 5.0}}));
  // The symbols are drawn at the size that shows on screen, and the default
  // size holds again after them.
  const std::size_t symbols = graph.find("#IFCHECKED \"Show Data Points\"", green);
  EXPECT_EQ(graph.lines.at(symbols + 1), "SYMB_SIZE");
  EXPECT_EQ(graph.numbers(symbols + 2), std::vector<double>{0.15});
  // The series starts at symbols + 3, with its count line at + 4 and its two rows at + 5 and + 6.
  // That is why the size is set back at + 7; another inserted point would move it.
  EXPECT_EQ(graph.series(symbols + 3), (std::vector<std::vector<double>>{{2.0, 2.0}, {4.0, 4.0}}));
  EXPECT_EQ(graph.numbers(symbols + 4), (std::vector<double>{2, 5}));
  EXPECT_EQ(graph.lines.at(symbols + 7), "SYMB_SIZE");
  EXPECT_EQ(graph.numbers(symbols + 8), std::vector<double>{0.05});
  const auto marks = graph.series(graph.find_after("#IFCHECKED \"Show Peak Locations\"", "POINTS"));
  // The highest Y + DY is 5, which the round range takes up to 6, and 0.98 * 6 is 5.88 for both
  // pulses, whatever their heights.
  EXPECT_EQ(marks, (std::vector<std::vector<double>>{{2.5, 5.88}, {3.5, 5.88}}));  // range 0 .. 6

  graph = write(residual_points({1.0f, 2.0f}), 1);
  EXPECT_FALSE(graph.mentions("Show Missing Values") || graph.mentions("Green") ||
               graph.mentions("Show Peak Locations"));
}

TEST_F(FitResultsPlotTest, ParameterColumnShowsTheFirstTwentyWords) {
  auto points = residual_points({1.0f, 2.0f});
  data_set_record record = plain_record(2);
  std::string label;
  // Two blanks follow each word, so a split at single blanks would show up as empty words in the
  // column.
  for (int i = 1; i <= 25; ++i) label += "w" + std::to_string(i) + "  ";
  record.FILESUBTYPE = label;
  graph_file graph = write(record, points, 1);
  const std::size_t block = graph.find("#IFCHECKED \"Show Parameters\"");
  ASSERT_NE(block, npos);
  std::vector<std::string> words;
  std::vector<double> heights;
  // A word takes three lines: STRING LEFT, its position and its text. The position's second number
  // is the height.
  for (std::size_t i = block + 1; graph.lines.at(i) == "STRING LEFT"; i += 3) {
    heights.push_back(graph.numbers(i + 1).at(1));
    words.push_back(graph.lines.at(i + 2));
  }
  ASSERT_EQ(words.size(), 20u);
  EXPECT_EQ(words.front(), "w1");
  EXPECT_EQ(words.back(), "w20");
  // Twenty words from 10.25 down to 0.75 leave steps of 0.5, which fills the height of the page.
  // Twenty words of three lines put #ENDIF at block + 61.
  EXPECT_EQ(heights.front(), 10.25);
  EXPECT_EQ(heights.back(), 0.75);
  EXPECT_EQ(graph.lines.at(block + 61), "#ENDIF");

  record.FILESUBTYPE = "";
  graph = write(record, points, 1);
  EXPECT_EQ(graph.lines.at(graph.find("#IFCHECKED \"Show Parameters\"") + 1), "#ENDIF");
}

TEST_F(FitResultsPlotTest, TextsFromTheDataCannotEndTheGraph) {
  for (int panel_options : {0, 1}) {
    SCOPED_TRACE(panel_options);
    auto points = residual_points({1.0f, 2.0f, 3.0f});
    data_set_record record = plain_record(3);
    // The texts begin with or equal words the graph language reads as commands, in either case.
    // They are expected with a blank in front, which keeps them from standing at the start of a
    // line; "w1" in the test above needs none.
    record.FILENAME = "closeup.dat";
    record.HANDLE = "closeup.dat";
    record.FILETYPE = "#IFCHECKED \"Show Parameters\"";
    record.FILESUBTYPE = "QUILLOTAN close CLOSE";
    const graph_file graph = write(record, points, panel_options);
    // File name and handle hold the same text and are written once each, hence 2.
    EXPECT_EQ(graph.count_of(" closeup.dat"), 2u);
    EXPECT_TRUE(graph.has(" close") && graph.has(" CLOSE"));
    EXPECT_EQ(graph.count_of(" #IFCHECKED \"Show Parameters\""), 2u);
    EXPECT_EQ(MORE_GRAPHS_FLAG(), 0);
    // The whole graph was loaded: work file 1 ends with its last line.
    const std::vector<std::string> loaded = read_lines(graph_work_file_1());
    ASSERT_FALSE(loaded.empty());
    // The last line loaded depends on the panel options: their graphs end differently, and a load
    // cut short by one of the texts would end on some other line.
    EXPECT_EQ(loaded.back(), panel_options == 0 ? "#ENDIF " : "CLOSE ");
  }
}

TEST_F(FitResultsPlotTest, AFailedWriteIsReportedAndNoEarlierGraphStaysShown) {
  auto points = residual_points({1.0f, 2.0f, 3.0f});
  data_set_record record = plain_record(3);
  write(record, points, 1);
  ASSERT_EQ(GRF_LOADED(), 1);

  struct row {
    std::string name;
    std::string grf_name;
    int points;
  };
  for (const row& r : {row{"missing folder", file("no_such_folder/results.grf"), 3},
                       row{"no points", graph_name(), 0}}) {
    SCOPED_TRACE(r.name);
    // A good graph is written before each failing call, so the fall of GRF_LOADED from 1 to 0
    // comes from that call and not from the round before.
    write(record, points, 1);
    ASSERT_EQ(GRF_LOADED(), 1);
    clear_question_record();
    // The answer has to be queued before the call, which puts up a box when it fails; the record
    // is cleared so that only the questions of this call are counted.
    queue_box_answer(kAnswerYes);
    // Only the count in the record is set to 0; the vector keeps its three points, so the failure
    // must come from NUMBER_OF_POINTS. It is set back to 3 because the next round writes a good
    // graph with the same record.
    record.NUMBER_OF_POINTS = r.points;
    EXPECT_FALSE(WRITE_FIT_RESULTS_PLOT(record, points, r.grf_name, 1));
    record.NUMBER_OF_POINTS = 3;
    EXPECT_EQ(GRF_LOADED(), 0);
    ASSERT_EQ(asked_questions().size(), 2u);
    EXPECT_EQ(asked_questions()[0], "Fit Results Graph");
  }
}

}  // namespace
}  // namespace tervalix
