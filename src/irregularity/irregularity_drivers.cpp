// The irregularity analyses' entries of the analysis table, and their
// installation in the main loop's table.
#include "irregularity/irregularity_drivers.h"

#include "irregularity/series_pair.h"

namespace tervalix {

analysis_entry apen_analysis() {
  return {.key = "ApEn",
          .title = "Approximate Entropy Analysis",
          .guide_page = "03_apen.md",
          .driver = make_apen_driver,
          .commands = {apen_command_declaration()}};
}

analysis_entry correlation_analysis(const std::shared_ptr<series_pair>& pair) {
  return {.key = "Correlation",
          .title = "Cross,Auto-Correlation Analysis",
          .needs_two_sets = true,
          .two_sets_name = "Cross-Correlation",
          .guide_page = "07_correlation.md",
          .driver = [pair](int) { return correlation_driver(*pair); },
          .commands = {correlation_command_declaration()}};
}

analysis_entry xapen_analysis(const std::shared_ptr<series_pair>& pair) {
  return {.key = "X_ApEn",
          .title = "Cross Approxiamte Entropy",
          .needs_two_sets = true,
          .two_sets_name = "Cross-ApEn",
          .guide_page = "16_xapen.md",
          .driver = [pair](int) { return xapen_driver(*pair); },
          .commands = {xapen_command_declaration()}};
}

void install_irregularity_drivers(const std::shared_ptr<series_pair>& pair) {
  for (const analysis_entry& analysis :
       {apen_analysis(), concordance_analysis(pair), correlation_analysis(pair), xapen_analysis(pair)}) {
    install_analysis(analysis);
  }
}

}  // namespace tervalix
