// The rhythm fits without the session's files: must not compile.
#include "session/session_files.h"
