// Graphics beside the shell, never above it: must not compile.
#include "shell/menu_states.h"
