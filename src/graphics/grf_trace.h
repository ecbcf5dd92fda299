// The interpreter's trace file, switched by DEBUG lines of a graph and kept
// across drawings until a bare DEBUG line. Each record is one free-format
// line: a label followed by values.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "numeric_text/edit_format.h"

namespace tervalix {

// A trace file stops before its records pass this size; its last line then
// says so, and tracing costs nothing more until the next DEBUG line.
inline constexpr std::size_t kTraceLimitBytes = 10'000'000;
inline const std::string kTraceFullLine = "The trace stops here: it has reached its limit of 10 000 000 bytes.";
// The traces of one session together, however many DEBUG lines its graphs
// hold: at most this many trace files are opened (a DEBUG line past them
// leaves tracing off, and the log says so once), and their records stop
// before they pass this size in all, the last line saying so.
inline constexpr int kTraceFilesPerSession = 100;
inline constexpr std::size_t kTraceSessionBytes = 50'000'000;
inline const std::string kTraceSessionFullLine =
    "The trace stops here: the session's traces have reached their limit of 50 000 000 bytes.";

// Whether trace records are written: a trace file is open and not full.
bool trace_on();
void trace_record(const std::vector<FormatValue>& values);
// Writes one line as it stands (a record formatted by its own format).
void trace_text(const std::string& line);

template <class... Values>
void trace(Values&&... values) {
  if (trace_on()) trace_record(std::vector<FormatValue>{FormatValue(std::forward<Values>(values))...});
}

// Opens the named trace file in the temp folder, replacing one that is open.
// Only a plain file name is accepted (no folder, no ".."); any other name, a
// file that cannot be created, or a session that has opened its bound of
// trace files leaves tracing off. Returns true when open.
bool open_trace_file(const std::string& name);
void close_trace_file();
// The path of the open trace file ("" when off).
std::string trace_file_path();

}  // namespace tervalix
