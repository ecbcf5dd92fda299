// The Pulse4 analysis in the real program with its pulse program: a command
// file runs pulse4_CALCULATE on a razevir series with four known pulses; the
// question values the program used follow the recorded command, so that the
// history replays to the same stored data; every failure of the program is
// reported with nothing stored and the history still replayable (the
// analysis run in the test process).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "pulse_fixture.h"

namespace tervalix {
namespace {

using namespace testing_pulse;
namespace fs = std::filesystem;

const std::string kPulse4RunStart = run_start("Pulse4");
const std::string kArguments = "<default>\n<default>\n2\n8\n2\n0.999\n0.95\n1\n50\n0\n90\n";

TEST(Pulse4Driver, CalculateFindsThePulsesRecordsTheQuestionValuesAndReplays) {
  program_root_with first("pulse4");
  const std::vector<std::string> log = first.run_and_store(kPulse4RunStart + "pulse4_CALCULATE\n" + kArguments +
                                                           "STORE_RESULTS\nWRITE_NATIVE stored.dat\nEXIT\n");
  const std::vector<std::string> answers = read_lines(first.data("answers.bst"));
  expect_pulses_found(answers);
  ASSERT_FALSE(answers.empty());
  EXPECT_NE(answers.back().find("variance"), std::string::npos);

  // 0.75 of the smallest concentration, half the first interval, then the
  // seven values, then the four lines of questions.out re-formatted.
  const std::vector<std::string> history = read_lines(first.data("history.bat"));
  auto at = std::find(history.begin(), history.end(), "pulse4_CALCULATE");
  ASSERT_NE(at, history.end());
  ASSERT_GE(history.end() - at, 13);
  const std::vector<std::string> recorded = {"5.00000", "2", "8", "2.00000", "0.999000", "0.950000",
                                             "1",       "50.0000", "0.00000", "90.0000", "STORE_RESULTS"};
  EXPECT_EQ(std::vector<std::string>(at + 2, at + 13), recorded);
  const std::string stored = read_text(first.data("stored.dat"));
  EXPECT_NE(stored.find("!FILESUBTYPE = pulse4 "), std::string::npos);
  EXPECT_NE(stored.find(" 5.000 2 8 2.000 0.9990 0.9500 1 50.000 0.0000 90.000\n"), std::string::npos);
  expect_curves_stored(first.data("stored.dat"), false);  // FX3 is not the program's
  // The program's folder under temp is gone.
  for (const auto& entry : fs::directory_iterator(first.root / "temp")) EXPECT_FALSE(entry.is_directory());

  program_root_with second("pulse4");
  fs::copy_file(first.data("history.bat"), second.data("replay.bat"));
  second.run_command_file("replay.bat");
  EXPECT_EQ(read_text(second.data("stored.dat")), stored);
}

TEST(Pulse4Driver, EveryFailureIsReportedNothingIsStoredAndTheHistoryStillReplays) {
  const std::string answers = "A=$(sed -n 11p \"$1\"); printf '0.05\\n3\\n5\\n50\\n104\\n0.5\\n1 variance\\n' > \"$A\"\n";
  const std::string listing = "echo 'Located 1' > pulse4.out\n";
  const std::string questions = "printf ' 1\\n 50\\n 0\\n 90\\n' > questions.out\n";
  struct row {
    const char* name;
    std::string body;
    bool fails;
  };
  const std::vector<row> rows = {
      {"every file right", answers + listing + questions, false},
      {"no output at all", "exit 0\n", true},
      {"no pulse4.out", answers + questions, true},
      {"questions.out with three values", answers + listing + "printf '1\\n50\\n0\\n' > questions.out\n", true},
      {"questions.out with a word", answers + listing + "printf '1\\n50\\nx\\n90\\n' > questions.out\n", true},
      {"a blank answer line", "A=$(sed -n 11p \"$1\"); printf '0.05\\n\\n5\\n50\\n' > \"$A\"\n" + listing + questions,
       true},
      {"exit status 1", answers + listing + questions + "exit 1\n", true},
  };
  for (const row& r : rows) {
    root_in_process_with run("pulse4");
    run.stand_in(r.body);
    run.run(kPulse4RunStart + "pulse4_CALCULATE\n" + kArguments + "STORE_RESULTS\nEXIT\n");
    const std::vector<std::string> log = run.log();
    EXPECT_EQ(contains(log, "pulse4 ERROR"), r.fails) << r.name;
    EXPECT_EQ(contains(log, "Current Results Stored"), !r.fails) << r.name;
    // Eleven argument lines follow the command whatever the run did.
    const std::vector<std::string> history = read_lines(run.data("history.bat"));
    auto at = std::find(history.begin(), history.end(), "pulse4_CALCULATE");
    ASSERT_GE(history.end() - at, 12) << r.name;
    EXPECT_EQ(*(at + 8), "1") << r.name;
    EXPECT_EQ(*(at + 11), "90.0000") << r.name;
  }
}

// A program that found 125 pulses writes them all, then its variance: the
// model keeps the 98 the answer table holds, and the analysis names the rest.
TEST(Pulse4Driver, KeepsTheFirst98PulsesAndNamesTheRest) {
  const std::string body =
      "A=$(sed -n 11p \"$1\"); printf '0.05\\n3\\n5\\n50\\n' > \"$A\"\n"
      "p=1; while [ $p -le 125 ]; do echo $((p*10)) >> \"$A\"; echo 0.5 >> \"$A\"; p=$((p+1)); done\n"
      "echo '1.2 variance of the fit' >> \"$A\"\n"
      "echo 'Located 125' > pulse4.out\nprintf ' 1\\n 50\\n 0\\n 90\\n' > questions.out\n";
  root_in_process_with run("pulse4");
  run.stand_in(body);
  const std::vector<std::string> log = run.run_and_store(kPulse4RunStart + "pulse4_CALCULATE\n" + kArguments +
                                                         "STORE_RESULTS\nWRITE_NATIVE stored.dat\nEXIT\n");
  EXPECT_FALSE(contains(log, "pulse4 ERROR"));
  EXPECT_TRUE(contains(log, " 125 pulses were found, more than a pulse model holds: it keeps the first 98."));
  EXPECT_TRUE(contains(log, " The 27 pulses from 990.00 to 1250.0 are left out of the model."));
  const std::vector<std::string> stored = read_lines(run.data("stored.dat"));
  EXPECT_TRUE(contains(stored, "!INTEGER( 3) = 98"));
}

}  // namespace
}  // namespace tervalix
