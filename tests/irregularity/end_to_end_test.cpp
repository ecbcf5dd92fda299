// The real program runs the irregularity analyses from command files in a
// scratch root folder; every recorded command replays to the same results
// with the same seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "shell/shell_fixture.h"

namespace tervalix {
namespace {

using testing_shell::contains;
using testing_shell::read_lines;
using testing_shell::write_text;
namespace fs = std::filesystem;

struct program_root : testing_shell::program_root {
  program_root() {
    for (const char* name : {"subject01.dat", "subject02.dat"}) {
      fs::copy_file(fs::path(TERVALIX_SOURCE_DIR) / "examples" / name, data(name));
    }
  }

  // Runs the command file with the seed; the program must end normally.
  void run(const std::string& command_file, const std::string& seed = "TERVALIX_SEED=7") const {
    run_command_file(command_file, {seed});
  }

  // Runs the command file with the seed 7; the program must end with the exit status.
  void run(const std::string& command_file, int exit_status) const {
    const auto result = run_program_file({"-@", data(command_file).string()}, {"TERVALIX_SEED=7"});
    EXPECT_TRUE(result.started) << result.error;
    EXPECT_FALSE(result.timed_out) << command_file;
    EXPECT_EQ(result.exit_code, exit_status) << command_file;
  }

  // The kept session file without its dated header line.
  std::vector<std::string> session_lines(const std::string& name) const {
    std::vector<std::string> lines = read_lines(data(name));
    if (!lines.empty()) lines.erase(lines.begin());
    return lines;
  }
};

// The lines of the log from the first that begins with `first` on, as many as asked.
std::vector<std::string> lines_from(const std::vector<std::string>& log, const std::string& first, std::size_t count) {
  const auto at = std::find_if(log.begin(), log.end(), [&](const std::string& line) { return line.rfind(first, 0) == 0; });
  if (at == log.end()) return {};
  return std::vector<std::string>(at, at + std::min<std::ptrdiff_t>(count, log.end() - at));
}

// The command history of a session, without its comment lines.
std::vector<std::string> commands_of(const std::vector<std::string>& lines) {
  std::vector<std::string> commands;
  for (const std::string& line : lines) {
    if (line.rfind("!", 0) != 0) commands.push_back(line);
  }
  return commands;
}

// Replays the session's recorded history with the same seed, into a log of its own.
std::vector<std::string> replayed_log(const program_root& program, const std::string& session) {
  std::string replay_text;
  for (const std::string& line : commands_of(program.session_lines(session + ".bat"))) {
    if (line.rfind("SAVE_AS_", 0) == 0) continue;
    replay_text += line + "\n";
  }
  write_text(program.data("replay.bat"), "SAVE_AS_LOG replay_session.log\n" + replay_text);
  program.run("replay.bat");
  return program.session_lines("replay_session.log");
}

// Runs the reads and commands in a session of their own, whose refused
// argument line must end the run as failed: the log holds a line beginning
// with the refusal, no report begins with `report` (the Calculate after the
// refusal never runs), and the keyword is not recorded.
void expect_run_ends_at_refusal(const program_root& program, const std::string& reads, const std::string& commands,
                                const std::string& refusal, const std::string& report, const std::string& keyword) {
  SCOPED_TRACE(refusal);
  write_text(program.data("refused.bat"),
             "SAVE_AS_CMD refused_session.bat\nSAVE_AS_LOG refused_session.log\n" + reads + commands + "EXIT\n");
  program.run("refused.bat", 1);
  const std::vector<std::string> log = program.session_lines("refused_session.log");
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& line) { return line.rfind(refusal, 0) == 0; }));
  EXPECT_TRUE(lines_from(log, report, 1).empty());
  EXPECT_FALSE(contains(program.session_lines("refused_session.bat"), keyword));
}

TEST(IrregularityEndToEnd, ApenCalculationLogsRecordsAndReplays) {
  program_root program;
  write_text(program.data("apen.bat"),
             "SAVE_AS_CMD apen_session.bat\nSAVE_AS_LOG apen_session.log\nREAD_NATIVE subject01.dat\n"
             "XAPEN_CALCULATE_NOT_A_COMMAND\n"
             "APEN_CALCULATE\n0\n1\n0.2\n100\nEXIT\n");
  program.run("apen.bat");
  const std::vector<std::string> log = program.session_lines("apen_session.log");
  const std::vector<std::string> results = lines_from(log, "ApEn Calculation on ", 16);
  ASSERT_EQ(results.size(), 16u);
  // The line that merely holds the keyword inside a longer word ran nothing.
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& line) { return line.rfind("ApEn Calculation on ", 0) == 0; }),
            1);
  EXPECT_EQ(results[1], " Data were converted to Z-scores.");
  EXPECT_EQ(results[2], " R = 0.200000");
  EXPECT_EQ(results[3], " with 100 Monte-Carlo cycles");
  const char* beginnings[] = {"ApEn(1,0.2,24) = ", "ApEn(2,0.2,24) = ", "Noise Added ApEn(1,", "Noise Added ApEn(2,",
                              "Shuffled ApEn(1,", "Shuffled ApEn(2,", "Ratio ApEn(1,", "Ratio ApEn(2,",
                              "Z for Random ApEn(1,", "Z for Random ApEn(2,", "P for Random ApEn(1,",
                              "P for Random ApEn(2,"};
  for (int k = 0; k < 12; ++k) EXPECT_EQ(results[4 + k].rfind(beginnings[k], 0), 0u) << results[4 + k];

  const std::vector<std::string> recorded = program.session_lines("apen_session.bat");
  const std::vector<std::string> expected_record{"APEN_CALCULATE", "0", "1", "0.200000", "100"};
  const auto at = std::search(recorded.begin(), recorded.end(), expected_record.begin(), expected_record.end());
  EXPECT_NE(at, recorded.end());

  // The recorded history, replayed with the same seed, repeats the results.
  EXPECT_EQ(lines_from(replayed_log(program, "apen_session"), "ApEn Calculation on ", 16), results);
}

// R keeps every digit it was given, although the grid shows it with two decimals.
TEST(IrregularityEndToEnd, ApenKeepsTheFullValueOfAReplayedR) {
  program_root program;
  write_text(program.data("apen.bat"),
             "SAVE_AS_CMD apen_session.bat\nSAVE_AS_LOG apen_session.log\nREAD_NATIVE subject01.dat\n"
             "APEN_CALCULATE\n1\n0\n0.123456\n100\nEXIT\n");
  program.run("apen.bat");
  const std::vector<std::string> results = lines_from(program.session_lines("apen_session.log"), "ApEn Calculation on ", 5);
  ASSERT_EQ(results.size(), 5u);
  EXPECT_EQ(results[1], " Data were first differenced.");
  EXPECT_EQ(results[2], " R = 0.123456");
  EXPECT_EQ(results[4].rfind("ApEn(1,0.123456,23) = ", 0), 0u) << results[4];
}

// A native data file of razevir samples 10 minutes apart: (Y, time) pairs.
std::string native_series(const std::string& handle, const std::vector<std::pair<double, double>>& samples) {
  std::string text = "!HANDLE = " + handle + "\n!FILETYPE = razevir\n";
  for (const auto& [y, x] : samples) {
    text += std::to_string(y) + " 0.2 " + std::to_string(x) + " 1 -1.E35 -1.E35 -1.E35\n";
  }
  return text;
}

// On 5 points (and with an R too small to match any two runs) every shuffled
// copy has the same ApEn: the Z for Random that their SD of 0 leaves is no
// number, and the line after the results says why, for each template length.
TEST(IrregularityEndToEnd, ApenSaysWhyZForRandomIsUndefined) {
  program_root program;
  write_text(program.data("rzv.dat"), native_series("rzv", {{1, 0}, {3, 10}, {2, 20}, {5, 30}, {4, 40}}));
  write_text(program.data("apen.bat"), "SAVE_AS_LOG apen_session.log\nREAD_NATIVE rzv.dat\n"
                                       "APEN_CALCULATE\n0\n1\n0.2\n100\nAPEN_CALCULATE\n0\n1\n0.001\n100\nEXIT\n");
  program.run("apen.bat");
  const std::vector<std::string> log = program.session_lines("apen_session.log");
  for (const char* r : {"0.2", "1.000000E-03"}) {
    for (const char* m : {"1", "2"}) {
      const std::string begin = std::string("Z for Random ApEn(") + m + "," + r + ",5) ";
      const auto undefined = std::find_if(log.begin(), log.end(), [&](const std::string& line) {
        return line.rfind(begin + "is undefined: every shuffled copy has the ApEn ", 0) == 0;
      });
      EXPECT_NE(undefined, log.end()) << begin;
    }
  }
}

// A replayed APEN_CALCULATE is not held to the dialog's ranges (flags 0 and
// 1, R 0.001 to 1000, 100 to 10000 cycles): every value runs and is
// recorded as it ran; a number beyond its type reads as no number, 0, as a
// blank line does. Refused, naming the line, are only a negative count of
// cycles and more cycles than memory holds: a refusal ends the run as
// failed, so each has a run of its own, with a Calculate after it that
// never runs.
TEST(IrregularityEndToEnd, ApenReplaysEveryValueButWhatCannotBeHeld) {
  struct replay_case {
    std::string lines;     // the four argument lines
    std::string recorded;  // flags, R and cycles as recorded; empty: refused
    std::string refusal;
  };
  const std::vector<replay_case> cases{
      {"2\n2\n0.2\n3\n", "2 2 0.200000 3", ""},
      {"-1\n1\n0.2\n3\n", "-1 1 0.200000 3", ""},
      {"2147483648\n1\n0.2\n3\n", "0 1 0.200000 3", ""},
      {"0\n1\n2E30\n3\n", "0 1 2.000000E+30 3", ""},
      {"0\n1\n-0.0001\n3\n", "0 1 -1.000000E-04 3", ""},
      {"0\n1\n3.5E38\n3\n", "0 1 0.00000 3", ""},
      {"0\n1\n<default>\n4\n", "0 1 0.00000 4", ""},
      {"0\n1\n0.2\n1\n", "0 1 0.200000 1", ""},
      {"0\n1\n0.2\n0\n", "0 1 0.200000 0", ""},
      {"0\n1\n0.2\n10001\n", "0 1 0.200000 10001", ""},
      {"0\n1\n0.2\n-1\n", "", "argument line 4, MC Cycles \"-1\" is not a number from 0 to 1E+07."},
      {"0\n1\n0.2\n10000001\n", "", "argument line 4, MC Cycles \"10000001\" is not a number from 0 to 1E+07."},
  };
  program_root program;
  write_text(program.data("rzv.dat"), native_series("rzv", {{1, 0}, {3, 10}, {2, 20}, {5, 30}, {4, 40}, {6, 50}}));
  const std::string start = "SAVE_AS_CMD apen_session.bat\nSAVE_AS_LOG apen_session.log\nREAD_NATIVE rzv.dat\n";
  const auto calculations_in = [](const std::vector<std::string>& lines) {
    return std::count_if(lines.begin(), lines.end(),
                         [](const std::string& line) { return line.rfind("ApEn Calculation on ", 0) == 0; });
  };
  std::string commands = start;
  for (const replay_case& c : cases) {
    if (!c.recorded.empty()) {
      commands += "APEN_CALCULATE\n" + c.lines;
      continue;
    }
    expect_run_ends_at_refusal(program, "READ_NATIVE rzv.dat\n",
                               "APEN_CALCULATE\n" + c.lines + "APEN_CALCULATE\n0\n1\n0.2\n3\n",
                               "APEN_CALCULATE refused: " + c.refusal, "ApEn Calculation on ", "APEN_CALCULATE");
  }
  write_text(program.data("apen.bat"), commands + "EXIT\n");
  program.run("apen.bat");
  const std::vector<std::string> log = program.session_lines("apen_session.log");
  const std::vector<std::string> history = program.session_lines("apen_session.bat");
  std::vector<std::string> ran;
  for (auto at = history.begin(); (at = std::find(at, history.end(), "APEN_CALCULATE")) != history.end(); ++at) {
    ASSERT_GE(std::distance(at, history.end()), 5);
    ran.push_back(at[1] + " " + at[2] + " " + at[3] + " " + at[4]);
  }
  std::vector<std::string> expected_runs;
  for (const replay_case& c : cases) {
    if (!c.recorded.empty()) expected_runs.push_back(c.recorded);
  }
  EXPECT_EQ(ran, expected_runs);
  EXPECT_EQ(calculations_in(log), static_cast<long>(expected_runs.size()));
}

TEST(IrregularityEndToEnd, CorrelationGuardsRecordsAndReplays) {
  program_root program;
  write_text(program.data("rzv_a.dat"), native_series("rzv_a", {{1, 0}, {3, 10}, {2, 20}, {5, 30}, {4, 40}, {6, 50}, {3, 60}}));
  write_text(program.data("rzv_b.dat"), native_series("rzv_b", {{2, 0}, {2.5, 10}, {4, 20}, {3, 30}, {6, 40}, {5, 50}, {7, 60}}));
  write_text(program.data("rzv_c.dat"), native_series("rzv_c", {{2, 0}, {2.5, 10}, {4, 20}, {3, 30}, {6, 40}, {5, 50}}));
  write_text(program.data("rzv_d.dat"), native_series("rzv_d", {{2, 0}, {2.5, 10}, {4, 20.06}, {3, 30}, {6, 40}, {5, 50}, {7, 60}}));
  // Point 2 is missing: its value the missing mark, its uncertainty huge.
  std::string missing = native_series("rzv_e", {{2, 0}, {2, 10}, {4, 20}, {3, 30}, {6, 40}, {5, 50}, {7, 60}});
  missing.replace(missing.find("2.000000 0.2 10"), 15, "-1.0E35 2E30 10");
  write_text(program.data("rzv_e.dat"), missing);
  write_text(program.data("corr.bat"),
             "SAVE_AS_CMD corr_session.bat\nSAVE_AS_LOG corr_session.log\n"
             "READ_NATIVE rzv_a.dat\nREAD_NATIVE rzv_b.dat\nREAD_NATIVE rzv_c.dat\nREAD_NATIVE rzv_d.dat\n"
             "READ_NATIVE rzv_e.dat\nAlgorithm Correlation\n"
             "CORR_CALCULATE\n1\n5\n100\n"
             "CORR_CALCULATE\n1\n3\n100\n"
             "CORR_CALCULATE\n1\n4\n100\n"
             "RUN CORR_CALCULATE\n1\n2\n100\nEXIT\n");
  // A series refused at its argument line ends the run as failed: a run of its own.
  expect_run_ends_at_refusal(
      program,
      "READ_NATIVE rzv_a.dat\nREAD_NATIVE rzv_b.dat\nREAD_NATIVE rzv_c.dat\nREAD_NATIVE rzv_d.dat\n"
      "READ_NATIVE rzv_e.dat\nAlgorithm Correlation\n",
      "CORR_CALCULATE\n1\n6\n100\nCORR_CALCULATE\n1\n2\n100\n",
      "CORR_CALCULATE refused: argument line 2, B Series \"6\" is not a number from 1 to 5.", "Correlation Analysis",
      "CORR_CALCULATE");
  // The series that cannot be paired are failed steps the run goes on past.
  program.run("corr.bat", 1);
  const std::vector<std::string> log = program.session_lines("corr_session.log");
  // Each box's two lines stand in the log one blank apart.
  const auto has_text = [&](const std::string& text) {
    return std::any_of(log.begin(), log.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
  };
  EXPECT_TRUE(has_text("Cross-Correlation requires two data sets with equal numbers of data points."));
  EXPECT_TRUE(has_text("Cross-Correlation requires two data sets with identical time values!"));
  EXPECT_TRUE(has_text("Cross-Correlation cannot use missing values: point 2 of rzv_e is missing."));
  // The pair has 7 points: the lag of 100 asked for is lowered to 3 and the log says so.
  EXPECT_TRUE(has_text("Maximum lag 100 lowered to 3, half of the 7 data points."));

  const std::vector<std::string> recorded = program.session_lines("corr_session.bat");
  const std::vector<std::string> expected_record{"CORR_CALCULATE", "         1", "         2", "         3"};
  EXPECT_EQ(std::count(recorded.begin(), recorded.end(), "CORR_CALCULATE"), 1);
  EXPECT_NE(std::search(recorded.begin(), recorded.end(), expected_record.begin(), expected_record.end()),
            recorded.end());

  // Heading, time step, two series reports of L + 1 rows, the cross and Kendall reports of 2L + 1 rows.
  const std::size_t report_lines = 4 + 1 + 2 * (5 + 4) + 2 * (2 + 7);
  const std::vector<std::string> report = lines_from(log, "Correlation Analysis", report_lines - 1);
  ASSERT_EQ(report.size(), report_lines - 1);
  EXPECT_EQ(report[3], " Delta Time Interval = 10.000");
  EXPECT_EQ(report.back().substr(0, 5), "    3");

  // The replay asks for the lag used, 3, which stands as it is: no note.
  const std::vector<std::string> replayed = replayed_log(program, "corr_session");
  EXPECT_EQ(lines_from(replayed, "Correlation Analysis", report_lines - 1), report);
  EXPECT_FALSE(std::any_of(replayed.begin(), replayed.end(),
                           [](const std::string& line) { return line.find("Maximum lag") != std::string::npos; }));
}

TEST(IrregularityEndToEnd, CrossApenLogsItsResultsAndHitsAndReplays) {
  program_root program;
  write_text(program.data("xapen.bat"),
             "SAVE_AS_CMD xapen_session.bat\nSAVE_AS_LOG xapen_session.log\n"
             "READ_NATIVE subject01.dat\nREAD_NATIVE subject02.dat\nAlgorithm X_ApEn\n"
             "XAPEN_CALCULATE\n1\n2\n0.2\n20\nEXIT\n");
  // A refused count of cycles ends the run as failed: a run of its own.
  expect_run_ends_at_refusal(program, "READ_NATIVE subject01.dat\nREAD_NATIVE subject02.dat\nAlgorithm X_ApEn\n",
                             "XAPEN_CALCULATE\n1\n2\n0.2\n1\nXAPEN_CALCULATE\n1\n2\n0.2\n20\n",
                             "XAPEN_CALCULATE refused: argument line 4, ", "XApEn Analysis", "XAPEN_CALCULATE");
  program.run("xapen.bat");
  const std::vector<std::string> log = program.session_lines("xapen_session.log");
  const std::vector<std::string> results = lines_from(log, "XApEn Analysis", 5 + 9 + 4);
  ASSERT_EQ(results.size(), 18u);
  EXPECT_EQ(results[3], " R = 0.200 * SD");
  EXPECT_EQ(results[4], " MC Cycles = 20");
  EXPECT_EQ(results[5].rfind(" XApEn(1,0.2,24) = ", 0), 0u) << results[5];
  EXPECT_EQ(results[6].rfind(" +Noise XApEn(1,0.2,24) = ", 0), 0u) << results[6];
  EXPECT_EQ(results[9], "");
  EXPECT_EQ(results[13].rfind(" Ratio XApEn(2,0.2,24) = ", 0), 0u) << results[13];
  EXPECT_EQ(results[16], " Summary of \"Hits\"");
  const std::vector<std::string> recorded = program.session_lines("xapen_session.bat");
  const std::vector<std::string> expected_record{"XAPEN_CALCULATE", "         1", "         2", "    0.20000",
                                                 "        20"};
  EXPECT_EQ(std::count(recorded.begin(), recorded.end(), "XAPEN_CALCULATE"), 1);
  EXPECT_NE(std::search(recorded.begin(), recorded.end(), expected_record.begin(), expected_record.end()),
            recorded.end());
  EXPECT_EQ(lines_from(replayed_log(program, "xapen_session"), "XApEn Analysis", 18), results);
}

// A series with a stored pulse model whose events lie at the given times.
std::string series_with_events(const std::string& handle, const std::vector<double>& events) {
  std::string text = "!INTEGER(3) = " + std::to_string(events.size()) + "\n!INTEGER(4) = 3\n";
  for (std::size_t p = 0; p < events.size(); ++p) {
    text += "!ANSWER(" + std::to_string(3 + 2 * p) + ") = " + std::to_string(events[p]) + "\n";
    text += "!ANSWER(" + std::to_string(4 + 2 * p) + ") = 0.5\n";
  }
  return text + native_series(handle, {{1, 0}, {3, 10}, {2, 20}, {5, 30}, {4, 40}, {6, 50}, {3, 60}});
}

// Runs the Concordance command lines on rzv_a (events at 5, 25 and 45) and
// rzv_b (the events given), recording the session; returns its log.
std::vector<std::string> concordance_log(program_root& program, const std::vector<double>& events_b,
                                         const std::string& commands) {
  write_text(program.data("rzv_a.dat"), series_with_events("rzv_a", {5, 25, 45}));
  write_text(program.data("rzv_b.dat"), series_with_events("rzv_b", events_b));
  write_text(program.data("concord.bat"),
             "SAVE_AS_CMD concord_session.bat\nSAVE_AS_LOG concord_session.log\n"
             "READ_NATIVE rzv_a.dat\nREAD_NATIVE rzv_b.dat\nAlgorithm Concordance\n" +
                 commands + "EXIT\n");
  program.run("concord.bat");
  return program.session_lines("concord_session.log");
}

TEST(IrregularityEndToEnd, ConcordanceListsItsDistributionAndReplays) {
  program_root program;
  const std::vector<std::string> log =
      concordance_log(program, {6, 26}, "Concord_CALCULATE\n1\n2\n-5\n5\n200\n");
  // A series B beyond the two and no cycles are refused at their argument
  // line, which ends the run as failed: each has a run of its own.
  const std::pair<const char*, const char*> refused[] = {
      {"Concord_CALCULATE\n1\n3\n-5\n5\n200\n", "Concord_CALCULATE refused: argument line 2, "},
      {"Concord_CALCULATE\n1\n2\n-5\n5\n0\n", "Concord_CALCULATE refused: argument line 5, "},
  };
  for (const auto& [lines, refusal] : refused) {
    expect_run_ends_at_refusal(program, "READ_NATIVE rzv_a.dat\nREAD_NATIVE rzv_b.dat\nAlgorithm Concordance\n",
                               std::string(lines) + "Concord_CALCULATE\n1\n2\n-5\n5\n200\n", refusal,
                               " MC-Concordance Calculation", "Concord_CALCULATE");
  }
  const std::vector<std::string> listing = lines_from(log, " MC-Concordance Calculation", 15);
  ASSERT_EQ(listing.size(), 15u);
  EXPECT_EQ(listing[5], "               coincidence range of     -5.0000     to      5.0000");
  EXPECT_EQ(listing[6], "               yielded   2 coincidence peaks");
  EXPECT_EQ(listing[12].rfind("P(#events=  0)=", 0), 0u) << listing[12];
  EXPECT_EQ(listing[14].rfind("P(#events=  2)=", 0), 0u) << listing[14];
  const std::vector<std::string> recorded = program.session_lines("concord_session.bat");
  const std::vector<std::string> expected_record{"Concord_CALCULATE", "         1", "         2", "    -5.0000",
                                                 "     5.0000", "       200"};
  EXPECT_EQ(std::count(recorded.begin(), recorded.end(), "Concord_CALCULATE"), 1);
  EXPECT_NE(std::search(recorded.begin(), recorded.end(), expected_record.begin(), expected_record.end()),
            recorded.end());
  EXPECT_EQ(lines_from(replayed_log(program, "concord_session"), " MC-Concordance Calculation", 15), listing);
}

// Where nothing can match, the calculation answers all the same and is
// recorded, with a log line saying why: a series without stored pulses gives
// the single grid row and no listing, a window with its bounds reversed (by
// far or by a little) lists 0 coincidences with P(0) = 1. Equal bounds are a
// window of one time difference, both ends included.
TEST(IrregularityEndToEnd, ConcordanceAnswersWhereNothingCanMatch) {
  struct nothing_case {
    const char* name;
    std::vector<double> events_b;
    std::string bounds;
    std::string why;  // empty: something matches
    const char* peaks;  // the listing's count line; nullptr: no listing
  };
  const std::vector<nothing_case> cases{
      {"no stored pulses", {}, "-5\n5\n", "Concord_CALCULATE: rzv_b has no stored pulses, so nothing can match.",
       nullptr},
      {"bounds reversed", {6, 26}, "30\n0\n",
       "Concord_CALCULATE: the lower bound of the coincidence range, 30.0000, lies above its upper bound, 0.00000, "
       "so nothing can match.",
       "               yielded   0 coincidence peaks"},
      {"bounds reversed by a little", {6, 26}, "1.01\n1\n",
       "Concord_CALCULATE: the lower bound of the coincidence range, 1.01000, lies above its upper bound, 1.00000, "
       "so nothing can match.",
       "               yielded   0 coincidence peaks"},
      {"equal bounds", {6, 26}, "1\n1\n", "", "               yielded   2 coincidence peaks"},
  };
  for (const nothing_case& c : cases) {
    SCOPED_TRACE(c.name);
    program_root program;
    const std::vector<std::string> log =
        concordance_log(program, c.events_b, "Concord_CALCULATE\n1\n2\n" + c.bounds + "200\n");
    if (!c.why.empty()) {
      EXPECT_TRUE(contains(log, c.why));
    }
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) { return line.find("nothing can match") != std::string::npos; }),
              c.why.empty() ? 0 : 1);
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) { return line.find("refused") != std::string::npos ||
                                                                 line.find("requires") != std::string::npos; }),
              0);
    const std::vector<std::string> listing = lines_from(log, " MC-Concordance Calculation", 11);
    if (c.peaks == nullptr) {
      EXPECT_TRUE(listing.empty());
    } else {
      ASSERT_EQ(listing.size(), 11u);
      EXPECT_EQ(listing[6], c.peaks);
      if (!c.why.empty()) {
        EXPECT_EQ(listing[10], "P(#events=  0)=1.0000        P(#events>=  0)=1.0000");
      }
    }
    const std::vector<std::string> recorded = program.session_lines("concord_session.bat");
    EXPECT_EQ(std::count(recorded.begin(), recorded.end(), "Concord_CALCULATE"), 1);
  }
}

}  // namespace
}  // namespace tervalix
