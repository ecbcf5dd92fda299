// Every graph the analyses draw for the example series, at the arguments the
// demonstration gives them (Gold's method at its dialog's defaults too, and
// Deconv's on the series with outliers), measured as the painter draws it on screen and on
// an exported page: no two texts overlap, no text crosses a frame (a
// window's border or an axis line), no drawn line passes through a text and
// no data symbol lies under a text (a symbol whose centre is inside its window is drawn whole, across
// the border where it stands on it). Texts are measured by the letters they cover in the fonts the
// build machine installs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "graphics/canvas.h"
#include "graphics/grf_viewer.h"
#include "session/core/session.h"
#include "session/folders.h"
#include "shell/shell_fixture.h"

namespace tervalix {
namespace graph_layout {
namespace {

using testing_shell::read_lines;
using testing_shell::scratch_session;
using testing_shell::write_text;
namespace fs = std::filesystem;

const fs::path kExamples = fs::path(TERVALIX_SOURCE_DIR) / "examples";

// Runs the demonstration in the root: one graphics file per analysis.
void run_demonstration(const testing_shell::program_root& demo) {
  fs::create_directories(demo.root / "system");
  for (const char* program : {"pulse", "pulse2", "pulse4"})
    fs::copy_file(fs::path(TERVALIX_BIN_DIR) / "system" / program, demo.root / "system" / program);
  for (const auto& entry : fs::directory_iterator(kExamples))
    if (entry.path().extension() == ".dat") fs::copy_file(entry.path(), demo.data(entry.path().filename().string()));
  std::string commands;
  for (const std::string& line : read_lines(kExamples / "demo.bat"))
    if (line.rfind("cd ", 0) != 0) commands += line + "\n";
  write_text(demo.data("demo.bat"), commands);
  demo.run_command_file("demo.bat", {"TERVALIX_SEED=1"}, std::string(TERVALIX_BIN_DIR) + "/tervalix", 600);
  // Gold's method at its dialog's defaults: the Gaussian and exponential
  // kernel, whose name stands beside its panel's numbers.
  write_text(demo.data("defaults.bat"),
             "READ_NATIVE razevir_response.dat\nAlgorithm Gold_Method\nGOLD_PARAMETERS\n<default>\n<default>\n"
             "<default>\n<default>\nSAVE_GRF_ASCII gold_defaults.grf\nEXIT\n");
  demo.run_command_file("defaults.bat");
  // Deconv's fit of the demonstration with two quiet values raised far above
  // the model: its residual panel counts the outliers.
  std::vector<std::string> series = read_lines(kExamples / "razevir_pulses.dat");
  for (std::string& line : series)
    if (line.find("     60.0 ") != std::string::npos || line.find("     70.0 ") != std::string::npos) line[5] = '4';
  std::string raised;
  for (const std::string& line : series) raised += line + "\n";
  write_text(demo.data("razevir_outliers.dat"), raised);
  std::string deconv = "READ_NATIVE razevir_outliers.dat\n";
  bool in_deconv = false;
  for (const std::string& line : read_lines(kExamples / "demo.bat")) {
    in_deconv = (in_deconv || line == "Algorithm Deconv") && line != "STORE_RESULTS";
    if (in_deconv) deconv += line + "\n";
  }
  write_text(demo.data("outliers.bat"), deconv + "SAVE_GRF_ASCII deconv_outliers.grf\nEXIT\n");
  demo.run_command_file("outliers.bat");
}

// A straight piece of a drawn line, in device units from the top left.
struct line_piece {
  double x1, y1, x2, y2;
};

std::vector<line_piece> line_pieces(const display_list& list, int width, int height) {
  std::vector<line_piece> pieces;
  for (const draw_call& call : list) {
    if (call.kind != draw_call::kPolyline) continue;
    for (const auto run : polyline_runs(call)) {
      for (std::size_t i = 1; i < run.size(); ++i)
        pieces.push_back({run[i - 1].x * width, (1.0 - run[i - 1].y) * height, run[i].x * width,
                          (1.0 - run[i].y) * height});
    }
  }
  return pieces;
}

// A straight line across a good part of the drawable along one of its
// directions: a window's border or an axis line (ticks are short).
std::vector<line_piece> frame_lines(const std::vector<line_piece>& pieces, int width, int height) {
  std::vector<line_piece> frames;
  const double shortest = 0.08 * std::min(width, height);
  for (const line_piece& p : pieces) {
    const bool along = std::abs(p.x1 - p.x2) < 0.5 || std::abs(p.y1 - p.y2) < 0.5;
    if (along && std::hypot(p.x2 - p.x1, p.y2 - p.y1) >= shortest) frames.push_back(p);
  }
  return frames;
}

// The box a filled shape covers: a data point's symbol (discs, squares,
// diamonds, triangles), in device units from the top left.
std::vector<device_box> filled_shapes(const display_list& list, int width, int height) {
  std::vector<device_box> shapes;
  for (const draw_call& call : list) {
    if (call.kind == draw_call::kFillCircle) {
      const double r = call.radius * width, x = call.x1 * width, y = (1.0 - call.y1) * height;
      shapes.push_back({x - r, y - r, x + r, y + r});
    } else if (call.kind == draw_call::kFillPolygon && !call.points.empty()) {
      device_box box{1e300, 1e300, -1e300, -1e300};
      for (const graph_point& p : call.points) {
        box = {std::min(box.left, p.x * width), std::min(box.top, (1.0 - p.y) * height),
               std::max(box.right, p.x * width), std::max(box.bottom, (1.0 - p.y) * height)};
      }
      shapes.push_back(box);
    }
  }
  return shapes;
}

struct shown_text {
  std::string text;
  device_box box;
};

// A power of ten is one text: its exponent begins where "10" or "x10" ends.
bool raises_exponent(const draw_call& base, const draw_call& exponent) {
  return (base.text == "10" || base.text == "x10") && base.style.justify == 'R' && exponent.style.justify == 'L' &&
         base.x1 == exponent.x1;
}

std::vector<shown_text> shown_texts(const display_list& list, int width, int height) {
  std::vector<shown_text> texts;
  const draw_call* last = nullptr;
  for (const draw_call& call : list) {
    if (call.kind != draw_call::kText || call.text.find_first_not_of(' ') == std::string::npos) continue;
    const device_box box = text_ink_box(call, width, height);
    if (last != nullptr && raises_exponent(*last, call)) {
      device_box& base = texts.back().box;
      base = {std::min(base.left, box.left), std::min(base.top, box.top), std::max(base.right, box.right),
              std::max(base.bottom, box.bottom)};
      texts.back().text += "^" + call.text;
    } else {
      texts.push_back({call.text, box});
    }
    last = &call;
  }
  return texts;
}

// Boxes that share more than a hair: antialiased edges may touch.
constexpr double kHair = 0.5;

bool overlap(const device_box& a, const device_box& b) {
  return a.left + kHair < b.right && b.left + kHair < a.right && a.top + kHair < b.bottom && b.top + kHair < a.bottom;
}

bool crosses(const device_box& box, const line_piece& line) {
  const device_box along{std::min(line.x1, line.x2), std::min(line.y1, line.y2), std::max(line.x1, line.x2),
                         std::max(line.y1, line.y2)};
  return overlap(box, along);
}

// Whether a slanting piece passes through the box by more than a hair: the
// piece is clipped to the box's inside, one edge after another.
bool passes_through(const device_box& box, const line_piece& line) {
  const double dx = line.x2 - line.x1, dy = line.y2 - line.y1;
  double enter = 0, leave = 1;
  const double sides[][2] = {{-dx, line.x1 - (box.left + kHair)},
                             {dx, (box.right - kHair) - line.x1},
                             {-dy, line.y1 - (box.top + kHair)},
                             {dy, (box.bottom - kHair) - line.y1}};
  for (const auto& [towards, room] : sides) {
    if (towards == 0) {
      if (room < 0) return false;
    } else if (towards < 0) {
      enter = std::max(enter, room / towards);
    } else {
      leave = std::min(leave, room / towards);
    }
  }
  return enter < leave;
}

std::string describe(const shown_text& text) {
  std::ostringstream out;
  out << '"' << text.text << "\" at " << text.box.left << ',' << text.box.top << ".." << text.box.right << ','
      << text.box.bottom;
  return out.str();
}

std::string describe_box(const device_box& box) {
  std::ostringstream out;
  out << box.left << ',' << box.top << ".." << box.right << ',' << box.bottom;
  return out.str();
}

std::string describe(const line_piece& line) {
  std::ostringstream out;
  out << "the line " << line.x1 << ',' << line.y1 << ".." << line.x2 << ',' << line.y2;
  return out.str();
}

struct drawable_size {
  const char* what;
  int width, height;
  int mode;  // 0 the screen, else the hard-copy driver the page is drawn for
};

// The graph area of the main window at 1400 x 1000 and at a small window, and
// the exported image of a page of 13.3 by 11 units.
constexpr drawable_size kSizes[] = {
    {"screen 1400 x 1000", 1398, 884, 0},
    {"screen 900 x 700", 898, 584, 0},
    {"exported image", 2340, 1935, 6},
};

// Every graph of the file in turn, at every size; no drawn line (data, marks,
// ticks) passes through a text either, and no data symbol lies under a text.
void expect_texts_apart(const fs::path& graph) {
  // Each graph is shown in a session of its own in the scratch program's folder.
  const std::string program = program_path();
  session own;
  session_scope scope(own);
  set_program_path(program);
  INIT_GRAPHICS_VIEWER();
  std::string name = graph.string();
  int failed = 0;
  SHOW_GRF_FILE(name, failed);
  ASSERT_EQ(failed, 0) << name;
  for (int page = 1;; ++page) {
    for (const drawable_size& size : kSizes) {
      RecordingCanvas canvas(size.width, size.height, size.mode == 0 ? screen_device() : paper_device(size.mode));
      plot_current_graph(canvas);
      const std::vector<shown_text> texts = shown_texts(canvas.calls(), size.width, size.height);
      const std::vector<line_piece> pieces = line_pieces(canvas.calls(), size.width, size.height);
      const std::vector<line_piece> frames = frame_lines(pieces, size.width, size.height);
      const std::vector<device_box> shapes = filled_shapes(canvas.calls(), size.width, size.height);
      const std::string where =
          graph.filename().string() + " graph " + std::to_string(page) + ", " + size.what + ": ";
      for (std::size_t i = 0; i < texts.size(); ++i) {
        for (std::size_t j = i + 1; j < texts.size(); ++j)
          EXPECT_FALSE(overlap(texts[i].box, texts[j].box)) << where << describe(texts[i]) << " on " << describe(texts[j]);
        for (const line_piece& line : frames)
          EXPECT_FALSE(crosses(texts[i].box, line)) << where << describe(texts[i]) << " across " << describe(line);
        for (const line_piece& line : pieces)
          EXPECT_FALSE(passes_through(texts[i].box, line)) << where << describe(line) << " through "
                                                           << describe(texts[i]);
        for (const device_box& shape : shapes)
          EXPECT_FALSE(overlap(texts[i].box, shape)) << where << "a symbol at " << describe_box(shape) << " on "
                                                     << describe(texts[i]);
      }
    }
    if (!NEXT_GRAPH_AVAILABLE()) break;
    NEXT_GRAPH_SHOW();
  }
  RESET_GRAPHICS_VIEWER();
}

TEST(GraphLayout, NoTextOfAnAnalysisGraphOverlapsAnotherOrCrossesAFrame) {
  testing_shell::program_root demo;
  run_demonstration(demo);
  scratch_session session;
  for (const char* graph : {"gantrelo.grf", "apen.grf", "xapen.grf", "correlation.grf", "tambrel.grf", "gold.grf",
                            "pulse.grf", "pulse2.grf", "pulse4.grf", "deconv.grf", "quillotan.grf", "cosine.grf",
                            "periodic.grf", "gold_defaults.grf", "deconv_outliers.grf", "concordance.grf"})
    expect_texts_apart(demo.data(graph));
}

}  // namespace
}  // namespace graph_layout
}  // namespace tervalix
