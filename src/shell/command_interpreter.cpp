// The command interpreter of the program's batch work: scripts run through
// /bin/sh from an argument vector (the script is a file, never a string built
// into a command line), program instances run from their own argument vector.
#include "shell/command_interpreter.h"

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

ProcessResult run_command_script(const std::string& script, const std::string& working_folder, bool visible) {
  ProcessRequest request;
  request.arguments = {"/bin/sh", script};
  return run_and_wait(request, working_folder, visible);
}

ProcessResult run_program_instance(const std::string& program, const std::string& command_file,
                                   const std::string& working_folder) {
  ProcessRequest request;
  request.arguments = {program, "-@", command_file};
  // A seed fixed for this instance would give the new one the same scratch
  // names in the same temp folder: it draws its own. It runs unattended, on
  // the offscreen platform: its questions take their default answers into
  // its log, so it never waits for a user who is not watching it.
  request.environment = {"KZW_ARG0=" + program, "TERVALIX_SEED=", "QT_QPA_PLATFORM=offscreen"};
  return run_and_wait(request, working_folder, false);
}

std::string shell_quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace tervalix
