// The Gold's-method results graph: the data, the kernel in use, the
// deconvolved secretion with its uncertainties and the weighted residuals,
// each panel drawn once the computation has reached it.
#pragma once

#include <string>

#include "deconv/core/gold_method.h"

namespace tervalix {

// The graph's text (lines ending in '\n') for the state's stage.
std::string gold_plot_text(const gold_state& s);

// The graph written whole over the file of that name; false when it could
// not be written (the old file is then intact).
bool write_gold_plot(const gold_state& s, const std::string& name);

}  // namespace tervalix
