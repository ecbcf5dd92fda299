// A point of a graph's drawing, in whatever units its drawing uses.
#pragma once

namespace tervalix {

struct graph_point {
  double x = 0.0;
  double y = 0.0;

  bool operator==(const graph_point&) const = default;
};

}  // namespace tervalix
