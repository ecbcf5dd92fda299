// Approximate entropy and its kin without the shell: must not compile.
#include "shell/analysis_command.h"
