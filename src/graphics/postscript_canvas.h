// The PostScript backend of the Canvas: one page of an encapsulated-style
// PostScript document with DSC comments, the graph's page of width x height
// points placed at the given offset on a Letter sheet (turned for a landscape
// page), RGB colour, lines,
// fills, discs and justified, rotated text in the standard Courier,
// Helvetica and Times faces.
#pragma once

#include <cstdint>
#include <set>
#include <sstream>
#include <string>

#include "graphics/canvas.h"
#include "graphics/hardcopy_drivers.h"
#include "graphics/vector_output.h"

namespace tervalix {

// Device units of the PostScript canvas per point.
inline constexpr int kPostScriptUnitsPerPoint = 10;

struct postscript_page {
  int width_points = 0;
  int height_points = 0;
  int x_offset = 0;  // lower left corner of the graph's page on the sheet, in
  int y_offset = 0;  // points, on the sheet as the page is turned
  bool landscape = false;  // the sheet turned a quarter, its long side across
  std::string title;
};

class PostScriptCanvas : public Canvas {
 public:
  explicit PostScriptCanvas(const postscript_page& page) : page_(page) {}

  int device_width() const override { return page_.width_points * kPostScriptUnitsPerPoint; }
  int device_height() const override { return page_.height_points * kPostScriptUnitsPerPoint; }
  drawing_device device() const override { return paper_device(kPostScriptDriver); }
  void begin_page() override;
  void end_page() override;
  void set_line_width(int device_units) override;
  void set_colour(std::uint32_t rgb) override;
  void move_to(double x, double y) override;
  void line_to(double x, double y) override;
  void fill_rectangle(double x1, double y1, double x2, double y2) override;
  void fill_polygon(const std::vector<graph_point>& points) override;
  void fill_circle(double x, double y, double radius) override;
  void text(double x, double y, const std::string& text, const text_style& style) override;

  // The whole document: header, prologue, the page drawn so far, trailer.
  std::string document() const;

 private:
  void stroke_path();
  std::string point(double x, double y) const;
  double clamped_size(double device_units) const;

  postscript_page page_;
  std::ostringstream body_;
  std::set<std::string> fonts_;
  pen_path path_;
};

// The standard font of a text style, e.g. "Times-BoldItalic".
std::string postscript_font_name(const text_style& style);

// A text as a PostScript string literal: parentheses, backslashes and bytes
// outside printable ASCII escaped.
std::string postscript_string(const std::string& latin1);

}  // namespace tervalix
