// The shell's calls into the graphics viewer, gathered so that the
// dispatcher's pass reads as the steps it takes.
#include "shell/viewer_link.h"

#include "graphics/crosshair.h"
#include "graphics/graph_options.h"
#include "graphics/grf_defines.h"
#include "graphics/grf_viewer.h"
#include "session/menu_ids.h"

namespace tervalix {

bool shell_graph_loaded() { return GRF_LOADED() != 0; }
bool shell_next_graph_available() { return NEXT_GRAPH_AVAILABLE(); }
bool shell_previous_graph_available() { return PREVIOUS_GRAPH_AVAILABLE(); }

void shell_refresh_graph(bool graph_loaded) {
  if (graph_loaded) {
    REDRAW_GRAPH();
  } else {
    CLEAR_GRAPH_OPTIONS();
  }
  REBUILD_GRAPH_OPTION_MENU(GRF_LOADED(), kEditGraphInitItem);
}

bool shell_apply_graph_option(int item_id) {
  int applied = 0;
  APPLY_GRAPH_OPTIONS(item_id, applied);
  if (applied == 0) return false;
  int loaded = GRF_LOADED();
  int more = MORE_GRAPHS_FLAG();
  int defines = DEFINES_SEEN_FLAG();
  graphics_process_defines(loaded, more, defines);
  return true;
}

// A pointer move over the graph shows its data coordinates; the window and
// values matter only to the analyses' own mouse handling.
void shell_track_crosshair(int x, int y) {
  float x_value = 0.0f, y_value = 0.0f;
  int window = 0;
  TRACK_CROSSHAIR(x, y, x_value, y_value, window);
}

void shell_give_up_graph() { RESET_GRAPHICS_VIEWER(); }

void shell_load_graph_option_states() { LOAD_CHECK_DEFINITIONS(); }

void shell_start_viewer(bool ask_for_file) {
  INIT_GRAPHICS_VIEWER();
  if (!ask_for_file) return;
  std::string file_name;
  int failed = 0;
  SHOW_GRF_FILE(file_name, failed);
}

}  // namespace tervalix
