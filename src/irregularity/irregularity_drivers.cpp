// The irregularity analyses' entries of the analysis table, and their
// installation in the main loop's table.
#include "irregularity/irregularity_drivers.h"

#include "irregularity/series_pair.h"
#include "shell/algorithm_table.h"

namespace tervalix {

analysis_entry apen_analysis() { return {kApEnRow, APEN_ANALYSIS, {apen_command_declaration()}}; }

analysis_entry correlation_analysis(const std::shared_ptr<series_pair>& pair) {
  return {kCorrelationRow, [pair](int row) { CORRELATION_ANALYSIS(row, *pair); }, {correlation_command_declaration()}};
}

analysis_entry xapen_analysis(const std::shared_ptr<series_pair>& pair) {
  return {kXApEnRow, [pair](int row) { X_APEN_ANALYSIS(row, *pair); }, {xapen_command_declaration()}};
}

void install_irregularity_drivers(const std::shared_ptr<series_pair>& pair) {
  for (const analysis_entry& analysis :
       {apen_analysis(), concordance_analysis(pair), correlation_analysis(pair), xapen_analysis(pair)}) {
    install_analysis(analysis);
  }
}

}  // namespace tervalix
