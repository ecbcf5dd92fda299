// The graphics interpreter's frame: set-up of a drawing, the line loop that
// tests each line against the command table in its order (with the three
// gates: inactive blocks, the graph's ALLOCATE line, both axes drawn), and
// the end of a drawing. Every drawing is a fresh pass over graph work file 2.
#include "graphics/grf_interpreter.h"

#include <algorithm>

#include "graphics/drawing_state.h"
#include "graphics/graph_options.h"
#include "graphics/grf_commands.h"
#include "graphics/grf_trace.h"
#include "graphics/page.h"
#include "graphics/plot_state.h"

namespace tervalix {
namespace {

// Whether a line may go on to the commands of a stage.
bool passes_gate(command_stage stage) {
  const axes_state& axes = graph_axes();
  const drawing_state& drawing = graph_drawing();
  switch (stage) {
    case command_stage::kBlockLines:
      return true;
    case command_stage::kActiveLines:
      return !inside_inactive_block();
    case command_stage::kAfterAllocate:
      return !drawing.allocate_pending;
    case command_stage::kAfterAxes:
      return !axes.no_x_axis && !axes.no_y_axis;
  }
  return false;
}

bool matches(const graph_command& command, const std::string& line) {
  if (command.keywords.empty()) return true;
  for (std::string_view keyword : command.keywords)
    if (line_begins_with(line, keyword)) return true;
  return false;
}

// Tests the line against the table; false when the drawing ends.
bool interpret_line(const std::string& line, line_source& in) {
  command_stage stage = command_stage::kBlockLines;
  for (const graph_command& command : graph_command_table()) {
    if (command.stage != stage) {
      stage = command.stage;
      if (!passes_gate(stage)) return true;
    }
    if (!matches(command, line)) continue;
    const command_result result = command.run(line, in);
    if (result == command_result::kDone) return true;
    if (result == command_result::kFinish) return false;
  }
  return true;
}

}  // namespace

command_result trace_near_text(const std::string&, line_source&) {
  trace("NEAR*TEXT", graph_drawing().canvas->device().driver);
  return command_result::kNotMine;
}

void DO_PLOT(Canvas& canvas, line_source& graph) {
  page_state& page = graph_page();
  drawing_state& drawing = graph_drawing();
  const drawing_device device = canvas.device();
  trace("IN DO_PLOT(", device.driver, ")");
  drawing.canvas = &canvas;
  CLEAR_GRAPH_OPTIONS();
  page.window_count = 0;
  page.drawable_width = canvas.device_width();
  page.drawable_height = canvas.device_height();
  // The graph area reports the pointer in its pixels: the drawable's full
  // width and height are the pointer scale of a screen drawing.
  if (device.follows_pointer) {
    page.pointer_scale_x = static_cast<float>(std::max(1, page.drawable_width));
    page.pointer_scale_y = static_cast<float>(std::max(1, page.drawable_height));
  }
  drawing.allocate_pending = true;
  drawing.pattern_stops_left = kPatternStopsPerDrawing;
  canvas.begin_page();
  if (compute_page_mapping() && graph.is_open()) {
    set_drawing_defaults();
    mark_axes_not_drawn();
    std::string_view read;
    std::string line;
    while (graph.next(read)) {
      // Within an inactive block only the block lines count, and each of
      // them begins with '#': the data rows of a hidden series are passed over.
      if (!read.starts_with('#') && inside_inactive_block()) continue;
      line.assign(read);
      if (!interpret_line(line, graph)) break;
    }
  }
  canvas.end_page();
  if (device.follows_pointer) page.last_marker_x = page.last_marker_y = -0.5f;
  drawing.canvas = nullptr;
}

}  // namespace tervalix
