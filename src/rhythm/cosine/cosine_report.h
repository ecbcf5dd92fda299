// The report writers of the single cosine analysis: the recorded argument
// lines of COSINE_CALCULATE, the result texts of a fit (dialog lines, listing
// and log lines) and the graph of the series, the scan and the fitted model.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "data/core/data_set.h"
#include "rhythm/core/cosine_fit.h"

namespace tervalix {

// What a user fit reports: the two dialog lines and the lines that go to the
// listing (after its heading) and, after an empty line on success, to the log.
struct cosine_fit_report {
  std::string line1001;
  std::string line1002;
  std::vector<std::string> lines;
};
cosine_fit_report report_cosine_fit(const cosine_fit_state& state);

// The cause of a non-zero LSFIT2 code, as a sentence for the user: the
// failed fit's listing and log lines, and the box of a failed fit of the mean.
std::string lsfit2_error_cause(int ierr);

// The graph of the series (upper panel, plot window 2) and the period scan
// (lower panel, plot window 1), with the model and its values after a fit.
std::string cosine_graph(const data_set_record& record, std::span<const data_point> points,
                         const cosine_fit_state& state);

}  // namespace tervalix
