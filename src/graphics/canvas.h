// The recording canvas, through which the graphics interpreter draws: it
// keeps the calls as a display list, which any other Canvas (see
// platform/graph_canvas.h) then draws by replaying it. It answers the device
// questions for the device the drawing is made for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/graph_canvas.h"

namespace tervalix {

// Records every call into a display list: the screen's canvas (the list is
// then painted by the platform) and the canvas of the tests. Moves are not
// recorded; a line that starts where the last polyline ends continues it,
// one that starts elsewhere begins a new run of that polyline record (or a
// record of its own, when more lines were announced than the record has room
// for), and a width or colour is recorded only when it changes.
class RecordingCanvas : public Canvas {
 public:
  RecordingCanvas(int width, int height, drawing_device device = screen_device())
      : width_(width), height_(height), device_(device) {}

  int device_width() const override { return width_; }
  int device_height() const override { return height_; }
  drawing_device device() const override { return device_; }
  void begin_page() override;
  void end_page() override;
  void set_line_width(int device_units) override;
  void set_colour(std::uint32_t rgb) override;
  void move_to(double x, double y) override;
  void line_to(double x, double y) override;
  // The room is made in the polyline record that the next line goes into.
  void expect_lines(std::size_t count) override { expected_lines_ = count; }
  void fill_rectangle(double x1, double y1, double x2, double y2) override;
  void fill_polygon(const std::vector<graph_point>& points) override;
  void fill_circle(double x, double y, double radius) override;
  void text(double x, double y, const std::string& text, const text_style& style) override;

  const display_list& calls() const { return calls_; }
  // Hands the display list over; the canvas is left empty.
  display_list take_calls() { return std::move(calls_); }

 private:
  // The next line begins a run, and the last record lacks room for the
  // expected lines: it goes into a new record, which replays as the same runs.
  bool opens_record_for(std::size_t expected) const;

  int width_;
  int height_;
  drawing_device device_;
  display_list calls_;
  graph_point position_;
  std::size_t expected_lines_ = 0;
  // The line width and colour last recorded (none yet: -1).
  int line_width_ = -1;
  std::int64_t colour_ = -1;
};

}  // namespace tervalix
