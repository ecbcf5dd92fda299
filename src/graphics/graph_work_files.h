// The graphics viewer's two work files in the temp folder: file 1 holds the
// graph as loaded (prologue, graph lines and option lines), file 2 the graph
// as it is drawn, its #DEFINE names put in. The viewer names them when it is
// set up; the graph options and the #DEFINE handling read and write them.
#pragma once

#include <string>

namespace tervalix {

// Names two new work files in temp_folder and lists both in the kill file, so
// that the session's end deletes them.
void name_graph_work_files(const std::string& temp_folder);

std::string graph_work_file_1();
std::string graph_work_file_2();

// Counts the graphs put into work file 2 (a graph loaded, its #DEFINE names
// put in again), so that a drawing of it can tell a new graph from the one
// it drew last.
void note_graph_work_file_2_written();
unsigned long graph_work_file_2_writings();

}  // namespace tervalix
