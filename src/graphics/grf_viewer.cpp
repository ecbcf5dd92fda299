// The graphics viewer: which file and which of its graphs is on show, the two
// graph work files, and the operations the shell and the analyses call to
// load, step through, edit, save and draw graphs. A graph of a file is the
// text after its previous close line up to and including its own close line
// (a line that begins with "close" in any case).
#include "graphics/grf_viewer.h"

#include <algorithm>
#include <fstream>
#include <utility>

#include "graphics/canvas.h"
#include "graphics/graph_options.h"
#include "graphics/graph_work_files.h"
#include "graphics/grf_defines.h"
#include "graphics/grf_interpreter.h"
#include "graphics/grf_lines.h"
#include "graphics/grf_trace.h"
#include "graphics/page.h"
#include "graphics/plot_state.h"
#include "platform/files.h"
#include "platform/graph_canvas.h"
#include "platform/main_window.h"
#include "session/core/session.h"
#include "numeric_text/text_utils.h"
#include "session/folders.h"
#include "session/user_teller.h"

namespace tervalix {
namespace {

struct viewer_state {
  int graph_number = 0;
  int grf_loaded = 0;
  int more_graphs = 0;
  int defines_seen = 0;
  std::string current_grf_name;
  std::string prologue_file;
  // The count of graphs put into work file 2 when the graph area last drew it.
  unsigned long drawn_writings = 0;
};

viewer_state& viewer() { return session_part<viewer_state>(); }

bool is_close_line(std::string_view line) { return line_begins_with(line, "close"); }

void report_no_data() {
  tell_user({kButtonsOkCancel, kIconExclamation, "No Data In File", "ERROR In LOAD_DATA2", 1});
}

// Puts the gathered work files in place and runs the #define processing
// where a #define line came, or reports a graph without lines.
void finish_loading(graph_loading& loading, int& loaded, int& more, int& defines) {
  if (!loading.any) {
    loading.work_file_1.commit();
    clear_defines();
    loaded = more = defines = 0;
    report_no_data();
    return;
  }
  more = loading.more ? 1 : 0;
  loaded = 1;
  // A work file that could not be written is read back as it stands.
  if (loading.work_file_1.commit() && !loading.defines && loading.work_file_2.commit()) {
    note_graph_work_file_2_written();
    graph_loaded_without_defines();
  } else {
    graphics_process_defines(loaded, more, defines);
  }
  if (loaded) defines = define_count() > 0 ? 1 : 0;
}

// Loads graph number `graph` of the current file. The number is committed
// only when the graph was found: a graph that holds no line is reported, and
// the graph on show stays with its number.
void load_graph_number(int graph) {
  viewer_state& v = viewer();
  std::string text;
  if (graph < 1 || !read_graph_file(v.current_grf_name, text)) return;
  text_lines lines = graph_file_lines(text);
  if (!go_to_graph(lines, graph)) {
    report_no_data();
    return;
  }
  v.graph_number = graph;
  LOAD_DATA2(lines, v.grf_loaded, v.more_graphs, v.defines_seen);
}

std::string choose_graphics_file() {
  return choose_file_in_working_folder({.kind = FileDialogRequest::kOpen,
                                        .title = "Graphics (*.grf) Input File Name?",
                                        .filters = "GRF Graphics Files|*.grf|All Files|*.*|",
                                        .default_name = WORKING_FOLDER() + "*.grf"});
}

void give_up_graph() {
  viewer_state& v = viewer();
  v.graph_number = 0;
  if (v.grf_loaded) DELETE_GRAPH_OPTION_ITEMS();
  v.grf_loaded = 0;
  v.more_graphs = 0;
}

void replace_tabs(std::string& text) { std::replace(text.begin(), text.end(), '\t', ' '); }

// Gives up the graph on show and loads graph 1 of the file, whose text is
// given with its TABs as blanks.
void enter_first_graph(const std::string& file_name, const std::string& text) {
  give_up_graph();
  viewer_state& v = viewer();
  v.current_grf_name = file_name;
  v.graph_number = 1;
  LOAD_DATA2(graph_file_lines(text), v.grf_loaded, v.more_graphs, v.defines_seen);
}

}  // namespace

namespace {

// The capitals of a graph's smallest text are read at this height in pixels
// (a font of about ten) or more.
constexpr double kReadableCapitals = 7.0;

// No room at all reads nothing; without a graph there is nothing to read.
bool graph_reads_well(int width, int height) {
  if (width <= 0 || height <= 0) return false;
  if (!viewer().grf_loaded) return true;
  // The trial drawing leaves the page mapping of the screen's drawing, which
  // the crosshair reads, as it was.
  const page_state screen_page = graph_page();
  SmallestTextCanvas texts(width, height);
  draw_current_graph(texts, screen_device());
  graph_page() = screen_page;
  return texts.smallest_capitals() == 0.0 || texts.smallest_capitals() >= kReadableCapitals;
}

}  // namespace

void INIT_GRAPHICS_VIEWER() {
  SETUP_GRF_VIEW();
  set_graph_readability_test(graph_reads_well);
}

void SETUP_GRF_VIEW() {
  viewer_state& v = viewer();
  v = viewer_state();
  clear_defines();
  graph_page().window_count = 0;
  close_trace_file();
  name_graph_work_files(TEMP_FOLDER());
  v.prologue_file = SYSTEM_FOLDER() + "grf_view.ini";
}

bool read_graph_file(const std::string& path, std::string& text) {
  text.clear();
  if (!file_exists(path)) return false;  // a device or FIFO may never end or never open
  if (!read_whole_file(path, text)) return false;
  replace_tabs(text);
  return true;
}

text_lines graph_file_lines(std::string_view text) { return {text}; }

bool go_to_graph(text_lines& lines, int graph) {
  std::string_view line;
  for (int passed = 0; passed < graph - 1; ++passed) {
    do {
      if (!lines.next(line, kGraphLineLength)) return false;
    } while (!is_close_line(line));
  }
  return !lines.rest.empty();
}

void SHOW_GRF_FILE(std::string& file_name, int& failed) {
  failed = 0;
  std::string name = file_name;
  if (name.empty() || name[0] == ' ') {
    name = choose_graphics_file();
    if (name.empty()) {
      failed = 1;
      return;
    }
  }
  // The new file is read before the graph on show is given up, so that a
  // file that can't be opened leaves the previous graph, name and number.
  std::string text;
  if (!read_graph_file(name, text)) {
    failed = 1;
    return;
  }
  file_name = name;
  enter_first_graph(name, text);
}

graph_loading::graph_loading()
    : work_file_1(graph_work_file_1(), file_durability::kScratch),
      work_file_2(graph_work_file_2(), file_durability::kScratch) {
  // The prologue: grf_view.ini up to its first line beginning "CLOSE".
  std::ifstream in(path_in_session_folder(viewer().prologue_file), std::ios::binary);
  std::string line;
  while (read_graph_line(in, line) && !is_close_line(line)) take_line(line);
  write_lines();
}

void graph_loading::take_line(std::string_view line) {
  append_work_file_line(lines, line);
  defines = defines || line_begins_with(line, "#define");
  if (lines.size() >= kWorkFilePieceLength) write_lines();
}

void graph_loading::write_lines() {
  work_file_1.append(lines);
  if (!defines) work_file_2.append(lines);
  lines.clear();
}

void graph_loading::take(std::string_view piece) {
  if (closed) {
    more = more || !piece.empty();
    return;
  }
  std::string without_tabs;
  if (piece.find('\t') != std::string_view::npos) {
    without_tabs = piece;
    replace_tabs(without_tabs);
    piece = without_tabs;
  }
  text_lines piece_lines{piece};
  std::string_view line;
  while (!closed && piece_lines.next(line, kGraphLineLength)) {
    take_line(line);
    closed = is_close_line(line);
    any = true;
  }
  more = closed && !piece_lines.rest.empty();
  write_lines();
}

void show_loaded_graph(const std::string& file_name, graph_loading& loading) {
  give_up_graph();
  viewer_state& v = viewer();
  v.current_grf_name = file_name;
  v.graph_number = 1;
  finish_loading(loading, v.grf_loaded, v.more_graphs, v.defines_seen);
}

void LOAD_DATA2(text_lines graph, int& loaded, int& more, int& defines) {
  trace("IN LOAD_DATA2");
  graph_loading loading;
  loading.take(graph.rest);
  finish_loading(loading, loaded, more, defines);
}

void NEXT_GRAPH_SHOW() { load_graph_number(viewer().graph_number + 1); }

void PREVIOUS_GRAPH_SHOW() {
  const int graph = viewer().graph_number - 1;
  std::string text;
  if (graph < 1 || !read_graph_file(viewer().current_grf_name, text)) return;
  text_lines lines = graph_file_lines(text);
  if (!go_to_graph(lines, graph)) return;
  load_graph_number(graph);
}

bool NEXT_GRAPH_AVAILABLE() { return viewer().more_graphs != 0; }
bool PREVIOUS_GRAPH_AVAILABLE() { return viewer().graph_number >= 2; }
int CURRENT_GRAPH_NUMBER() { return viewer().graph_number; }
int GRF_LOADED() { return viewer().grf_loaded; }
int MORE_GRAPHS_FLAG() { return viewer().more_graphs; }
int DEFINES_SEEN_FLAG() { return viewer().defines_seen; }

void EDIT_GRF_FILE() {
  viewer_state& v = viewer();
  if (!v.grf_loaded) return;
  edit_file_for_user(graph_work_file_1(), "Source Text Editor");
  graphics_process_defines(v.grf_loaded, v.more_graphs, v.defines_seen);
}

bool SAVE_GRF(const std::string& file_name) {
  trace("IN SAVE_GRF ", file_name);
  if (!viewer().grf_loaded) return false;
  line_source in;
  if (!in.open(graph_work_file_1())) return false;
  std::string text, line;
  while (in.next(line)) append_work_file_line(text, line);
  return write_file_atomically(file_name, text);
}

void RESET_GRAPHICS_VIEWER() { give_up_graph(); }

void REDRAW_GRAPH() {
  if (!viewer().grf_loaded) return;
  // A graph put into the work file since the last drawing is painted into
  // the graph area's image at once, its digest taken in the same pass, in
  // the room its texts need beside the dialogs.
  const unsigned long writings = graph_work_file_2_writings();
  const bool new_graph = std::exchange(viewer().drawn_writings, writings) != writings;
  if (new_graph) fit_graph_beside_dialogs();
  int width = 0, height = 0;
  graph_area_size(width, height);
  if (new_graph) {
    show_new_graph_in_graph_area(width, height, [width, height](Canvas& canvas) {
      DigestCanvas digest(width, height);
      ForwardingCanvas painting(canvas, screen_device());
      TeeCanvas both(digest, painting);
      plot_current_graph(both);
      return digest.digest();
    });
    return;
  }
  // Else a first pass keeps only the digest of the drawing: a graph that has
  // not changed is not painted again, and a changed one is drawn a second
  // time straight into the graph area's image.
  DigestCanvas digest(width, height);
  plot_current_graph(digest);
  show_graph_in_graph_area(digest.digest(), width, height,
                           [](Canvas& canvas) { draw_current_graph(canvas, screen_device()); });
}

void plot_current_graph(Canvas& canvas) {
  line_source graph;
  graph.open(graph_work_file_2());
  DO_PLOT(canvas, graph);
}

void draw_current_graph(Canvas& canvas, drawing_device device) {
  ForwardingCanvas forwarding(canvas, device);
  plot_current_graph(forwarding);
}

std::string current_grf_name() { return viewer().current_grf_name; }

}  // namespace tervalix
