// The shell's tests: a session in a fresh scratch root folder, and a scratch
// root for runs of the real program.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.h"
#include "session/session_files.h"
#include "session/session_setup.h"
#include "shell/command_files.h"
#include "shell/common_dispatcher.h"
#include "support/scratch_root.h"
#include "support/test_files.h"

namespace tervalix::testing_shell {

using testing_support::contains;
using testing_support::read_lines;
using testing_support::read_text;
using testing_support::write_text;

// A session whose root is a scratch folder, removed again at the end.
struct scratch_session {
  testing_support::scratch_root scratch;
  const std::filesystem::path& root = scratch.path;
  scratch_session() { start_session_in(root.string()); }
  std::filesystem::path file(const std::string& name) const { return root / name; }
  std::vector<std::string> log_lines() const { return read_lines(session_files().log_file); }
  std::vector<std::string> command_lines() const { return read_lines(session_files().command_file); }

  // Runs the lines as a command file through the dispatcher and returns the
  // command text of each event it hands back, until the file has ended.
  std::vector<std::string> returned_lines(const std::string& lines) const {
    write_text(file("run.bat"), lines + "\nEND_OF_TEST\n");
    EXPECT_TRUE(OPEN_COMMAND_FILE(file("run.bat").string()));
    std::vector<std::string> returned;
    for (;;) {
      int type = 0;
      Event message;
      std::string text;
      HANDLE_COMMON_EVENT(type, message, text);
      EXPECT_EQ(type, kEventCommandLine);
      EXPECT_EQ(message.value1, -1);
      if (text == "END_OF_TEST") return returned;
      returned.push_back(text);
    }
  }
};

// A scratch root folder with a data folder, for runs of the real program,
// removed again at the end.
struct program_root {
  testing_support::scratch_root scratch;
  const std::filesystem::path& root = scratch.path;
  program_root() { std::filesystem::create_directories(root / "data"); }
  std::filesystem::path data(const std::string& name) const { return root / "data" / name; }

  // Runs a program file (the built program unless given) unattended with this
  // root as its root folder and the extra environment entries.
  ProcessResult run_program_file(const std::vector<std::string>& arguments,
                                 const std::vector<std::string>& environment = {"TERVALIX_SEED=1"},
                                 const std::string& program = std::string(TERVALIX_BIN_DIR) + "/tervalix",
                                 int time_limit_seconds = 120) const {
    ProcessRequest request;
    request.arguments = {program};
    request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
    request.environment = {"KZW_ARG0=" + (root / "tervalix").string(), "QT_QPA_PLATFORM=offscreen"};
    request.environment.insert(request.environment.end(), environment.begin(), environment.end());
    request.time_limit_seconds = time_limit_seconds;
    return run_program(request);
  }
};

}  // namespace tervalix::testing_shell
