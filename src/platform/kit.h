// Start-up of the GUI kit. With no display (no DISPLAY or WAYLAND_DISPLAY and
// QT_QPA_PLATFORM unset), or a display that cannot be reached, the kit starts
// on the offscreen platform and questions behave unattended.
#pragma once

namespace tervalix {

// Starts the kit once; later calls do nothing.
void start_kit(int argc, char** argv);
// Starts the kit for a test program: offscreen, scripted questions.
void start_kit_for_tests();
bool kit_started();
// True when a user can see and answer the program's windows.
bool kit_is_interactive();

}  // namespace tervalix
