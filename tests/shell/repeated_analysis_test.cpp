// Every analysis run again on the same data with the same arguments answers
// as it did: nothing a run leaves behind in the driver feeds the next. The
// session's one random generator is the exception that the analyses draw
// from by design (Monte-Carlo cycles, the fits' start simplexes): each run
// here starts it from the same state, so that any other difference shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "analyses_in_process.h"
#include "numeric_text/random.h"
#include "shell/command_files.h"

namespace tervalix {
namespace {

namespace fs = std::filesystem;
using testing_shell::read_lines;
using testing_shell::read_text;
using testing_shell::write_text;

// The line SAME_DRAWS: the first one notes the generator's state, each
// later one puts it back.
std::optional<random_state> noted_draws;

int start_draws_alike(int&, Event&, std::string& line) {
  if (line != "SAME_DRAWS") return 0;
  claim_command_line();
  if (noted_draws) restore_random_state(*noted_draws);
  else noted_draws = save_random_state();
  return 1;
}

struct repeated_case {
  const char* analysis;
  const char* first;      // the example series read as first.dat
  const char* second;     // and as second.dat
  const char* prelude;    // after the reads, before the algorithm
  const char* algorithm;  // the line that chooses it
  std::string run;        // each run's commands
  bool stores;
};

// The lines of the demonstration from the one that starts with the keyword
// up to the line before end.
std::string demonstration_lines(const std::string& keyword, const std::string& end) {
  const std::string demo = read_text(fs::path(TERVALIX_SOURCE_DIR) / "examples" / "demo.bat");
  const std::size_t from = demo.find("\n" + keyword + "\n") + 1;
  return demo.substr(from, demo.find("\n" + end + "\n", from) + 1 - from);
}

// The demonstration's arguments (fewer Monte-Carlo cycles and pulses).
// Two analyses start from what their dialog shows, as they are meant to:
// Cosine's "<default>" keeps the grid's value, after a fit that fit, so its
// arguments here are numbers; the automatic Quillotan analysis goes on from
// the model held (pulses and all), so each run clears it first.
const repeated_case kCases[] = {
    {"ApEn", "razevir_pulses.dat", "razevir_pulses.dat", "", "Algorithm ApEn", "APEN_CALCULATE\n0\n1\n0.2\n20\n", false},
    {"Quillotan", "razevir_morning.dat", "razevir_morning.dat", "", "Algorithm Quillotan",
     "DECON_CLEAR\nDECON_automatic\n0.05\n1\n0.02\n1\n5\n1\n1\n60\n", true},
    {"Gantrelo", "razevir_pulses.dat", "razevir_pulses.dat", "", "Algorithm Gantrelo", "CLUSTER_CALCULATE\n2\n2\n2\n2\n0\n45\n4\n", true},
    {"Concordance", "razevir_pulses.dat", "razevir_response.dat",
     "Algorithm Gantrelo\nCLUSTER_CALCULATE\n2\n2\n2\n2\n0\n45\n4\nSTORE_RESULTS\nSELECT second.dat\n"
     "CLUSTER_CALCULATE\n2\n2\n2\n2\n0\n30\n4\nSTORE_RESULTS\nSELECT first.dat\n",
     "Algorithm Concordance", "Concord_CALCULATE\n1\n2\n0\n30\n20\n", false},
    {"Correlation", "razevir_pulses.dat", "razevir_response.dat", "", "Algorithm Correlation", "CORR_CALCULATE\n1\n2\n12\n", false},
    {"Cosine", "razevir_rhythm.dat", "razevir_rhythm.dat", "", "Algorithm Cosine", "COSINE_CALCULATE\n24 T\n3 T\n8 T\n10 T\n0 F\n", true},
    {"Deconv", "razevir_pulses.dat", "razevir_pulses.dat", "", "Algorithm Deconv",
     "decon_CALCULATE\n12\n1\n4\n4\n5\n0.02 1\n1.2 1\n5 1\n45 1\n103 0\n-0.59 1\n230 0\n-0.53 1\n327 0\n-0.35 1\n"
     "409 0\n-0.38 1\n",
     true},
    {"Gold", "razevir_response.dat", "razevir_response.dat", "", "Algorithm Gold_Method", "GOLD_PARAMETERS\n2\n<default>\n30\n0\n", true},
    {"Periodic", "razevir_rhythm.dat", "razevir_rhythm.dat", "", "Algorithm Periodic", "", false},
    {"Pulse", "razevir_pulses.dat", "razevir_pulses.dat", "", "Algorithm Pulse",
     "pulse_CALCULATE\n45\n0\n0\n0\n0\n0\n<default>\n3\n1.645\n1.645\n", true},
    {"Pulse2", "razevir_pulses.dat", "razevir_pulses.dat", "", "Algorithm Pulse2", "pulse2_CALCULATE\n45\n0\n0\n<default>\n0.95\n0\n1\n",
     true},
    {"Pulse4", "razevir_pulses.dat", "razevir_pulses.dat", "", "Algorithm Pulse4",
     "pulse4_CALCULATE\n<default>\n<default>\n8\n14\n2\n0.999\n0.95\n1\n45\n0\n90\n", true},
    {"Tambrel", "razevir_pulses.dat", "razevir_response.dat", "", "Algorithm Tambrel",
     demonstration_lines("DOSE-RESPONSE-OPTIMIZE", "SAVE_GRF_ASCII tambrel.grf"), false},
    {"X_ApEn", "razevir_pulses.dat", "razevir_response.dat", "", "Algorithm X_ApEn", "XAPEN_CALCULATE\n1\n2\n0.2\n10\n", false},
};

// A scratch root with the case's series, the pulse programs and the hook
// of SAME_DRAWS in place of the summary books.
struct repeat_root : testing_shell::analyses_in_process {
  explicit repeat_root(const repeated_case& c) {
    const fs::path examples = fs::path(TERVALIX_SOURCE_DIR) / "examples";
    fs::copy_file(examples / c.first, data("first.dat"));
    fs::copy_file(examples / c.second, data("second.dat"));
    fs::create_directories(root / "system");
    for (const char* program : {"pulse", "pulse2", "pulse4"})
      fs::copy_file(fs::path(TERVALIX_BIN_DIR) / "system" / program, root / "system" / program);
    noted_draws.reset();
    install_summary_books_handler(start_draws_alike);
  }
};

// Runs number n of the case: the generator started alike, the log between
// the two graphs saved around it.
std::string numbered_run(const repeated_case& c, int n) {
  const std::string number = std::to_string(n);
  return "SAME_DRAWS\nSAVE_GRF_ASCII before" + number + ".grf\n" + c.run + "SAVE_GRF_ASCII run" + number + ".grf\n";
}

std::string stored(const repeated_case& c, const std::string& name) {
  return c.stores ? "STORE_RESULTS\nWRITE_NATIVE " + name + "\n" : "";
}

// The first run on first.dat, stored; then two runs in a row on second.dat,
// the second stored.
std::string command_file(const repeated_case& c) {
  return std::string("SAVE_AS_LOG session.log\nREAD_NATIVE first.dat\nREAD_NATIVE second.dat\nSELECT first.dat\n") +
         c.prelude + c.algorithm + "\n" + numbered_run(c, 1) + stored(c, "stored1.dat") + "SELECT second.dat\n" +
         numbered_run(c, 2) + numbered_run(c, 3) + stored(c, "stored3.dat") + "EXIT\n";
}

// The lines of a text without its times, dates and the data files' names.
std::vector<std::string> without_times(std::vector<std::string> lines) {
  static const std::regex varying(R"(\d\d:\d\d(:\d\d)?|\d+/\d+/\d{4}|(first|second)\.dat|\d+\.\d+ s(econds)?\b)");
  for (std::string& line : lines) line = std::regex_replace(line, varying, "#");
  return lines;
}

// The log lines of run n: those between the two graphs saved around it.
std::vector<std::string> run_log(const std::vector<std::string>& log, int n) {
  const std::string number = std::to_string(n);
  const auto from = std::find(log.begin(), log.end(), "SAVE THE GRAPHICS AS ASCII before" + number + ".grf");
  const auto to = std::find(from, log.end(), "SAVE THE GRAPHICS AS ASCII run" + number + ".grf");
  EXPECT_NE(to, log.end()) << "run " << n;
  return without_times({from == log.end() ? from : from + 1, to});
}

// Each analysis answers alike on the same data: in its first run, in a run
// on a fresh copy and in a second run on that copy; the listing, the graph
// and, where it stores, what it stores (written as a native file).
TEST(RepeatedAnalysis, EveryAnalysisRunAgainOnTheSameDataAnswersAndStoresAlike) {
  for (const repeated_case& c : kCases) {
    SCOPED_TRACE(c.analysis);
    repeat_root program(c);
    write_text(program.data("run.bat"), command_file(c));
    program.run_command_file("run.bat");
    const std::vector<std::string> log = read_lines(program.data("session.log"));
    const std::vector<std::string> first = run_log(log, 1);
    for (int n : {2, 3}) {
      EXPECT_EQ(run_log(log, n), first) << "run " << n;
      EXPECT_EQ(without_times(read_lines(program.data("run" + std::to_string(n) + ".grf"))),
                without_times(read_lines(program.data("run1.grf"))))
          << "run " << n;
    }
    if (!c.stores) continue;
    ASSERT_TRUE(fs::exists(program.data("stored1.dat")) && fs::exists(program.data("stored3.dat")));
    EXPECT_EQ(without_times(read_lines(program.data("stored3.dat"))),
              without_times(read_lines(program.data("stored1.dat"))));
  }
}

}  // namespace
}  // namespace tervalix
