// A session in a fresh scratch root folder, and small file helpers for the
// shell's tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "session/session_files.h"
#include "session/session_setup.h"
#include "shell/command_files.h"
#include "shell/common_dispatcher.h"

namespace tervalix::testing_shell {

inline std::filesystem::path fresh_scratch_folder() {
  std::random_device device;
  const auto name = "tervalix_shell_" + std::to_string(device()) + std::to_string(device());
  const auto folder = std::filesystem::temp_directory_path() / name;
  std::filesystem::create_directories(folder);
  return folder;
}

inline void write_text(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::vector<std::string> read_lines(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A session whose root is a scratch folder, removed again at the end.
struct scratch_session {
  std::filesystem::path root = fresh_scratch_folder();
  scratch_session() { start_session_in(root.string()); }
  ~scratch_session() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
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
  std::filesystem::path root = fresh_scratch_folder();
  program_root() { std::filesystem::create_directories(root / "data"); }
  ~program_root() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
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
