// Two sessions in one process, side by side: each reads its own series and
// runs its analyses, one pass of the main loop in one session, then one in
// the other, and each answers as it answers alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "analyses_in_process.h"
#include "platform/session.h"
#include "session/folders.h"

namespace tervalix {
namespace {

namespace fs = std::filesystem;
using testing_shell::read_lines;
using testing_shell::session_ended;
using testing_shell::write_text;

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
    // The working folder is the process's: a session that runs enters its own.
    change_folder(WORKING_FOLDER());
    try {
      MAIN_LOOP_PASS();
    } catch (const session_ended&) {
      ended_ = true;
    }
    return !ended_;
  }

  // The log and the stored set, their times and scratch root masked.
  std::vector<std::string> answers() const {
    static const std::regex varying(R"(\d\d:\d\d(:\d\d)?|\d+/\d+/\d{4}|\d+\.\d+ s(econds)?\b)");
    std::vector<std::string> lines = read_lines(program_.data("session.log"));
    for (const std::string& line : read_lines(program_.data("stored.dat"))) lines.push_back(line);
    const std::string root = program_.root.string();
    for (std::string& line : lines) {
      for (std::size_t at = line.find(root); at != std::string::npos; at = line.find(root)) line.replace(at, root.size(), "ROOT");
      line = std::regex_replace(line, varying, "#");
    }
    return lines;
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

  side_session pulses("razevir_pulses.dat");
  side_session response("razevir_response.dat");
  for (bool going = true; going;) {
    const bool pulses_going = pulses.pass();
    const bool response_going = response.pass();
    going = pulses_going || response_going;
  }
  EXPECT_EQ(pulses.answers(), pulses_alone);
  EXPECT_EQ(response.answers(), response_alone);
}

}  // namespace
}  // namespace tervalix
