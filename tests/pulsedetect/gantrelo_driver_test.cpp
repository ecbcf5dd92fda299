// The Gantrelo analysis in the real program: a command file reads a series
// with one pulse, runs CLUSTER_CALCULATE, stores the results and keeps the
// session's files; the recorded history replays to the same results.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "numeric_text/text_utils.h"
#include "shell/shell_fixture.h"
#include "support/own_display.h"

namespace tervalix {
namespace {

using namespace testing_shell;
namespace fs = std::filesystem;

// Twenty samples every 10 minutes at 10, points 5 to 8 at 20.
std::string one_pulse_file() {
  std::string text = "!HANDLE = razevir pulse\n!FILETYPE = razevir ng/ml\n";
  for (int i = 1; i <= 20; ++i) {
    text += (i >= 5 && i <= 8 ? "20" : "10") + std::string(" 3 ") + std::to_string(10 * i) + " 2 -1.E35 -1.E35 -1.E35\n";
  }
  return text;
}

struct gantrelo_run : testing_shell::program_root {
  // A run that fails (a store refused for want of results) exits with 1.
  explicit gantrelo_run(const std::string& commands, int exit_status = 0) {
    write_text(data("pulse20.dat"), one_pulse_file());
    write_text(data("run.bat"), commands);
    const ProcessResult result = run_program_file({"-@", data("run.bat").string()});
    EXPECT_TRUE(result.started && !result.timed_out) << result.error;
    EXPECT_EQ(result.exit_code, exit_status);
  }
};

const char* kCalculateAndStore =
    "SAVE_AS_CMD history.bat\nSAVE_AS_LOG session.log\nSAVE_AS_BST answers.bst\n"
    "READ_NATIVE pulse20.dat\nAlgorithm Gantrelo\n"
    "CLUSTER_CALCULATE\n2\n2\n4\n4\n0\n50\n4\n"
    "STORE_RESULTS\nRECALL_RESULTS\nWRITE_NATIVE stored.dat\nEXIT\n";

TEST(GantreloDriver, ACommandFileFindsThePulseStoresTheModelAndReplays) {
  gantrelo_run first(kCalculateAndStore);
  const std::vector<std::string> log = read_lines(first.data("session.log"));
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
    return line.rfind("GANTRELO < ", 0) == 0 && line.find("pulse20.dat") != std::string::npos;
  }));
  EXPECT_TRUE(contains(log, "Current Results Stored"));
  EXPECT_TRUE(contains(log, "     5 (    5-   10)    50.0   20.000   200.0   166.7  333.333   10.000"));
  EXPECT_TRUE(contains(log, " FOUND     1 PEAKS"));
  // No parameter is marked as fitted: the four criteria count none and agree.
  std::vector<std::string> criteria;
  for (const std::string& line : log) {
    if (line.find("Information Criterion") != std::string::npos || line.find("Bayesian Criterion") != std::string::npos)
      criteria.push_back(line.substr(line.rfind('=') + 1));
  }
  ASSERT_EQ(criteria.size(), 4u);
  EXPECT_EQ(std::count(criteria.begin(), criteria.end(), criteria[0]), 4);

  const std::vector<std::string> answers = read_lines(first.data("answers.bst"));
  ASSERT_EQ(answers.size(), 6u);
  EXPECT_EQ(answers[4], "      50.00000000      N  POSITION-001");
  EXPECT_NE(answers[5].find("  N  LogHeight-001"), std::string::npos);

  const std::vector<std::string> history = read_lines(first.data("history.bat"));
  const std::vector<std::string> recorded = {"CLUSTER_CALCULATE", "2",       "2",       "4.00000",      "4.00000",
                                             "0.00000",           "50.0000", "4.00000", "STORE_RESULTS",
                                             "RECALL_RESULTS"};
  auto at = std::find(history.begin(), history.end(), "CLUSTER_CALCULATE");
  ASSERT_NE(at, history.end());
  EXPECT_EQ(std::vector<std::string>(at, at + static_cast<long>(recorded.size())), recorded);
  const std::string stored = read_text(first.data("stored.dat"));
  EXPECT_NE(stored.find("GANTRELO 2 2 4.00000 4.00000 0.00000 50.0000 4.00000"), std::string::npos);
  EXPECT_TRUE(contains(log, "Current Results Recalled"));

  gantrelo_run second("");
  fs::copy_file(first.data("history.bat"), second.data("replay.bat"), fs::copy_options::overwrite_existing);
  fs::remove(second.data("stored.dat"));
  second.run_command_file("replay.bat");
  EXPECT_EQ(read_text(second.data("stored.dat")), stored);
  EXPECT_EQ(read_lines(second.data("answers.bst")), answers);
}

// Calculate, Store Results, Calculate, ... on razevir_pulses: each Calculate
// starts from the basal secretion and C0 stored before, and the one pass of
// the scaling takes the new intercept as the whole basal secretion, so the
// answer swings from one to the next. The AIC of each is the one the
// method's steps give apart from the program
// (tests/reference/gantrelo_stored_start.py).
TEST(GantreloDriver, ACalculateFromTheStoredModelSizesItAsTheMethodsStepsDo) {
  gantrelo_run run("");
  fs::copy_file(std::string(TERVALIX_SOURCE_DIR) + "/examples/razevir_pulses.dat", run.data("razevir_pulses.dat"));
  std::string commands = "SAVE_AS_LOG session.log\nREAD_NATIVE razevir_pulses.dat\nAlgorithm Gantrelo\n";
  for (int calculate = 0; calculate < 3; ++calculate) commands += "CLUSTER_CALCULATE\n2\n2\n2\n2\n0\n45\n4\nSTORE_RESULTS\n";
  write_text(run.data("stored_start.bat"), commands + "EXIT\n");
  run.run_command_file("stored_start.bat");
  std::vector<std::string> aic;
  for (const std::string& line : read_lines(run.data("session.log"))) {
    if (line.rfind("Akaike's Information Criterion = ", 0) == 0) aic.push_back(trim(line.substr(line.rfind('=') + 1)));
  }
  EXPECT_EQ(aic, (std::vector<std::string>{"317.14", "522.40", "353.66"}));
}

// 1500 samples every 10 minutes at 10, with 125 pulses of three points at 20:
// points 5 to 7, 17 to 19, ... every 12 points.
TEST(GantreloDriver, MorePulsesThanTheModelHoldsKeepTheFirst98AndNameTheRest) {
  std::string text = "!HANDLE = razevir 125 pulses\n";
  for (int i = 1; i <= 1500; ++i) {
    text += ((i - 5) % 12 < 3 && i >= 5 ? "20" : "10") + std::string(" 3 ") + std::to_string(10 * i) +
            " 2 -1.E35 -1.E35 -1.E35\n";
  }
  gantrelo_run run("");
  write_text(run.data("pulses125.dat"), text);
  write_text(run.data("many.bat"),
             "SAVE_AS_LOG session.log\nSAVE_AS_BST answers.bst\nREAD_NATIVE pulses125.dat\nAlgorithm Gantrelo\n"
             "CLUSTER_CALCULATE\n2\n2\n4\n4\n0\n50\n4\nEXIT\n");
  run.run_command_file("many.bat");
  const std::vector<std::string> log = read_lines(run.data("session.log"));
  EXPECT_TRUE(contains(log, " FOUND   125 PEAKS"));
  EXPECT_EQ(read_lines(run.data("answers.bst")).size(), 4u + 2 * 98);
  // Pulse 99 starts at point 1181, its top: position 11810; pulse 125 at 14930.
  const std::string found = " 125 pulses were found, more than a pulse model holds: it keeps the first 98.";
  const std::string left = " The 27 pulses from 11810. to 14930. are left out of the model.";
  EXPECT_TRUE(contains(log, found));
  EXPECT_TRUE(contains(log, left));
  EXPECT_TRUE(contains(log, " Pulses left out at:"));
  EXPECT_TRUE(contains(log, "*** PULSES LEFT OUT In GANTRELO: " + found.substr(1) + " " + left.substr(1)));
}

TEST(GantreloDriver, UnusableParametersAreRefusedAndAFailedRunStoresNothing) {
  const std::string start = "SAVE_AS_LOG session.log\nREAD_NATIVE pulse20.dat\nAlgorithm Gantrelo\n";
  // A refused argument line ends the run: each has a run of its own.
  const std::pair<const char*, const char*> refused[] = {
      {"CLUSTER_CALCULATE\n0\n2\n4\n4\n0\n50\n4\n",
       "CLUSTER_CALCULATE refused: argument line 1, # Points for Peak \"0\" is not a number from 1 to 1000."},
      // "<default>" reads as a half-life of 0, which no decay has.
      {"CLUSTER_CALCULATE\n2\n2\n4\n4\n0\n<default>\n4\n",
       "CLUSTER_CALCULATE refused: argument line 6, Half-Life \"<default>\" is not a number above 0 up to 1E+06."},
  };
  for (const auto& [lines, refusal] : refused) {
    gantrelo_run run(start + lines + "STORE_RESULTS\nEXIT\n", 1);
    const std::vector<std::string> log = read_lines(run.data("session.log"));
    EXPECT_TRUE(contains(log, refusal)) << refusal;
    EXPECT_FALSE(contains(log, "Current Results Stored"));
  }
  gantrelo_run run(start + "CLUSTER_CALCULATE\n12\n12\n4\n4\n0\n50\n4\nSTORE_RESULTS\nEXIT\n", 1);
  const std::vector<std::string> log = read_lines(run.data("session.log"));
  // 12 + 12 points need more than 20 samples: the error says so.
  const auto error = std::find(log.begin(), log.end(), "GANTRELO ERROR");
  ASSERT_NE(error, log.end());
  ASSERT_NE(error + 1, log.end());
  EXPECT_EQ(error[1], "GANTRELO: The series has fewer points than # Points for Peak and # Points for Nadir together.");
  EXPECT_FALSE(contains(log, "Current Results Stored"));
  EXPECT_FALSE(contains(log, " FOUND     1 PEAKS"));
}

// A number typed into the dialog's grid stays as typed: # Points for Peak
// starts at 1, so a typed 0 is refused by Calculate with a box naming it
// (answered by Return) and nothing is calculated, while a typed 1 is
// calculated and recorded. The user is on a real display under a window
// manager (Xvfb and Openbox, keys through xdotool).
TEST(GantreloDriver, ANumberTypedIntoTheGridIsCalculatedOrRefusedAsTyped) {
  if (!testing_support::window_manager_tools_installed()) GTEST_SKIP() << "Xvfb, Openbox or xdotool is not installed";
  const struct {
    const char* typed;
    bool refused;
  } cases[] = {{"0", true}, {"1", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    gantrelo_run run("");
    const std::string data = run.data("").string();
    write_text(run.data("start.bat"), "SAVE_AS_CMD " + data + "history.bat\nSAVE_AS_LOG " + data +
                                          "session.log\nREAD_NATIVE " + data + "pulse20.dat\nAlgorithm Gantrelo\n");
    // Tab enters the first cell of # Points for Peak; the number typed
    // replaces its text and Return commits it; Ctrl+Tab leaves each grid for
    // the next control, and Tab reaches Calculate.
    const std::string script =
        testing_support::display_waits_line() + "k() { xdotool key \"$@\"; sleep 0.6; }\n'" +
        std::string(TERVALIX_BIN_DIR) + "/tervalix' -@ '" + data + "start.bat' &\npid=$!\n" +
        "activate \"$(window_named 'CLUSTER ANALYSIS')\"\n" + "k Tab " + c.typed +
        " Return ctrl+Tab ctrl+Tab ctrl+Tab Tab space\nsleep 3\n" +
        (c.refused ? "activate \"$(window_named 'Please select new parameters.')\"\nk Return\n" : "") +
        "k F10 Up Return\nsleep 2\nk Return\nwait $pid\n";
    write_text(run.data("walk.sh"), script);
    const ProcessResult result = testing_support::run_under_window_manager(
        {"/bin/sh", run.data("walk.sh").string()},
        {"ASAN_OPTIONS=detect_leaks=0", "KZW_ARG0=" + (run.root / "tervalix").string()}, "1400x1000",
        run.data("waits.txt").string());
    ASSERT_TRUE(result.started) << result.error;
    const std::string gave_up = testing_support::waits_given_up(run.data("waits.txt").string());
    EXPECT_TRUE(gave_up.empty()) << gave_up;
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, c.refused ? 1 : 0);  // a refused Calculate is a failed step
    const std::vector<std::string> log = read_lines(run.data("session.log"));
    const std::vector<std::string> history = read_lines(run.data("history.bat"));
    const bool calculated = std::any_of(log.begin(), log.end(), [](const std::string& line) {
      return line.rfind("GANTRELO < ", 0) == 0;
    });
    EXPECT_EQ(calculated, !c.refused);
    EXPECT_EQ(contains(log, "CLUSTER_CALCULATE refused: # Points for Peak \"0\" is not a number from 1 to 1000."),
              c.refused);
    const auto at = std::find(history.begin(), history.end(), "CLUSTER_CALCULATE");
    if (c.refused) {
      EXPECT_EQ(at, history.end());
    } else {
      ASSERT_LT(at + 2, history.end());
      EXPECT_EQ(at[1], "1");
      EXPECT_EQ(at[2], "2");
    }
  }
}

// Every argument line of a replayed CLUSTER_CALCULATE is read as a number: a
// line without one, "<default>" included, sets its parameter to 0 whatever
// the dialog or do_cluster.ini holds.
TEST(GantreloDriver, AReplayedLineWithoutANumberSetsItsParameterTo0) {
  gantrelo_run run("SAVE_AS_CMD history.bat\nREAD_NATIVE pulse20.dat\nAlgorithm Gantrelo\n"
                   "CLUSTER_CALCULATE\n2\n2\n4\n<default>\n<DEFAULT>\n50\nnone\nSTORE_RESULTS\nWRITE_NATIVE stored.dat\nEXIT\n");
  const std::vector<std::string> history = read_lines(run.data("history.bat"));
  const std::vector<std::string> recorded = {"CLUSTER_CALCULATE", "2",       "2",      "4.00000",
                                             "0.00000",           "0.00000", "50.0000", "0.00000"};
  auto at = std::find(history.begin(), history.end(), "CLUSTER_CALCULATE");
  ASSERT_NE(at, history.end());
  EXPECT_EQ(std::vector<std::string>(at, at + static_cast<long>(recorded.size())), recorded);
  EXPECT_NE(read_text(run.data("stored.dat")).find("GANTRELO 2 2 4.00000 0.00000 0.00000 50.0000 0.00000"),
            std::string::npos);
}

}  // namespace
}  // namespace tervalix
