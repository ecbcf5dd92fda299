// The drawing-state commands of the graphics language (colour, fonts,
// character and symbol sizes, pen size, trace file, CLOSE) and what they leave
// for the other command groups: the current colour and text style.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/graph_canvas.h"

namespace tervalix {

inline constexpr int kMaxIfDepth = 40;

// The dashes and dots (with the stops between them) that one drawing may
// cut its broken curves into, all curves together: each is a call of the
// display list, so a graph of many long dotted curves would otherwise cost
// memory and time with the dots and not with its size. Past it, broken
// curves are drawn solid.
inline constexpr double kPatternStopsPerDrawing = 50000.0;

// The state a drawing draws with, set again at the start of every drawing,
// and the canvas of the drawing in progress.
struct drawing_state {
  float pen_size = 0.03f;
  float char_width = 1.0f, char_height = 1.0f;
  float axis_text_scale = 1.0f;
  float symbol_size = 0.05f;
  int colour_model = 8;
  int colour = 223;
  bool tick_in = true, tick_out = false;
  float tick_length = 0.125f, tick_width = 0.02f;
  bool allocate_pending = true;
  int text_line_count = 0;

  // Character set: hardware fonts 1..8 with fixed or proportional spacing, or
  // a stroke-font file; a slant of 30 degrees is italic.
  std::string char_set = "H";
  int hardware_font = 3;
  bool fixed_spacing = false;
  float char_slant = 0.0f;

  // Conditional blocks.
  int if_depth = 0;
  std::array<bool, kMaxIfDepth> if_stack{};

  // What is left of kPatternStopsPerDrawing in the drawing in progress.
  double pattern_stops_left = kPatternStopsPerDrawing;

  Canvas* canvas = nullptr;
};

drawing_state& graph_drawing();

// A character cell of CHAR_SIZE 1.0 is this fraction of the height the page
// takes on the drawable.
inline constexpr double kBaseCharacterHeight = 1.0 / 40.0;

// The colours of the palette entries 0..255 and of 24-bit colour values
// (red in the low byte, as graphs written on Windows hold them), as 0xRRGGBB.
std::uint32_t palette_rgb(int entry);
std::uint32_t colour24_rgb(int value);
// Hands colour_model and colour to the canvas.
void apply_colour();
// Selects white (palette entry 0, or the 24-bit value FFFFFF) on the canvas
// without changing colour: ERASE and the white parts of plot symbols.
void apply_white();

// Applies the width of a size in page units to the canvas, with its trace
// record of both widths: whole device units for the screen, tenths rounded
// to whole units for paper.
void apply_line_widths(float size);
void apply_pen_widths();

// The text style of the drawing's character set, font, slant and CHAR_SIZE.
text_style current_text_style(char justify, float rotation);

// The face a stroke-font file stands for, chosen by its name.
font_family stroke_font_family(const std::string& file_name);

// The defaults every drawing starts from: character set, sizes, pen, colour
// and tick style; applies pen widths and colour to the canvas.
void set_drawing_defaults();

}  // namespace tervalix
