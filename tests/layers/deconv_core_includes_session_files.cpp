// The deconvolution Calculate and Quillotan's cycle without the session's
// files, whose listing and answer file go to outputs the driver writes: must
// not compile.
#include "session/session_files.h"
