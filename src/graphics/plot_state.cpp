// The interpreter's one drawing state.
#include "graphics/plot_state.h"

namespace tervalix {

plot_state& plot() {
  static plot_state state;
  return state;
}

void reset_plot_state() { plot() = plot_state(); }

}  // namespace tervalix
