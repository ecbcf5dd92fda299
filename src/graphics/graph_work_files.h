// The graphics viewer's two work files in the temp folder: file 1 holds the
// graph as loaded (prologue, graph lines and option lines), file 2 the graph
// as it is drawn, its #DEFINE names put in. The viewer names them when it is
// set up; the graph options and the #DEFINE handling read and write them.
#pragma once

#include <optional>
#include <string>

namespace tervalix {

// Names two new work files in temp_folder and lists both in the kill file, so
// that the session's end deletes them.
void name_graph_work_files(const std::string& temp_folder);

std::string graph_work_file_1();
std::string graph_work_file_2();

// The text last written to work file 2, kept so that drawing the graph does
// not read the file back; none after a failed write or the files' naming.
void keep_work_file_2_text(std::string text);
void forget_work_file_2_text();
const std::optional<std::string>& kept_work_file_2_text();

}  // namespace tervalix
