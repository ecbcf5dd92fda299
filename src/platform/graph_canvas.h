// The drawing vocabulary of a graph and the Qt painter that shows it.
//
// A graph is drawn as a display list: a sequence of drawing calls in the kit's
// coordinates, fractions 0..1 of the drawable in each direction with y
// upwards. The painter turns a display list into a raster image of any size,
// so the same list serves the screen, raster files and the printer.
//
// Text: a text's size is relative to the drawable's height so that screen and
// paper match: a character cell is `height` x drawable height high, and its
// width is stretched by `width` / `height`. Its reference point (x, y) is the
// text's left end, centre or right end by its justification, and vertically
// the middle of its capital letters; a rotation (degrees, counter-clockwise)
// turns the text about that point.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/graph_point.h"

class QImage;
class QPainter;

namespace tervalix {

// The three faces a graph can ask for.
enum class font_family : int { kCourier = 0, kHelvetica = 1, kTimes = 2 };

struct text_style {
  font_family family = font_family::kHelvetica;
  bool bold = false;
  bool italic = false;
  double width = 0.025;   // character width, fraction of the drawable's height
  double height = 0.025;  // character height, fraction of the drawable's height
  char justify = 'C';     // 'L', 'C' or 'R'
  double rotation = 0.0;  // degrees, counter-clockwise

  bool operator==(const text_style&) const = default;
};

// One drawing call. Which fields count depends on the kind. A list records
// the line width and the colour only where they change, and lines as
// polylines: a line that starts where the last one ended continues it, and
// one that starts elsewhere begins a new run of the same polyline record, so
// that thousands of separate lines (error bars) are one record.
struct draw_call {
  enum Kind : int {
    kBeginPage,      // (no fields) a fresh white page
    kEndPage,        // (no fields)
    kLineWidth,      // width: in device units of the drawable
    kColour,         // colour: 0xRRGGBB
    kPolyline,       // points: lines from each point to the next within a run (see run_starts)
    kFillRectangle,  // x1, y1, x2, y2: corners
    kFillPolygon,    // points
    kFillCircle,     // x1, y1 centre; radius as a fraction of the drawable's width
    kText,           // x1, y1 reference point; text; style
  };
  Kind kind = kBeginPage;
  double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
  double radius = 0.0;
  int width = 1;
  std::uint32_t colour = 0;
  std::vector<graph_point> points;
  // kPolyline: the indexes of the points after the first that begin a new
  // run; no line leads to them. Empty: one run.
  std::vector<std::size_t> run_starts;
  std::string text;
  text_style style;

  bool operator==(const draw_call&) const = default;
};

using display_list = std::vector<draw_call>;

// What a drawing asks of the device it is made for. The screen shows the
// graph's notes (TEXT lines) and is where the pointer and crosshair work;
// paper takes line widths to a tenth of a device unit before rounding them
// to whole units.
struct drawing_device {
  int driver = 0;  // the hard-copy driver the drawing is made for; 0 the screen
  bool tenth_unit_widths = false;
  bool shows_notes = true;
  bool follows_pointer = true;
};

inline drawing_device screen_device() { return drawing_device(); }
inline drawing_device paper_device(int driver) { return drawing_device{driver, true, false, false}; }

// The one interface through which graphs are drawn. Every output device (the
// display list, the Qt painter of the screen, raster images and the printer,
// PostScript, the metafile) is a Canvas, and one replay hands a display list
// to any of them. Coordinates and sizes are those of draw_call.
class Canvas {
 public:
  virtual ~Canvas() = default;

  // Size of the drawable in device units (pixels, points, ...).
  virtual int device_width() const = 0;
  virtual int device_height() const = 0;
  virtual drawing_device device() const { return screen_device(); }

  virtual void begin_page() = 0;
  virtual void end_page() = 0;
  virtual void set_line_width(int device_units) = 0;
  virtual void set_colour(std::uint32_t rgb) = 0;
  virtual void move_to(double x, double y) = 0;
  virtual void line_to(double x, double y) = 0;
  // Lines from each point to the next (at least two points).
  virtual void polyline(std::span<const graph_point> points);
  // A polyline record (see draw_call): each of its runs as polyline draws it.
  virtual void polyline_record(const draw_call& call);
  // About count lines follow: a canvas that keeps what it draws may make
  // room for them at once. Drawing is the same without it.
  virtual void expect_lines(std::size_t count) { static_cast<void>(count); }
  virtual void fill_rectangle(double x1, double y1, double x2, double y2) = 0;
  virtual void fill_polygon(const std::vector<graph_point>& points) = 0;
  // radius as a fraction of the drawable's width
  virtual void fill_circle(double x, double y, double radius) = 0;
  virtual void text(double x, double y, const std::string& text, const text_style& style) = 0;
};

// The runs of a polyline record, each a polyline of its own, in order:
// handed to `visit` one by one, or gathered in a list.
template <class Visit>
void for_each_polyline_run(const draw_call& call, Visit visit) {
  const std::span<const graph_point> points(call.points);
  std::size_t start = 0;
  for (const std::size_t next : call.run_starts) {
    visit(points.subspan(start, next - start));
    start = next;
  }
  visit(points.subspan(start));
}
std::vector<std::span<const graph_point>> polyline_runs(const draw_call& call);

// Hands every call of the list to the canvas, in order; a polyline record
// as one polyline_record call.
void replay_display_list(const display_list& list, Canvas& canvas);

// A drawing call of the given kind at the given coordinates.
inline draw_call make_draw_call(draw_call::Kind kind, double x1 = 0.0, double y1 = 0.0, double x2 = 0.0,
                                double y2 = 0.0) {
  draw_call call;
  call.kind = kind;
  call.x1 = x1;
  call.y1 = y1;
  call.x2 = x2;
  call.y2 = y2;
  return call;
}

// A graph drawn afresh onto the canvas it is handed, which paints it as it
// comes: no list of its shapes is kept, so painting costs the memory of the
// image alone, whatever the number of shapes.
using graph_painting = std::function<void(Canvas&)>;

// Paints the graph onto a painter whose device is width x height device
// units, or into the image (its size is the drawable).
void paint_graph(const graph_painting& paint, QPainter& painter, int width, int height);
void paint_graph(const graph_painting& paint, QImage& image);

// Paints the list onto a painter whose device is width x height device units.
void paint_display_list(const display_list& list, QPainter& painter, int width, int height);
// Paints the list into the image (its size is the drawable).
void paint_display_list(const display_list& list, QImage& image);

// The advance of a text and the height of its capitals, in device units, as
// the painter draws it on a drawable drawable_height device units high.
struct text_extent {
  double advance = 0.0;
  double cap_height = 0.0;
};
text_extent measure_text(const std::string& text, const text_style& style, int drawable_height);

// A rectangle on the drawable in device units, y downwards.
struct device_box {
  double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
};
// The box the letters of a text call cover when the painter draws it on a
// drawable of width x height device units (a turned text: the box round it).
device_box text_ink_box(const draw_call& call, int width, int height);

// Renders the list into a width x height image and writes it as a PNG (or any
// format Qt knows from the file's extension). Returns false on failure.
bool write_display_list_image(const display_list& list, int width, int height, const std::string& path);

// Shows a graph in the main window's graph area (its size comes from
// graph_area_size), painted into an image of width x height. The image of the
// last graph is kept with the digest the caller gives of its drawing, so that
// a graph of the same digest at the same size is not painted again.
void show_graph_in_graph_area(std::uint64_t digest, int width, int height, const graph_painting& paint);
// A graph painted as a graph_painting paints it, giving the digest of its
// drawing.
using digested_painting = std::function<std::uint64_t(Canvas&)>;
// Shows a graph that is new since the last one shown, painted at once; the
// digest its painting gives is kept with its image as show_graph_in_graph_area
// keeps the digest it is given.
void show_new_graph_in_graph_area(int width, int height, const digested_painting& paint);
// Forgets the graph shown and its image: the next graph shown is painted,
// whatever its digest (a test or benchmark that paints one graph again).
void forget_shown_graph();

// Draws a line across the whole graph shown in the graph area in exclusive-or
// over its image, so that drawing the same line again removes it: vertical at
// the fraction `at` of the width from the left, or horizontal at the fraction
// `at` of the height from the bottom. Showing a graph removes every such line.
void xor_graph_marker_line(bool vertical, double at);
// The colour (0xRRGGBB) of a pixel of the graph area's image as shown, lines
// drawn over it included; 0 outside the image.
std::uint32_t shown_graph_pixel(int x, int y);

}  // namespace tervalix
