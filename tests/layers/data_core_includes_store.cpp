// The data file reader's core without the session's data store: must not compile.
#include "data/data_store.h"
