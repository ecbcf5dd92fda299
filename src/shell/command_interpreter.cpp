// The command interpreter of the program's batch work: scripts run through
// /bin/sh from an argument vector (the script is a file, never a string built
// into a command line), program instances run from their own argument vector.
#include "shell/command_interpreter.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "numeric_text/line_filler.h"

namespace tervalix {

namespace {

ProcessResult run_and_wait(ProcessRequest request, const std::string& working_folder, bool visible) {
  request.working_folder = working_folder;
  request.visible = visible;
  request.wait = true;
  request.time_limit_seconds = -1;
  return run_program(request);
}

}  // namespace

ProcessResult run_command_script(const std::string& script, const std::string& working_folder, bool visible,
                                 std::function<bool()> between_looks) {
  ProcessRequest request;
  request.set_arguments(program_arguments("/bin/sh").name(script, "the script"));
  request.cancel_requested = std::move(between_looks);
  return run_and_wait(request, working_folder, visible);
}

ProcessResult run_program_instance(const std::string& program, const std::string& command_file,
                                   const std::string& working_folder, std::function<bool()> between_looks) {
  ProcessRequest request;
  request.cancel_requested = std::move(between_looks);
  request.set_arguments(program_arguments(program).option("-@").name(command_file, "the job command file"));
  // A seed fixed for this instance would give the new one the same scratch
  // names in the same temp folder: it draws its own. It runs unattended, on
  // the offscreen platform: its questions take their default answers into
  // its log, so it never waits for a user who is not watching it.
  request.environment = {"KZW_ARG0=" + program, "TERVALIX_SEED=", "QT_QPA_PLATFORM=offscreen"};
  return run_and_wait(request, working_folder, false);
}

namespace {

enum class shell_quoting { kNone, kSingle, kDouble, kNested };

struct shell_place {
  shell_quoting quoting = shell_quoting::kNone;
  bool escaped = false;  // a backslash stands just before
};

// The quoting in force at position at of a line the shell reads; a place
// inside $( ), ${ } or backquotes counts as nested.
shell_place shell_place_at(const std::string& line, std::size_t at) {
  shell_place place;
  for (std::size_t i = 0; i < at && i < line.size(); ++i) {
    const char c = line[i];
    if (place.escaped) {
      place.escaped = false;
    } else if (place.quoting == shell_quoting::kSingle) {
      if (c == '\'') place.quoting = shell_quoting::kNone;
    } else if (c == '\\') {
      place.escaped = true;
    } else if (c == '`' || (c == '$' && i + 1 < line.size() && (line[i + 1] == '(' || line[i + 1] == '{'))) {
      place.quoting = shell_quoting::kNested;
      return place;
    } else if (c == '\'' && place.quoting == shell_quoting::kNone) {
      place.quoting = shell_quoting::kSingle;
    } else if (c == '"') {
      place.quoting = place.quoting == shell_quoting::kDouble ? shell_quoting::kNone : shell_quoting::kDouble;
    }
  }
  return place;
}

}  // namespace

std::optional<std::string> shell_text_at(const std::string& line, std::size_t at, const std::string& value) {
  // The filler decides what a DOS line takes: plain names and numbers that
  // are not shaped as options.
  if (dos_value_fault_of(value) != dos_value_fault::kNone) return std::nullopt;
  if (value.find(' ') == std::string::npos) return value;
  // Only blanks need quoting: within quotes the value stands as it is.
  const shell_place place = shell_place_at(line, at);
  if (place.quoting == shell_quoting::kNested) return std::nullopt;
  if (place.quoting != shell_quoting::kNone) return value;
  // A backslash just before makes the first character plain.
  if (place.escaped) return value.substr(0, 1) + (value.size() > 1 ? shell_quoted(value.substr(1)) : "");
  return shell_quoted(value);
}

}  // namespace tervalix
