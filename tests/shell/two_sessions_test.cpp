// Two sessions in one process, side by side: each reads its own series and
// runs its analyses, one pass of the main loop in one session, then one in
// the other, and each answers as it answers alone; neither moves the
// process's folder. And two sessions in two threads at once, each working
// with relative names in its own folder, each answering as alone.
#include <gtest/gtest.h>

#include <barrier>
#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "analyses_in_process.h"
#include "data/preprocessor.h"
#include "platform/files.h"
#include "session/core/session.h"
#include "numeric_text/random.h"
#include "numeric_text/text_utils.h"
#include "session/folders.h"
#include "session/session_files.h"
#include "session/session_setup.h"
#include "support/scratch_root.h"

namespace tervalix {
namespace {

namespace fs = std::filesystem;
using testing_shell::read_lines;
using testing_shell::session_ended;
using testing_shell::write_text;

// The lines with their times, dates and scratch root masked.
std::vector<std::string> masked(std::vector<std::string> lines, const std::string& root) {
  static const std::regex varying(R"(\d\d:\d\d(:\d\d)?|\d+/\d+/\d{4}|\d+\.\d+ s(econds)?\b)");
  for (std::string& line : lines) {
    for (std::size_t at = line.find(root); at != std::string::npos; at = line.find(root))
      line.replace(at, root.size(), "ROOT");
    line = std::regex_replace(line, varying, "#");
  }
  return lines;
}

// A cluster analysis stored and written, and an approximate entropy with
// shuffled copies, which draw from the session's random generator.
constexpr const char* kRun =
    "SAVE_AS_LOG session.log\nREAD_NATIVE series.dat\nAlgorithm Gantrelo\nCLUSTER_CALCULATE\n2\n2\n2\n2\n0\n45\n4\n"
    "STORE_RESULTS\nWRITE_NATIVE stored.dat\nAlgorithm ApEn\nAPEN_CALCULATE\n0\n1\n0.2\n20\nEXIT\n";

// One session with its own scratch root, running kRun on one example series.
// The program in the test process makes its session, whose parts it sets up.
class side_session {
 public:
  explicit side_session(const std::string& series) {
    fs::copy_file(fs::path(TERVALIX_SOURCE_DIR) / "examples" / series, program_.data("series.dat"));
    write_text(program_.data("run.bat"), kRun);
    program_.open_unattended("run.bat");
  }

  // One pass of the main loop in this session; false once its run has ended.
  bool pass() {
    if (ended_) return false;
    session_scope in(program_.program_session);
    try {
      MAIN_LOOP_PASS();
    } catch (const session_ended&) {
      ended_ = true;
    }
    return !ended_;
  }

  // The log and the stored set, their times and scratch root masked.
  std::vector<std::string> answers() const {
    std::vector<std::string> lines = read_lines(program_.data("session.log"));
    for (const std::string& line : read_lines(program_.data("stored.dat"))) lines.push_back(line);
    return masked(lines, program_.root.string());
  }

 private:
  testing_shell::analyses_in_process program_;
  bool ended_ = false;
};

std::vector<std::string> answers_alone(const std::string& series) {
  side_session alone(series);
  while (alone.pass()) {
  }
  return alone.answers();
}

TEST(TwoSessions, SideBySideInOneProcessEachAnswersAsItDoesAlone) {
  const std::vector<std::string> pulses_alone = answers_alone("razevir_pulses.dat");
  const std::vector<std::string> response_alone = answers_alone("razevir_response.dat");
  ASSERT_NE(pulses_alone, response_alone);

  const fs::path process_folder = fs::current_path();
  side_session pulses("razevir_pulses.dat");
  side_session response("razevir_response.dat");
  for (bool going = true; going;) {
    const bool pulses_going = pulses.pass();
    const bool response_going = response.pass();
    going = pulses_going || response_going;
    ASSERT_EQ(fs::current_path(), process_folder);
  }
  EXPECT_EQ(pulses.answers(), pulses_alone);
  EXPECT_EQ(response.answers(), response_alone);
}

// A session's work that touches no widget (the windows, menus and the event
// wait are the kit's, which lives on the main thread): in its own root, with
// relative names only, each round draws from the session's random generator,
// writes a data file and a file it includes, preprocesses them and logs the
// lines, and copies the file. Every round waits for the other thread's
// session, when there is one, so that the two interleave. Returns the log
// and the last copy, masked.
constexpr int kRounds = 40;

std::vector<std::string> relative_name_run(std::uint64_t seed, std::barrier<>* together) {
  testing_support::scratch_root root;
  session own;
  session_scope in(own);
  start_session_in(root.folder());
  seed_random(seed);
  for (int round = 0; round < kRounds; ++round) {
    if (together) together->arrive_and_wait();
    const std::string draw = std::to_string(UNIFORM_RANDOM());
    EXPECT_TRUE(write_file_atomically("draw.env", "#define DRAW " + draw + "\n"));
    EXPECT_TRUE(write_file_atomically("series.dat", "#include draw.env\nround " + std::to_string(round) + " DRAW\n"));
    PRE_PROC_INIT("series.dat", SYSTEM_FOLDER(), WORKING_FOLDER(), 0, ';');
    for (std::string line; c_pre_proc(line) == 0;) WRITE_LOG_LINE(trim_right(line));
    EXPECT_EQ(PRE_PROC_CLOSE(), 0);
    EXPECT_TRUE(copy_file("series.dat", "copy.dat"));
  }
  std::vector<std::string> lines = read_lines(session_files().log_file);
  for (const std::string& line : read_lines(root.file("data/copy.dat"))) lines.push_back(line);
  return masked(lines, root.path.string());
}

TEST(TwoSessions, InTwoThreadsAtOnceEachAnswersAsItDoesAlone) {
  const std::vector<std::string> first_alone = relative_name_run(1, nullptr);
  const std::vector<std::string> second_alone = relative_name_run(2, nullptr);
  ASSERT_NE(first_alone, second_alone);
  ASSERT_GT(first_alone.size(), static_cast<std::size_t>(kRounds));

  const fs::path process_folder = fs::current_path();
  std::barrier together(2);
  std::vector<std::string> first;
  std::vector<std::string> second;
  std::thread other([&] { second = relative_name_run(2, &together); });
  first = relative_name_run(1, &together);
  other.join();
  EXPECT_EQ(first, first_alone);
  EXPECT_EQ(second, second_alone);
  EXPECT_EQ(fs::current_path(), process_folder);
}

}  // namespace
}  // namespace tervalix
