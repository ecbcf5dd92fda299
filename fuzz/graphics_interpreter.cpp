// Fuzz target of the graphics command language: the input is a graphics
// file, shown as the viewer shows it and drawn as the viewer draws it, for the
// screen and for a hard-copy page, onto the digest canvas, which like the
// painter keeps nothing of the shapes: memory that grows with a file's
// shapes shows as the interpreter's own.
#include <filesystem>

#include "graphics/canvas.h"
#include "graphics/grf_trace.h"
#include "graphics/grf_viewer.h"
#include "graphics/plot_state.h"
#include "platform/main_window.h"
#include "platform/questions.h"
#include "session/core/session.h"
#include "session/folders.h"
#include "quiet_session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tervalix;
  std::string path = fuzzing::scratch_folder() + "graph.grf";
  fuzzing::write_file(path, std::string_view(reinterpret_cast<const char*>(data), size));
  // Each input is drawn in a session of its own, in the program folder of
  // the one set up at start.
  session drawing;
  session_scope scope(drawing);
  set_unanswered_question_hook([](const std::string&) {});
  set_program_path(fuzzing::scratch_folder() + "tervalix/tervalix");
  set_working_folder(data_folder());
  INIT_GRAPHICS_VIEWER();
  int failed = 0;
  SHOW_GRF_FILE(path, failed);
  if (failed == 0) {
    for (const drawing_device& device : {screen_device(), paper_device(1)}) {
      DigestCanvas canvas(1000, 800, device);
      plot_current_graph(canvas);
    }
  }
  // A DEBUG line leaves a trace file in the temp folder: one per run at most.
  const std::string trace = trace_file_path();
  close_trace_file();
  std::error_code ignored;
  if (!trace.empty()) std::filesystem::remove(trace, ignored);
  return 0;
}
