// The shell's calls into the graphics viewer.
#include "shell/viewer_link.h"

namespace tervalix {

bool shell_graph_loaded() { return false; }
bool shell_next_graph_available() { return false; }
bool shell_previous_graph_available() { return false; }
void shell_refresh_graph(bool /*graph_loaded*/) {}
bool shell_apply_graph_option(int /*item_id*/) { return false; }
void shell_track_crosshair(int /*x*/, int /*y*/) {}
void shell_reset_viewer() {}
void shell_start_viewer(bool /*ask_for_file*/) {}

}  // namespace tervalix
