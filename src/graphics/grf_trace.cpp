// The graphics trace file. A graph may name it on a DEBUG line, so the name is
// outside input: it is taken only as a plain file name inside the temp folder.
#include "graphics/grf_trace.h"

#include <fstream>

#include "session/folders.h"

namespace tervalix {
namespace {

struct trace_file {
  std::ofstream stream;
  std::string path;
};

trace_file& tracer() {
  static trace_file file;
  return file;
}

bool plain_file_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && name.find(':') == std::string::npos;
}

}  // namespace

bool trace_on() { return tracer().stream.is_open(); }

void trace_record(const std::vector<FormatValue>& values) { trace_text(list_directed(values)); }

void trace_text(const std::string& line) {
  if (!trace_on()) return;
  tracer().stream << line << '\n';
  tracer().stream.flush();
}

bool open_trace_file(const std::string& name) {
  close_trace_file();
  if (!plain_file_name(name)) return false;
  const std::string path = TEMP_FOLDER() + name;
  tracer().stream.open(path, std::ios::out | std::ios::trunc);
  if (!tracer().stream.is_open()) return false;
  tracer().path = path;
  return true;
}

void close_trace_file() {
  if (tracer().stream.is_open()) tracer().stream.close();
  tracer().stream.clear();
  tracer().path.clear();
}

std::string trace_file_path() { return tracer().path; }

}  // namespace tervalix
