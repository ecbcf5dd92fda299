// The Gold's-method results graph: the data, the kernel in use, the
// deconvolved secretion with its uncertainties and the weighted residuals,
// each panel drawn once the computation has reached it.
#pragma once

#include <string>

#include "deconv/gold_method.h"

namespace tervalix {

// The graph's text (lines ending in '\n') for the state's stage.
std::string gold_plot_text(const gold_state& s);

// WRITE_GOLD_PLOT: rewrites the session graphics file with the graph and
// shows it. A file that cannot be written is logged; the graph shown stays.
void WRITE_GOLD_PLOT(const gold_state& s);

}  // namespace tervalix
