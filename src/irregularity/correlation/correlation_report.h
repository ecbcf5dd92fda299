// The correlation calculation's results for two series, its report lines for
// the session log and its four-panel graph.
#pragma once

#include <string>
#include <vector>

#include "data/core/data_set.h"
#include "irregularity/core/correlation.h"
#include "irregularity/series_graph.h"

namespace tervalix {

struct correlation_results {
  int n = 0;
  int maxlag = 0;
  float dt = 0;  // X(2) - X(1) of series A
  std::string handle_a, handle_b;
  autocorrelation acf_a, acf_b;
  std::vector<double> pac_a, pac_b;
  cross_correlation ccf;
  std::vector<double> secc;
  std::vector<kendall_result> tau;
};

// Correlates the Y values of a and b (equally long, at least 2 points) up to
// maxlag (1 .. n - 1). between_lags is handed to kendall_by_lag.
correlation_results correlate_series(const data_set_record& record_a, const std::vector<data_point>& a,
                                     const data_set_record& record_b, const std::vector<data_point>& b, int maxlag,
                                     const std::function<void()>& between_lags = {});

// The log lines after the driver's heading: the time step, the reports of A
// and B, the cross-correlation and the Kendall report.
std::vector<std::string> correlation_log_lines(const correlation_results& results);

void correlation_graph(graph_lines& lines, const correlation_results& results);

// An integer right-adjusted in at least `width` columns, wider when it needs
// more: the count fields of graph files never overflow.
std::string count_field(int value, int width);

}  // namespace tervalix
