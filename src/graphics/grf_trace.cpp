// The graphics trace file. A graph may name it on a DEBUG line, so the name is
// outside input: it is taken only as a plain file name inside the temp folder.
#include "graphics/grf_trace.h"

#include <memory>

#include "platform/files.h"
#include "session/folders.h"

namespace tervalix {
namespace {

struct trace_file {
  std::unique_ptr<new_file_writer> file;
  std::string path;
  std::size_t written = 0;
  // The limit was reached: the file holds its last line and takes no more.
  bool full = false;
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

bool trace_on() { return tracer().file != nullptr && !tracer().full; }

void trace_record(const std::vector<FormatValue>& values) { trace_text(list_directed(values)); }

void trace_text(const std::string& line) {
  if (!trace_on()) return;
  trace_file& trace = tracer();
  if (trace.written + line.size() + 1 > kTraceLimitBytes) {
    trace.file->write(kTraceFullLine + "\n");
    trace.full = true;
    return;
  }
  trace.file->write(line + '\n');
  trace.written += line.size() + 1;
}

bool open_trace_file(const std::string& name) {
  close_trace_file();
  if (!plain_file_name(name)) return false;
  const std::string path = TEMP_FOLDER() + name;
  auto file = std::make_unique<new_file_writer>(path);
  if (!file->is_open()) return false;
  tracer() = {std::move(file), path};
  return true;
}

void close_trace_file() { tracer() = {}; }

std::string trace_file_path() { return tracer().path; }

}  // namespace tervalix
