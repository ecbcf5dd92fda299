// The pulse model edited with the mouse on the results graph: which pulse a
// press picks and which point a release reads, the deletes, adds and moves
// in the two panels, the margin strips, the refusals, the parameter limit,
// the panels told apart when the residual panel is not drawn, and the
// gestures as the driver receives them from the graph area.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "deconv/deconv_driver.h"
#include "deconv/deconv_state.h"
#include "graphics/crosshair.h"
#include "graphics/graph_options.h"
#include "graphics/grf_viewer.h"
#include "model/core/pulse_model.h"
#include "model/fit_results_plot.h"
#include "session/session_files.h"
#include "shell/shell_fixture.h"
#include "support/graph_pointer.h"

namespace tervalix {
namespace {

using enum results_panel;

constexpr double kSD = 5.0;

gesture_point at(results_panel panel, float x, float y = 0.0f) { return {x, y, panel}; }

float above(float value) { return std::nextafter(value, 1.0E30f); }

// Twenty points every 10 minutes from 10 to 200.
std::vector<data_point> twenty_points() {
  std::vector<data_point> points(20);
  for (int i = 0; i < 20; ++i) {
    points[static_cast<std::size_t>(i)].X = 10.0f * static_cast<float>(i + 1);
    points[static_cast<std::size_t>(i)].Y = 10.0f + static_cast<float>(i % 3);
    points[static_cast<std::size_t>(i)].DY = 1.0f;
    points[static_cast<std::size_t>(i)].REPS = 2;
  }
  return points;
}

struct model_pulse {
  double T;
  double L;
};

// Basal secretion 0.25, concentration at time 0 of 2, SD 5, one half-life of
// 50 (or the given half-lives and fractions) and the pulses.
data_set_record pulse_record(const std::vector<model_pulse>& pulses, const std::vector<double>& half_lives = {50.0}) {
  data_set_record r;
  r.NUMBER_OF_POINTS = 20;
  const int nHL = static_cast<int>(half_lives.size() + 1) / 2;
  r.INTEGER(1) = nHL;
  r.INTEGER(2) = 4;
  r.INTEGER(3) = static_cast<int>(pulses.size());
  r.INTEGER(4) = 4 + 2 * nHL - 1;
  r.ANSWER(1) = 0.25;
  r.ANSWER(2) = 2.0;
  r.ANSWER(3) = kSD;
  for (std::size_t k = 0; k < half_lives.size(); ++k) r.ANSWER(4 + static_cast<int>(k)) = half_lives[k];
  for (std::size_t i = 0; i < pulses.size(); ++i) {
    r.ANSWER(r.INTEGER(4) + 2 * static_cast<int>(i)) = pulses[i].T;
    r.ANSWER(r.INTEGER(4) + 2 * static_cast<int>(i) + 1) = pulses[i].L;
  }
  return r;
}

double T(const data_set_record& r, int i) { return r.ANSWER(r.INTEGER(4) + 2 * i - 2); }
double L(const data_set_record& r, int i) { return r.ANSWER(r.INTEGER(4) + 2 * i - 1); }

std::vector<double> positions(const data_set_record& r) {
  std::vector<double> p;
  for (int i = 1; i <= r.INTEGER(3); ++i) p.push_back(T(r, i));
  return p;
}

// The model's concentration and secretion rate at the points.
std::vector<data_point> model_at_points(const data_set_record& r) {
  std::vector<data_point> points = twenty_points();
  int error = 0;
  PULSE_MODEL_CURVE(points, r, error);
  EXPECT_EQ(error, 0);
  SECRETION_RATE_AT_DATA(points, r);
  return points;
}

// The handlers called with known panels, on a working model of twenty points.
class GraphEdit : public ::testing::Test {
 protected:
  void SetUp() override { use({{60.0, 0.5}, {130.0, 0.3}}); }

  void use(const std::vector<model_pulse>& pulses, const std::vector<double>& half_lives = {50.0}) {
    state = deconv_state{};
    state.copy.record = pulse_record(pulses, half_lives);
    state.copy.points = twenty_points();
    evaluate_model(state);
  }
  data_set_record& model() { return state.copy.record; }

  deconv_state state;
};

TEST_F(GraphEdit, APressPicksTheNearestPulseWithinThreeSdOfItsMarkInThePanel) {
  struct pick_case {
    std::vector<model_pulse> pulses;
    gesture_point press;
    results_panel release;
    std::vector<double> left;
  };
  const std::vector<model_pulse> two{{60.0, 0.5}, {130.0, 0.3}};
  const std::vector<pick_case> cases{
      // The secretion panel marks a pulse at T, the concentration panel at T + SD.
      {two, at(kSecretion, 75.0f), kNone, {130.0}},
      {two, at(kSecretion, 75.01f), kNone, {60.0, 130.0}},
      {two, at(kSecretion, 45.0f), kResiduals, {130.0}},
      {two, at(kConcentration, 80.0f), kNone, {130.0}},
      {two, at(kConcentration, 80.01f), kNone, {60.0, 130.0}},
      {two, at(kConcentration, 50.0f), kSecretion, {130.0}},
      {two, at(kConcentration, 49.99f), kSecretion, {60.0, 130.0}},
      // A drag into the other panel deletes as well.
      {two, at(kSecretion, 130.0f), kConcentration, {60.0}},
      // Two pulses equally near: the later in the list.
      {{{60.0, 0.5}, {70.0, 0.3}}, at(kSecretion, 65.0f), kNone, {60.0}},
      {{{70.0, 0.5}, {60.0, 0.3}}, at(kSecretion, 65.0f), kNone, {70.0}},
      // A strip, or no window (X 0), picks a pulse near its own X as well.
      {{{5.0, 0.5}, {130.0, 0.3}}, at(kConcentrationStrip, -0.5f), kConcentration, {130.0}},
      {{{5.0, 0.5}, {130.0, 0.3}}, at(kNone, 0.0f), kSecretion, {130.0}},
      // Released where it was pressed, outside every panel: nothing.
      {{{5.0, 0.5}, {130.0, 0.3}}, at(kNone, 0.0f), kNone, {5.0, 130.0}},
  };
  for (const pick_case& c : cases) {
    use(c.pulses);
    const graph_edit edit = edit_model_on_graph(state, c.press, at(c.release, 100.0f, 1.0f));
    EXPECT_EQ(edit, c.left.size() < c.pulses.size() ? graph_edit::kDone : graph_edit::kNone) << c.press.x;
    EXPECT_EQ(positions(model()), c.left) << c.press.x;
    EXPECT_EQ(model().ANSWER(1), 0.25);
    EXPECT_EQ(model().ANSWER(2), 2.0);  // a strip press that picked a pulse sets no level
  }
}

TEST_F(GraphEdit, ADeletedPulseGivesWayToTheLastPulseWhichTakesItsFitFlags) {
  use({{30.0, 0.1}, {90.0, 0.2}, {150.0, 0.3}});
  data_set_record& r = model();
  const std::vector<int> flags{1, 0, 0, 1, 1, 1};  // position and height of pulses 1, 2, 3
  for (int k = 0; k < 6; ++k) r.FIT_FLAG(5 + k) = flags[static_cast<std::size_t>(k)];
  EXPECT_EQ(edit_model_on_graph(state, at(kSecretion, 30.0f), at(kCorrelation, 1.0f)), graph_edit::kDone);
  ASSERT_EQ(r.INTEGER(3), 2);
  // Pulse 3 takes place 1 with pulse 1's flags, then the sort puts it last.
  EXPECT_EQ(positions(r), (std::vector<double>{90.0, 150.0}));
  EXPECT_EQ(L(r, 1), 0.2);
  EXPECT_EQ(L(r, 2), 0.3);
  EXPECT_EQ((std::vector<int>{r.FIT_FLAG(5), r.FIT_FLAG(6), r.FIT_FLAG(7), r.FIT_FLAG(8)}),
            (std::vector<int>{0, 1, 1, 0}));
}

TEST_F(GraphEdit, AClickAboveTheSecretionRateAddsAPulseOfThePressLevelAboveBasal) {
  struct add_case {
    gesture_point press, release;
    bool added;
  };
  // Far from both pulses the rate is the basal 0.25; at 60 pulse 1 lifts it
  // to 3.41, at 70 to 0.68.
  const std::vector<add_case> cases{
      {at(kSecretion, 185.0f, 1.0f), at(kSecretion, 185.0f, 0.25f), false},
      {at(kSecretion, 185.0f, 1.0f), at(kSecretion, 185.0f, above(0.25f)), true},
      {at(kSecretion, 185.0f, 0.25f), at(kSecretion, 185.0f, 1.0f), false},
      {at(kSecretion, 185.0f, above(0.25f)), at(kSecretion, 185.0f, 1.0f), true},
      // 65 lies halfway between the points at 60 and 70: the earlier one counts.
      {at(kSecretion, 185.0f, 1.0f), at(kSecretion, 65.0f, 2.0f), false},
      {at(kSecretion, 185.0f, 1.0f), at(kSecretion, 66.0f, 2.0f), true},
  };
  for (const add_case& c : cases) {
    use({{60.0, 0.5}, {130.0, 0.3}});
    model().FIT_ALL_POSITIONS = 1;
    model().FIT_ALL_HEIGHTS = 0;
    const graph_edit edit = edit_model_on_graph(state, c.press, c.release);
    EXPECT_EQ(edit, c.added ? graph_edit::kDone : graph_edit::kRefused) << c.press.y << " " << c.release.x;
    if (!c.added) {
      EXPECT_EQ(positions(model()), (std::vector<double>{60.0, 130.0}));
      continue;
    }
    ASSERT_EQ(model().INTEGER(3), 3);
    EXPECT_EQ(T(model(), 3), 185.0);
    EXPECT_EQ(L(model(), 3), std::log10(static_cast<float>(c.press.y - 0.25)));
    EXPECT_EQ(model().FIT_FLAG(9), 1);
    EXPECT_EQ(model().FIT_FLAG(10), 0);
  }
}

TEST_F(GraphEdit, AClickAboveTheCurveAddsAPulseThatTakesTheCurveThroughTheClick) {
  const float C0 = model_at_points(model())[18].FX1;  // at 190
  EXPECT_EQ(edit_model_on_graph(state, at(kConcentration, 185.0f, 1.0f), at(kConcentration, 190.0f, C0)),
            graph_edit::kRefused);
  EXPECT_EQ(model().INTEGER(3), 2);

  const float Y = C0 + 5.0f;
  ASSERT_EQ(edit_model_on_graph(state, at(kConcentration, 185.0f, 1.0f), at(kConcentration, 188.0f, Y)),
            graph_edit::kDone);
  ASSERT_EQ(model().INTEGER(3), 3);
  EXPECT_EQ(T(model(), 3), 185.0 - 1.5 * kSD);
  EXPECT_NEAR(model_at_points(model())[18].FX1, Y, 2.0E-5 * Y);
}

TEST_F(GraphEdit, APulseThatCannotReachTheReleasePointKeepsItsProvisionalHeight) {
  // The pulse goes in at 187.5, after the point at 20 the release reads.
  const float Y = model_at_points(model())[1].FX1 + 1.0f;
  ASSERT_EQ(edit_model_on_graph(state, at(kConcentration, 195.0f, 1.0f), at(kConcentration, 20.0f, Y)),
            graph_edit::kDone);
  ASSERT_EQ(model().INTEGER(3), 3);
  EXPECT_EQ(T(model(), 3), 187.5);
  const double H0 = static_cast<float>(Y * kSD * 0.69315441 / 50.0);
  EXPECT_NEAR(L(model(), 3), std::log10(H0), 1.0E-6);
  EXPECT_GT(std::fabs(L(model(), 3) - std::log10(Y * kSD * 0.69314718 / 50.0)), 3.0E-6);  // not ln 2
}

TEST_F(GraphEdit, AnAddBeyondTwoHundredParametersIsRefused) {
  for (const results_panel panel : {kSecretion, kConcentration}) {
    for (const int count : {97, 98}) {
      // Switched-off pulses long before the data: the curve does not see them.
      std::vector<model_pulse> pulses;
      for (int i = 0; i < count; ++i) pulses.push_back({-1000.0 - i, -40.0});
      use(pulses);
      ASSERT_EQ(pulse_model_parameter_count(model()), 4 + 2 * count);
      const float Y = model_at_points(model())[18].FX1 + 5.0f;
      const graph_edit edit = edit_model_on_graph(state, at(panel, 185.0f, 1.0f), at(panel, 190.0f, Y));
      EXPECT_EQ(edit, count == 97 ? graph_edit::kDone : graph_edit::kRefused) << count;
      EXPECT_EQ(model().INTEGER(3), 98);
      EXPECT_EQ(pulse_model_parameter_count(model()), 200);
    }
  }
}

TEST_F(GraphEdit, ADragInTheSecretionPanelMovesThePulseAndScalesItsHeight) {
  struct move_case {
    gesture_point press, release;
    graph_edit edit;
    std::vector<double> moved;
    double L1;
  };
  const double L_doubled = std::log10(std::pow(10.0, 0.5) * 4.0 / 2.0);
  const std::vector<move_case> cases{
      {at(kSecretion, 60.0f, 2.0f), at(kSecretion, 70.0f, 4.0f), graph_edit::kDone, {70.0, 130.0}, L_doubled},
      {at(kSecretion, 60.0f, 0.0f), at(kSecretion, 70.0f, 4.0f), graph_edit::kDone, {70.0, 130.0}, 0.5},
      // No height to take the logarithm of: the pulse moves and keeps its height.
      {at(kSecretion, 60.0f, 2.0f), at(kSecretion, 140.0f, 0.0f), graph_edit::kRefused, {140.0, 130.0}, 0.5},
      {at(kSecretion, 60.0f, 2.0f), at(kSecretion, 140.0f, -1.0f), graph_edit::kRefused, {140.0, 130.0}, 0.5},
      // Moved past the other pulse: sorted.
      {at(kSecretion, 130.0f, 2.0f), at(kSecretion, 40.0f, 2.0f), graph_edit::kDone, {40.0, 60.0}, 0.3},
  };
  for (const move_case& c : cases) {
    use({{60.0, 0.5}, {130.0, 0.3}});
    EXPECT_EQ(edit_model_on_graph(state, c.press, c.release), c.edit) << c.release.x;
    EXPECT_EQ(positions(model()), c.moved) << c.release.x;
    EXPECT_NEAR(L(model(), 1), c.L1, 1.0E-12) << c.release.x;
  }
}

TEST_F(GraphEdit, ADragInTheConcentrationPanelMovesThePulseAndRefitsItsHeight) {
  // The curve at 70 with pulse 1 moved from 60 to 67 and switched off.
  data_set_record silent = model();
  silent.ANSWER(5) = 67.0;
  silent.ANSWER(6) = -1.0E4;
  const float C0 = model_at_points(silent)[6].FX1;

  ASSERT_EQ(edit_model_on_graph(state, at(kConcentration, 65.0f, 12.0f), at(kConcentration, 72.0f, C0 + 3.0f)),
            graph_edit::kDone);
  EXPECT_EQ(positions(model()), (std::vector<double>{67.0, 130.0}));
  EXPECT_NEAR(model_at_points(model())[6].FX1, C0 + 3.0f, 2.0E-5 * (C0 + 3.0f));

  struct refusal {
    float press_y, release_y;
  };
  // On the curve without the pulse, and a drag down by more than the height
  // accounts for: the pulse keeps its height at the new position, unsorted.
  for (const refusal& c : {refusal{12.0f, C0}, refusal{1000.0f, C0 + 0.5f}}) {
    use({{60.0, 0.5}, {130.0, 0.3}});
    EXPECT_EQ(edit_model_on_graph(state, at(kConcentration, 65.0f, c.press_y), at(kConcentration, 72.0f, c.release_y)),
              graph_edit::kRefused);
    EXPECT_EQ(positions(model()), (std::vector<double>{67.0, 130.0}));
    EXPECT_EQ(L(model(), 1), 0.5);
  }
  use({{60.0, 0.5}, {130.0, 0.3}});
  EXPECT_EQ(edit_model_on_graph(state, at(kConcentration, 65.0f, 12.0f), at(kConcentration, 150.0f, 0.0f)),
            graph_edit::kRefused);
  EXPECT_EQ(positions(model()), (std::vector<double>{145.0, 130.0}));
}

TEST_F(GraphEdit, TheStripsSetTheBasalSecretionAndTheConcentrationAtTimeZero) {
  struct strip_case {
    std::vector<double> half_lives;
    double P2;
    results_panel press, release;
    float level;
    double expected_P1, expected_P2;
  };
  const std::vector<strip_case> cases{
      {{50.0}, -1.0, kSecretionStrip, kSecretionStrip, 0.3f, 0.3f, 0.0},
      {{50.0}, 2.0, kSecretionStrip, kSecretionStrip, 0.3f, 0.3f, 2.0},
      {{50.0}, 2.0, kSecretionStrip, kConcentration, 0.3f, 0.0, 2.0},
      // P(2) = level - 1.44268 P(1) W, W the fraction-weighted half-life
      // (1/ln 2 = 1.4426950 would give 1.96631 in place of 1.9665).
      {{50.0}, 2.0, kConcentrationStrip, kConcentrationStrip, 20.0f, 0.25, 20.0 - 1.44268 * 0.25 * 50.0},
      {{20.0, 0.25, 80.0}, 2.0, kConcentrationStrip, kConcentrationStrip, 20.0f, 0.25, 20.0 - 1.44268 * 0.25 * 35.0},
      {{50.0}, 2.0, kConcentrationStrip, kConcentrationStrip, 18.0f, 0.25, 0.0},
      {{50.0}, 2.0, kConcentrationStrip, kNone, 20.0f, 0.25, 0.0},
  };
  for (const strip_case& c : cases) {
    use({{130.0, 0.3}}, c.half_lives);
    model().ANSWER(2) = c.P2;
    EXPECT_EQ(edit_model_on_graph(state, at(c.press, -0.5f, 1.0f), at(c.release, -0.5f, c.level)), graph_edit::kDone);
    EXPECT_EQ(model().ANSWER(1), c.expected_P1) << c.level;
    EXPECT_NEAR(model().ANSWER(2), c.expected_P2, 1.0E-6) << c.level;
    EXPECT_EQ(positions(model()), std::vector<double>{130.0});
  }
}

TEST_F(GraphEdit, AReleaseAfterAPressInTheResidualsOrTheInsetIsDropped) {
  driver_event release;
  release.type = kEventMouseUp;
  for (const results_panel panel : {kResiduals, kCorrelation, kNone}) {
    use({{60.0, 0.5}, {130.0, 0.3}});
    state.press = at(panel, 60.0f, 1.0f);
    EXPECT_EQ(release_on_graph(state, release), panel == kNone ? resume::kRefresh : resume::kRedisplay);
    EXPECT_EQ(positions(model()), (std::vector<double>{60.0, 130.0}));
  }
}

// The results graph drawn on the screen, and the gestures on it as the
// driver receives them.
class GraphGestures : public testing_shell::driver_test {
 protected:
  void SetUp() override {
    driver_test::SetUp();
    install_deconv_drivers();
  }

  // The window number and the panel under a page point.
  static std::pair<int, results_panel> under(float page_x, float page_y) {
    const Event e = testing_support::pointer_at_page(kEventMouseDown, page_x, page_y);
    float x = 0.0f, y = 0.0f;
    int window = 0;
    TRACK_CROSSHAIR(e.x, e.y, x, y, window);
    return {window, results_panel_of_window(window)};
  }
};

TEST_F(GraphGestures, PanelsAreFoundByWhatTheyShowWhenPanelsAreLeftOut) {
  struct probe {
    float page_x, page_y;
    results_panel panel;
  };
  const std::vector<probe> probes{{8.0f, 8.0f, kConcentration}, {5.0f, 8.0f, kConcentrationStrip},
                                  {8.0f, 5.5f, kResiduals},     {2.0f, 2.0f, kCorrelation},
                                  {8.0f, 2.5f, kSecretion},     {5.0f, 2.5f, kSecretionStrip},
                                  {0.3f, 10.8f, kNone}};
  struct variant {
    const char* name;
    bool curve;         // a calculated concentration to draw residuals of
    int panel_options;  // the pulse-detection form, with its graph options
    bool residuals_shown;
    std::vector<int> windows;  // window number under each probe
  };
  const std::vector<variant> variants{
      {"all panels", true, 0, true, {1, 2, 3, 4, 5, 6, 0}},
      {"no curve", false, 0, true, {1, 2, 0, 0, 3, 4, 0}},
      {"residuals hidden", true, 1, false, {1, 0, 0, 2, 3, 0, 0}},
  };
  const std::string graph = session_files().graphics_file;
  for (const variant& v : variants) {
    data_set_record record = pulse_record({{60.0, 0.5}, {130.0, 0.3}});
    std::vector<data_point> points = v.curve ? model_at_points(record) : twenty_points();
    if (!v.curve) {
      for (data_point& p : points) p.FX1 = kMissingValue;
      SECRETION_RATE_AT_DATA(points, record);
    }
    ASSERT_TRUE(WRITE_FIT_RESULTS_PLOT(record, points, graph, v.panel_options));
    REDRAW_GRAPH();
    if (!v.residuals_shown) {
      const int residuals = find_graph_option("Show Residuals");
      ASSERT_GE(residuals, 0);
      int changed = 0;
      APPLY_GRAPH_OPTIONS(kFirstOptionItem + residuals, changed);
      ASSERT_TRUE(WRITE_FIT_RESULTS_PLOT(record, points, graph, v.panel_options));
      REDRAW_GRAPH();
    }
    for (std::size_t i = 0; i < probes.size(); ++i) {
      const auto [window, panel] = under(probes[i].page_x, probes[i].page_y);
      EXPECT_EQ(window, v.windows[i]) << v.name << " probe " << i;
      EXPECT_EQ(panel, window == 0 ? kNone : probes[i].panel) << v.name << " probe " << i;
    }
  }
}

TEST_F(GraphGestures, TheDriverEditsTheModelFromPressAndReleaseInTheGraphArea) {
  std::string data = "!HANDLE = razevir pulse\n";
  for (int i = 1; i <= 20; ++i) {
    data += std::to_string(10 + i % 3) + " 1 " + std::to_string(10 * i) + " 2 -1.E35 -1.E35 -1.E35\n";
  }
  testing_shell::write_text(session.root / "data" / "razevir20.dat", data);
  start("Deconv", "razevir20.dat");
  deconv_state state;
  const auto deconv_driver = [&state](int row) { DECONV_ANALYSIS(state, row, kDeconvMode); };

  enum class outcome { kPulseAdded, kNothing, kBasalSet };
  struct gesture {
    float press_x, press_y, release_x, release_y;  // page points
    outcome expected;
  };
  const std::vector<gesture> gestures{
      {8.0f, 4.0f, 8.0f, 4.0f, outcome::kPulseAdded},  // in the secretion panel, above the rate of 0
      {8.0f, 5.5f, 8.0f, 4.0f, outcome::kNothing},     // from the residuals
      {5.0f, 4.0f, 5.0f, 4.0f, outcome::kBasalSet},    // in the secretion strip
  };
  for (const gesture& g : gestures) {
    run(deconv_driver, algorithm_row_of("Deconv"), "");  // the default model's graph on the screen
    const Event press = testing_support::pointer_at_page(kEventMouseDown, g.press_x, g.press_y);
    const Event release = testing_support::pointer_at_page(kEventMouseUp, g.release_x, g.release_y);
    float x = 0.0f, y = 0.0f;
    int window = 0;
    TRACK_CROSSHAIR(release.x, release.y, x, y, window);
    ASSERT_GT(y, 0.0f);
    run(deconv_driver, algorithm_row_of("Deconv"), "", {press, release});
    const data_set_record& r = state.copy.record;
    if (g.expected == outcome::kPulseAdded) {
      ASSERT_EQ(r.INTEGER(3), 1);
      EXPECT_EQ(T(r, 1), x);
      EXPECT_EQ(L(r, 1), std::log10(y));
      EXPECT_EQ(state.grid_rows, 6);
    } else {
      EXPECT_EQ(r.INTEGER(3), 0);
      EXPECT_EQ(r.ANSWER(1), g.expected == outcome::kBasalSet ? y : 0.0f);
    }
  }
}

}  // namespace
}  // namespace tervalix
