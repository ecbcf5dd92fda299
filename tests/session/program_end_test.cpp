// The real program, run unattended on a command file in a scratch root: a
// start refused where temp/ is a link, a history and log that the disk cuts,
// and what a terminating signal and a SIGKILL leave in temp/.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "support/process_state.h"
#include "support/scratch_root.h"
#include "support/test_files.h"

namespace tervalix {
namespace {

using testing_support::read_text;
using testing_support::write_text;
namespace fs = std::filesystem;

// A bound on one run, far above its few seconds of work on a loaded machine.
constexpr int kRunLimitMilliseconds = 280'000;

// A scratch root with a data folder for runs of the built program.
struct program_root {
  testing_support::scratch_root scratch;
  const fs::path& root = scratch.path;
  program_root() { fs::create_directories(root / "data"); }
  std::string data(const std::string& name) const { return (root / "data" / name).string(); }
  std::string temp() const { return (root / "temp").string(); }
  std::string error_text() const { return read_text(scratch.file("stderr.txt")); }

  // Starts the program on the command file of the data folder, its standard
  // error going to stderr.txt; prepare runs in the child before the program
  // starts (async-signal-safe calls only).
  pid_t start(const std::string& command_file, void (*prepare)() = nullptr) const {
    const std::string program = std::string(TERVALIX_BIN_DIR) + "/tervalix";
    const std::string file = data(command_file), errors = scratch.file("stderr.txt");
    std::vector<std::string> environment = {"KZW_ARG0=" + (root / "tervalix").string(), "QT_QPA_PLATFORM=offscreen",
                                            "TERVALIX_SEED=1", "PATH=/usr/bin:/bin"};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "HOME"})
      if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int error_file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (error_file >= 0) ::dup2(error_file, STDERR_FILENO);
      if (prepare) prepare();
      ::execle(program.c_str(), program.c_str(), "-@", file.c_str(), static_cast<char*>(nullptr), envp.data());
      ::_exit(127);
    }
    return pid;
  }

  // The wait status of a started run; a run past the limit is killed.
  static int status_of(pid_t pid) {
    if (!testing_support::ended_within(pid, kRunLimitMilliseconds)) {
      ADD_FAILURE() << "the program ran past its limit";
      ::kill(pid, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
  }

  // Waits until a script the program's DOS command wrote lies in temp/.
  bool script_running() const {
    for (int waited = 0; waited < kRunLimitMilliseconds; waited += 20) {
      std::error_code error;
      for (auto it = fs::recursive_directory_iterator(temp(), error); !error && it != fs::end(it); it.increment(error))
        if (it->path().extension() == ".bat" && it->path().parent_path().filename().string().rfind("DOS_", 0) == 0)
          return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Every plain file below temp/.
  std::vector<std::string> files_in_temp() const {
    std::vector<std::string> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(temp(), error); !error && it != fs::end(it); it.increment(error))
      if (!it->is_directory()) files.push_back(it->path().string());
    return files;
  }
};

// temp/ replaced by a link to another folder: the program names the folder
// and ends as failed, before it writes or deletes anything there.
TEST(ProgramEnd, AStartWhereTempIsALinkIsRefusedAndTheFolderItLeadsToIsLeftAlone) {
  program_root program;
  const std::string other = program.scratch.file("other");
  fs::create_directories(other);
  write_text(other + "/razevir results.txt", "kept\n");
  fs::create_symlink(other, program.temp());
  write_text(program.data("run.bat"), "EXIT\n");
  const int status = program_root::status_of(program.start("run.bat"));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_NE(program.error_text().find(program.temp() + "/"), std::string::npos) << program.error_text();
  EXPECT_EQ(testing_support::file_names_in(other), std::vector<std::string>{"razevir results.txt"});
}

// Files of at most 6000 bytes: past that a write fails as on a full disk.
void limit_file_size() {
  ::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{6000, 6000};
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

// A history and a log that the disk cuts end in whole lines; the user is
// told of each on standard error, and the run ends as failed.
TEST(ProgramEnd, AHistoryAndLogTheDiskCutsEndInWholeLinesAndTheRunFails) {
  program_root program;
  std::string lines = "SAVE_AS_CMD " + program.data("history.bat") + "\nSAVE_AS_LOG " + program.data("session.log") + "\n";
  for (int i = 0; i < 80; ++i) {
    const std::string name = "razevir_series_" + std::to_string(i) + std::string(60, 'x') + ".dat";
    write_text(program.data(name), "");
    lines += "del " + name + "\n";
  }
  write_text(program.data("run.bat"), lines + "EXIT\n");
  const int status = program_root::status_of(program.start("run.bat", limit_file_size));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  for (const char* what : {"The session log could not be written", "The command history could not be written"})
    EXPECT_NE(program.error_text().find(what), std::string::npos) << what << "\n" << program.error_text();
  for (const char* name : {"history.bat", "session.log"}) {
    const std::string text = read_text(program.data(name));
    ASSERT_GT(text.size(), 1000u) << name;
    EXPECT_LE(text.size(), 6000u) << name;
    EXPECT_EQ(text.back(), '\n') << name;
  }
  for (const std::string& line : testing_support::read_lines(program.data("history.bat"))) {
    if (line.rfind("del ", 0) == 0) {
      EXPECT_EQ(line.substr(line.size() - 4), ".dat") << line;
    }
  }
}

// A terminating signal while the program waits for a command it started:
// the program ends by the signal, and no file it made is left in temp/.
TEST(ProgramEnd, ATerminatingSignalLeavesNoFileInTheTempFolder) {
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    program_root program;
    write_text(program.data("run.bat"), "del razevir.dat\nDOS sleep 60\nEXIT\n");
    const pid_t pid = program.start("run.bat");
    ASSERT_TRUE(program.script_running());
    ::kill(pid, signal_number);
    const int status = program_root::status_of(pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    EXPECT_EQ(program.files_in_temp(), std::vector<std::string>{});
  }
}

// Waits until the file holds a line; its first line, or "" when none came.
std::string first_line_when_written(const std::string& path) {
  for (int waited = 0; waited < kRunLimitMilliseconds; waited += 20) {
    const std::vector<std::string> lines = testing_support::read_lines(path);
    if (!lines.empty() && !lines.front().empty()) return lines.front();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return "";
}

// The parent of a process, from /proc; 0 when it is gone.
pid_t parent_of(pid_t pid) {
  const std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos) return 0;
  char state = 0;
  int parent = 0;
  std::sscanf(stat.c_str() + name_end + 1, " %c %d", &state, &parent);
  return parent;
}

// The log's last line.
std::string last_line(const std::string& path) {
  const std::vector<std::string> lines = testing_support::read_lines(path);
  return lines.empty() ? "" : lines.back();
}

// While a pulse program runs, the session shows two processes of the
// program: itself and the watcher of the pulse program. A terminating signal
// to either ends the session by that signal, with the pulse program, and the
// log's last line names the signal.
TEST(ProgramEnd, ASignalToEitherProcessOfTheSessionEndsItWithItsPulseProgram) {
  struct row {
    bool to_watcher;
    int signal_number;
    const char* last_log_line;
  };
  const row rows[] = {{false, SIGTERM, "SESSION ENDED BY SIGNAL 15 (SIGTERM)"},
                      {true, SIGTERM, "SESSION ENDED BY SIGNAL 15 (SIGTERM)"},
                      {true, SIGHUP, "SESSION ENDED BY SIGNAL 1 (SIGHUP)"}};
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.to_watcher ? "watcher " : "session ") + r.last_log_line);
    program_root program;
    fs::copy_file(fs::path(TERVALIX_SOURCE_DIR) / "tests/pulsedetect/data/razevir_pulses.dat",
                  program.data("razevir.dat"));
    fs::create_directories(program.root / "system");
    // A pulse program that never ends, noting its process.
    testing_support::write_script((program.root / "system" / "pulse").string(),
                                  "echo $$ > '" + program.data("pulse.pid") + "'\nexec sleep 600\n");
    write_text(program.data("run.bat"),
               "SAVE_AS_LOG session.log\nREAD_NATIVE razevir.dat\nAlgorithm Pulse\n"
               "PULSE_CALCULATE\n50\n0\n0\n0\n0\n0\n<default>\n3\n1.645\n1.645\nEXIT\n");
    const pid_t session = program.start("run.bat");
    const std::string pulse_text = first_line_when_written(program.data("pulse.pid"));
    ASSERT_FALSE(pulse_text.empty()) << program.error_text();
    const pid_t pulse = std::stoi(pulse_text);
    const pid_t watcher = parent_of(pulse);
    ASSERT_EQ(parent_of(watcher), session);
    ::kill(r.to_watcher ? watcher : session, r.signal_number);
    const int status = program_root::status_of(session);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == r.signal_number) << status;
    const bool pulse_ended = testing_support::ended_within(pulse, 10'000);
    if (!pulse_ended) ::kill(pulse, SIGKILL);
    EXPECT_TRUE(pulse_ended) << "the pulse program outlived its session";
    EXPECT_EQ(last_line(program.data("session.log")), r.last_log_line);
  }
}

// A terminating signal while a long analysis computes on a long series ends
// the session within the computation, before any result, and the log's last
// line names the signal: each analysis looks for a stop many times a second.
// (The computations of 200 000 points take minutes, hours for Cosine.)
TEST(ProgramEnd, ASignalEndsTheSessionWithinEachLongAnalysis) {
  struct row {
    const char* analysis;
    const char* lines;    // after the two long series are read
    const char* started;  // the log line written as the computation starts
    const char* result;   // a log text the finished computation writes ("": none)
  };
  const row rows[] = {
      {"ApEn", "APEN_CALCULATE\n0\n1\n0.2\n2\n", " with 2 Monte-Carlo cycles", "ApEn(1,"},
      {"X_ApEn", "Algorithm X_ApEn\nXAPEN_CALCULATE\n1\n2\n0.2\n2\n", "Algorithm = X_ApEn", "XApEn"},
      {"Correlation", "Algorithm Correlation\nCORR_CALCULATE\n1\n2\n20000\n", "Algorithm = Correlation",
       "Correlation Analysis"},
      {"Cosine", "Algorithm Cosine\n", "Cosine Analysis of razevir_long", ""},
  };
  std::string series;
  std::uint32_t state = 12345;
  for (int i = 0; i < 200'000; ++i) {
    state = state * 1664525u + 1013904223u;
    series += std::to_string(5.0 + (state >> 8) % 1000 / 100.0) + " 0.1 " + std::to_string(i) + " 1 -1.E35 -1.E35 -1.E35\n";
  }
  for (const row& r : rows) {
    SCOPED_TRACE(r.analysis);
    program_root program;
    write_text(program.data("long.dat"), "!HANDLE = razevir_long\n" + series);
    write_text(program.data("long_b.dat"), "!HANDLE = razevir_long_b\n" + series);
    write_text(program.data("run.bat"), std::string("SAVE_AS_LOG session.log\nREAD_NATIVE long.dat\n"
                                                    "READ_NATIVE long_b.dat\nSELECT long.dat\n") +
                                            r.lines + "EXIT\n");
    const pid_t session = program.start("run.bat");
    const std::string log = program.data("session.log");
    bool computing = false;
    for (int waited = 0; waited < kRunLimitMilliseconds && !computing && !testing_support::process_ended(session);
         waited += 20) {
      computing = read_text(log).find(r.started) != std::string::npos;
      if (!computing) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(computing) << program.error_text();
    ::kill(session, SIGTERM);
    const int status = program_root::status_of(session);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    const std::string text = read_text(log);
    if (*r.result != '\0')
      EXPECT_EQ(text.find(r.result, text.find(r.started) + 1), std::string::npos) << "the computation finished";
    EXPECT_EQ(last_line(log), "SESSION ENDED BY SIGNAL 15 (SIGTERM)");
  }
}

// A session killed while its command ran leaves the command's script folder;
// the next session's start removes it.
TEST(ProgramEnd, TheScriptFolderOfAKilledSessionGoesAtTheNextStart) {
  program_root program;
  write_text(program.data("run.bat"), "DOS sleep 60\nEXIT\n");
  const pid_t killed = program.start("run.bat");
  ASSERT_TRUE(program.script_running());
  ::kill(killed, SIGKILL);
  program_root::status_of(killed);
  write_text(program.data("next.bat"), "SAVE_AS_LOG " + program.data("next.log") + "\nEXIT\n");
  const int status = program_root::status_of(program.start("next.bat"));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(program.files_in_temp(), std::vector<std::string>{});
  for (const fs::directory_entry& entry : fs::directory_iterator(program.temp()))
    ADD_FAILURE() << "left in temp/: " << entry.path();
  EXPECT_NE(read_text(program.data("next.log")).find("Removed 1 script folder(s) left in"), std::string::npos);
}

}  // namespace
}  // namespace tervalix
