// The real program with a command file that reads and writes through the
// installed delimited-text converters and a converter that fails, and the
// replay of the command history it leaves.
#include <gtest/gtest.h>

#include <filesystem>

#include "converter_fixture.h"
#include "shell_fixture.h"
#include "platform/process.h"

namespace tervalix {
namespace {

using namespace testing_shell;
namespace fs = std::filesystem;

// A native file's lines without those that name the file.
std::vector<std::string> without_names(const std::vector<std::string>& lines) {
  std::vector<std::string> kept;
  for (const std::string& line : lines)
    if (line.find("FILENAME") == std::string::npos && line.find("HANDLE") == std::string::npos) kept.push_back(line);
  return kept;
}

TEST(ConverterEndToEnd, ImportExportFailureAndReplay) {
  converter_root first;
  write_text(first.data("run.bat"),
             "SAVE_AS_CMD history.bat\nSAVE_AS_LOG first.log\n"
             "READ_NATIVE series.dat\nWRITE_NATIVE native_copy.dat\n"
             "READ_Text\nseries.csv\n0\n1\n1\n2\n3\n4\n<EOF>\n"
             "WRITE_NATIVE imported_copy.dat\n"
             "WRITE_Text\nexported.txt\n3\n1\n<EOF>\n");
  EXPECT_EQ(first.run("run.bat"), 0);

  // A failed import ends the run, exit status 1: the write after it would
  // write the set read before under the new name.
  write_text(first.data("broken.bat"), "SAVE_AS_LOG broken.log\nREAD_NATIVE series.dat\n"
                                       "READ_Broken\nan answer\n<EOF>\nWRITE_NATIVE after_broken.dat\n");
  EXPECT_EQ(first.run("broken.bat"), 1);
  const std::vector<std::string> log = read_lines(first.data("broken.log"));
  EXPECT_TRUE(contains(log, "  broken.cvt: ERROR: this converter cannot read anything"));
  EXPECT_TRUE(contains(log, "READ FAILED"));
  EXPECT_FALSE(fs::exists(first.data("after_broken.dat")));

  // The imported set equals the native file of the same data.
  ASSERT_TRUE(fs::exists(first.data("imported_copy.dat")));
  EXPECT_EQ(without_names(read_lines(first.data("imported_copy.dat"))),
            without_names(read_lines(first.data("native_copy.dat"))));
  EXPECT_TRUE(contains(read_lines(first.data("imported_copy.dat")), "!HANDLE = series.csv"));
  const std::vector<std::string> exported = read_lines(first.data("exported.txt"));
  ASSERT_EQ(exported.size(), 6u);
  EXPECT_EQ(exported[0], "Time\tConcentration\tUncertainty\tReplicates");
  EXPECT_EQ(exported[3], "20.0000000\t7.48000002\t0.474000007\t1");

  // The history replays without dialogs and writes the same files.
  converter_root second;
  fs::copy_file(first.data("history.bat"), second.data("replay.bat"));
  EXPECT_EQ(second.run("replay.bat"), 0);
  for (const char* written : {"native_copy.dat", "imported_copy.dat", "exported.txt"}) {
    ASSERT_TRUE(fs::exists(second.data(written))) << written;
    EXPECT_EQ(read_text(second.data(written)), read_text(first.data(written))) << written;
  }
  const std::vector<std::string> replay_log = read_lines(second.data("first.log"));
  EXPECT_TRUE(contains(replay_log, "  text_import.cvt: Converted 5 samples."));
  EXPECT_TRUE(contains(replay_log, "  text_export.cvt: Wrote 5 samples."));
}

}  // namespace
}  // namespace tervalix
