// Installs the irregularity analyses' drivers in the main loop's table.
#include "irregularity/irregularity_drivers.h"

#include "shell/main_program.h"

namespace tervalix {

void install_irregularity_drivers() {
  install_analysis_driver(1, APEN_ANALYSIS);
  install_analysis_driver(4, CONCORDANCE_ANALYSIS);
  install_analysis_driver(5, CORRELATION_ANALYSIS);
  install_analysis_driver(14, X_APEN_ANALYSIS);
}

}  // namespace tervalix
