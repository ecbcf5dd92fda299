// Handing a document or a web address to the desktop's own program for it.
#pragma once

#include <string>

namespace tervalix {

// Opens a document or web address with the desktop's program. False when
// it can't be handed over, and for a local file also when the desktop names
// no program for its kind (xdg-mime), since the desktop's opener would then
// fail after it was started, where the caller can no longer hear of it.
bool open_with_desktop(const std::string& path_or_url);

}  // namespace tervalix
