// Shows a graphics file in the main window on a real display and grabs the
// window three times: before the graph, with the graph, and after its first
// graph option was toggled off. Usage: graph_window_grab <root> <file.grf>
// [show-only | graph-area | hard-copy]; the pictures are written to
// <root>blank.png, graph.png and toggled.png (show-only stops after
// graph.png; graph-area too, and graph.png then holds the graph area alone,
// without the menu bar; hard-copy too, and graph.png is then the graph saved
// as a PNG by Graphics > Save As, the graph alone).
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "graphics/graph_export.h"
#include "graphics/graph_options.h"
#include "graphics/grf_defines.h"
#include "graphics/grf_viewer.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/kit.h"
#include "platform/main_window.h"
#include "platform/questions.h"
#include "numeric_text/floating_point.h"
#include "session/menu_ids.h"
#include "session/session_setup.h"
#include "session/user_teller.h"

namespace {

// Lets the window system map, size and paint the window.
void settle() {
  for (int i = 0; i < 40; ++i) {
    tervalix::poll_event();
    tervalix::clear_events();
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
}

int fail(const char* step) {
  std::fprintf(stderr, "graph_window_grab: %s\n", step);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tervalix;
  const bool graph_area = argc == 4 && std::string(argv[3]) == "graph-area";
  const bool hard_copy = argc == 4 && std::string(argv[3]) == "hard-copy";
  const bool show_only = graph_area || hard_copy || (argc == 4 && std::string(argv[3]) == "show-only");
  if (argc != 3 && !show_only)
    return fail("usage: graph_window_grab <root> <file.grf> [show-only | graph-area | hard-copy]");
  prepare_floating_point();
  start_kit(argc, argv);
  bind_user_teller(question_module_teller());
  if (!kit_is_interactive()) return fail("no display");
  set_question_mode(QuestionMode::kUnattended);
  const std::string root = argv[1];
  start_session_in(root);
  if (!load_main_menu(kMainMenu)) return fail("main menu not loaded");
  INIT_GRAPHICS_VIEWER();
  show_main_window();
  settle();
  if (!save_main_window_picture(root + "blank.png")) return fail("blank picture");

  std::string name = argv[2];
  int failed = 0;
  SHOW_GRF_FILE(name, failed);
  if (failed != 0) return fail("graph not loaded");
  REDRAW_GRAPH();
  REBUILD_GRAPH_OPTION_MENU(0, kEditGraphInitItem);
  settle();
  const std::string graph_picture = root + "graph.png";
  if (hard_copy) {
    set_question_mode(QuestionMode::kScripted);
    set_hardcopy_dialog_answer([&graph_picture] {
      put_field_text(kHardcopyFileField, graph_picture);
      return true;
    });
    HC_PLOT(kBitmapDriver, 0);
    return file_exists(graph_picture) ? 0 : fail("hard copy");
  }
  if (!(graph_area ? save_graph_area_picture(graph_picture) : save_main_window_picture(graph_picture))) {
    return fail("graph picture");
  }
  if (show_only) return 0;
  if (!menu_checked(kFirstOptionItem)) return fail("option item missing or unchecked");

  int changed = 0;
  APPLY_GRAPH_OPTIONS(kFirstOptionItem, changed);
  if (changed != 1) return fail("option not toggled");
  int loaded = GRF_LOADED(), more = MORE_GRAPHS_FLAG(), defines = DEFINES_SEEN_FLAG();
  graphics_process_defines(loaded, more, defines);
  REDRAW_GRAPH();
  REBUILD_GRAPH_OPTION_MENU(0, kEditGraphInitItem);
  settle();
  if (menu_checked(kFirstOptionItem)) return fail("option item still checked");
  if (!save_main_window_picture(root + "toggled.png")) return fail("toggled picture");
  return 0;
}
