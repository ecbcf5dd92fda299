// Tambrel's fits without the session's text file services, whose header
// includes nothing that the core could not see: must not compile.
#include "session/text_file_services.h"
