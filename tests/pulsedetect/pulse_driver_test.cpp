// The Pulse analysis in the real program with its pulse program: a command
// file reads a razevir series with four known pulses, runs pulse_CALCULATE
// and PULSE_BASAL, stores the results, and the recorded history replays to
// the same stored data. Stand-in programs show that every failure of the
// pulse program is reported and nothing is stored; these tables run the
// analysis in the test process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "pulse_fixture.h"
#include "pulsedetect/program_driver.h"
#include "pulsedetect/pulse2/pulse2_driver.h"
#include "pulsedetect/pulse4/pulse4_driver.h"
#include "numeric_text/edit_format.h"
#include "session/termination.h"
#include "shell/shell_fixture.h"

namespace tervalix {
namespace {

using namespace testing_pulse;
namespace fs = std::filesystem;

// Built when this file's globals are initialised, before the tests start. run_start is an inline
// function that uses no global object, so initialisation order does not matter.
const std::string kPulseRunStart = run_start("Pulse");
// Ten lines, one for each argument that pulse_CALCULATE or PULSE_BASAL reads. The seventh takes
// the built-in value, which the history records as 5.00000.
const std::string kDefaultArguments = "50\n0\n0\n0\n0\n0\n<default>\n3\n1.645\n1.645\n";

// Two scratch roots share nothing but the history file, so the second can match the first only
// through what the recorded commands reproduce.
TEST(PulseDriver, CalculateFindsThePulsesStoresThemAndReplays) {
  program_root_with first("pulse");
  const std::vector<std::string> log = first.run_and_store(kPulseRunStart + "pulse_CALCULATE\n" + kDefaultArguments +
                                                           "STORE_RESULTS\nWRITE_NATIVE stored.dat\nEXIT\n");
  // rfind with position 0 can match only at the start of the line, so it serves as a prefix test.
  // The number between the two words is left open; the pulses themselves are checked through the
  // answers file.
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) {
    return l.rfind("Found ", 0) == 0 && l.find("Valleys") != std::string::npos;
  }));
  const std::vector<std::string> answers = read_lines(first.data("answers.bst"));
  expect_pulses_found(answers);

  const std::vector<std::string> history = read_lines(first.data("history.bat"));
  // These lines must stand in the history one after another. The value taken for "<default>" is
  // written out as 5.00000, so a replay does not depend on how the default is chosen.
  const std::vector<std::string> recorded = {"pulse_CALCULATE", "50.0000", "0.00000", "0.00000", "0.00000",
                                             "0.00000",         "0.00000", "5.00000", "3.00000", "1.64500",
                                             "1.64500",         "STORE_RESULTS"};
  auto at = std::find(history.begin(), history.end(), "pulse_CALCULATE");
  ASSERT_NE(at, history.end());
  EXPECT_EQ(std::vector<std::string>(at, at + static_cast<long>(recorded.size())), recorded);
  const std::string stored = read_text(first.data("stored.dat"));
  // The stored header repeats the arguments in its own formats: 50 becomes 50.00, the resolved
  // default 5.000, and the eighth argument stays the integer 3.
  EXPECT_NE(stored.find("!FILESUBTYPE = PULSE 50.00 0.000 0.000 0.000 0.000 0.000 5.000 3 1.645 1.645"),
            std::string::npos);
  expect_curves_stored(first.data("stored.dat"));

  program_root_with second("pulse");
  fs::copy_file(first.data("history.bat"), second.data("replay.bat"));
  second.run_command_file("replay.bat");
  // The whole text is compared, so anything in the stored file that differed between two runs or
  // two root folders would fail here.
  EXPECT_EQ(read_text(second.data("stored.dat")), stored);
  EXPECT_EQ(read_lines(second.data("answers.bst")), answers);
}

TEST(PulseDriver, CalculateWithBasalLowersThePulsesAndRecordsPulseBasal) {
  program_root_with run("pulse");
  // The command is typed in lower case here, and the history is checked further down for
  // PULSE_BASAL, so this also covers commands being accepted in either case.
  run.run(kPulseRunStart + "pulse_basal\n" + kDefaultArguments + "STORE_RESULTS\nWRITE_NATIVE stored.dat\nEXIT\n");
  const std::vector<std::string> log = run.log();
  EXPECT_FALSE(contains(log, "pulse ERROR"));
  EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                          [](const std::string& l) { return l.rfind(" Basal Secretion Estimated at ", 0) == 0; }));
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) {
    return l.rfind(" All Peak Amplitudes Decreased by ", 0) == 0;
  }));
  // Lowering the amplitudes must not lose a pulse: the four known ones all remain, and their
  // positions are checked again from the answers file.
  EXPECT_TRUE(contains(log, "   4 Remaining Secretion Events"));
  EXPECT_TRUE(contains(read_lines(run.data("history.bat")), "PULSE_BASAL"));
  const std::vector<std::string> answers = read_lines(run.data("answers.bst"));
  ASSERT_FALSE(answers.empty());
  EXPECT_NE(answers[0].find("basal secr"), std::string::npos);
  expect_pulses_found(answers);
  // The plus sign after PULSE sets a model stored with the basal estimate apart from the plain
  // subtype that pulse_CALCULATE stores.
  EXPECT_NE(read_text(run.data("stored.dat")).find("!FILESUBTYPE = PULSE+ 50.00"), std::string::npos);
}

// The example series was made with a basal secretion of 0.02 per minute. The
// program's model has its own basal secretion; the estimate adds to it what
// the model leaves unexplained, so that the model stays on the data.
TEST(PulseDriver, TheBasalEstimateKeepsTheModelOnTheData) {
  program_root_with run("pulse");
  fs::copy_file(fs::path(TERVALIX_SOURCE_DIR) / "examples" / "razevir_pulses.dat", run.data("example.dat"));
  // The opening commands are spelled out because kPulseRunStart would read razevir.dat, the
  // four-pulse series, instead of the example.
  run.run_and_store("SAVE_AS_LOG session.log\nREAD_NATIVE example.dat\nAlgorithm Pulse\npulse_basal\n" +
                    kDefaultArguments + "STORE_RESULTS\nWRITE_NATIVE stored.dat\nEXIT\n");
  const std::vector<std::string> log = run.log();
  const auto estimate = std::find_if(log.begin(), log.end(), [](const std::string& l) {
    return l.rfind(" Basal Secretion Estimated at ", 0) == 0;
  });
  ASSERT_NE(estimate, log.end());
  // The prefix matched above is 30 characters long, counting its leading and trailing blanks, so
  // the text left begins at the number.
  std::string text = estimate->substr(30);
  double basal = 0;
  ASSERT_TRUE(next_double(text, basal));
  EXPECT_NEAR(basal, 0.02, 0.002);
  double residual = 0;
  int count = 0;
  for (const std::string& line : read_lines(run.data("stored.dat"))) {
    if (line.empty() || line[0] == '!' || line[0] == ';') continue;
    std::string fields = line;
    std::vector<double> values;
    // next_double takes the number it reads off the front of its string, so the loop ends when
    // none is left. It works on a copy to keep the whole line for the failure message.
    for (double value = 0; next_double(fields, value);) values.push_back(value);
    ASSERT_EQ(values.size(), 7u) << line;
    // The observed value less the first model curve, with its sign. Scatter above and below
    // cancels in the mean, so the check below sees a shift of the whole model off the data, not
    // the size of the noise.
    residual += values[0] - values[4];
    ++count;
  }
  ASSERT_GT(count, 0);
  EXPECT_NEAR(residual / count, 0.0, 0.05);
}

// A program that found 125 pulses writes them all into the answer file: the
// model keeps the 98 the answer table holds, and the analysis names the rest.
TEST(PulseDriver, PulseAndPulse2KeepTheFirst98PulsesAndNameTheRest) {
  const std::string files =
      "L=$(sed -n 2p \"$1\"); O1=$(sed -n 3p \"$1\"); A=$(sed -n 4p \"$1\"); O8=$(sed -n 5p \"$1\")\n"
      "printf ' HEADER\\n' > \"$O1\"; i=0; while [ $i -lt 72 ]; do echo ' 0.1 0.01' >> \"$O1\"; i=$((i+1)); done\n"
      "printf '0.05\\n3\\n5\\n50\\n' > \"$A\"\n"
      "p=1; while [ $p -le 125 ]; do echo $((p*10)) >> \"$A\"; echo 0.5 >> \"$A\"; p=$((p+1)); done\n";
  struct row {
    const char* program;
    std::string algorithm, outputs, calculate;
  };
  // The two programs report their count in different words, and only the pulse row writes an o8
  // file, so each row adds its own outputs to the shared script.
  const std::vector<row> rows = {
      {"pulse", "Pulse", "echo 'Found   125 Valleys' > \"$L\"; echo END > \"$O8\"\n",
       "pulse_CALCULATE\n" + kDefaultArguments},
      {"pulse2", "Pulse2", "printf 'BASE-CONC.  3.6\\nLocated 125 Pulses\\n' > \"$L\"\n",
       "pulse2_CALCULATE\n50\n0\n0\n<default>\n0.95\n0\n1\n"},
  };
  const std::string found = " 125 pulses were found, more than a pulse model holds: it keeps the first 98.";
  // The first 98 pulses end at 980, so the rest start with number 99 at 990 and end with number
  // 125 at 1250: 125 - 98 = 27.
  const std::string left = " The 27 pulses from 990.00 to 1250.0 are left out of the model.";
  for (const row& r : rows) {
    root_in_process_with run(r.program);
    run.stand_in(files + r.outputs);
    const std::vector<std::string> log =
        run.run_and_store(run_start(r.algorithm) + r.calculate + "STORE_RESULTS\nWRITE_NATIVE stored.dat\nEXIT\n");
    EXPECT_TRUE(contains(log, found)) << r.program;
    EXPECT_TRUE(contains(log, left)) << r.program;
    // The first line of the table of omitted positions, six to a line.
    EXPECT_TRUE(contains(log, "    990.00       1000.0       1010.0       1020.0       1030.0       1040.0"))
        << r.program;
    // Both sentences are joined into one line here, so substr(1) drops the leading blank each has
    // as a log line of its own.
    EXPECT_TRUE(contains(log, "*** PULSES LEFT OUT In " + std::string(r.program) + ": " + found.substr(1) + " " +
                                  left.substr(1)))
        << r.program;
    EXPECT_TRUE(contains(read_lines(run.data("stored.dat")), "!INTEGER( 3) = 98")) << r.program;
  }
}

// Each stand-in writes what the command file names, but one thing wrong.
TEST(PulseDriver, EveryFailureOfThePulseProgramIsReportedAndNothingIsStored) {
  // Lines 2 to 5 of the command file: listing, o1, answer and o8 files.
  const std::string names =
      "L=$(sed -n 2p \"$1\"); O1=$(sed -n 3p \"$1\"); A=$(sed -n 4p \"$1\"); O8=$(sed -n 5p \"$1\")\n";
  std::string o1 = "printf ' HEADER\\n' > \"$O1\"; i=0; while [ $i -lt 72 ]; do echo ' 0.1 0.01' >> \"$O1\"; "
                   "i=$((i+1)); done\n";
  const std::string answers = "printf '0.05\\n3\\n5\\n50\\n104\\n0.5\\n' > \"$A\"\n";
  const std::string listing = "echo 'Found     1 Valleys' > \"$L\"\n";
  const std::string o8 = "echo END > \"$O8\"\n";
  struct row {
    const char* name;
    std::string body;
  };
  // Each row leaves out, replaces or adds one piece of the good script, so a failure points to
  // that piece. In the exit status row all the files are right and only the status is wrong; the
  // short o1 file has two lines instead of 73.
  const std::vector<row> rows = {
      {"no output at all", "exit 0\n"},
      {"no o8 file", names + o1 + answers + listing},
      {"exit status 1", names + o1 + answers + listing + o8 + "exit 1\n"},
      {"no Valleys line", names + o1 + answers + "echo 'Found 1' > \"$L\"\n" + o8},
      {"a short o1 file", names + "printf ' HEADER\\n 1 1\\n' > \"$O1\"\n" + answers + listing + o8},
      {"an answer line without a number", names + o1 + "printf 'basal\\n' > \"$A\"\n" + listing + o8},
  };
  for (const row& r : rows) {
    root_in_process_with run("pulse");
    run.stand_in(r.body);
    // STORE_RESULTS still follows the failed calculation, so that the run really attempts to store
    // something. run_and_store would not do here, as it expects success.
    run.run(kPulseRunStart + "pulse_CALCULATE\n" + kDefaultArguments + "STORE_RESULTS\nEXIT\n");
    const std::vector<std::string> log = run.log();
    EXPECT_TRUE(contains(log, "pulse ERROR")) << r.name;
    EXPECT_FALSE(contains(log, "Current Results Stored")) << r.name;
  }
  {
    // The same stand-in that fills every file correctly is taken.
    root_in_process_with run("pulse");
    run.stand_in(names + o1 + answers + listing + o8);
    run.run_and_store(kPulseRunStart + "pulse_CALCULATE\n" + kDefaultArguments + "STORE_RESULTS\nEXIT\n");
  }
}

// The reason a failed pulse program gives on its standard error reaches the
// log and a box, after the exit code and before the analysis's error line.
TEST(PulseDriver, TheReasonOfAFailedPulseProgramIsPassedOn) {
  root_in_process_with run("pulse");
  run.stand_in("echo 'pulse: Half-Life-1 1.00000E+06 is beyond the model' >&2\nexit 1\n");
  run.run(kPulseRunStart + "pulse_CALCULATE\n" + kDefaultArguments + "EXIT\n");
  const std::vector<std::string> log = run.log();
  const auto ended = std::find_if(log.begin(), log.end(), [](const std::string& line) {
    return line.ends_with("pulse ENDED WITH EXIT CODE 1");
  });
  ASSERT_NE(ended, log.end());
  // Keeps the next line's dereference inside the log, and ended + 2 no further than its end.
  ASSERT_LT(ended + 1, log.end());
  EXPECT_EQ(*(ended + 1), "  pulse: Half-Life-1 1.00000E+06 is beyond the model");
  // The search starts after the plain copy of the reason, so the boxed one must come later. Title
  // and reason must share one line.
  const auto reason_boxed = std::find_if(ended + 2, log.end(), [](const std::string& line) {
    return line.find("Pulse Program Error") != std::string::npos &&
           line.find("pulse: Half-Life-1 1.00000E+06 is beyond the model") != std::string::npos;
  });
  EXPECT_NE(reason_boxed, log.end());
  EXPECT_TRUE(contains(log, "pulse ERROR"));
}

TEST(PulseDriver, StaleResultsOfAnEarlierRunAreNeverTakenAsNew) {
  // The first run is the real program; the second writes nothing, which
  // fails the run.
  root_in_process_with run("pulse");
  // The real program must be moved away first, because stand_in deletes whatever is at
  // system/pulse before it writes the script.
  fs::rename(run.root / "system" / "pulse", run.root / "system" / "real_pulse");
  // A marker file beside the script tells the runs apart. The first run creates it and hands over
  // to the real program; the second finds it and exits with status 0, so only the lack of fresh
  // output can give the failure away.
  run.stand_in("if [ -f \"$0.ran\" ]; then exit 0; fi\ntouch \"$0.ran\"\nexec \"$(dirname \"$0\")/real_pulse\" \"$1\"\n");
  run.run(kPulseRunStart + "pulse_CALCULATE\n" + kDefaultArguments + "pulse_CALCULATE\n" + kDefaultArguments +
          "STORE_RESULTS\nEXIT\n");
  const std::vector<std::string> log = run.log();
  // Exactly one error means the first calculation succeeded and the second failed. Had the first
  // run's files been read again, the count would be 0.
  EXPECT_EQ(std::count(log.begin(), log.end(), "pulse ERROR"), 1);
  EXPECT_FALSE(contains(log, "Current Results Stored"));
  EXPECT_TRUE(run_failed());
}

// The values a Calculate starts from show in its recorded lines when every
// argument line is "<default>".
TEST(PulseDriver, ParametersComeFromTheDefaultsFileAndTheStoredModel) {
  const std::string model = "!INTEGER(1) = 1\n!INTEGER(2) = 4\n!INTEGER(4) = 5\n!ANSWERS(4) = 80\n";
  const std::string defaults = "60\n0.5\n0.2\n0.1\n90\n0.3\n7\n4\n2\n2.5\n";
  struct row {
    const char* name;
    std::string ini;  // "" for none
    std::string header;
    std::vector<std::string> recorded;
  };
  // In the second row the model's 80 replaces the file's 60, 0.5 is kept, and the next four values
  // become zero. The file's seventh value, 7, appears in no row: 5.00000 is recorded each time.
  // One value too few discards the whole file, so the last row starts from 50 and not 60.
  const std::vector<row> rows = {
      {"no defaults file: the stored model is ignored", "", model,
       {"50.0000", "0.00000", "0.00000", "0.00000", "0.00000", "0.00000", "5.00000", "3.00000", "1.64500",
        "1.64500"}},
      {"defaults file and a one-half-life model of 80", defaults, model,
       {"80.0000", "0.500000", "0.00000", "0.00000", "0.00000", "0.00000", "5.00000", "4.00000", "2.00000",
        "2.50000"}},
      {"defaults file and no stored model", defaults, "",
       {"60.0000", "0.500000", "0.200000", "0.100000", "90.0000", "0.300000", "5.00000", "4.00000", "2.00000",
        "2.50000"}},
      {"nine values: all built-in defaults", "60\n0.5\n0.2\n0.1\n90\n0.3\n7\n4\n2\n", "",
       {"50.0000", "0.00000", "0.00000", "0.00000", "0.00000", "0.00000", "5.00000", "3.00000", "1.64500",
        "1.64500"}},
  };
  for (const row& r : rows) {
    root_in_process_with run("pulse");
    if (!r.ini.empty()) write_text(run.root / "system" / "do_pulse.ini", r.ini);
    // The old text is read in full before write_text is entered, so the file can be rewritten in
    // place with the header in front.
    write_text(run.data("razevir.dat"), r.header + read_text(run.data("razevir.dat")));
    // Only the recorded arguments matter here, and they reach the history even though the program
    // fails at once.
    run.stand_in("exit 1\n");
    std::string arguments;
    for (int i = 0; i < 10; ++i) arguments += "<default>\n";
    run.run(kPulseRunStart + "pulse_CALCULATE\n" + arguments + "EXIT\n");
    const std::vector<std::string> history = read_lines(run.data("history.bat"));
    auto at = std::find(history.begin(), history.end(), "pulse_CALCULATE");
    ASSERT_NE(at, history.end()) << r.name;
    // The command and its ten arguments make 11 lines; with fewer, the range built below would run
    // past the end of the history.
    ASSERT_GE(history.end() - at, 11) << r.name;
    EXPECT_EQ(std::vector<std::string>(at + 1, at + 11), r.recorded) << r.name;
  }
}

// The example series with every DY a fifth of its noise's SD: the true model
// itself leaves a weighted residual variance near 25 there. Each program
// still answers with the example's pulses; the analysis stores them and
// shows the warning in the log and the last status line.
class PulseFitWarning : public testing_shell::driver_test {};

TEST_F(PulseFitWarning, DYAFifthOfTheNoiseGiveThePulsesWithTheWarning) {
  constexpr int kLastStatusLine = 1015;
  std::string series;
  for (const std::string& line : read_lines(fs::path(TERVALIX_SOURCE_DIR) / "examples" / "razevir_pulses.dat")) {
    std::string fields = line;
    double y = 0, dy = 0;
    // Comments, headers and lines without two leading numbers are copied unchanged.
    if (line.empty() || line[0] == ';' || line[0] == '!' || !next_double(fields, y) || !next_double(fields, dy)) {
      series += line + "\n";
      continue;
    }
    // By now fields holds only what followed Y and DY, so the rest of the line is kept as it was.
    // Dividing DY by 5 multiplies each squared weighted residual by 25.
    series += format_values("(2F10.4)", y, dy / 5) + fields + "\n";
  }
  write_text(session.root / "data" / "small_dy.dat", series);
  start("Pulse", "small_dy.dat");
  struct row {
    std::string name;
    std::function<void(int)> driver;
    std::string algorithm, arguments;
  };
  // The first two rows are alike on purpose: the loop turns the second into a PULSE_BASAL run, so
  // their order matters.
  const row rows[] = {
      {"pulse", PULSE_ANALYSIS, "Pulse", kDefaultArguments},
      {"pulse", PULSE_ANALYSIS, "Pulse", kDefaultArguments},
      {"pulse2", PULSE2_ANALYSIS, "Pulse2", "50\n0\n0\n<default>\n0.95\n0\n1\n"},
      {"pulse4", PULSE4_ANALYSIS, "Pulse4", "<default>\n<default>\n2\n30\n2\n0.95\n0.95\n1\n50\n0\n90\n"},
  };
  bool basal = false;
  for (const row& r : rows) {
    // The pulse program is copied for two rows, so the copy must be allowed to overwrite.
    fs::copy_file(fs::path(TERVALIX_BIN_DIR) / "system" / r.name, SYSTEM_FOLDER() + r.name,
                  fs::copy_options::overwrite_existing);
    // basal is true only when the row before was pulse. The four rows therefore run
    // pulse_CALCULATE, PULSE_BASAL, pulse2_CALCULATE and pulse4_CALCULATE.
    const std::string calculate = r.name == "pulse" && basal ? "PULSE_BASAL" : r.name + "_CALCULATE";
    basal = r.name == "pulse";
    run(r.driver, algorithm_row_of(r.algorithm), calculate + "\n" + r.arguments + "STORE_RESULTS\n");
    const std::vector<std::string> log = session.log_lines();
    EXPECT_FALSE(contains(log, r.name + " ERROR")) << calculate;
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& line) {
      return line.starts_with(r.name + " WARNING: the model does not fit the data, or the DY are too small: with ");
    })) << calculate;
    EXPECT_TRUE(get_field_text(kLastStatusLine).ends_with(kFitWarningStatus)) << get_field_text(kLastStatusLine);
    EXPECT_TRUE(contains(log, "Current Results Stored")) << calculate;
    const std::vector<double> found = answer_positions(read_lines(session_files().answer_file));
    // The programs need not agree on the exact number of pulses: 13, 14 or 15 will do.
    EXPECT_GE(found.size(), 13u) << calculate;
    EXPECT_LE(found.size(), 15u) << calculate;
  }
}

}  // namespace
}  // namespace tervalix
