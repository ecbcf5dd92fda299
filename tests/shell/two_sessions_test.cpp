// Two sessions in one process, side by side: each reads its own series and
// runs its analyses, one pass of the main loop in one session, then one in
// the other, and each answers as it answers alone; neither moves the
// process's folder. And two sessions in two threads at once, each working
// with relative names in its own folder, each answering as alone; and an
// analysis's report run on a second thread in a session of its own while a
// session runs its command file on the main thread, each answering as alone.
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
#include "deconv/deconv_work_fixture.h"
#include "deconv/prelumen.h"
#include "platform/files.h"
#include "session/core/session.h"
#include "numeric_text/random.h"
#include "numeric_text/text_utils.h"
#include "session/folders.h"
#include "session/session_files.h"
#include "session/session_setup.h"
#include "shell/analysis_context.h"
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

// A session of its own on the calling thread, current while it lives: in a
// scratch root of its own, started there, its generator seeded.
struct thread_session {
  testing_support::scratch_root root;
  session own;
  session_scope in{own};
  explicit thread_session(std::uint64_t seed) {
    start_session_in(root.folder());
    seed_random(seed);
  }
  // The session log, then the lines of each file, masked.
  std::vector<std::string> log_and(const std::vector<std::string>& files) const {
    std::vector<std::string> lines = read_lines(session_files().log_file);
    for (const std::string& file : files) {
      for (const std::string& line : read_lines(file)) lines.push_back(line);
    }
    return masked(lines, root.path.string());
  }
};

// A session's work that touches no widget (the windows, menus and the event
// wait are the kit's, which lives on the main thread): in its own root, with
// relative names only, each round draws from the session's random generator,
// writes a data file and a file it includes, preprocesses them and logs the
// lines, and copies the file. Every round waits for the other thread's
// session, when there is one, so that the two interleave. Returns the log
// and the last copy, masked.
constexpr int kRounds = 40;

std::vector<std::string> relative_name_run(std::uint64_t seed, std::barrier<>* together) {
  const thread_session running(seed);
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
  return running.log_and({running.root.file("data/copy.dat")});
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

// Deconv's Prelumen of a razevir series as the driver's report runs it, in a
// session of its own (its own root, its generator seeded) on the calling
// thread, through the context of that session: each round meets the other
// thread first, when there is one, logs a draw of the session's generator
// and runs the Prelumen afresh, whose log lines go to the session's log, whose
// fits draw their starts from its generator and write its listing and answer
// file, and logs the model it leaves. Returns the log, the command history
// and the last listing and answer file, masked.
constexpr int kPrelumenRounds = 3;

std::vector<std::string> prelumen_rounds(std::uint64_t seed, std::barrier<>* together) {
  const thread_session running(seed);
  analysis_context context;
  prelumen_request request;
  request.quiet = true;
  request.answer_file = running.root.file("prelumen.bst");
  request.listing = running.root.file("prelumen.lst");
  std::vector<double> positions;
  const deconv_testing::working_model series = deconv_testing::prelumen_series(positions);
  for (int round = 0; round < kPrelumenRounds; ++round) {
    if (together) together->arrive_and_wait();
    context.log("razevir draw " + std::to_string(context.random().uniform()));
    deconv_work work = series;
    int abort = 0, evaluations = 0, triage = 0;
    const prelumen_result result = PRELUMEN_INIT(context, work, {}, request, abort, evaluations, triage);
    EXPECT_EQ(result.status, prelumen_status::kDone);
    std::string model = "razevir model";
    for (int k = 1; k <= pulse_model_parameter_count(work.record); ++k) {
      model += " " + std::to_string(work.record.ANSWER(k));
    }
    context.log(model);
  }
  if (together) together->arrive_and_drop();
  return running.log_and({session_files().command_file, request.listing, request.answer_file});
}

TEST(TwoSessions, AnAnalysisOnASecondThreadAndASessionOnTheMainThreadEachAnswerAsAlone) {
  const std::vector<std::string> prelumen_alone = prelumen_rounds(3, nullptr);
  const std::vector<std::string> pulses_alone = answers_alone("razevir_pulses.dat");
  ASSERT_GT(prelumen_alone.size(), static_cast<std::size_t>(3 * kPrelumenRounds));
  ASSERT_NE(prelumen_rounds(4, nullptr), prelumen_alone);

  const fs::path process_folder = fs::current_path();
  side_session pulses("razevir_pulses.dat");
  std::barrier together(2);
  std::vector<std::string> prelumen;
  std::thread analysis([&] { prelumen = prelumen_rounds(3, &together); });
  for (bool going = true; going;) {
    together.arrive_and_wait();
    going = pulses.pass();
  }
  together.arrive_and_drop();
  analysis.join();
  EXPECT_EQ(prelumen, prelumen_alone);
  EXPECT_EQ(pulses.answers(), pulses_alone);
  EXPECT_EQ(fs::current_path(), process_folder);
}

}  // namespace
}  // namespace tervalix
