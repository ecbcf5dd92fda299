// Installs the irregularity analyses' drivers in the main loop's table.
#include "irregularity/irregularity_drivers.h"

#include "shell/main_program.h"

namespace tervalix {

void install_irregularity_drivers() {
  install_analysis_driver(1, APEN_ANALYSIS);
  install_analysis_driver(4, CONCORDANCE_ANALYSIS);
  install_analysis_driver(5, CORRELATION_ANALYSIS);
  install_analysis_driver(14, X_APEN_ANALYSIS);
  declare_analysis_command(1, apen_command_declaration());
  declare_analysis_command(4, concordance_command_declaration());
  declare_analysis_command(5, correlation_command_declaration());
  declare_analysis_command(14, xapen_command_declaration());
}

}  // namespace tervalix
