// Helpers shared by the vector backends of the Canvas (PostScript and the
// Windows metafile): the polyline that collects move and line calls until
// something else is drawn, the conversion of the program's UTF-8 texts to the
// Latin-1 bytes of the standard fonts, and locale-free number texts.
#pragma once

#include <string>
#include <vector>

#include "platform/graph_canvas.h"

namespace tervalix {

// Consecutive line_to calls from one move_to become one polyline, so that
// wide lines join cleanly. take() hands the points over (at least two, else
// none) and starts a new polyline at the last point.
class pen_path {
 public:
  void move_to(double x, double y);
  void line_to(double x, double y);
  bool empty() const { return points_.size() < 2; }
  std::size_t size() const { return points_.size(); }
  std::vector<graph_point> take();

 private:
  graph_point position_;
  std::vector<graph_point> points_;
};

// UTF-8 text as Latin-1 bytes: characters beyond Latin-1 become '?', and a
// byte that is not part of valid UTF-8 is taken as Latin-1 already.
std::string latin1_text(const std::string& utf8);

// A fixed-point text with the given decimals, '.' as the decimal point
// whatever the locale, and no "-0".
std::string fixed_text(double value, int decimals);

// The horizontal share of a text's width that lies left of its reference
// point: 0 for 'L', 0.5 for 'C', 1 for 'R'.
double justify_fraction(char justify);

}  // namespace tervalix
