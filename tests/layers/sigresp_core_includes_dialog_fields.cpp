// Tambrel's fits and listing without the dialog's field ids, which the
// driver alone reads and writes: must not compile.
#include "resources/dialog_fields.h"
