// The PostScript writer. The drawing calls are kept as the page's body while
// the graph is drawn; document() wraps them in the DSC header (with the
// bounding box of the placed page), a small prologue of procedures and the
// set-up of the Latin-1 encoded fonts that the page used. Device units are
// tenths of a point, so that line widths and positions keep their precision.
#include "graphics/postscript_canvas.h"

#include <algorithm>
#include <cmath>

namespace tervalix {
namespace {

// Long paths are stroked in pieces: old printers limit a path's length.
constexpr std::size_t kMaxPostScriptPathPoints = 500;
// Sizes (radii, character cells) beyond this many pages are drawn at it: a
// larger one shows nothing more and exceeds what arc and makefont take.
constexpr double kLargestSizeInPages = 4.0;
// The Letter sheet in points.
constexpr int kSheetWidth = 612;
// Goes with kSheetWidth into the media comment; the PageSize request in document() spells both
// numbers out again and has to agree with them.
constexpr int kSheetHeight = 792;

// The drawing methods write operands in the order these procedures pop them, so a procedure and
// its caller change together. CAP and J measure with the current font, which must therefore be set
// before J runs.
const char* const kPrologue =
    "%%BeginProlog\n"
    "/M { moveto } bind def\n"
    "/L { lineto } bind def\n"
    "/S { stroke } bind def\n"
    "/RGB { setrgbcolor } bind def\n"
    "/LW { setlinewidth } bind def\n"
    "/RF { rectfill } bind def\n"
    "/PF { closepath fill } bind def\n"
    "/DF { newpath 0 360 arc fill } bind def\n"
    "% newname basename RE: the base font with the Latin-1 encoding\n"
    "/RE { findfont dup length dict begin\n"
    "  { 1 index /FID ne { def } { pop pop } ifelse } forall\n"
    "  /Encoding ISOLatin1Encoding def currentdict end definefont pop } bind def\n"
    "% the height of the current font's capitals\n"
    "/CAP { gsave newpath 0 0 moveto (H) true charpath flattenpath pathbbox grestore\n"
    "  4 1 roll pop pop pop } bind def\n"
    "% string fraction J: shows the string with that share of its width left of\n"
    "% the origin and the middle of its capitals on the origin\n"
    "/J { 1 index stringwidth pop mul neg CAP -0.5 mul moveto show } bind def\n"
    "%%EndProlog\n";

// The page's box on the sheet as it lies in the printer, whose coordinates
// stay upright: a landscape page is turned counter-clockwise onto it.
std::string bounding_box(const postscript_page& p) {
  auto box = [](int left, int bottom, int right, int top) {
    return std::to_string(left) + " " + std::to_string(bottom) + " " + std::to_string(right) + " " +
           std::to_string(top);
  };
  const int left = p.x_offset, bottom = p.y_offset;
  const int right = left + p.width_points, top = bottom + p.height_points;
  if (!p.landscape) return box(left, bottom, right, top);
  // Matches the "90 rotate 0 -612 translate" of document(), which takes (x, y) to (612 - y, x). A
  // 720 by 540 page at offset 36, 36 spans x 36 to 756 and y 36 to 576, which gives the box 36 36
  // 576 756.
  return box(kSheetWidth - top, left, kSheetWidth - bottom, right);
}

// The colour is packed as 0xRRGGBB and setrgbcolor takes shares of 1: 0xFF8000 gives 1, 128/255
// and 0.
std::string colour_text(std::uint32_t rgb) {
  auto channel = [rgb](int shift) { return fixed_text(((rgb >> shift) & 0xFFu) / 255.0, 4); };
  return channel(16) + " " + channel(8) + " " + channel(0);
}

}  // namespace

std::string postscript_font_name(const text_style& style) {
  // Bold counts 1 and italic 2, so each table must keep the order plain, bold, italic, bold
  // italic.
  const int variant = (style.bold ? 1 : 0) + (style.italic ? 2 : 0);
  switch (style.family) {
    case font_family::kCourier: {
      static const char* const names[] = {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"};
      return names[variant];
    }
    case font_family::kTimes: {
      static const char* const names[] = {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"};
      return names[variant];
    }
    case font_family::kHelvetica:
      // Helvetica is looked up after the switch, so that every path returns a name.
      break;
  }
  static const char* const names[] = {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique",
                                      "Helvetica-BoldOblique"};
  return names[variant];
}

std::string postscript_string(const std::string& latin1) {
  static const char kOctal[] = "01234567";
  std::string out = "(";
  for (char c : latin1) {
    // Unsigned, because a negative char would give a wrong index into kOctal when shifted.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '(' || c == ')' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte > 0x7E) {
      out += '\\';
      // Always three digits, so that a digit following in the text is not read as part of the
      // escape: byte 0xE9 becomes \351.
      out += kOctal[byte >> 6];
      out += kOctal[(byte >> 3) & 7];
      out += kOctal[byte & 7];
    } else {
      out += c;
    }
  }
  return out + ")";
}

// Turns fractions of the page into device units, x by the width and y by the height; y is not
// flipped, as PostScript's y grows upwards too.
std::string PostScriptCanvas::point(double x, double y) const {
  return fixed_text(x * device_width(), 1) + " " + fixed_text(y * device_height(), 1);
}

// Limits to four times the longer page side, 28800 for a side of 7200. Infinities and NaN become
// 0, which text() then refuses to draw.
double PostScriptCanvas::clamped_size(double device_units) const {
  const double largest = kLargestSizeInPages * std::max(device_width(), device_height());
  return std::isfinite(device_units) ? std::clamp(device_units, -largest, largest) : 0.0;
}

// Writes the collected path into the body. Whatever changes the pen or paints calls this first, so
// that the lines drawn so far keep their own width and colour and stay beneath later fills.
void PostScriptCanvas::stroke_path() {
  const std::vector<graph_point> points = path_.take();
  if (points.empty()) return;
  body_ << "newpath " << point(points[0].x, points[0].y) << " M\n";
  for (std::size_t i = 1; i < points.size(); ++i) body_ << point(points[i].x, points[i].y) << " L\n";
  body_ << "S\n";
}

void PostScriptCanvas::begin_page() {
  body_.str("");
  fonts_.clear();
  // A path still pending is dropped here, not stroked.
  path_ = pen_path();
}

// Without this the last lines would be missing, since document() writes only the body and does not
// look at the pending path.
void PostScriptCanvas::end_page() { stroke_path(); }

void PostScriptCanvas::set_line_width(int device_units) {
  stroke_path();
  // At least 1, because PostScript takes a width of 0 as the thinnest line of the device, which
  // hardly shows on a fine printer.
  body_ << std::max(1, device_units) << " LW\n";
}

void PostScriptCanvas::set_colour(std::uint32_t rgb) {
  stroke_path();
  body_ << colour_text(rgb) << " RGB\n";
}

void PostScriptCanvas::move_to(double x, double y) {
  stroke_path();
  path_.move_to(x, y);
}

void PostScriptCanvas::line_to(double x, double y) {
  path_.line_to(x, y);
  // Counts the points collected so far; reaching 500 writes the piece out at once.
  if (path_.size() >= kMaxPostScriptPathPoints) stroke_path();
}

void PostScriptCanvas::fill_rectangle(double x1, double y1, double x2, double y2) {
  stroke_path();
  // RF takes a corner, a width and a height, so the second corner is turned into differences.
  body_ << point(x1, y1) << " " << fixed_text((x2 - x1) * device_width(), 1) << " "
        << fixed_text((y2 - y1) * device_height(), 1) << " RF\n";
}

void PostScriptCanvas::fill_polygon(const std::vector<graph_point>& points) {
  stroke_path();
  // Fewer than three points enclose no area; the pending path has been stroked all the same.
  if (points.size() < 3) return;
  body_ << "newpath " << point(points[0].x, points[0].y) << " M\n";
  for (std::size_t i = 1; i < points.size(); ++i) body_ << point(points[i].x, points[i].y) << " L\n";
  body_ << "PF\n";
}

void PostScriptCanvas::fill_circle(double x, double y, double radius) {
  stroke_path();
  // The radius is a fraction of the page's width, not its height, and its sign is ignored.
  body_ << point(x, y) << " " << fixed_text(clamped_size(std::fabs(radius) * device_width()), 1) << " DF\n";
}

void PostScriptCanvas::text(double x, double y, const std::string& text, const text_style& style) {
  stroke_path();
  const double height = clamped_size(style.height * device_height());
  // Leaves before the font is recorded, so a text that draws nothing adds no font to the document.
  if (text.empty() || !(height > 0.0)) return;
  // Both cell sizes are fractions of the page's height, which keeps the letters' proportions on
  // any page shape. A width of 0 or less means as wide as high.
  const double width = style.width > 0.0 ? clamped_size(style.width * device_height()) : height;
  const std::string font = postscript_font_name(style);
  fonts_.insert(font);
  // The origin moves to the text's point and turns there, and J places the string around it. The
  // gsave and grestore pair keeps the shift, the turn and the font from reaching later drawing.
  // Whole turns are taken off the angle: -450 becomes -90.
  body_ << "gsave " << point(x, y) << " translate " << fixed_text(std::fmod(style.rotation, 360.0), 3)
        << " rotate\n/" << font << "-Latin1 findfont [" << fixed_text(width, 2) << " 0 0 "
        << fixed_text(height, 2) << " 0 0] makefont setfont\n"
        << postscript_string(latin1_text(text)) << " " << fixed_text(justify_fraction(style.justify), 1)
        << " J grestore\n";
}

// Changes nothing in the canvas, so it can be called again. It has to follow end_page(), which
// brings the last path into the body.
std::string PostScriptCanvas::document() const {
  const postscript_page& p = page_;
  std::ostringstream out;
  out << "%!PS-Adobe-3.0\n"
      << "%%Title: " << p.title << "\n"
      << "%%Creator: tervalix\n"
      << "%%BoundingBox: " << bounding_box(p) << "\n"
      << "%%DocumentMedia: Letter " << kSheetWidth << " " << kSheetHeight << " 0 () ()\n"
      << "%%Orientation: " << (p.landscape ? "Landscape" : "Portrait") << "\n"
      << "%%LanguageLevel: 2\n"
      << "%%Pages: 1\n";
  // The first font stands on the keyword's line and further ones on "%%+" continuation lines; with
  // no fonts the comment is left out.
  const char* resource_line = "%%DocumentNeededResources:";
  for (const std::string& font : fonts_) {
    out << resource_line << " font " << font << "\n";
    resource_line = "%%+";
  }
  // The offsets place the page on a Letter sheet, so the sheet is asked for.
  out << "%%EndComments\n"
      << kPrologue << "%%BeginSetup\n"
      << "%%BeginFeature: *PageSize Letter\n<< /PageSize [612 792] >> setpagedevice\n%%EndFeature\n";
  // Defines the "-Latin1" names that text() looks up, so this must come before the page's body.
  for (const std::string& font : fonts_)
    out << "%%IncludeResource: font " << font << "\n/" << font << "-Latin1 /" << font << " RE\n";
  out << "%%EndSetup\n"
      << "%%Page: 1 1\n"
      << "gsave\n"
      << (p.landscape ? "90 rotate 0 -" + std::to_string(kSheetWidth) + " translate\n" : "")
      << p.x_offset << " " << p.y_offset << " translate\n"
      << "1 " << kPostScriptUnitsPerPoint << " div dup scale\n"
      << "0 0 " << device_width() << " " << device_height() << " rectclip\n"
      << "1 setlinejoin 0 setlinecap\n"
      << "0 0 0 RGB 1 LW\n"
      << body_.str() << "grestore\n"
      << "showpage\n"
      << "%%Trailer\n"
      << "%%EOF\n";
  return out.str();
}

}  // namespace tervalix
