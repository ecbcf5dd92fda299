// The Windows metafile writer. Records are kept as 16-bit words while the
// graph is drawn; document() puts the placeable header and the metafile
// header (which need the total size, the largest record and the size of the
// object table) ahead of them. Logical coordinates run from the top left
// corner, y downwards, one unit a twentieth of a point. Pens, brushes and
// fonts are made when the drawing needs a different one, selected, and the
// one they replace is deleted, so the object table stays small.
#include "graphics/metafile_canvas.h"

#include <algorithm>
#include <cmath>

namespace tervalix {
namespace {

enum : std::uint16_t {
  kEndOfFile = 0x0000,
  kSetBackgroundMode = 0x0102,
  kSetPolyFillMode = 0x0106,
  kSetTextColour = 0x0209,
  kSetTextAlign = 0x012E,
  kSetWindowOrigin = 0x020B,
  kSetWindowExtent = 0x020C,
  kSelectObject = 0x012D,
  kDeleteObject = 0x01F0,
  kCreatePen = 0x02FA,
  kCreateFont = 0x02FB,
  kCreateBrush = 0x02FC,
  kPolygon = 0x0324,
  kPolyline = 0x0325,
  kRectangle = 0x041B,
  kEllipse = 0x0418,
  kTextOut = 0x0521,
};

constexpr std::uint16_t kTransparent = 1;
constexpr std::uint16_t kOpaque = 2;
constexpr std::uint16_t kWinding = 2;
constexpr std::uint16_t kSolidPen = 0;
constexpr std::uint16_t kEmptyPen = 5;
constexpr std::uint16_t kSolidBrush = 0;
constexpr std::uint16_t kAlignBaseline = 24;
constexpr std::uint16_t kAlignCentre = 6;
constexpr std::uint16_t kAlignRight = 2;
constexpr std::size_t kMaxMetafilePathPoints = 4000;

std::uint16_t word(int value) { return static_cast<std::uint16_t>(static_cast<std::int16_t>(value)); }

// A coordinate or size as a 16-bit logical unit: clamped first, since rounding a
// value beyond the range of long has no defined result.
std::int16_t coordinate(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<std::int16_t>(std::lround(std::clamp(value, -32767.0, 32767.0)));
}

// COLORREF: red in the low byte, blue in the third.
void push_colour(std::vector<std::uint16_t>& words, std::uint32_t rgb) {
  const std::uint32_t ref = ((rgb >> 16) & 0xFFu) | (rgb & 0xFF00u) | ((rgb & 0xFFu) << 16);
  words.push_back(static_cast<std::uint16_t>(ref & 0xFFFFu));
  words.push_back(static_cast<std::uint16_t>(ref >> 16));
}

void push_bytes(std::vector<std::uint16_t>& words, const std::string& bytes, std::size_t length) {
  for (std::size_t i = 0; i < length; i += 2) {
    const auto low = i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u;
    const auto high = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0u;
    words.push_back(static_cast<std::uint16_t>(low | (high << 8)));
  }
}

void put_word(std::string& out, std::uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

void put_dword(std::string& out, std::uint32_t value) {
  put_word(out, static_cast<std::uint16_t>(value & 0xFFFFu));
  put_word(out, static_cast<std::uint16_t>(value >> 16));
}

struct face {
  const char* name;
  std::uint8_t pitch_and_family;
  double cap_height;  // height of the capitals as a share of the em
};

face face_of(font_family family) {
  switch (family) {
    case font_family::kCourier: return {"Courier New", 0x31, 0.57};  // modern, fixed pitch
    case font_family::kTimes: return {"Times New Roman", 0x12, 0.66};  // roman, variable pitch
    case font_family::kHelvetica: break;
  }
  return {"Arial", 0x22, 0.72};  // swiss, variable pitch
}

}  // namespace

std::int16_t MetafileCanvas::device_x(double x) const { return coordinate(x * width_); }

std::int16_t MetafileCanvas::device_y(double y) const { return coordinate((1.0 - y) * height_); }

void MetafileCanvas::record(std::uint16_t function, const std::vector<std::uint16_t>& parameters) {
  const std::size_t size = 3 + parameters.size();
  records_.push_back(static_cast<std::uint16_t>(size & 0xFFFFu));
  records_.push_back(static_cast<std::uint16_t>(size >> 16));
  records_.push_back(function);
  records_.insert(records_.end(), parameters.begin(), parameters.end());
  largest_record_ = std::max(largest_record_, size);
}

void MetafileCanvas::replace_object(object_kind kind, std::uint16_t function,
                                    const std::vector<std::uint16_t>& parameters) {
  // A new object takes the lowest free slot of the table, as the reader's
  // device context assigns them.
  const auto free_slot = std::find(slots_.begin(), slots_.end(), false);
  const std::size_t slot = static_cast<std::size_t>(free_slot - slots_.begin());
  if (free_slot == slots_.end()) slots_.push_back(true);
  else *free_slot = true;
  record(function, parameters);
  record(kSelectObject, {static_cast<std::uint16_t>(slot)});
  if (selected_[kind] != 0) {
    const auto old = static_cast<std::size_t>(selected_[kind] - 1);
    record(kDeleteObject, {static_cast<std::uint16_t>(old)});
    slots_[old] = false;
  }
  selected_[kind] = static_cast<int>(slot) + 1;
}

void MetafileCanvas::select_pen(const pen_key& pen) {
  if (selected_[kPen] != 0 && pen == pen_) return;
  pen_ = pen;
  std::vector<std::uint16_t> parameters = {pen.width > 0 ? kSolidPen : kEmptyPen, word(pen.width), 0};
  push_colour(parameters, pen.colour);
  replace_object(kPen, kCreatePen, parameters);
}

void MetafileCanvas::select_brush(std::uint32_t colour) {
  if (selected_[kBrush] != 0 && colour == brush_) return;
  brush_ = colour;
  std::vector<std::uint16_t> parameters = {kSolidBrush};
  push_colour(parameters, colour);
  parameters.push_back(0);
  replace_object(kBrush, kCreateBrush, parameters);
}

void MetafileCanvas::select_font(const font_key& font) {
  if (selected_[kFont] != 0 && font == font_) return;
  font_ = font;
  const face f = face_of(font.family);
  std::vector<std::uint16_t> parameters = {word(-font.height), word(font.width), word(font.escapement),
                                           word(font.escapement), word(font.bold ? 700 : 400),
                                           static_cast<std::uint16_t>(font.italic ? 1 : 0),
                                           0,  // no strike-out, ANSI character set
                                           0,  // default output and clipping precision
                                           static_cast<std::uint16_t>(f.pitch_and_family << 8)};
  push_bytes(parameters, f.name, 32);
  replace_object(kFont, kCreateFont, parameters);
}

// Texts are drawn on a transparent background, so that they hide nothing
// under them; fills keep the opaque default, which some readers take for the
// brush's own opacity.
void MetafileCanvas::set_background_mode(std::uint16_t mode) {
  if (background_mode_ == mode) return;
  background_mode_ = mode;
  record(kSetBackgroundMode, {mode});
}

void MetafileCanvas::select_fill() {
  set_background_mode(kOpaque);
  select_pen({colour_, 0});
  select_brush(colour_);
}

void MetafileCanvas::draw_path() {
  const std::vector<graph_point> points = path_.take();
  if (points.empty()) return;
  select_pen({colour_, std::max(1, line_width_)});
  std::vector<std::uint16_t> parameters = {static_cast<std::uint16_t>(points.size())};
  for (const graph_point& p : points) {
    parameters.push_back(word(device_x(p.x)));
    parameters.push_back(word(device_y(p.y)));
  }
  record(kPolyline, parameters);
}

void MetafileCanvas::begin_page() {
  records_.clear();
  largest_record_ = 0;
  slots_.clear();
  selected_ = {};
  text_colour_ = 0;  // a device context starts with black text, aligned top left
  text_align_ = 0;
  path_ = pen_path();
  // The page lies inside a margin, so that lines on its edges keep their
  // whole width within the picture.
  record(kSetWindowOrigin, {word(-kMetafileMargin), word(-kMetafileMargin)});
  record(kSetWindowExtent, {word(height_ + 2 * kMetafileMargin), word(width_ + 2 * kMetafileMargin)});
  background_mode_ = kOpaque;
  record(kSetPolyFillMode, {kWinding});
}

void MetafileCanvas::end_page() { draw_path(); }

void MetafileCanvas::set_line_width(int device_units) {
  draw_path();
  line_width_ = device_units;
}

void MetafileCanvas::set_colour(std::uint32_t rgb) {
  draw_path();
  colour_ = rgb;
}

void MetafileCanvas::move_to(double x, double y) {
  draw_path();
  path_.move_to(x, y);
}

void MetafileCanvas::line_to(double x, double y) {
  path_.line_to(x, y);
  if (path_.size() >= kMaxMetafilePathPoints) draw_path();
}

void MetafileCanvas::fill_rectangle(double x1, double y1, double x2, double y2) {
  draw_path();
  select_fill();
  record(kRectangle, {word(std::max(device_y(y1), device_y(y2))), word(std::max(device_x(x1), device_x(x2))),
                      word(std::min(device_y(y1), device_y(y2))), word(std::min(device_x(x1), device_x(x2)))});
}

void MetafileCanvas::fill_polygon(const std::vector<graph_point>& points) {
  draw_path();
  if (points.size() < 3) return;
  select_fill();
  std::vector<std::uint16_t> parameters = {
      static_cast<std::uint16_t>(std::min<std::size_t>(points.size(), kMaxMetafilePathPoints))};
  for (std::size_t i = 0; i < points.size() && i < kMaxMetafilePathPoints; ++i) {
    parameters.push_back(word(device_x(points[i].x)));
    parameters.push_back(word(device_y(points[i].y)));
  }
  record(kPolygon, parameters);
}

void MetafileCanvas::fill_circle(double x, double y, double radius) {
  draw_path();
  select_fill();
  const double r = std::fabs(radius);
  record(kEllipse, {word(device_y(y - r * width_ / height_)), word(device_x(x + r)),
                    word(device_y(y + r * width_ / height_)), word(device_x(x - r))});
}

void MetafileCanvas::text(double x, double y, const std::string& text, const text_style& style) {
  draw_path();
  const double em = style.height * height_;
  const std::string bytes = latin1_text(text);
  if (bytes.empty() || !(em >= 1.0) || bytes.size() > 0x7FFF) return;
  const double ratio = style.width > 0.0 ? style.width / style.height : 1.0;
  const double rotation = std::fmod(style.rotation, 360.0);
  font_key font{style.family, style.bold, style.italic, coordinate(em),
                std::fabs(ratio - 1.0) < 0.01 ? 0 : coordinate(0.5 * em * ratio),
                static_cast<int>(std::lround(rotation * 10.0))};
  select_font(font);
  set_background_mode(kTransparent);
  if (text_colour_ != colour_) {
    text_colour_ = colour_;
    std::vector<std::uint16_t> parameters;
    push_colour(parameters, colour_);
    record(kSetTextColour, parameters);
  }
  std::uint16_t align = kAlignBaseline;
  if (justify_fraction(style.justify) == 0.5) align |= kAlignCentre;
  if (justify_fraction(style.justify) == 1.0) align |= kAlignRight;
  if (align != text_align_) {
    text_align_ = align;
    record(kSetTextAlign, {align});
  }
  // The reference point is the middle of the capitals: the baseline lies
  // half a capital height below it, across the text's direction.
  const double half_cap = 0.5 * face_of(style.family).cap_height * em;
  const double angle = rotation * 3.14159265358979323846 / 180.0;
  const double base_x = x * width_ + half_cap * std::sin(angle);
  const double base_y = (1.0 - y) * height_ + half_cap * std::cos(angle);
  std::vector<std::uint16_t> parameters = {static_cast<std::uint16_t>(bytes.size())};
  push_bytes(parameters, bytes, bytes.size());
  parameters.push_back(word(coordinate(base_y)));
  parameters.push_back(word(coordinate(base_x)));
  record(kTextOut, parameters);
}

std::string MetafileCanvas::document() const {
  constexpr std::uint16_t kHeaderWords = 9;
  constexpr std::size_t kEndRecordWords = 3;
  const std::size_t total = kHeaderWords + records_.size() + kEndRecordWords;
  std::string out;
  // Placeable header: key, no handle, bounding box, units an inch, checksum
  // (the exclusive or of the ten words before it).
  std::string placeable;
  put_dword(placeable, 0x9AC6CDD7u);
  put_word(placeable, 0);
  for (int value : {0, 0, width_ + 2 * kMetafileMargin, height_ + 2 * kMetafileMargin})
    put_word(placeable, word(value));
  put_word(placeable, static_cast<std::uint16_t>(72 * kMetafileUnitsPerPoint));
  put_dword(placeable, 0);
  std::uint16_t checksum = 0;
  for (std::size_t i = 0; i < placeable.size(); i += 2)
    checksum ^= static_cast<std::uint16_t>(static_cast<unsigned char>(placeable[i]) |
                                           (static_cast<unsigned char>(placeable[i + 1]) << 8));
  put_word(placeable, checksum);
  out += placeable;
  // Metafile header: in memory, nine words, version 3.0.
  put_word(out, 1);
  put_word(out, kHeaderWords);
  put_word(out, 0x0300);
  put_dword(out, static_cast<std::uint32_t>(total));
  put_word(out, static_cast<std::uint16_t>(slots_.size()));
  put_dword(out, static_cast<std::uint32_t>(std::max(largest_record_, kEndRecordWords)));
  put_word(out, 0);
  for (std::uint16_t w : records_) put_word(out, w);
  put_dword(out, kEndRecordWords);
  put_word(out, kEndOfFile);
  return out;
}

}  // namespace tervalix
