// The real program runs the irregularity analyses from command files in a
// scratch root folder; every recorded command replays to the same results
// with the same seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "shell/scratch_session.h"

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
    const ProcessResult result = run_program_file({"-@", data(command_file).string()}, {seed});
    EXPECT_TRUE(result.started) << result.error;
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 0);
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
  std::vector<std::string> replay = commands_of(recorded);
  std::replace(replay.begin(), replay.end(), std::string("SAVE_AS_LOG apen_session.log"),
               std::string("SAVE_AS_LOG replay_session.log"));
  std::replace(replay.begin(), replay.end(), std::string("SAVE_AS_CMD apen_session.bat"),
               std::string("SAVE_AS_CMD replay_session.bat"));
  std::string replay_text;
  for (const std::string& line : replay) replay_text += line + "\n";
  write_text(program.data("replay.bat"), replay_text);
  program.run("replay.bat");
  EXPECT_EQ(lines_from(program.session_lines("replay_session.log"), "ApEn Calculation on ", 16), results);
}

TEST(IrregularityEndToEnd, ApenRefusesReplayedValuesOutsideTheDialogRanges) {
  program_root program;
  write_text(program.data("apen.bat"),
             "SAVE_AS_CMD apen_session.bat\nSAVE_AS_LOG apen_session.log\nREAD_NATIVE subject01.dat\n"
             "APEN_CALCULATE\n0\n1\n0.2\n1\n"
             "APEN_CALCULATE\n0\n1\n0.0005\n100\n"
             "APEN_CALCULATE\n0\n1\n<default>\n100\nEXIT\n");
  program.run("apen.bat");
  const std::vector<std::string> log = program.session_lines("apen_session.log");
  EXPECT_TRUE(lines_from(log, "ApEn Calculation on ", 1).empty());
  const auto refusals = std::count_if(log.begin(), log.end(), [](const std::string& line) {
    return line.find("R must lie between 0.001 and 1000 and MC Cycles between 100 and 10000.") != std::string::npos;
  });
  EXPECT_EQ(refusals, 3);
  EXPECT_FALSE(contains(program.session_lines("apen_session.bat"), "APEN_CALCULATE"));
}

}  // namespace
}  // namespace tervalix
