// The command table of the graphics language, in the order in which the
// interpreter tests a line: the first command whose keyword begins the line
// and that takes it handles it. The stages mark the gates between the groups:
// lines of inactive blocks stop after the block lines, lines before the
// graph's ALLOCATE stop before the drawing commands, and the data-series
// commands wait for an AXIS X and an AXIS Y of the drawing.
#include "graphics/grf_commands.h"

namespace tervalix {

const std::vector<graph_command>& graph_command_table() {
  using S = command_stage;
  static const std::vector<graph_command> table = {
      {{"#else "}, S::kBlockLines, run_else},
      {{"#endif "}, S::kBlockLines, run_endif},
      {{"#IFCHECKED"}, S::kBlockLines, run_if_checked},
      {{"#IF.NOT.CHECKED"}, S::kBlockLines, run_if_not_checked},
      {{"#CHECKED"}, S::kActiveLines, run_checked},
      {{"#.NOT.CHECKED"}, S::kActiveLines, run_not_checked},
      {{"ALLOCATE "}, S::kActiveLines, run_allocate},
      {{"AXIS "}, S::kActiveLines, run_axis},
      {{"CHAR_FONT "}, S::kActiveLines, run_char_font},
      {{"CHAR_SIZE "}, S::kActiveLines, run_char_size},
      {{"CLOSE "}, S::kActiveLines, run_close},
      {{"COLOR ", "COLOUR "}, S::kActiveLines, run_colour},
      {{"COLOR8 ", "COLOUR8 "}, S::kActiveLines, run_colour8},
      {{"COLOR24 ", "COLOUR24 "}, S::kActiveLines, run_colour24},
      {{"DEBUG "}, S::kActiveLines, run_debug},
      {{"FONT "}, S::kActiveLines, run_font},
      {{"SYMB_SIZE "}, S::kActiveLines, run_symb_size},
      {{}, S::kActiveLines, trace_near_text},
      {{"TEXT "}, S::kActiveLines, run_text},
      {{"PEN_SIZE "}, S::kActiveLines, run_pen_size},
      {{"BOX "}, S::kAfterAllocate, run_box},
      {{"ERASE "}, S::kAfterAllocate, run_erase},
      {{"DOT "}, S::kAfterAllocate, run_dot},
      {{"STRING "}, S::kAfterAllocate, run_string},
      {{"SYMBOL "}, S::kAfterAllocate, run_symbol},
      {{"TIC "}, S::kAfterAllocate, run_tic},
      {{"VECTOR "}, S::kAfterAllocate, run_vector},
      {{"WINDOW "}, S::kAfterAllocate, run_window},
      {{"CURVE "}, S::kAfterAxes, run_curve},
      {{"ERRORBARS "}, S::kAfterAxes, run_errorbars},
      {{"ELLIPSE "}, S::kAfterAxes, run_ellipse},
      {{"GAUSSIAN "}, S::kAfterAxes, run_gaussian},
      {{"LORENTZIAN "}, S::kAfterAxes, run_lorentzian},
      {{"POINTS "}, S::kAfterAxes, run_points},
  };
  return table;
}

}  // namespace tervalix
