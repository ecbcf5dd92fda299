// Start-up of the GUI kit. With no display (no DISPLAY or WAYLAND_DISPLAY and
// QT_QPA_PLATFORM unset), or a display that cannot be reached, the kit starts
// on the offscreen platform and questions behave unattended. The desktop's
// programs open documents through the kit.
#pragma once

#include <string>

namespace tervalix {

// Starts the kit once; later calls do nothing.
void start_kit(int argc, char** argv);
// Starts the kit for a test program: offscreen, scripted questions.
void start_kit_for_tests();
bool kit_started();
// True when a user can see and answer the program's windows.
bool kit_is_interactive();

// Opens a document or web address with the desktop's program. False when
// it can't be handed over, and for a local file also when the desktop names
// no program for its kind (xdg-mime), since the desktop's opener would then
// fail after it was started, where the caller can no longer hear of it.
bool open_with_desktop(const std::string& path_or_url);

}  // namespace tervalix
