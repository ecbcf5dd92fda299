// The Windows metafile backend of the Canvas: a placeable metafile (the
// Aldus header with the page's size at 1440 units an inch) holding pens,
// solid brushes, fonts with an escapement for rotated text, text alignment,
// polylines, polygons, rectangles and ellipses.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/canvas.h"
#include "graphics/hardcopy_drivers.h"
#include "graphics/vector_output.h"

namespace tervalix {

// Device units of the metafile canvas per point (1440 an inch).
inline constexpr int kMetafileUnitsPerPoint = 20;
// The blank border around the page in the picture, in device units.
inline constexpr int kMetafileMargin = 2 * kMetafileUnitsPerPoint;

class MetafileCanvas : public Canvas {
 public:
  MetafileCanvas(int width_points, int height_points)
      : width_(width_points * kMetafileUnitsPerPoint), height_(height_points * kMetafileUnitsPerPoint) {}

  int device_width() const override { return width_; }
  int device_height() const override { return height_; }
  drawing_device device() const override { return paper_device(kMetafileDriver); }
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

  // The whole file: placeable header, metafile header, records, end record.
  std::string document() const;

 private:
  // What is selected into the device context, so that objects are made only
  // when something changes. A width of 0 is the empty pen of the fills.
  struct pen_key {
    std::uint32_t colour;
    int width;
    bool operator==(const pen_key&) const = default;
  };
  struct font_key {
    font_family family;
    bool bold, italic;
    int height, width, escapement;
    bool operator==(const font_key&) const = default;
  };
  enum object_kind { kPen, kBrush, kFont, kObjectKinds };

  void record(std::uint16_t function, const std::vector<std::uint16_t>& parameters);
  void replace_object(object_kind kind, std::uint16_t function, const std::vector<std::uint16_t>& parameters);
  void select_pen(const pen_key& pen);
  void select_brush(std::uint32_t colour);
  void select_font(const font_key& font);
  void select_fill();
  void set_background_mode(std::uint16_t mode);
  void draw_path();
  std::int16_t device_x(double x) const;
  std::int16_t device_y(double y) const;

  int width_;
  int height_;
  std::vector<std::uint16_t> records_;
  std::size_t largest_record_ = 0;
  std::vector<bool> slots_;                  // object table: slot in use
  std::array<int, kObjectKinds> selected_{};  // slot of the selected object + 1, 0 none
  pen_key pen_{0, 0};
  std::uint32_t brush_ = 0;
  font_key font_{};
  std::uint32_t text_colour_ = 0;
  std::uint16_t text_align_ = 0;
  std::uint16_t background_mode_ = 0;
  std::uint32_t colour_ = 0;
  int line_width_ = 1;
  pen_path path_;
};

}  // namespace tervalix
