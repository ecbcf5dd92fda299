// The reset of the interpreter's three state records.
#include "graphics/plot_state.h"

namespace tervalix {

void reset_plot_state() {
  graph_page() = page_state();
  graph_axes() = axes_state();
  graph_drawing() = drawing_state();
}

}  // namespace tervalix
