// The graphics trace file. A graph may name it on a DEBUG line, so the name is
// outside input: it is taken only as a plain file name inside the temp folder.
#include "graphics/grf_trace.h"

#include <memory>

#include "platform/files.h"
#include "session/core/session.h"
#include "numeric_text/text_utils.h"
#include "session/folders.h"
#include "session/session_files.h"

namespace tervalix {
namespace {

struct trace_file {
  std::unique_ptr<new_file_writer> file;
  std::string path;
  std::size_t written = 0;
  // The limit was reached: the file holds its last line and takes no more.
  bool full = false;
};

// What the session's traces have taken of their bounds.
struct session_traces {
  int files_opened = 0;
  std::size_t written = 0;
  bool refusal_logged = false;
};

// The open trace file and what the session's traces have taken.
struct trace_state {
  trace_file open;
  session_traces taken;
};

trace_state& trace_part() { return session_part<trace_state>(); }
trace_file& tracer() { return trace_part().open; }
session_traces& traces() { return trace_part().taken; }

// Ends the trace with its last line.
void stop_trace(const std::string& last_line) {
  tracer().file->write(last_line + "\n");
  tracer().full = true;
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
  session_traces& session = traces();
  const std::size_t size = line.size() + 1;
  if (trace.written + size > kTraceLimitBytes) return stop_trace(kTraceFullLine);
  if (session.written + size > kTraceSessionBytes) return stop_trace(kTraceSessionFullLine);
  trace.file->write(line + '\n');
  trace.written += size;
  session.written += size;
}

bool open_trace_file(const std::string& name) {
  close_trace_file();
  if (!plain_file_name(name)) return false;
  session_traces& session = traces();
  if (session.files_opened >= kTraceFilesPerSession) {
    if (!session.refusal_logged)
      WRITE_LOG_LINE("DEBUG " + printable_excerpt(name) + ": the session has opened " +
                     std::to_string(kTraceFilesPerSession) + " trace files, its limit; no further trace is written.");
    session.refusal_logged = true;
    return false;
  }
  const std::string path = TEMP_FOLDER() + name;
  auto file = std::make_unique<new_file_writer>(path);
  if (!file->is_open()) return false;
  ++session.files_opened;
  tracer() = {std::move(file), path};
  return true;
}

void close_trace_file() { tracer() = {}; }

std::string trace_file_path() { return tracer().path; }

}  // namespace tervalix
