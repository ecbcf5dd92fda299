// Canvases of the graphics interpreter's own: the recording canvas, which
// keeps the calls as a display list that any other Canvas (see
// platform/graph_canvas.h) then draws by replaying it; the digest canvas,
// which keeps only a digest of them; a canvas that draws onto another as the
// drawing for a given device; one that hands its calls to two others; the
// measuring canvases, which keep only the box a drawing's ink covers or the
// size of its smallest text; and, for hard copies, one that draws onto
// another moved by a given distance. The recording, digest and measuring
// canvases answer the device questions for the device the drawing is made
// for.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/graph_canvas.h"

namespace tervalix {

// Records every call into a display list (the canvas of the tests). A list
// grows with the number of shapes drawn, so a drawing of a graph file is
// painted straight onto its device instead. Moves are not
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

// Keeps a digest of every call in place of the calls: two drawings with the
// same digest are the same drawing, but for a chance of one in 2^64. It tells
// whether a graph drawn again needs painting again at a cost that does not
// grow with its shapes.
class DigestCanvas : public Canvas {
 public:
  DigestCanvas(int width, int height, drawing_device device = screen_device())
      : width_(width), height_(height), device_(device) {}

  int device_width() const override { return width_; }
  int device_height() const override { return height_; }
  drawing_device device() const override { return device_; }
  void begin_page() override { mix_call(draw_call::kBeginPage); }
  void end_page() override { mix_call(draw_call::kEndPage); }
  void set_line_width(int device_units) override;
  void set_colour(std::uint32_t rgb) override;
  void move_to(double x, double y) override;
  void line_to(double x, double y) override;
  void fill_rectangle(double x1, double y1, double x2, double y2) override;
  void fill_polygon(const std::vector<graph_point>& points) override;
  void fill_circle(double x, double y, double radius) override;
  void text(double x, double y, const std::string& text, const text_style& style) override;

  std::uint64_t digest() const { return digest_; }

 private:
  // Calls that are not drawing calls of a list: a move and a line.
  static constexpr int kMove = 100, kLine = 101;

  void mix(std::uint64_t word);
  void mix(double value);
  void mix_call(int kind) { mix(static_cast<std::uint64_t>(kind)); }

  int width_;
  int height_;
  drawing_device device_;
  std::uint64_t digest_ = 0;
};

// Draws onto the target canvas as the drawing for the device, handing the
// calls on as they come, the way a replay of their recording would: a width
// or colour only where it changes, and a move only as the start of a line
// that does not begin where the last one ended. Nothing is kept, so a
// drawing of any number of shapes costs the target's memory alone.
class ForwardingCanvas : public Canvas {
 public:
  ForwardingCanvas(Canvas& target, drawing_device device) : target_(target), device_(device) {}

  int device_width() const override { return target_.device_width(); }
  int device_height() const override { return target_.device_height(); }
  drawing_device device() const override { return device_; }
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

 private:
  // A call other than a line: the next line starts with a move.
  void break_lines() { joined_ = false; }

  Canvas& target_;
  drawing_device device_;
  graph_point position_;
  // Whether the next line continues the last one handed on: nothing else
  // came between them and it starts where that one ended.
  bool joined_ = false;
  // The line width and colour last handed on (none yet: -1).
  int line_width_ = -1;
  std::int64_t colour_ = -1;
};

// Hands every call to two canvases, in turn: a drawing painted and digested
// in one pass. The device is the first's.
class TeeCanvas : public Canvas {
 public:
  TeeCanvas(Canvas& first, Canvas& second) : first_(first), second_(second) {}

  int device_width() const override { return first_.device_width(); }
  int device_height() const override { return first_.device_height(); }
  drawing_device device() const override { return first_.device(); }
  void begin_page() override;
  void end_page() override;
  void set_line_width(int device_units) override;
  void set_colour(std::uint32_t rgb) override;
  void move_to(double x, double y) override;
  void line_to(double x, double y) override;
  void expect_lines(std::size_t count) override;
  void fill_rectangle(double x1, double y1, double x2, double y2) override;
  void fill_polygon(const std::vector<graph_point>& points) override;
  void fill_circle(double x, double y, double radius) override;
  void text(double x, double y, const std::string& text, const text_style& style) override;

 private:
  template <class Call>
  void both(Call call) {
    call(first_);
    call(second_);
  }

  Canvas& first_;
  Canvas& second_;
};

// A canvas that keeps nothing of a drawing but what a measure of it needs:
// each measure overrides the calls it reads. It answers the device
// questions for the device the drawing is made for.
class MeasuringCanvas : public Canvas {
 public:
  MeasuringCanvas(int width, int height, drawing_device device) : width_(width), height_(height), device_(device) {}

  int device_width() const override { return width_; }
  int device_height() const override { return height_; }
  drawing_device device() const override { return device_; }
  void begin_page() override {}
  void end_page() override {}
  void set_line_width(int) override {}
  void set_colour(std::uint32_t) override {}
  void move_to(double, double) override {}
  void line_to(double, double) override {}
  void fill_rectangle(double, double, double, double) override {}
  void fill_polygon(const std::vector<graph_point>&) override {}
  void fill_circle(double, double, double) override {}
  void text(double, double, const std::string&, const text_style&) override {}

 protected:
  int width_;
  int height_;

 private:
  drawing_device device_;
};

// The box a drawing's ink covers on the drawable, in its fractions (y
// upwards), cut to the drawable. Empty when nothing was drawn on it.
struct ink_box {
  double left = 1.0, bottom = 1.0, right = 0.0, top = 0.0;
  bool empty() const { return right < left || top < bottom; }
};

// Keeps only the box round what a drawing makes visible: lines, fills and
// texts in any colour but the page's white (an ERASE), texts by the letters
// the painter draws.
class InkBoxCanvas : public MeasuringCanvas {
 public:
  using MeasuringCanvas::MeasuringCanvas;

  void set_colour(std::uint32_t rgb) override { inked_ = rgb != 0xFFFFFF; }
  void move_to(double x, double y) override { position_ = {x, y}; }
  void line_to(double x, double y) override;
  void fill_rectangle(double x1, double y1, double x2, double y2) override;
  void fill_polygon(const std::vector<graph_point>& points) override;
  void fill_circle(double x, double y, double radius) override;
  void text(double x, double y, const std::string& text, const text_style& style) override;

  ink_box box() const;

 private:
  void take(double x, double y);

  bool inked_ = true;  // the colour is not the page's
  graph_point position_;
  ink_box box_;
};

// Keeps only the height of the capitals of the smallest text a drawing
// shows, in device units (0 when it shows no text): how readable the drawing
// is at the canvas's size.
class SmallestTextCanvas : public MeasuringCanvas {
 public:
  SmallestTextCanvas(int width, int height, drawing_device device = screen_device())
      : MeasuringCanvas(width, height, device) {}

  void text(double x, double y, const std::string& text, const text_style& style) override;

  double smallest_capitals() const { return smallest_; }

 private:
  double smallest_ = 0.0;
};

// Draws onto the target with every position moved by (dx, dy) fractions of
// the drawable; sizes stay as they are.
class ShiftingCanvas : public Canvas {
 public:
  ShiftingCanvas(Canvas& target, double dx, double dy) : target_(target), dx_(dx), dy_(dy) {}

  int device_width() const override { return target_.device_width(); }
  int device_height() const override { return target_.device_height(); }
  drawing_device device() const override { return target_.device(); }
  void begin_page() override { target_.begin_page(); }
  void end_page() override { target_.end_page(); }
  void set_line_width(int device_units) override { target_.set_line_width(device_units); }
  void set_colour(std::uint32_t rgb) override { target_.set_colour(rgb); }
  void move_to(double x, double y) override { target_.move_to(x + dx_, y + dy_); }
  void line_to(double x, double y) override { target_.line_to(x + dx_, y + dy_); }
  void expect_lines(std::size_t count) override { target_.expect_lines(count); }
  void fill_rectangle(double x1, double y1, double x2, double y2) override {
    target_.fill_rectangle(x1 + dx_, y1 + dy_, x2 + dx_, y2 + dy_);
  }
  void fill_polygon(const std::vector<graph_point>& points) override;
  void fill_circle(double x, double y, double radius) override { target_.fill_circle(x + dx_, y + dy_, radius); }
  void text(double x, double y, const std::string& text, const text_style& style) override {
    target_.text(x + dx_, y + dy_, text, style);
  }

 private:
  Canvas& target_;
  double dx_;
  double dy_;
};

}  // namespace tervalix
