// Drawing-state commands: COLOR and its variants, CHAR_FONT, FONT, CHAR_SIZE,
// SYMB_SIZE, PEN_SIZE, DEBUG and CLOSE, and the colour and text style that
// the drawing commands use.
#include "graphics/drawing_state.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "graphics/grf_commands.h"
#include "graphics/grf_trace.h"
#include "graphics/page.h"
#include "platform/files.h"
#include "session/core/session.h"
#include "numeric_text/number_reader.h"
#include "numeric_text/text_utils.h"
#include "session/folders.h"

namespace tervalix {
namespace {

// Turns graphics command lines into fields of the shared drawing_state. Colour and pen changes go
// on to the canvas at once, while font and character size stay stored until current_text_style
// combines them into a style. COLOR, FONT and DEBUG take their values from the command line
// itself; CHAR_FONT, CHAR_SIZE, SYMB_SIZE and PEN_SIZE read theirs from the line source and return
// kFinish when it gives nothing. The canvas pointer must be set before the defaults or a colour or
// pen command runs, because the apply functions use it unchecked.
inline constexpr int kBlack = 223;
inline constexpr float kItalicSlant = 30.0f;
inline constexpr int kMaxFontFiles = 40;

// Named colours in the order COLOR tests them; the last one found wins.
struct named_colour {
  const char* word;
  int entry;
};
// Apart from white, each entry is the last of its block of 32, where palette_rgb reaches the full
// hue: 127 is block 3 at level 31, pure cyan.
constexpr named_colour kNamedColours[] = {
    {" BLACK ", 223}, {" CYAN ", 127},    {" RED ", 31},   {" BLUE ", 159},
    {" YELLOW ", 63}, {" MAGENTA ", 191}, {" GREEN ", 95}, {" WHITE ", 0},
};

// Each block of 32 palette entries runs from white to one full colour.
constexpr std::uint32_t kPaletteHues[8] = {0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF,
                                           0x0000FF, 0xFF00FF, 0x000000, 0xFF8000};

// Both fields are stored before apply_colour reads them, since the same number means different
// colours in the two models.
void select_colour(int model, int colour) {
  graph_drawing().colour_model = model;
  graph_drawing().colour = colour;
  apply_colour();
}

// The colour number after the keyword of a COLOR8 / COLOR24 line.
bool colour_number_on_line(const std::string& line, int& value) {
  // A copy is needed because the readers work through the text in place; taking the keyword off
  // first keeps next_integer from starting at it.
  std::string text = line;
  std::string keyword;
  next_word(text, keyword);
  return next_integer(text, value);
}

// The slant is written in both cases, so a plain font clears the italic of an earlier one.
void select_stroke_font(const std::string& path, bool italic) {
  graph_drawing().char_set = path;
  graph_drawing().char_slant = italic ? kItalicSlant : 0.0f;
}

bool contains_no_case(const std::string& text, const char* part) { return index_no_case(text, part) > 0; }

}  // namespace

drawing_state& graph_drawing() { return session_part<drawing_state>(); }

std::uint32_t palette_rgb(int entry) {
  // Clamping keeps the hue index within 0..7: 300 is drawn as entry 255, a negative number as
  // white.
  entry = std::clamp(entry, 0, 255);
  const std::uint32_t hue = kPaletteHues[entry / 32];
  const int level = entry % 32;
  std::uint32_t rgb = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    const int full = static_cast<int>((hue >> shift) & 0xFF);
    // Multiplying before dividing matters, as level / 31 alone would be 0 below level 31. Entry 40
    // is level 8 of yellow: red and green stay 255, blue is 255 - 65 = 190, giving FFFFBE.
    const int value = 255 + (full - 255) * level / 31;
    rgb |= static_cast<std::uint32_t>(value) << shift;
  }
  return rgb;
}

// Swaps the outer bytes and drops anything above 24 bits: 0x123456 becomes 0x563412.
std::uint32_t colour24_rgb(int value) {
  const std::uint32_t v = static_cast<std::uint32_t>(value) & 0xFFFFFF;
  return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

void apply_colour() {
  const drawing_state& drawing = graph_drawing();
  drawing.canvas->set_colour(drawing.colour_model == 24 ? colour24_rgb(drawing.colour) : palette_rgb(drawing.colour));
}

// The stored colour is untouched, so a later apply_colour brings the drawing colour back.
void apply_white() { graph_drawing().canvas->set_colour(palette_rgb(0)); }

void apply_line_widths(float size) {
  const int w1 = screen_line_width(size);
  const int w2 = hardcopy_line_width(size);
  trace("*PEN_SIZE ", w1, w2, size);
  // Paper keeps a width in tenths of its unit and rounds it once.
  const int paper_width = std::max(1, static_cast<int>(std::lround(w2 / 10.0)));
  Canvas& canvas = *graph_drawing().canvas;
  canvas.set_line_width(canvas.device().tenth_unit_widths ? paper_width : w1);
}

void apply_pen_widths() { apply_line_widths(graph_drawing().pen_size); }

font_family stroke_font_family(const std::string& file_name) {
  // The folder is cut off so that its name cannot decide the face. Without a separator
  // find_last_of gives npos, and adding 1 wraps to 0, which keeps the whole name.
  const std::string name = file_name.substr(file_name.find_last_of("/\\") + 1);
  // Serif parts are tested first, so a name that also holds a monospaced part still becomes Times.
  for (const char* serif : {"trip", "tscr", "goth", "scri", "rom", "tim", "serif"})
    if (contains_no_case(name, serif)) return font_family::kTimes;
  for (const char* mono : {"cour", "mono", "simp", "lcom"})
    if (contains_no_case(name, mono)) return font_family::kCourier;
  return font_family::kHelvetica;
}

text_style current_text_style(char justify, float rotation) {
  const drawing_state& drawing = graph_drawing();
  text_style style;
  if (drawing.char_set != "H") {
    style.family = stroke_font_family(drawing.char_set);
  } else if (drawing.hardware_font >= 5) {
    style.family = font_family::kTimes;
  } else {
    style.family = drawing.fixed_spacing ? font_family::kCourier : font_family::kHelvetica;
  }
  // Fonts 1..4 and 5..8 repeat the same four variants: the default font 3 gives variant 2, bold,
  // and font 8 gives 3, bold italic.
  const int variant = (drawing.hardware_font - 1) % 4;  // plain, italic, bold, bold italic
  style.bold = drawing.char_set == "H" && variant >= 2;
  style.italic = drawing.char_slant != 0.0f || (drawing.char_set == "H" && variant % 2 == 1);
  // A drawable taller than the page shows the page in part of its height:
  // the text keeps its size on the page, as the lines do.
  const page_state& page = graph_page();
  // With 100 pixels an inch, a page height of 8 and a drawable 1000 high, the part is 0.8, so
  // CHAR_SIZE 1.0 gives a height of 0.02. Unset page measures give 1 and avoid a division by zero.
  const double page_part = page.drawable_height > 0 && page.pixel_inch > 0.0f
                               ? std::min(1.0, static_cast<double>(page.pixel_inch * page.page_height) / page.drawable_height)
                               : 1.0;
  style.width = drawing.char_width * kBaseCharacterHeight * page_part;
  style.height = drawing.char_height * kBaseCharacterHeight * page_part;
  style.justify = justify;
  style.rotation = rotation;
  return style;
}

// The conditional-block fields, allocate_pending and pattern_stops_left are not reset here.
void set_drawing_defaults() {
  drawing_state& drawing = graph_drawing();
  drawing.char_set = "H";
  drawing.hardware_font = 3;
  drawing.fixed_spacing = false;
  drawing.char_slant = 0.0f;
  drawing.char_width = drawing.char_height = drawing.axis_text_scale = 1.0f;
  drawing.symbol_size = 0.05f;
  drawing.pen_size = 0.03f;
  apply_pen_widths();
  select_colour(8, kBlack);
  drawing.tick_in = true;
  drawing.tick_out = false;
  drawing.tick_width = 0.02f;
  drawing.tick_length = 0.125f;
  drawing.text_line_count = 0;
}

command_result run_char_font(const std::string& line, line_source& in) {
  const bool italic = line_has_word(line, " ITALIC ");
  std::string name;
  if (!in.next(name)) return command_result::kFinish;
  name = trim_right(name);
  const bool system_font = name.rfind("~\\", 0) == 0 || name.rfind("~/", 0) == 0;
  // Both prefix characters are dropped, so SYSTEM_FOLDER() has to end with a separator for the
  // joined path to work.
  if (system_font) name = SYSTEM_FOLDER() + name.substr(2);
  trace(system_font ? "*CHAR_FONT-1 " : "*CHAR_FONT-2 ", name);
  select_stroke_font(name, italic);
  return command_result::kDone;
}

command_result run_char_size(const std::string&, line_source& in) {
  drawing_state& drawing = graph_drawing();
  std::string text;
  if (!in.next(text)) return command_result::kFinish;
  float width = 0.0f, height = 0.0f;
  // A line without a number restores all three scales. One number sets width and height alike, and
  // axis_text_scale then keeps its value.
  if (!next_real(text, width)) {
    drawing.char_width = drawing.char_height = drawing.axis_text_scale = 1.0f;
    return command_result::kDone;
  }
  drawing.char_width = width;
  drawing.char_height = next_real(text, height) ? height : width;
  trace("*CHAR_SIZE", drawing.char_width, drawing.char_height);
  return command_result::kDone;
}

command_result run_close(const std::string&, line_source&) {
  trace("*CLOSE");
  return command_result::kFinish;
}

command_result run_colour(const std::string& line, line_source&) {
  int colour = kBlack;
  // The loop runs on after a match, so table order decides and not the order on the line: WHITE
  // with RED gives 0. With no known word the colour is black.
  for (const named_colour& named : kNamedColours)
    if (line_has_word(line, named.word)) colour = named.entry;
  select_colour(8, colour);
  trace("*COLOR ", graph_drawing().colour_model, graph_drawing().colour);
  return command_result::kDone;
}

// A palette entry outside 0..255 is refused and the previous colour stays.
command_result run_colour8(const std::string& line, line_source&) {
  int colour = kBlack;
  if (!colour_number_on_line(line, colour)) colour = kBlack;
  const int error = colour < 0 || colour > 255 ? 1 : 0;
  if (error == 0) select_colour(8, colour);
  // After a refusal such as 300, the record shows the colour still in force, with error 1.
  trace("*COLOR8 ", graph_drawing().colour_model, graph_drawing().colour, error);
  return command_result::kDone;
}

command_result run_colour24(const std::string& line, line_source&) {
  int colour = 0;
  // A missing number means 0, which is black in this model, whereas palette entry 0 is white.
  if (!colour_number_on_line(line, colour)) colour = 0;
  select_colour(24, colour);
  trace("*COLOR24 ", graph_drawing().colour_model, graph_drawing().colour, 0);
  return command_result::kDone;
}

command_result run_debug(const std::string& line, line_source&) {
  // Traced before the file is closed, so the command is recorded in the old trace; without a name
  // no new one is opened.
  trace("*" + trim_right(line));
  std::string text = line;
  std::string keyword, name;
  next_word(text, keyword);
  next_word(text, name);
  close_trace_file();
  if (!name.empty()) open_trace_file(name);
  return command_result::kDone;
}

command_result run_font(const std::string& line, line_source&) {
  drawing_state& drawing = graph_drawing();
  const bool italic = line_has_word(line, " ITALIC ");
  const bool bold = line_has_word(line, " BOLD ");
  // The sum follows the font numbering: TIMESROMAN BOLD ITALIC is 5 + 3 = 8. Courier and Helvetica
  // share 1..4 and differ by fixed_spacing.
  const int variant = (bold ? 2 : 0) + (italic ? 1 : 0);
  struct face {
    const char* word;
    int first_font;
    bool fixed;
  };
  for (const face& f :
       {face{" COURIER ", 1, true}, face{" HELVETICA ", 1, false}, face{" TIMESROMAN ", 5, false}}) {
    if (!line_has_word(line, f.word)) continue;
    drawing.char_set = "H";
    drawing.hardware_font = f.first_font + variant;
    drawing.fixed_spacing = f.fixed;
    return command_result::kDone;
  }
  // Reached when no built-in face is named. The first matching file wins, BOLD has no effect on
  // it, and without a match the font stays as it was.
  std::vector<std::string> files = list_files(SYSTEM_FOLDER(), "*.chr");
  if (files.size() > kMaxFontFiles) files.resize(kMaxFontFiles);
  for (const std::string& file : files) {
    trace(" testing ", file);
    const std::string base = file.substr(0, file.find('.'));
    if (line_has_word(line, base + " ")) {
      select_stroke_font(SYSTEM_FOLDER() + file, italic);
      break;
    }
  }
  return command_result::kDone;
}

command_result run_symb_size(const std::string&, line_source& in) {
  std::string text;
  if (!in.next(text)) return command_result::kFinish;
  float size = 0.0f;
  // As with CHAR_SIZE, a line without a number restores the default.
  if (!next_real(text, size)) {
    graph_drawing().symbol_size = 0.05f;
    return command_result::kDone;
  }
  graph_drawing().symbol_size = size;
  trace("*SYMB_SIZE", size);
  return command_result::kDone;
}

command_result run_pen_size(const std::string&, line_source& in) {
  std::vector<double> v;
  if (!read_free_format(in, "r", v)) return command_result::kFinish;
  // Relies on a successful read leaving at least one value in v.
  graph_drawing().pen_size = static_cast<float>(v[0]);
  apply_pen_widths();
  return command_result::kDone;
}

}  // namespace tervalix
