// The real program, run unattended in a scratch root folder with a command
// file: nested command files, the algorithm choice, and the replay of a
// session's command history.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>

#include "platform/process.h"
#include "shell_fixture.h"

namespace tervalix {
namespace {

using namespace testing_shell;
namespace fs = std::filesystem;

// A scratch root with a data folder holding the two example series.
struct program_root : testing_shell::program_root {
  program_root() {
    for (const char* name : {"subject01.dat", "subject02.dat"}) {
      fs::copy_file(fs::path(TERVALIX_SOURCE_DIR) / "examples" / name, data(name));
    }
  }

  // Runs the program with the arguments; returns its exit code.
  int run(const std::vector<std::string>& arguments) const {
    const ProcessResult result = run_program_file(arguments);
    EXPECT_TRUE(result.started) << result.error;
    EXPECT_FALSE(result.timed_out);
    return result.exit_code;
  }

  // The lines of a kept session file, the root folder written as <ROOT> and
  // the header line (its date) dropped.
  std::vector<std::string> session_lines(const std::string& name) const {
    std::vector<std::string> lines;
    for (std::string line : read_lines(data(name))) {
      for (std::size_t at; (at = line.find(root.string())) != std::string::npos;) line.replace(at, root.string().size(), "<ROOT>");
      lines.push_back(line);
    }
    if (!lines.empty()) lines.erase(lines.begin());
    return lines;
  }
};

// Eleven levels of command files, with comments, a blank line and an "@"
// without a blank: the eleventh cannot be opened.
TEST(EndToEnd, NestedCommandFilesReadSelectWriteAndExit) {
  program_root program;
  write_text(program.data("level1.bat"),
             "! the outermost file keeps its history and log\n"
             "SAVE_AS_CMD nested_session.bat\n"
             "SAVE_AS_LOG nested_session.log\n"
             "\n"
             "@level2.bat\n"
             "SELECT subject01.dat\n"
             "WRITE_CSV subject01_copy.csv\n"
             "EXIT\n"
             "READ_NATIVE never_reached.dat\n");
  write_text(program.data("level2.bat"), "   ! an indented comment\r\n@ level3.bat\r\nREAD_NATIVE subject01.dat\r\n");
  for (int level = 3; level <= 9; ++level) {
    write_text(program.data("level" + std::to_string(level) + ".bat"), "@level" + std::to_string(level + 1) + ".bat\n");
  }
  write_text(program.data("level10.bat"), "READ_NATIVE subject02.dat\n@level11.bat\n");
  write_text(program.data("level11.bat"), "READ_NATIVE never_read.dat\n");

  // The eleventh level is one too deep: the step fails, the run goes on.
  EXPECT_EQ(program.run({"-@", program.data("level1.bat").string()}), 1);

  const auto golden = read_lines(fs::path(TERVALIX_TEST_DIR) / "golden" / "nested_session.bat");
  EXPECT_EQ(program.session_lines("nested_session.bat"), golden);
  const auto log = program.session_lines("nested_session.log");
  EXPECT_TRUE(contains(log, "Could not open command file = level11.bat, command files nest at most 10 deep"));
  EXPECT_FALSE(contains(log, "READ NATIVE MODE FILE never_read.dat"));
  EXPECT_EQ(read_text(program.data("subject01_copy.csv")).empty(), false);
}

TEST(EndToEnd, AlgorithmOptionsAndCommands) {
  program_root program;
  write_text(program.data("s.bat"),
             "SAVE_AS_CMD algorithm_session.bat\nSAVE_AS_LOG algorithm_session.log\n"
             "Algorithm Deconv\nalgorithm Cosine\nAlgorithm cosine\nEXIT\n");
  // "Algorithm cosine" names no analysis (keys keep their case): the step
  // fails, and the run goes on.
  EXPECT_EQ(program.run({"-Pulse", "-Cosine", "-@", program.data("s.bat").string()}), 1);

  const std::vector<std::string> commands = {
      "!cmd file = <ROOT>/data/s.bat", "Algorithm Pulse", "SAVE_AS_CMD algorithm_session.bat",
      "SAVE_AS_LOG algorithm_session.log", "Algorithm Deconv", "Algorithm Cosine", "EXIT"};
  EXPECT_EQ(program.session_lines("algorithm_session.bat"), commands);
  const auto log = program.session_lines("algorithm_session.log");
  const std::vector<std::string> algorithm_lines = {"Algorithm = Pulse", "Algorithm = Deconv", "Algorithm = Cosine",
                                                    "BATCH Algorithm COMMAND IGNORED!", "  Algorithm cosine",
                                                    "  at line 5 of command file <ROOT>/data/s.bat"};
  auto from = log.begin();
  for (const std::string& line : algorithm_lines) {
    from = std::find(from, log.end(), line);
    ASSERT_NE(from, log.end()) << "missing or out of order: " << line;
    if (line.rfind("Algorithm = ", 0) == 0) {
      EXPECT_EQ(*(from - 1), "") << line;  // each selection is logged after an empty line
    }
  }
}

std::string registry_default_folder(const program_root& program) {
  for (const std::string& line : read_lines(program.root / "system" / "registry.ini")) {
    if (line.rfind("Default_Folder", 0) == 0) return line;
  }
  return "";
}

TEST(EndToEnd, ChangeFolderOptionEndsTheProgramAndPathsMerelyHoldingOptionsDoNot) {
  program_root program;
  fs::create_directories(program.root / "study");
  EXPECT_EQ(program.run({"-CD:" + (program.root / "study").string()}), 0);
  const std::string stored = registry_default_folder(program);
  EXPECT_NE(stored.find((program.root / "study").string() + "/"), std::string::npos) << stored;

  // Unattended, the folder dialog is cancelled: nothing changes.
  EXPECT_EQ(program.run({"-CD:"}), 0);
  EXPECT_EQ(registry_default_folder(program), stored);

  fs::create_directories(program.root / "my-help@work");
  write_text(program.root / "my-help@work" / "s.bat", "SAVE_AS_LOG kept.log\nEXIT\n");
  EXPECT_EQ(program.run({"-@", (program.root / "my-help@work" / "s.bat").string()}), 0);
  EXPECT_TRUE(fs::exists(program.root / "study" / "kept.log"));
}

// Log lines that a replay must repeat: everything but the session's own
// notes (comments, command files, algorithm records, blank lines).
std::vector<std::string> replayable(const std::vector<std::string>& log) {
  std::vector<std::string> kept;
  for (const std::string& line : log) {
    if (line.empty() || line[0] == '!' || line.rfind("Algorithm = ", 0) == 0 ||
        line.rfind("Could not open", 0) == 0 || line.rfind("No command file is left", 0) == 0) {
      continue;
    }
    kept.push_back(line);
  }
  return kept;
}

TEST(EndToEnd, ReplayingTheHistoryReproducesFilesAndLog) {
  program_root first;
  write_text(first.data("run.bat"),
             "SAVE_AS_CMD history.bat\nSAVE_AS_LOG first.log\n"
             "READ_NATIVE subject01.dat\nREAD_NATIVE subject02.dat\nSELECT subject01.dat\n"
             "WRITE_CSV one.csv\nWRITE_NATIVE one.dat\nSELECT subject02.dat\nWRITE_CSV two.csv\n"
             "RESET\nREAD_NATIVE subject02.dat\nWRITE_NATIVE three.dat\n");
  EXPECT_EQ(first.run({"-@", first.data("run.bat").string()}), 0);

  program_root second;
  fs::copy_file(first.data("history.bat"), second.data("replay.bat"));
  EXPECT_EQ(second.run({"-@", second.data("replay.bat").string()}), 0);

  for (const char* written : {"one.csv", "one.dat", "two.csv", "three.dat"}) {
    ASSERT_TRUE(fs::exists(first.data(written))) << written;
    EXPECT_EQ(read_text(second.data(written)), read_text(first.data(written))) << written;
  }
  // The replay saved its log under the name the history recorded.
  EXPECT_EQ(replayable(second.session_lines("first.log")), replayable(first.session_lines("first.log")));
}

// A session with analyses, stored results and a spreadsheet edit of stored
// data, its history replayed, and that replay's history replayed in turn:
// every generation writes the same files, the same log (dates and scratch
// names aside) and the same history. A replay's log says once more what its
// history's first line selects, the choice its own start made and recorded.
TEST(EndToEnd, AHistoryReplaysToTheSameSessionGenerationAfterGeneration) {
  const std::string session =
      "SAVE_AS_CMD history.bat\nSAVE_AS_LOG session.log\n"
      "READ_NATIVE subject01.dat\nAlgorithm ApEn\nAPEN_CALCULATE\n0\n1\n0.2\n100\n"
      "READ_NATIVE subject02.dat\nAlgorithm Gantrelo\nCLUSTER_CALCULATE\n2\n2\n2\n2\n0\n45\n4\nSTORE_RESULTS\n"
      "SPREADSHEET\nSPREADSHEET_FUNCTION\nCONC(5) = CONC * 1.001\nSPREADSHEET_UPDATE\nSPREADSHEET_FINISH\n"
      "WRITE_NATIVE edited.dat\nSELECT subject01.dat\nWRITE_NATIVE apen.dat\nEXIT\n";
  const std::regex dates(R"(\d{4}-\d\d-\d\d|\d\d:\d\d:\d\d|[A-Z]{20})");
  auto masked = [&](const std::vector<std::string>& lines) {
    std::vector<std::string> kept;
    for (const std::string& line : lines) kept.push_back(std::regex_replace(line, dates, "#"));
    return kept;
  };
  std::vector<std::unique_ptr<program_root>> generations;
  for (int generation = 0; generation < 3; ++generation) {
    generations.push_back(std::make_unique<program_root>());
    const program_root& program = *generations.back();
    write_text(program.data("run.bat"),
               generation == 0 ? session : read_text(generations[generation - 1]->data("history.bat")));
    ASSERT_EQ(program.run({"-@", program.data("run.bat").string()}), 0) << "generation " << generation;
  }
  const program_root& first = *generations.front();
  ASSERT_TRUE(contains(first.session_lines("session.log"), "Current Results Stored"));
  std::vector<std::string> replayed_log = masked(first.session_lines("session.log"));
  const auto start_choice = std::find(replayed_log.begin(), replayed_log.end(), "Algorithm = ApEn");
  ASSERT_NE(start_choice, replayed_log.end());
  replayed_log.insert(start_choice + 1, {"", "Algorithm = ApEn"});
  for (int generation = 1; generation < 3; ++generation) {
    SCOPED_TRACE("generation " + std::to_string(generation));
    const program_root& replay = *generations[generation];
    EXPECT_EQ(masked(replay.session_lines("session.log")), replayed_log);
    EXPECT_EQ(replay.session_lines("history.bat"), first.session_lines("history.bat"));
    for (const char* written : {"edited.dat", "apen.dat"}) {
      ASSERT_TRUE(fs::exists(first.data(written))) << written;
      EXPECT_EQ(read_text(replay.data(written)), read_text(first.data(written))) << written;
    }
  }
}

// Every file below a folder with its text.
std::map<std::string, std::string> files_below(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files[entry.path().string()] = read_text(entry.path());
  return files;
}

// A session that fits a cosine from its estimated starting values and
// subtracts it, edits the data in the spreadsheet and writes the summary
// books under their default names, its history replayed in another root
// folder: nothing in the first root changes, and every file the replay writes
// holds what the session's does (the column label book names its own folder).
TEST(EndToEnd, AHistoryReplayedInAnotherFolderWritesTheSameFilesThereAndNothingElsewhere) {
  const std::string session =
      "SAVE_AS_CMD history.bat\nREAD_NATIVE razevir_rhythm.dat\nAlgorithm Cosine\nCOSINE_CALCULATE\n24 T\n"
      "<default> <default>\n<default> <default>\n<default> <default>\n<default> <default>\n"
      "COSINE_SUBTRACT\nSTORE_RESULTS\nWRITE_NATIVE subtracted.dat\n"
      "SPREADSHEET\nSPREADSHEET_FUNCTION\nCONC(5) = CONC * 1.001\nSPREADSHEET_UPDATE\nSPREADSHEET_FINISH\n"
      "WRITE_NATIVE edited.dat\nWRITE_CSV edited.csv\nBOOKS\n<default>\n<default>\n<default>\n<default>\n0\nEXIT\n";
  program_root first, second;
  for (const program_root* program : {&first, &second})
    fs::copy_file(fs::path(TERVALIX_SOURCE_DIR) / "examples" / "razevir_rhythm.dat", program->data("razevir_rhythm.dat"));
  write_text(first.data("run.bat"), session);
  ASSERT_EQ(first.run({"-@", first.data("run.bat").string()}), 0);
  fs::copy_file(first.data("history.bat"), second.data("replay.bat"));
  const std::map<std::string, std::string> before = files_below(first.root);
  ASSERT_EQ(second.run({"-@", second.data("replay.bat").string()}), 0);
  EXPECT_EQ(files_below(first.root), before) << "the replay changed the first root";
  const auto with_root_masked = [](std::string text, const fs::path& root) {
    for (std::size_t at; (at = text.find(root.string())) != std::string::npos;)
      text.replace(at, root.string().size(), "<ROOT>");
    return text;
  };
  for (const char* written : {"subtracted.dat", "edited.dat", "edited.csv", "RAZEVIR_1.csv", "RAZEVIR_2.csv",
                              "RAZEVIR_3.csv", "RAZEVIR_4.csv"}) {
    ASSERT_TRUE(fs::exists(second.data(written))) << written;
    EXPECT_EQ(with_root_masked(read_text(second.data(written)), second.root),
              with_root_masked(read_text(first.data(written)), first.root))
        << written;
  }
}

// A batch that names its set by the short name of a file it read by its full
// name selects nothing: the run ends there, before its analysis and store,
// with the reason on standard error and a failed exit status, and the log
// gives the line that would select the set.
TEST(EndToEnd, ASelectThatSelectsNothingEndsTheBatchBeforeItsAnalysisRuns) {
  program_root program;
  const std::string data = program.data("").string();
  write_text(program.data("run.bat"),
             "SAVE_AS_LOG run.log\nREAD_NATIVE " + data + "subject01.dat\nREAD_NATIVE " + data +
                 "subject02.dat\nSELECT subject01.dat\nAlgorithm Gantrelo\nCLUSTER_CALCULATE\n2\n2\n2\n2\n0\n45\n4\n"
                 "STORE_RESULTS\nWRITE_NATIVE stored.dat\nEXIT\n");
  const ProcessResult result = program.run_keeping_errors("run.bat");
  ASSERT_TRUE(result.started) << result.error;
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(read_text(program.data("stderr.txt")).find("SELECT subject01.dat: no loaded data set was read from this file"),
            std::string::npos);
  const auto log = read_lines(program.data("run.log"));
  EXPECT_FALSE(contains(log, "Current Results Stored"));
  EXPECT_FALSE(contains(log, "Algorithm = Gantrelo"));
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& line) {
    return line.ends_with("was read from a file of that name: SELECT " + data + "subject01.dat");
  }));
  EXPECT_FALSE(fs::exists(program.data("stored.dat")));
}

// A run that reads no picture but the program's own and evaluates no model
// loads neither the kit's image plugins (GIF, ICO, JPEG and their libraries)
// nor the vector math library: the dynamic loader's account of the files it
// opens (LD_DEBUG=files) names none of them.
// With its start picture and without.
TEST(EndToEnd, AStartThatExitsLoadsNoImagePluginNorVectorMath) {
  for (bool with_picture : {true, false}) {
    program_root program;
    if (with_picture) {
      fs::create_directories(program.root / "system");
      fs::copy_file(fs::path(TERVALIX_BIN_DIR) / "system" / "tervalix.bmp", program.root / "system" / "tervalix.bmp");
    }
    write_text(program.data("run.bat"), "EXIT\n");
    const ProcessResult result = program.run_program_file(
        {"-c", "exec \"$0\" -@ \"$1\" 2>\"$2\"", std::string(TERVALIX_BIN_DIR) + "/tervalix",
         program.data("run.bat").string(), program.data("stderr.txt").string()},
        {"TERVALIX_SEED=1", "LD_DEBUG=files"}, "/bin/sh");
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_EQ(result.exit_code, 0);
    const std::string loaded = read_text(program.data("stderr.txt"));
    ASSERT_NE(loaded.find("file=libQt6Widgets.so"), std::string::npos) << "the loader kept no account";
    for (const char* library : {"imageformats/", "libjpeg", "libmvec"}) {
      EXPECT_EQ(loaded.find(library), std::string::npos) << library << (with_picture ? " with" : " without")
                                                         << " the start picture";
    }
  }
}

// A misspelt command is skipped, and so are its argument lines, which no
// command recognises either: each is logged with its line number and text.
// Lines a command took, common, analysis or argument lines, are not.
TEST(EndToEnd, LinesNoCommandRecognisesAreLoggedWithTheirPlace) {
  program_root program;
  write_text(program.data("run.bat"),
             "SAVE_AS_LOG skipped.log\n"
             "! a comment counts as a line\n"
             "READ_NATIVE subject01.dat\n"
             "Algorithm ApEn\n"
             "APEN_CALCULATE\n0\n1\n0.2\n100\n"
             "\n"
             "APEN_CALCULAT3\n0\n"
             "  SHOW_NOTHING at all\n"
             "EXIT\n");
  EXPECT_EQ(program.run({"-@", program.data("run.bat").string()}), 0);
  const std::string file = program.data("run.bat").string();
  std::vector<std::string> skipped;
  for (const std::string& line : read_lines(program.data("skipped.log"))) {
    if (line.find("is no command") != std::string::npos) skipped.push_back(line);
  }
  const std::vector<std::string> expected = {
      "Line 11 of command file " + file + " is no command and is skipped: APEN_CALCULAT3",
      "Line 12 of command file " + file + " is no command and is skipped: 0",
      "Line 13 of command file " + file + " is no command and is skipped: SHOW_NOTHING at all"};
  EXPECT_EQ(skipped, expected);
}

// A session killed while it wrote left half a file under the writer's
// temporary name: the next start removes it and says so; the finished file
// beside it stays.
TEST(EndToEnd, TheNextStartRemovesTheTemporariesOfAKilledSession) {
  program_root program;
  write_text(program.data("out.dat.tmpKILLEDAT"), "half a file");
  write_text(program.data("run.bat"), "SAVE_AS_LOG start.log\nEXIT\n");
  EXPECT_EQ(program.run({"-@", program.data("run.bat").string()}), 0);
  EXPECT_FALSE(fs::exists(program.data("out.dat.tmpKILLEDAT")));
  EXPECT_TRUE(fs::exists(program.data("subject01.dat")));
  EXPECT_TRUE(contains(read_lines(program.data("start.log")),
                       "Removed 1 temporary file(s) left in " + program.data("").string() +
                           " by a session that ended while writing"));
}

}  // namespace
}  // namespace tervalix
