// What a Gantrelo Calculate writes: the listing of the cluster algorithm's
// pulse and valley tables (gantrelo_listing.h), the results block that
// follows the entry data plot in the session graphics file, and the method
// label.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "data/core/data_set.h"
#include "pulsedetect/core/gantrelo_listing.h"
#include "pulsedetect/core/gantrelo_tables.h"

namespace tervalix {

struct gantrelo_parameters {
  int points_for_peak = 2;
  int points_for_nadir = 2;
  float t_up = 2.0f;
  float t_down = 2.0f;
  float minimum_peak = 0.0f;
  float half_life = 50.0f;
  float outlier_t = 4.0f;
};

// "GANTRELO" and the seven parameters, cut at 80 characters.
std::string gantrelo_method_label(const gantrelo_parameters& parameters);

// The first part of the results block: the step curve at 94 % of the range
// lo..hi that rises to 98 % over the points inside pulses (FX3 = 1).
std::vector<std::string> gantrelo_results_curve(std::span<const data_point> points, float lo, float hi);

// The last part: the words of the method label down the left edge, and the
// graph's end.
std::vector<std::string> gantrelo_parameter_text(const std::string& method_label);

}  // namespace tervalix
