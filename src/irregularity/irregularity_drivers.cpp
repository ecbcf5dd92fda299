// Installs the irregularity analyses' drivers in the main loop's table.
#include "irregularity/irregularity_drivers.h"

#include "shell/main_program.h"

namespace tervalix {

void install_irregularity_drivers() { install_analysis_driver(1, APEN_ANALYSIS); }

}  // namespace tervalix
