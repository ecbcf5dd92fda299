// The fit results graph of every pulse analysis: one page of the graphics
// language with the data panel (data, error bars, pulse marks, calculated
// concentration, inserted points), the residual panel with its outliers, the
// residual autocorrelation inset, the secretion panel (calculated and
// model-independent secretion, and for Quillotan results the PPI curve and
// its markers) and the method label's words in a column at the left.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "data/core/data_set.h"

namespace tervalix {

// Rewrites the graphics file grf_name (trailing blanks ignored) with the graph
// of the record's pulse model and points 1..NUMBER_OF_POINTS, and loads it
// into the viewer. panel_options non-zero (the pulse-detection drivers) makes
// the residual panel, the inset and the calculated secretion graph options
// and ends the graph with CLOSE; zero (Deconv and Quillotan) adds the two
// margin windows left of the data and secretion panels.
//
// When FX1 of point 1 is -1.0E25 or more, the residual section is written and
// the outliers are counted: outlier_count(), outlier_flags() and INTEGER(5)
// of the record receive them; otherwise all three keep their values.
//
// Returns true when the graph was written and loaded. When the record cannot
// be graphed, the file cannot be written or the viewer cannot load it, the
// user is told, the viewer is left without a graph (so that no earlier graph
// passes for this result) and false is returned.
bool WRITE_FIT_RESULTS_PLOT(data_set_record& record, std::span<const data_point> points,
                            const std::string& grf_name, int panel_options);

// The panels of the results graph, by what they show.
enum class results_panel {
  kNone,                // no window, or one the results graph does not declare
  kConcentration,       // data and calculated concentration
  kConcentrationStrip,  // the margin window left of the concentration panel
  kResiduals,
  kCorrelation,         // the residual autocorrelation inset
  kSecretion,
  kSecretionStrip,      // the margin window left of the secretion panel
};

// The panel that window `window` (from 1, as TRACK_CROSSHAIR numbers the
// windows of the graph on show) is, told by its page rectangle: the numbers
// shift when a panel is not drawn, the rectangles stay.
results_panel results_panel_of_window(int window);

// The outliers of the last call that wrote the residual section: their
// number, and one flag per point of that call's set (element i-1 is point i).
int outlier_count();
const std::vector<bool>& outlier_flags();

}  // namespace tervalix
