// The graphics viewer: loads a graphics command file graph by graph into its
// two work files (the prologue grf_view.ini and the graph as loaded; the same
// after #define substitution), steps through the graphs, and draws the
// current one into the main window.
#pragma once

#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/graph_canvas.h"
#include "numeric_text/text_utils.h"

#include "graphics/graph_work_files.h"

namespace tervalix {

void INIT_GRAPHICS_VIEWER();
void SETUP_GRF_VIEW();

// Loads graph 1 of the named file, or of a file chosen in a dialog when the
// name is empty or begins with a blank (the chosen name comes back in it).
// failed = 1 when nothing was loaded; then the graph shown before stays.
void SHOW_GRF_FILE(std::string& file_name, int& failed);

// The work files of a graph gathered from its text as it is written, in
// pieces of whole lines, so that a long graph is never held whole: the
// prologue, then the lines of the text's first graph up to its close line,
// each in work-file form, go to new files that replace the work files when
// the graph is shown; until then the graph on show keeps its files. Work
// file 2 is written beside work file 1 as long as no #define line has come
// (it then holds the same lines); after one it is left to the #define
// processing. The text's TABs count as blanks.
struct graph_loading {
  atomic_file_writer work_file_1;
  atomic_file_writer work_file_2;
  std::string lines;    // the work-file lines of the piece being taken
  bool any = false;     // a line was taken
  bool closed = false;  // the close line was taken
  bool more = false;    // text follows the close line
  bool defines = false; // a #define line was taken

  graph_loading();
  void take(std::string_view piece);

 private:
  void take_line(std::string_view line);
  void write_lines();
};
// For a file the caller has just written with the gathered text: gives up the
// graph on show and loads graph 1 of the file from it, as it would be read
// back from the file.
void show_loaded_graph(const std::string& file_name, graph_loading& loading);
void REDRAW_GRAPH();
// Draws the current graph (graph work file 2) onto the canvas, one page, for
// the device the canvas answers for.
void plot_current_graph(Canvas& canvas);
// The same onto a canvas that paints what it is handed (a painter, a vector
// document), for the device given, as a replay of the drawing's recording
// would reach it, without keeping a list of its shapes.
void draw_current_graph(Canvas& canvas, drawing_device device);
void NEXT_GRAPH_SHOW();
void PREVIOUS_GRAPH_SHOW();
bool NEXT_GRAPH_AVAILABLE();
bool PREVIOUS_GRAPH_AVAILABLE();
int CURRENT_GRAPH_NUMBER();
int GRF_LOADED();
int MORE_GRAPHS_FLAG();
int DEFINES_SEEN_FLAG();
void EDIT_GRF_FILE();
// Writes the current graph as loaded (prologue, graph lines, option lines as
// last set, #define lines) to the named file. False when no graph is loaded
// or the file can't be written.
bool SAVE_GRF(const std::string& file_name);
void RESET_GRAPHICS_VIEWER();

// Copies the prologue and the graph whose lines the reader is at into work
// file 1, then runs the #define processing. The flags are the viewer's
// loaded, more-graphs and defines flags.
void LOAD_DATA2(text_lines graph, int& loaded, int& more, int& defines);

// The text of a graphics command file with every TAB a blank, as the loader
// reads it; its lines are read cut to 80 characters (graph_file_lines). False
// when it can't be opened or is no regular file.
bool read_graph_file(const std::string& path, std::string& text);
text_lines graph_file_lines(std::string_view text);
// Moves the reader past graph - 1 close lines, to where graph number (from
// 1) begins; false when the file has fewer close lines than graph - 1 or
// nothing follows them.
bool go_to_graph(text_lines& lines, int graph);

std::string current_grf_name();

}  // namespace tervalix
