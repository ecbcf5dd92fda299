// The Pulse2 analysis in the real program with its pulse program: a command
// file runs pulse2_CALCULATE on a razevir series with four known pulses and
// stores the results, the history replays to the same stored data, and every
// failure of the program is reported with nothing stored (the analysis run
// in the test process).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "pulse_fixture.h"
#include "session/termination.h"

namespace tervalix {
namespace {

using namespace testing_pulse;
namespace fs = std::filesystem;

const std::string kPulse2RunStart = run_start("Pulse2");

TEST(Pulse2Driver, CalculateFindsThePulsesReportsTheBasalStoresAndReplays) {
  program_root_with first("pulse2");
  const std::vector<std::string> log = first.run_and_store(
      kPulse2RunStart +
      "pulse2_CALCULATE\n50\n0\n0\n<default>\n0.95\n0\n1\nSTORE_RESULTS\nWRITE_NATIVE stored.dat\nEXIT\n");
  const std::vector<std::string> answers = read_lines(first.data("answers.bst"));
  expect_pulses_found(answers);
  // The basal secretion of the series is 0.05 at a half-life of 50: a
  // steady concentration of 0.05 * 50 / ln 2 = 3.61.
  const auto basal = std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("BASE-CONC.", 0) == 0; });
  ASSERT_NE(basal, log.end());
  std::string text = basal->substr(10);
  double concentration = 0;
  ASSERT_TRUE(next_double(text, concentration));
  EXPECT_NEAR(concentration, 3.61, 0.4);

  const std::vector<std::string> history = read_lines(first.data("history.bat"));
  auto at = std::find(history.begin(), history.end(), "pulse2_CALCULATE");
  ASSERT_NE(at, history.end());
  const std::vector<std::string> recorded = {"50.0000", "0.00000", "0.00000", "5.00000", "0.950000", "0.00000", "1"};
  EXPECT_EQ(std::vector<std::string>(at + 1, at + 8), recorded);
  const std::string stored = read_text(first.data("stored.dat"));
  EXPECT_NE(stored.find("!FILESUBTYPE = PULSE2 50.00 0.000 0.000 5.000 0.9500 "), std::string::npos);
  EXPECT_NE(stored.find(" VARIABLE\n"), std::string::npos);
  expect_curves_stored(first.data("stored.dat"));

  program_root_with second("pulse2");
  fs::copy_file(first.data("history.bat"), second.data("replay.bat"));
  second.run_command_file("replay.bat");
  EXPECT_EQ(read_text(second.data("stored.dat")), stored);
}

TEST(Pulse2Driver, EveryFailureOfThePulseProgramIsReportedAndNothingIsStored) {
  const std::string names = "L=$(sed -n 2p \"$1\"); O1=$(sed -n 3p \"$1\"); A=$(sed -n 4p \"$1\")\n";
  const std::string o1 = "printf ' HEADER\\n' > \"$O1\"; i=0; while [ $i -lt 72 ]; do echo ' 0.1' >> \"$O1\"; "
                         "i=$((i+1)); done\n";
  const std::string answers = "printf '0.05\\n3\\n5\\n50\\n104\\n0.5\\n' > \"$A\"\n";
  const std::string listing = "printf 'BASE-CONC. 3.5\\nLocated 1\\n' > \"$L\"\n";
  struct row {
    const char* name;
    std::string body;
    bool fails;
  };
  const std::vector<row> rows = {
      {"every file right", names + o1 + answers + listing, false},
      {"no output at all", "exit 0\n", true},
      {"no Located line", names + o1 + answers + "echo 'BASE-CONC. 3.5' > \"$L\"\n", true},
      {"no o1 file", names + answers + listing, true},
      {"exit status 1", names + o1 + answers + listing + "exit 1\n", true},
  };
  for (const row& r : rows) {
    root_in_process_with run("pulse2");
    run.stand_in(r.body);
    run.run(kPulse2RunStart + "pulse2_CALCULATE\n50\n0\n0\n5\n0.8\n0\n1\nSTORE_RESULTS\nEXIT\n");
    const std::vector<std::string> log = run.log();
    EXPECT_EQ(contains(log, "pulse2 ERROR"), r.fails) << r.name;
    EXPECT_EQ(contains(log, "Current Results Stored"), !r.fails) << r.name;
    // A failure is told in a box (on standard error when unattended) and
    // fails the run.
    EXPECT_EQ(run_failed(), r.fails) << r.name;
    const bool told = std::any_of(log.begin(), log.end(), [](const std::string& line) {
      return line.rfind("*** Pulse Program Error: ", 0) == 0 || line.rfind("*** ERROR In pulse2: ", 0) == 0;
    });
    EXPECT_EQ(told, r.fails) << r.name;
  }
  // Results belong to the Calculate that made them: one refused after a
  // run that succeeded leaves nothing to store, and the store refused ends
  // the run as a failed one.
  root_in_process_with run("pulse2");
  run.stand_in(rows[0].body);
  run.run(kPulse2RunStart + "pulse2_CALCULATE\n50\n0\n0\n5\n0.8\n0\n1\npulse2_CALCULATE\n50\n0\n0\nabc\n0.8\n0\n1\n"
                            "STORE_RESULTS\nEXIT\n");
  const std::vector<std::string> log = run.log();
  EXPECT_FALSE(contains(log, "pulse2 ERROR"));
  EXPECT_FALSE(contains(log, "Current Results Stored"));
  EXPECT_TRUE(run_failed());
}

}  // namespace
}  // namespace tervalix
