// Speed of a graph: a graphics file holding one 100 000-point curve is
// interpreted onto the recording canvas and the display list is rendered to
// a 1200 by 1000 PNG; the counter display_list_bytes is the memory the list
// holds. graph_bench.py times matplotlib's Agg on the same curve. Painting
// alone: a data graph's 100 000 error bars and its curve through them painted
// into the graph area's image. Interpreting alone: the data graph that reading
// a 100 000-point series shows (its data points hidden, its error bars and
// curve drawn).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "graphics/canvas.h"
#include "graphics/grf_viewer.h"
#include "irregularity/apen/apen_report.h"
#include "platform/graph_canvas.h"
#include "platform/kit.h"
#include "numeric_text/floating_point.h"
#include "session/session_setup.h"

namespace tervalix {
namespace {

constexpr int kPoints = 100000;
constexpr int kWidth = 1200, kHeight = 1000;

std::string curve_graph() {
  std::string graph = "ALLOCATE\n12.3 11\nAXIS X\n0 100 10 0\nAXIS Y\n-2 2 4 0\nCURVE\n" +
                      std::to_string(kPoints) + " 1\n";
  for (int i = 0; i < kPoints; ++i) {
    const double x = 100.0 * i / (kPoints - 1);
    graph += std::to_string(x) + " " + std::to_string(std::sin(x) + 0.5 * std::sin(7.3 * x)) + "\n";
  }
  return graph + "close\n";
}

// A session in a scratch folder with the graph loaded.
struct loaded_graph {
  std::filesystem::path root;
  std::string image;
  int failed = 0;  // non-zero when the graph did not load

  explicit loaded_graph(const std::string& text = curve_graph()) {
    std::random_device device;
    root = std::filesystem::temp_directory_path() / ("tervalix_bench_" + std::to_string(device()));
    std::filesystem::create_directories(root);
    start_session_in(root.string() + "/");
    INIT_GRAPHICS_VIEWER();
    std::string file = (root / "curve.grf").string();
    std::ofstream(file) << text;
    SHOW_GRF_FILE(file, failed);
    image = (root / "curve.png").string();
  }
  ~loaded_graph() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
};

// The bytes a display list holds: its records and what they point to.
double display_list_bytes(const display_list& list) {
  std::size_t bytes = list.capacity() * sizeof(draw_call);
  for (const draw_call& call : list)
    bytes += call.points.capacity() * sizeof(graph_point) + call.run_starts.capacity() * sizeof(std::size_t) +
             call.text.capacity();
  return static_cast<double>(bytes);
}

// The data graph of a razevir series of 100 000 samples, as the ApEn analysis
// writes it.
std::string series_data_graph() {
  data_set_record record;
  record.HANDLE = "razevir";
  std::vector<data_point> points(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    data_point& p = points[static_cast<std::size_t>(i)];
    p.X = static_cast<float>(10 * i);
    p.Y = 100.25f + static_cast<float>(i % 37);
    p.DY = 1.5f + static_cast<float>(i % 5);
    p.REPS = 2;
  }
  graph_lines lines;
  apen_data_graph(lines, record, points);
  return lines.text;
}

// Interprets the loaded graph once per iteration; with render, also paints
// the display list into an image file.
void draw_loaded_graph(benchmark::State& state, bool render, const std::string& text = curve_graph()) {
  prepare_floating_point();
  start_kit_for_tests();
  loaded_graph graph(text);
  if (graph.failed != 0) state.SkipWithError("the graph did not load");
  for (auto _ : state) {
    RecordingCanvas canvas(kWidth, kHeight);
    plot_current_graph(canvas);
    if (render) benchmark::DoNotOptimize(write_display_list_image(canvas.calls(), kWidth, kHeight, graph.image));
    benchmark::DoNotOptimize(canvas.calls().size());
    state.counters["display_list_bytes"] = display_list_bytes(canvas.calls());
  }
}

void InterpretAndRender100000PointCurve(benchmark::State& state) { draw_loaded_graph(state, true); }
BENCHMARK(InterpretAndRender100000PointCurve)->Unit(benchmark::kMillisecond);

void Interpret100000PointCurve(benchmark::State& state) { draw_loaded_graph(state, false); }
BENCHMARK(Interpret100000PointCurve)->Unit(benchmark::kMillisecond);

void Interpret100000PointDataGraph(benchmark::State& state) { draw_loaded_graph(state, false, series_data_graph()); }
BENCHMARK(Interpret100000PointDataGraph)->Unit(benchmark::kMillisecond);

// 100 000 error bars of a razevir series and the curve through their
// centres, as the data graph of a read series draws them.
display_list bars_and_curve() {
  RecordingCanvas canvas(kWidth, kHeight);
  canvas.begin_page();
  canvas.set_line_width(1);
  canvas.set_colour(0);
  const auto x_at = [](int i) { return 0.1 + 0.8 * i / (kPoints - 1); };
  const auto y_at = [](int i) { return 0.5 + 0.2 * std::sin(i * 0.001) + 0.01 * (i % 37); };
  for (int i = 0; i < kPoints; ++i) {
    canvas.move_to(x_at(i), y_at(i) - 0.02);
    canvas.line_to(x_at(i), y_at(i) + 0.02);
  }
  canvas.move_to(x_at(0), y_at(0));
  for (int i = 1; i < kPoints; ++i) canvas.line_to(x_at(i), y_at(i));
  canvas.end_page();
  return canvas.take_calls();
}

void Paint100000ErrorBarsAndCurve(benchmark::State& state) {
  prepare_floating_point();
  start_kit_for_tests();
  const display_list list = bars_and_curve();
  for (auto _ : state) {
    forget_shown_graph();
    show_graph_in_graph_area(1, kWidth, kHeight, [&list](Canvas& canvas) { replay_display_list(list, canvas); });
  }
  forget_shown_graph();
}
BENCHMARK(Paint100000ErrorBarsAndCurve)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tervalix
