// The installation of the irregularity analyses' entries in the main loop's
// table, the two-series ones sharing one pair.
#include "irregularity/irregularity_drivers.h"

#include "irregularity/series_pair.h"

namespace tervalix {

void install_irregularity_drivers(const std::shared_ptr<series_pair>& pair) {
  for (const analysis_entry& analysis :
       {apen_analysis(), concordance_analysis(pair), correlation_analysis(pair), xapen_analysis(pair)}) {
    install_analysis(analysis);
  }
}

}  // namespace tervalix
