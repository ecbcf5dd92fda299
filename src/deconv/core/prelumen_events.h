// The Prelumen's event location: secretion events taken one at a time out
// of a deconvolved secretion series, each the highest free local maximum
// that stands significantly above the series' centre, and each removed as a
// Gaussian of the trial SD before the next is sought.
#pragma once

#include <span>
#include <vector>

namespace tervalix {

struct prelumen_event {
  double position = 0.0;    // the time of the event's point
  double log_height = 0.0;  // log10 of its amplitude over dt
};

struct prelumen_events {
  std::vector<prelumen_event> events;  // in the order found
  bool basal_set = false;              // a centre was computed: basal holds centre/dt
  double basal = 0.0;
};

// The most events a one-half-life model holds (kPk + 2·nPk + 2 ≤ 200).
inline constexpr int kPrelumenMostEvents = 97;

// Locates the events in est (which is changed: every event is subtracted
// from it) at the times x, with the sampling interval dt and the trial SD.
// Each round needs five free points; its centre is the smaller of the mean
// and the median of the free estimates, its spread their standard
// deviation about the centre; the highest free local maximum (not the first
// or last point, not below 0) is an event when it reaches centre + 1.64485
// spread, or centre + 1.28155 spread together with a consumed neighbour
// that reaches it too. The first peak that fails ends the search; so does
// a peak whose amplitude over the centre is 0 (it has no log height). An
// event consumes its point and the falling flanks on both sides.
prelumen_events PRELUMEN_LOCATE_EVENTS(std::span<double> est, std::span<const double> x, double dt, double sd);

}  // namespace tervalix
