// Polylines, Latin-1 texts and number texts for the vector backends.
#include "graphics/vector_output.h"

#include <charconv>
#include <cmath>

namespace tervalix {

void pen_path::move_to(double x, double y) {
  points_.clear();
  position_ = {x, y};
}

void pen_path::line_to(double x, double y) {
  if (points_.empty()) points_.push_back(position_);
  position_ = {x, y};
  points_.push_back(position_);
}

std::vector<graph_point> pen_path::take() {
  std::vector<graph_point> points;
  if (points_.size() >= 2) points.swap(points_);
  points_.clear();
  return points;
}

namespace {

// Length of the UTF-8 sequence that starts with byte lead (0 when it can't
// start one) and the bits it contributes.
int sequence_length(unsigned char lead, unsigned& bits) {
  if (lead >= 0xC2 && lead <= 0xDF) {
    bits = lead & 0x1Fu;
    return 2;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    bits = lead & 0x0Fu;
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    bits = lead & 0x07u;
    return 4;
  }
  return 0;
}

}  // namespace

std::string latin1_text(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    unsigned code = 0;
    const int length = lead < 0x80 ? 1 : sequence_length(lead, code);
    bool valid = length > 0 && i + length <= utf8.size();
    for (int k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      valid = (next & 0xC0u) == 0x80u;
      code = (code << 6) | (next & 0x3Fu);
    }
    if (length == 1) {
      out += static_cast<char>(lead);
      i += 1;
    } else if (valid) {
      out += code <= 0xFF ? static_cast<char>(code) : '?';
      i += length;
    } else {
      out += static_cast<char>(lead);
      i += 1;
    }
  }
  return out;
}

std::string fixed_text(double value, int decimals) {
  // Far-off points of a graph are kept within what every reader takes.
  if (!std::isfinite(value)) value = 0.0;
  value = std::fmax(-1.0e9, std::fmin(1.0e9, value));
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  std::string text(buffer, result.ptr);
  if (text.find_first_not_of("-0.") == std::string::npos) return decimals > 0 ? "0." + std::string(decimals, '0') : "0";
  return text;
}

double justify_fraction(char justify) {
  if (justify == 'C' || justify == 'c') return 0.5;
  if (justify == 'R' || justify == 'r') return 1.0;
  return 0.0;
}

}  // namespace tervalix
