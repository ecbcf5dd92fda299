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
  plot_state& p = plot();
  p.if_stack[p.if_depth] = active;
  ++p.if_depth;
}

command_result open_block(const std::string& line, bool when_checked) {
  if (plot().if_depth >= kMaxIfDepth) return command_result::kDone;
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
  plot_state& p = plot();
  if (p.if_depth == 0) return command_result::kNotMine;
  p.if_stack[p.if_depth - 1] = !p.if_stack[p.if_depth - 1];
  return command_result::kDone;
}

command_result run_endif(const std::string&, line_source&) {
  plot_state& p = plot();
  if (p.if_depth == 0) return command_result::kNotMine;
  --p.if_depth;
  return command_result::kDone;
}

command_result run_if_checked(const std::string& line, line_source&) { return open_block(line, true); }
command_result run_if_not_checked(const std::string& line, line_source&) { return open_block(line, false); }

bool inside_inactive_block() {
  const plot_state& p = plot();
  for (int i = 0; i < p.if_depth; ++i)
    if (!p.if_stack[i]) return true;
  return false;
}

command_result run_checked(const std::string& line, line_source&) { return declare(line, true); }
command_result run_not_checked(const std::string& line, line_source&) { return declare(line, false); }

}  // namespace tervalix
