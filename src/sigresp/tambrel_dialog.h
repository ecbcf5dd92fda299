// The Tambrel dialog as the driver's code reaches it: its fields through its
// handle, whichever dialog is current.
#pragma once

#include "platform/dialogs.h"
#include "sigresp/tambrel_fields.h"

namespace tervalix::tambrel {

inline constexpr DialogHandle kTambrelDialog{kDialog};

}  // namespace tervalix::tambrel
