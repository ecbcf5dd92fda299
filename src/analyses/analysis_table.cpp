// The list of every analysis: each folder gives the entries of its own
// analyses, and they stand here in the order of the Algorithm menu.
#include "analyses/analysis_table.h"

#include <memory>

#include "books/summary_books.h"
#include "deconv/deconv_driver.h"
#include "deconv/gold/gold_driver.h"
#include "irregularity/irregularity_drivers.h"
#include "irregularity/series_pair.h"
#include "pulsedetect/gantrelo/gantrelo_driver.h"
#include "pulsedetect/pulse/pulse_driver.h"
#include "pulsedetect/pulse2/pulse2_driver.h"
#include "pulsedetect/pulse4/pulse4_driver.h"
#include "rhythm/rhythm_drivers.h"
#include "sigresp/tambrel.h"

namespace tervalix {

std::vector<analysis_entry> ANALYSIS_TABLE() {
  // The two-series analyses share one pair: sets chosen in one are offered by the others.
  const auto pair = std::make_shared<series_pair>();
  return {apen_analysis(),
          quillotan_analysis(),
          gantrelo_analysis(),
          concordance_analysis(pair),
          correlation_analysis(pair),
          cosine_analysis(),
          deconv_analysis(),
          gold_analysis(),
          periodic_analysis(),
          pulse_analysis(),
          pulse2_analysis(),
          pulse4_analysis(),
          tambrel_analysis(),
          xapen_analysis(pair)};
}

void install_analyses() {
  install_analysis_list(ANALYSIS_TABLE());
  install_summary_books();
}

void install_analysis_rows() {
  std::vector<analysis_entry> analyses = ANALYSIS_TABLE();
  for (analysis_entry& analysis : analyses) analysis.driver = nullptr;
  install_analysis_list(std::move(analyses));
}

}  // namespace tervalix
