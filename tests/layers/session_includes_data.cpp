// A lower layer including an upper one: must not compile.
#include "data/core/data_set.h"
