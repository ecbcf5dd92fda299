// The shell's tests: a session in a fresh scratch root folder, and a scratch
// root for runs of the real program.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analyses/analysis_table.h"
#include "data/data_store.h"
#include "graphics/graph_options.h"
#include "graphics/grf_viewer.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/main_window.h"
#include "platform/process.h"
#include "platform/questions.h"
#include "session/core/session.h"
#include "numeric_text/random.h"
#include "session/folders.h"
#include "session/menu_ids.h"
#include "session/session_files.h"
#include "session/session_setup.h"
#include "session/termination.h"
#include "shell/algorithm_table.h"
#include "shell/command_files.h"
#include "shell/common_dispatcher.h"
#include "shell/main_program.h"
#include "support/scratch_root.h"
#include "support/test_files.h"

namespace tervalix::testing_shell {

using testing_support::contains;
using testing_support::read_lines;
using testing_support::read_text;
using testing_support::write_text;

// A session whose root is a scratch folder, removed again at the end. It
// starts and ends without data sets, so that no test sees another's, and
// with the rows of every analysis on their placeholders.
struct scratch_session {
  testing_support::scratch_root scratch;
  const std::filesystem::path& root = scratch.path;
  // A fresh session has no command file open, nor a run that an earlier
  // failing step ended.
  scratch_session() {
    install_analysis_rows();
    INIT_DATA_SET_STORE();
    start_session_in(root.string());
  }
  ~scratch_session() { INIT_DATA_SET_STORE(); }
  scratch_session(const scratch_session&) = delete;
  scratch_session& operator=(const scratch_session&) = delete;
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

// Thrown by a driver test's program exit: the session would end here.
struct session_ended {};

// The program's modules fresh in the session begun last, as the analysis
// drivers run in it: the main menu loaded, the working folder current, the
// random generator seeded with 7, the rows of every analysis on their
// placeholders and the program's exit thrown as session_ended. Going away
// it restores the modules, scripted questions and the folder.
class fresh_program_modules {
 public:
  fresh_program_modules() {
    install_analysis_rows();
    INIT_DATA_SET_STORE();
    INIT_GRAPHICS_VIEWER();
    load_main_menu(kMainMenu);
    enter_session_folder(WORKING_FOLDER());
    seed_random(7);
    set_process_exit_hook([] { throw session_ended{}; });
  }
  ~fresh_program_modules() {
    set_process_exit_hook(nullptr);
    set_question_mode(QuestionMode::kScripted);
    set_question_logger(nullptr);
    clear_events();
    RESET_GRAPHICS_VIEWER();
    enter_session_folder(start_folder_);
  }
  fresh_program_modules(const fresh_program_modules&) = delete;
  fresh_program_modules& operator=(const fresh_program_modules&) = delete;

 private:
  std::string start_folder_ = session_folder();
};

// A scratch session with the program's modules fresh, as the analysis
// drivers run in it (see fresh_program_modules); TearDown restores them.
class driver_test : public ::testing::Test {
 protected:
  scratch_session session;

  void SetUp() override { modules_.emplace(); }
  void TearDown() override { modules_.reset(); }

  // Selects the algorithm and reads the data file (in the data folder)
  // through the main loop.
  void start(const std::string& algorithm, const std::string& data_file) {
    write_text(file("start.bat"), "Algorithm " + algorithm + "\nREAD_NATIVE " + data_file + "\n");
    ASSERT_TRUE(OPEN_COMMAND_FILE(file("start.bat").string()));
    MAIN_LOOP_PASS();
    MAIN_LOOP_PASS();
    ASSERT_GE(DATA_SET_COUNT(), 1);
  }

  // Runs the driver of the row over the command lines, then over the posted
  // events, until the menu item of another algorithm (posted last) ends it.
  void run(const std::function<void(int)>& driver, int row, const std::string& lines,
           const std::vector<Event>& events = {}) {
    write_text(file("run.bat"), lines);
    ASSERT_TRUE(OPEN_COMMAND_FILE(file("run.bat").string()));
    for (const Event& e : events) post_event(e);
    Event leave;
    leave.kind = kEventMenuSelect;
    leave.value1 = algorithm_item_id(row == 1 ? 2 : 1);
    post_event(leave);
    set_selected_algorithm(row);  // an earlier run left it
    driver(row);
  }

 private:
  std::filesystem::path file(const std::string& name) const { return session.file(name); }
  std::optional<fresh_program_modules> modules_;
};

// A scratch root whose command files run in the test process, through the
// program's main loop as the program runs them unattended (a box takes its
// default answer and goes to the session log) until EXIT ends the session.
// The analyses the test installed run in it, until it goes away and every
// row has its placeholder again. A table test takes one a row where starting
// the program for each row would repeat only its start. The program runs in
// a session of its own, which ends with it.
struct program_in_process {
  tervalix::session program_session;
  session_scope program_scope{program_session};
  scratch_session session;
  fresh_program_modules modules;
  const std::filesystem::path& root = session.root;
  program_in_process() = default;
  ~program_in_process() {
    for (int row = 1; row <= algorithm_count(); ++row) install_analysis_driver(row, nullptr);
  }
  program_in_process(const program_in_process&) = delete;
  program_in_process& operator=(const program_in_process&) = delete;
  std::filesystem::path data(const std::string& name) const { return root / "data" / name; }

  // Opens the command file of the data folder as the program opens it
  // unattended, to be run by the main loop's passes.
  void open_unattended(const std::string& command_file) const {
    set_question_mode(QuestionMode::kUnattended);
    set_question_logger(WRITE_LOG_LINE);
    ASSERT_TRUE(OPEN_COMMAND_FILE(data(command_file).string())) << command_file;
  }
  void run_command_file(const std::string& command_file) const {
    open_unattended(command_file);
    EXPECT_THROW(for (;;) MAIN_LOOP_PASS(), session_ended) << command_file;
  }
};

// A scratch root folder with a data folder, for runs of the real program,
// removed again at the end.
struct program_root {
  // A run's time limit bounds a hang: a pulse analysis of the example series,
  // 13 s of work in the sanitizer build, took 127 s at a load of 60 on 8
  // cores. It stays under the ctest limit of a test, so that a hang is
  // reported as the run's.
  static constexpr int kProgramRunLimit = 280;
  testing_support::scratch_root scratch;
  const std::filesystem::path& root = scratch.path;
  program_root() { std::filesystem::create_directories(root / "data"); }
  std::filesystem::path data(const std::string& name) const { return root / "data" / name; }

  // Runs a program file (the built program unless given) unattended with this
  // root as its root folder and the extra environment entries.
  ProcessResult run_program_file(const std::vector<std::string>& arguments,
                                 const std::vector<std::string>& environment = {"TERVALIX_SEED=1"},
                                 const std::string& program = std::string(TERVALIX_BIN_DIR) + "/tervalix",
                                 int time_limit_seconds = kProgramRunLimit) const {
    ProcessRequest request;
    request.arguments = {program};
    request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
    request.environment = {"KZW_ARG0=" + (root / "tervalix").string(), "QT_QPA_PLATFORM=offscreen"};
    request.environment.insert(request.environment.end(), environment.begin(), environment.end());
    request.time_limit_seconds = time_limit_seconds;
    return run_program(request);
  }

  // Runs the command file of the data folder as run_program_file does, its
  // standard error written to the data folder's stderr.txt.
  ProcessResult run_keeping_errors(const std::string& command_file) const {
    return run_program_file({"-c", "exec \"$0\" -@ \"$1\" 2>\"$2\"", std::string(TERVALIX_BIN_DIR) + "/tervalix",
                             data(command_file).string(), data("stderr.txt").string()},
                            {"TERVALIX_SEED=1"}, "/bin/sh");
  }

  // Runs the command file of the data folder as run_program_file does; the
  // program must start, end within its time limit and exit normally.
  void run_command_file(const std::string& command_file,
                        const std::vector<std::string>& environment = {"TERVALIX_SEED=1"},
                        const std::string& program = std::string(TERVALIX_BIN_DIR) + "/tervalix",
                        int time_limit_seconds = kProgramRunLimit) const {
    const ProcessResult result =
        run_program_file({"-@", data(command_file).string()}, environment, program, time_limit_seconds);
    EXPECT_TRUE(result.started) << result.error;
    EXPECT_FALSE(result.timed_out) << command_file;
    EXPECT_EQ(result.exit_code, 0) << command_file;
  }
};

// Reads the command files still open to their end, their lines unrun, so
// that the next file opened is the only one and a run that a failed step
// ended is over.
inline void read_out_command_files() {
  do NEXT_COMMAND_LINE();
  while (command_file_depth() > 0);
}

}  // namespace tervalix::testing_shell
