// The command table of the graphics language and the handlers of its command
// groups. The interpreter tests a line against the table in order; the first
// entry whose keyword begins the line and whose handler takes it wins. Each
// command group lives in its own file and adds its handlers here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "graphics/grf_lines.h"

namespace tervalix {

enum class command_result {
  kDone,     // the line (and its argument lines) handled
  kNotMine,  // the command does not take the line: the tests go on
  kFinish,   // the drawing ends here (CLOSE, or an argument line that can't be read)
};

// Where a command stands in the order of tests, and so which gates a line
// passes before it reaches the command.
enum class command_stage {
  kBlockLines,     // #else, #endif, #IFCHECKED, #IF.NOT.CHECKED: seen in inactive blocks too
  kActiveLines,    // only in active blocks
  kAfterAllocate,  // only after the graph's ALLOCATE line
  kAfterAxes,      // only when an AXIS X and an AXIS Y have been drawn
};

using command_handler = command_result (*)(const std::string& line, line_source& in);

struct graph_command {
  std::vector<std::string_view> keywords;  // any of them at column 1, without regard to case
  command_stage stage;
  command_handler run;
};

// The table in the order of the tests.
const std::vector<graph_command>& graph_command_table();

// Conditional blocks and option declarations.
command_result run_else(const std::string& line, line_source& in);
command_result run_endif(const std::string& line, line_source& in);
command_result run_if_checked(const std::string& line, line_source& in);
command_result run_if_not_checked(const std::string& line, line_source& in);
command_result run_checked(const std::string& line, line_source& in);
command_result run_not_checked(const std::string& line, line_source& in);
// Writes the "NEAR*TEXT" trace record for every line that reaches the TEXT
// test; never takes the line.
command_result trace_near_text(const std::string& line, line_source& in);

// True while the line stands in an inactive block.
bool inside_inactive_block();

// Page, windows and axes.
command_result run_allocate(const std::string& line, line_source& in);
command_result run_axis(const std::string& line, line_source& in);
command_result run_window(const std::string& line, line_source& in);

// Drawing state.
command_result run_char_font(const std::string& line, line_source& in);
command_result run_char_size(const std::string& line, line_source& in);
command_result run_close(const std::string& line, line_source& in);
command_result run_colour(const std::string& line, line_source& in);
command_result run_colour8(const std::string& line, line_source& in);
command_result run_colour24(const std::string& line, line_source& in);
command_result run_debug(const std::string& line, line_source& in);
command_result run_font(const std::string& line, line_source& in);
command_result run_symb_size(const std::string& line, line_source& in);
command_result run_pen_size(const std::string& line, line_source& in);

// Drawing commands.
command_result run_text(const std::string& line, line_source& in);
command_result run_box(const std::string& line, line_source& in);
command_result run_erase(const std::string& line, line_source& in);
command_result run_dot(const std::string& line, line_source& in);
command_result run_string(const std::string& line, line_source& in);
command_result run_symbol(const std::string& line, line_source& in);
command_result run_tic(const std::string& line, line_source& in);
command_result run_vector(const std::string& line, line_source& in);

// Data-series commands.
command_result run_curve(const std::string& line, line_source& in);
command_result run_errorbars(const std::string& line, line_source& in);
command_result run_ellipse(const std::string& line, line_source& in);
command_result run_gaussian(const std::string& line, line_source& in);
command_result run_lorentzian(const std::string& line, line_source& in);
command_result run_points(const std::string& line, line_source& in);

}  // namespace tervalix
