// A lower layer including an upper one: must not compile.
#include "data/data_set.h"
