// The Gantrelo cluster algorithm without its driver's graph writer: must not
// compile.
#include "pulsedetect/gantrelo/gantrelo_report.h"
