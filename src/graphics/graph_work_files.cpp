// The names of the graphics viewer's two work files, and the count of the
// graphs put into the second.
#include "graphics/graph_work_files.h"

#include "session/core/session.h"
#include "numeric_text/random.h"
#include "session/session_files.h"

namespace tervalix {

namespace {

struct work_file_names {
  std::string first;
  std::string second;
  unsigned long second_writings = 0;
};

work_file_names& names() { return session_part<work_file_names>(); }

}  // namespace

void name_graph_work_files(const std::string& temp_folder) {
  work_file_names& n = names();
  n.first = temp_folder + RANDOM_NAME_20() + ".tmp";
  WRITE_KILL_FILE_LINE(n.first);
  n.second = temp_folder + RANDOM_NAME_20() + ".tmp";
  WRITE_KILL_FILE_LINE(n.second);
}

std::string graph_work_file_1() { return names().first; }
std::string graph_work_file_2() { return names().second; }

void note_graph_work_file_2_written() { ++names().second_writings; }
unsigned long graph_work_file_2_writings() { return names().second_writings; }

}  // namespace tervalix
