// The one interface through which the graphics interpreter draws. Every
// output device (the screen's display list, raster images, PostScript, the
// metafile, the printer) is a Canvas; the interpreter never asks which one it
// draws on. Coordinates are fractions 0..1 of the drawable, y upwards; line
// widths are in device units of the drawable (see platform/graph_canvas.h for
// text sizes and the reference point of a text).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/graph_canvas.h"

namespace tervalix {

class Canvas {
 public:
  virtual ~Canvas() = default;

  // Size of the drawable in device units (pixels, points, ...).
  virtual int device_width() const = 0;
  virtual int device_height() const = 0;

  virtual void begin_page() = 0;
  virtual void end_page() = 0;
  virtual void set_line_width(int device_units) = 0;
  virtual void set_colour(std::uint32_t rgb) = 0;
  virtual void move_to(double x, double y) = 0;
  virtual void line_to(double x, double y) = 0;
  virtual void fill_rectangle(double x1, double y1, double x2, double y2) = 0;
  virtual void fill_polygon(const std::vector<graph_point>& points) = 0;
  // radius as a fraction of the drawable's width
  virtual void fill_circle(double x, double y, double radius) = 0;
  virtual void text(double x, double y, const std::string& text, const text_style& style) = 0;
};

// Records every call into a display list: the screen's canvas (the list is
// then painted by the platform) and the canvas of the tests.
class RecordingCanvas : public Canvas {
 public:
  RecordingCanvas(int width, int height) : width_(width), height_(height) {}

  int device_width() const override { return width_; }
  int device_height() const override { return height_; }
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

  const display_list& calls() const { return calls_; }

 private:
  int width_;
  int height_;
  display_list calls_;
};

}  // namespace tervalix
