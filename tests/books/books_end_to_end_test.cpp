// The real program writes the summary books from a command file: two razevir
// series with their cluster-analysis results stored, then BOOKS; the recorded
// history replays to the same books.
#include <gtest/gtest.h>

#include <filesystem>

#include "shell/shell_fixture.h"

namespace tervalix {
namespace {

using namespace testing_shell;
namespace fs = std::filesystem;

struct books_root : testing_shell::program_root {
  books_root() {
    for (const char* name : {"razevir_pulses.dat", "razevir_response.dat"}) {
      fs::copy_file(fs::path(TERVALIX_SOURCE_DIR) / "examples" / name, data(name));
    }
  }
  void run(const std::string& command_file) const { run_command_file(command_file); }
};

const std::string kClusterAndStore = "CLUSTER_CALCULATE\n2\n2\n2\n2\n0\n45\n4\nSTORE_RESULTS\n";

TEST(BooksEndToEnd, StoredResultsReachTheBooksAndTheRunReplays) {
  books_root root;
  write_text(root.data("books.bat"), "SAVE_AS_CMD books_session.bat\nSAVE_AS_LOG books_session.log\n"
                                     "READ_NATIVE razevir_pulses.dat\nREAD_NATIVE razevir_response.dat\n"
                                     "Algorithm Gantrelo\nSELECT razevir_pulses.dat\n" +
                                         kClusterAndStore + "SELECT razevir_response.dat\n" + kClusterAndStore +
                                         "BOOKS\n<default>\nsecretion_areas.csv\n<default>\n<default>\n1\nEXIT\n");
  root.run("books.bat");

  const std::vector<std::string> most = read_lines(root.data("RAZEVIR_1.csv"));
  ASSERT_EQ(most.size(), 2u);
  EXPECT_EQ(most[0].rfind("razevir_pulses,", 0), 0u) << most[0];
  EXPECT_EQ(most[1].rfind("razevir_response,", 0), 0u) << most[1];
  EXPECT_FALSE(read_lines(root.data("secretion_areas.csv")).empty());
  EXPECT_EQ(read_lines(root.data("RAZEVIR_4.csv")).size(), 84u);
  const std::vector<std::string> log = read_lines(root.data("books_session.log"));
  EXPECT_EQ(std::count(log.begin(), log.end(), " Spreadsheets Created."), 1);

  // The history replays the run: the same books.
  const std::string first_most = read_text(root.data("RAZEVIR_1.csv"));
  const std::string first_areas = read_text(root.data("secretion_areas.csv"));
  fs::remove(root.data("RAZEVIR_1.csv"));
  fs::remove(root.data("secretion_areas.csv"));
  std::string replay;
  for (const std::string& line : read_lines(root.data("books_session.bat"))) {
    if (line.rfind("!", 0) != 0 && line.rfind("SAVE_AS_", 0) != 0) replay += line + "\n";
  }
  // A default name is recorded as "<default>": a replay elsewhere writes its own books.
  EXPECT_NE(replay.find("BOOKS\n<default>\nsecretion_areas.csv\n"),
            std::string::npos)
      << replay;
  write_text(root.data("replay.bat"), replay);
  root.run("replay.bat");
  EXPECT_EQ(read_text(root.data("RAZEVIR_1.csv")), first_most);
  EXPECT_EQ(read_text(root.data("secretion_areas.csv")), first_areas);
}

}  // namespace
}  // namespace tervalix
