// A graphics test in a scratch session: the viewer set up in a fresh root
// folder, helpers to load a graph from text and to draw it onto the recording
// canvas, and readers of the display list in page units.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "graphics/canvas.h"
#include "graphics/graph_options.h"
#include "graphics/grf_defines.h"
#include "graphics/grf_trace.h"
#include "graphics/grf_viewer.h"
#include "graphics/plot_state.h"
#include "platform/main_window.h"
#include "platform/questions.h"
#include "session/core/session.h"
#include "session/folders.h"
#include "session/session_files.h"
#include "session/session_setup.h"
#include "support/scratch_root.h"
#include "support/test_files.h"

namespace tervalix::testing_graphics {

using testing_support::read_lines;
using testing_support::read_text;
using testing_support::write_text;

// A line drawn on the page: from (x1, y1) to (x2, y2) in page units.
struct page_line {
  double x1, y1, x2, y2;
};

// A text drawn on the page, its reference point in page units.
struct page_text {
  double x, y;
  std::string text;
  char justify;
};

class GraphicsTest : public ::testing::Test {
 protected:
  testing_support::scratch_root scratch;
  const std::filesystem::path& root = scratch.path;

  void SetUp() override {
    start_session_in(root.string() + "/");
    INIT_GRAPHICS_VIEWER();
  }

  // Goes on in a later session in the same root, as the program's next run;
  // a later one again replaces it.
  void start_later_session() {
    later_scope_.reset();
    later_.emplace();
    later_scope_.emplace(*later_);
    start_session_in(root.string() + "/");
    INIT_GRAPHICS_VIEWER();
  }

  std::string file(const std::string& name) const { return (root / name).string(); }

  // Writes the text as a graphics file and shows graph 1 of it.
  void load_graph(const std::string& text, const std::string& name = "graph.grf") {
    write_text(file(name), text);
    std::string path = file(name);
    int failed = 0;
    SHOW_GRF_FILE(path, failed);
    ASSERT_EQ(failed, 0);
  }

  // Draws the loaded graph on a recording canvas of the given size.
  display_list draw(int width = 1000, int height = 800, int mode = 0) {
    RecordingCanvas canvas(width, height, mode == 0 ? screen_device() : paper_device(mode));
    plot_current_graph(canvas);
    return canvas.calls();
  }

  display_list draw_graph(const std::string& text, int width = 1000, int height = 800) {
    load_graph(text);
    return draw(width, height);
  }

  static double page_x(double kit_x) { return (kit_x - graph_page().x_offset) / graph_page().x_gain; }
  static double page_y(double kit_y) { return (kit_y - graph_page().y_offset) / graph_page().y_gain; }

  static std::vector<page_line> lines_of(const display_list& list) {
    std::vector<page_line> lines;
    for (const draw_call& call : list) {
      if (call.kind != draw_call::kPolyline) continue;
      for (const std::span<const graph_point> run : polyline_runs(call)) {
        for (std::size_t i = 1; i < run.size(); ++i) {
          const graph_point& from = run[i - 1];
          const graph_point& to = run[i];
          lines.push_back({page_x(from.x), page_y(from.y), page_x(to.x), page_y(to.y)});
        }
      }
    }
    return lines;
  }

  static std::vector<page_text> texts_of(const display_list& list) {
    std::vector<page_text> texts;
    for (const draw_call& call : list)
      if (call.kind == draw_call::kText)
        texts.push_back({page_x(call.x1), page_y(call.y1), call.text, call.style.justify});
    return texts;
  }

  static std::vector<std::string> words_of(const display_list& list) {
    std::vector<std::string> words;
    for (const page_text& text : texts_of(list)) words.push_back(text.text);
    return words;
  }

 private:
  std::optional<session> later_;
  std::optional<session_scope> later_scope_;
};

}  // namespace tervalix::testing_graphics
