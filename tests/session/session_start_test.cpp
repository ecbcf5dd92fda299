// Session start-up in a scratch root folder named by KZW_ARG0: folders,
// registry, merge of registry_u.ini, working folder; and the route table test.
#include "session/session_start.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/kit.h"
#include "platform/questions.h"
#include "session/core/session.h"
#include "session/folders.h"
#include "session/session_files.h"
#include "session/termination.h"
#include "session/user_registry.h"
#include "session_fixture.h"

namespace tervalix {
namespace {

using testing_support::read_lines;
using testing_support::write_text;
namespace fs = std::filesystem;

// Runs START_UP_SESSION on a made-up command line and checks the registry, the folders and the
// settings it leaves. The root folder is taken from KZW_ARG0, so SetUp sets that before a test
// calls start(), and files meant for start-up to read are written to system/ before that call.
// Ending a session throws program_ended through the exit hook, which brings control back to the
// test. The route table test stands apart and needs no session.
class SessionStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    start_kit_for_tests();
    started_in = std::filesystem::current_path().string();
    setenv("KZW_ARG0", (root.folder() + "tervalix").c_str(), 1);
    set_process_exit_hook([] { throw testing_support::program_ended{}; });
  }
  void TearDown() override {
    unsetenv("KZW_ARG0");
  }
  // The arguments are taken by value because argv needs writable characters that last through the
  // call. The closing null pointer is there as main() would have it, and is not counted in argc.
  void start(std::vector<std::string> arguments = {"tervalix"}) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    START_UP_SESSION(static_cast<int>(arguments.size()), argv.data());
  }
  testing_support::scratch_root root;
  std::string started_in;
};

TEST_F(SessionStartTest, FreshRootGetsFoldersDefaultRegistryAndEntersTheDataFolder) {
  start({"tervalix", "-@", "my run.bat"});
  for (const char* folder : {"data", "temp", "help", "system"})
    EXPECT_TRUE(std::filesystem::is_directory(root.path / folder)) << folder;
  EXPECT_EQ(read_lines(root.folder() + "system/registry.ini"),
            (std::vector<std::string>{"Server_Url = ", "Default_Folder = " + root.folder() + "data/"}));
  EXPECT_EQ(ROOT_FOLDER(), root.folder());
  EXPECT_EQ(WORKING_FOLDER(), root.folder() + "data/");
  EXPECT_EQ(session_folder(), WORKING_FOLDER());
  EXPECT_EQ(std::filesystem::current_path().string(), started_in);  // the process's folder is no session's
  // The program's name is left out, and the argument holding a blank is put in quotes so that it
  // stays one argument.
  EXPECT_EQ(SAVED_COMMAND_LINE(), "-@ \"my run.bat\"");
  // No xls_csv.py lies in this fresh system/ folder; the workbook test below puts one there and
  // gets 1.
  EXPECT_EQ(EXCEL_PRESENT(), 0);
  EXPECT_FALSE(busy_marker_path().empty());
  EXPECT_EQ(read_lines(session_files().command_file).size(), 1u);

  // The end leaves the folders and the registry, and nothing in temp.
  EXPECT_THROW(TERMINATE_PROGRAM(), testing_support::program_ended);
  EXPECT_TRUE(testing_support::file_names_in(root.folder() + "temp").empty());
  EXPECT_EQ(testing_support::file_names_in(root.folder() + "system"), std::vector<std::string>{"registry.ini"});
  for (const char* folder : {"data", "help"}) EXPECT_TRUE(fs::is_empty(root.path / folder)) << folder;
}

TEST_F(SessionStartTest, RegistryUserFileIsMergedOverTheDefaultsAndDeleted) {
  const std::string work = root.folder() + "work/";
  std::filesystem::create_directories(root.path / "system");
  // The folder must exist, since a default folder that cannot be entered is not used as the
  // working folder.
  std::filesystem::create_directories(work);
  // Tab, "=" and " = " all separate name from value, and the carriage return is dropped. Lines
  // that begin with a blank or a tab are skipped, as is the empty one.
  write_text(root.folder() + "system/registry_u.ini",
             "Editor\tvi\r\n Skipped = 1\n\tAlso skipped\n\nDefault_Folder=" + work + "\nServer_Url\nPrinter = lp -d x\n");
  start();
  // Server_Url came without a value, so its default is removed, and Printer stands in the first
  // place it held; Default_Folder is replaced where it was, and Editor follows.
  EXPECT_EQ(read_lines(root.folder() + "system/registry.ini"),
            (std::vector<std::string>{"Printer = lp -d x", "Default_Folder = " + work, "Editor = vi"}));
  EXPECT_FALSE(std::filesystem::exists(root.folder() + "system/registry_u.ini"));
  EXPECT_EQ(WORKING_FOLDER(), work);
}

TEST_F(SessionStartTest, BlankOrMissingDefaultFolder) {
  std::filesystem::create_directories(root.path / "system");
  // A blank setting is stored as the data folder.
  write_text(root.folder() + "system/registry.ini", "Default_Folder =\n");
  start();
  EXPECT_EQ(WORKING_FOLDER(), root.folder() + "data/");
  // The registry itself now holds the data folder, so later readers of the setting do not meet a
  // blank.
  EXPECT_EQ(USER_REGISTRY_GET("Default_Folder"), root.folder() + "data/");

  // A folder that cannot be entered leaves the program where it was started.
  session second;
  session_scope scope(second);
  set_process_exit_hook([] { throw testing_support::program_ended{}; });
  // The folder gone/ is never created, so entering it fails. The expected result is the starting
  // folder with a slash added, since current_path() gives none.
  write_text(root.folder() + "system/registry.ini", "Default_Folder = " + root.folder() + "gone/\n");
  start();
  EXPECT_EQ(WORKING_FOLDER(), started_in + "/");
}

// Asking the workbook converter starts a scripting runtime: a start that never
// needs the answer does not wait for it, and the answer is asked for once.
TEST_F(SessionStartTest, TheWorkbookCheckRunsWhenFirstAskedAndOnce) {
  const std::string runs = root.folder() + "check runs.txt";
  std::filesystem::create_directories(root.path / "system");
  // Stands in for the converter: each run appends its first argument as a line, so the lines count
  // the runs. PrintToString quotes the path, whose file name holds a blank, as a string Python can
  // read.
  write_text(root.folder() + "system/xls_csv.py",
             "import sys\nopen(" + testing::PrintToString(runs) + ", 'a').write(sys.argv[1] + '\\n')\n");
  start({"tervalix", "-@", "run.bat"});
  EXPECT_FALSE(fs::exists(runs));
  EXPECT_EQ(EXCEL_PRESENT(), 1);
  EXPECT_EQ(EXCEL_PRESENT(), 1);
  // Two questions but one line: the second answer came from the first run.
  EXPECT_EQ(read_lines(runs), std::vector<std::string>{"--check"});
}

// A destination of 00000000 marks the default route. The second table has 00000000 only as its
// gateway, so a search in the wrong column would wrongly report a connection; a table with just
// its header, or a missing file, counts as not connected.
TEST(RouteTableTest, DefaultRouteMeansConnected) {
  testing_support::scratch_root root;
  const std::string header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
  struct route_case { std::string table; bool connected; };
  for (const auto& [table, connected] : {
           route_case{header + "eth0\t00000000\t0102A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
                               "eth0\t0002A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n", true},
           {header + "eth0\t0002A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n", false},
           {header, false},
       }) {
    write_text(root.folder() + "route", table);
    EXPECT_EQ(route_table_has_default_route(root.folder() + "route"), connected) << table;
  }
  EXPECT_FALSE(route_table_has_default_route(root.folder() + "missing"));
}

}  // namespace
}  // namespace tervalix
