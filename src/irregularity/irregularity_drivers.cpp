// The irregularity analyses' entries of the analysis table, and their
// installation in the main loop's table.
#include "irregularity/irregularity_drivers.h"

#include "shell/algorithm_table.h"

namespace tervalix {

analysis_entry apen_analysis() { return {kApEnRow, APEN_ANALYSIS, {apen_command_declaration()}}; }

analysis_entry correlation_analysis() {
  return {kCorrelationRow, CORRELATION_ANALYSIS, {correlation_command_declaration()}};
}

analysis_entry xapen_analysis() { return {kXApEnRow, X_APEN_ANALYSIS, {xapen_command_declaration()}}; }

void install_irregularity_drivers() {
  for (const analysis_entry& analysis : {apen_analysis(), concordance_analysis(), correlation_analysis(), xapen_analysis()}) {
    install_analysis(analysis);
  }
}

}  // namespace tervalix
