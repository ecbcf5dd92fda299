// The model's computation without the platform: must not compile.
#include "platform/files.h"
