// What the shell asks of the graphics viewer on every pass of the
// dispatcher, gathered in one place.
#pragma once

namespace tervalix {

bool shell_graph_loaded();
bool shell_next_graph_available();
bool shell_previous_graph_available();
// Redraws the loaded graph and keeps the graph-option items after kEditGraphInitItem in
// step with it; without a graph, clears the graph options.
void shell_refresh_graph(bool graph_loaded);
// Toggles a graph-option item; true when the item was one.
bool shell_apply_graph_option(int item_id);
void shell_track_crosshair(int x, int y);
// The viewer lets its graph go (the Reset item, and the session's end).
void shell_give_up_graph();
// The graph-option states the user chose in earlier sessions.
void shell_load_graph_option_states();
// Start-up of the viewer: the empty viewer and, with ask_for_file, the
// graphics file the user picks.
void shell_start_viewer(bool ask_for_file);

}  // namespace tervalix
