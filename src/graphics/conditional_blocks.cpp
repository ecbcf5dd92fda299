// Conditional blocks and option declarations of the graphics language:
// "#IFCHECKED" / "#IF.NOT.CHECKED" ... "#else " ... "#endif " select lines by
// the graph's options, "#CHECKED" / "#.NOT.CHECKED" declare them. Block lines
// are tracked inside inactive blocks too, so that nesting stays correct.
#include "graphics/graph_options.h"
#include "graphics/grf_commands.h"
#include "graphics/plot_state.h"

namespace tervalix {
namespace {

// Opens a block whose lines are drawn when active.
void push_block(bool active) {
  drawing_state& drawing = graph_drawing();
  drawing.if_stack[drawing.if_depth] = active;
  ++drawing.if_depth;
}

command_result open_block(const std::string& line, bool when_checked) {
  if (graph_drawing().if_depth >= kMaxIfDepth) return command_result::kDone;
  std::string label;
  if (!extract_quoted_label(line, label)) return command_result::kDone;
  const int index = find_graph_option(label);
  const bool checked = index >= 0 && graph_options()[index].checked;
  push_block(index < 0 ? !when_checked : checked == when_checked);
  return command_result::kDone;
}

command_result declare(const std::string& line, bool checked) {
  if (static_cast<int>(graph_options().size()) >= kMaxOptions) return command_result::kDone;
  std::string label;
  if (extract_quoted_label(line, label)) declare_graph_option(label, checked);
  return command_result::kDone;
}

}  // namespace

command_result run_else(const std::string&, line_source&) {
  drawing_state& drawing = graph_drawing();
  if (drawing.if_depth == 0) return command_result::kNotMine;
  drawing.if_stack[drawing.if_depth - 1] = !drawing.if_stack[drawing.if_depth - 1];
  return command_result::kDone;
}

command_result run_endif(const std::string&, line_source&) {
  drawing_state& drawing = graph_drawing();
  if (drawing.if_depth == 0) return command_result::kNotMine;
  --drawing.if_depth;
  return command_result::kDone;
}

command_result run_if_checked(const std::string& line, line_source&) { return open_block(line, true); }
command_result run_if_not_checked(const std::string& line, line_source&) { return open_block(line, false); }

bool inside_inactive_block() {
  const drawing_state& drawing = graph_drawing();
  for (int i = 0; i < drawing.if_depth; ++i)
    if (!drawing.if_stack[i]) return true;
  return false;
}

command_result run_checked(const std::string& line, line_source&) { return declare(line, true); }
command_result run_not_checked(const std::string& line, line_source&) { return declare(line, false); }

}  // namespace tervalix
