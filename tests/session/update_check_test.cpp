// The update check: server names, the scan of the update list, and a whole
// listing and download against a local FTP server (pyftpdlib on 127.0.0.1).
#include "session/update_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "session/text_utils.h"
#include "session/user_registry.h"
#include "session_fixture.h"
#include "support/local_ftp_server.h"

namespace tervalix {
namespace {

using testing_support::local_ftp_server;
using testing_support::read_text;
using testing_support::write_text;
namespace fs = std::filesystem;

TEST(UpdateServerNameTest, OnlyPlainHostNamesWithAnOptionalPort) {
  for (const char* good : {"updates.example.org", "127.0.0.1:2121", "localhost", "a-b.c9:65535"})
    EXPECT_TRUE(is_plain_host_name(good)) << good;
  for (const char* bad : {"", "ftp://host", "host/pub", "user@host", "host:0", "host:70000", "host:", "-host",
                          "a..b", "host name", "host;rm -rf", "host:21:22", "\"host\""})
    EXPECT_FALSE(is_plain_host_name(bad)) << bad;
}

class UpdateCheckTest : public testing_support::SessionTest {
 protected:
  std::string installer(const std::string& date) { return PROGRAM_FOLDER_NAME() + "_" + date + ".exe"; }
  std::string list() { return system() + "updates.txt"; }
};

TEST_F(UpdateCheckTest, FailedTestsAreReportedAndTheListDeleted) {
  struct failure_case { std::string list, message; };
  for (const auto& [text, message] : {
           failure_case{"Unknown host nowhere.\n",
                        "You must allow the FTP program to access the internet\r"
                        "if you want to test for available updates!"},
           {"ftp> open\nunknown HOST nowhere.\nNot connected.\n", "Did not recognize the update server."},
       }) {
    write_text(list(), text);
    reset_questions();
    queue_box_answer(kAnswerYes);
    SCAN_UPDATE_LIST();
    ASSERT_EQ(asked_questions().size(), 2u);
    EXPECT_EQ(asked_questions()[0], "The test for available updates failed.");
    EXPECT_EQ(asked_questions()[1], message);
    EXPECT_FALSE(fs::exists(list()));
  }
}

TEST_F(UpdateCheckTest, OnlyTheFirstNewerInstallerIsOffered) {
  set_internet_connected(1);
  std::string upper = installer("20270301");
  UPCASE_STRING(upper);
  write_text(list(), "-rw-r--r-- 1 ftp ftp 10 Jan 1 " + installer("20081201") + "\n" +
                         installer("20270101") + " manual.pdf\n" + PROGRAM_FOLDER_NAME() + "_setup.exe\n" +
                         installer("20090124") + "\n" + "-rw-r--r-- 1 ftp ftp 10 Jan 1 " + upper + "\n" +
                         installer("20280101") + "\n");
  queue_box_answer(kAnswerNo);
  SCAN_UPDATE_LIST();
  ASSERT_EQ(asked_questions().size(), 2u);
  EXPECT_EQ(asked_questions()[0], "Optional Software Update");
  EXPECT_EQ(asked_questions()[1],
            "Install the available update?  \r" + upper +
                "\rThis will take a few minutes, or more, \rdepending upon the speed of your\rinternet connection.\r"
                "We suggest going for a cup of coffee.\r \rNote, if you are in the middle of a series of \r"
                "calculations you may wish to do this update\rat some later time!");
  EXPECT_TRUE(fs::exists(list()));
  EXPECT_FALSE(fs::exists(system() + upper));
}

TEST_F(UpdateCheckTest, NothingIsOfferedWhenNotConnected) {
  write_text(list(), installer("20270101") + "\n");
  SCAN_UPDATE_LIST();
  EXPECT_TRUE(asked_questions().empty());
  EXPECT_TRUE(fs::exists(list()));
}

TEST_F(UpdateCheckTest, ARefusedServerNameIsLoggedAndNothingStarts) {
  USER_REGISTRY_SET("Server_Url", "ftp://evil/$(touch x)");
  START_UPDATE_TEST();
  EXPECT_EQ(testing_support::read_lines(session_files().log_file).back(),
            "Update server refused, not a plain host name: ftp://evil/$(touch x)");
  EXPECT_FALSE(fs::exists(list()));
}

bool wait_for_file(const std::string& path) {
  for (int attempt = 0; attempt < 600 && !fs::exists(path); ++attempt)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return fs::exists(path);
}

TEST_F(UpdateCheckTest, ListingAndDownloadFromALocalServer) {
  if (!local_ftp_server::available()) GTEST_SKIP() << "no pyftpdlib";
  fs::create_symlink(std::string(TERVALIX_BIN_DIR) + "/system/ftp_transfer", system() + "ftp_transfer");
  const std::string ftp_root = root.folder() + "ftp/";
  std::string folder = PROGRAM_FOLDER_NAME();
  LOWCASE_STRING(folder);
  fs::create_directories(ftp_root + "pub/" + folder);
  write_text(ftp_root + "pub/" + installer("20270101"), "installer bytes");
  local_ftp_server server(ftp_root);
  ASSERT_TRUE(server.accepts_connections());
  USER_REGISTRY_SET("Server_Url", "127.0.0.1:" + std::to_string(server.port));
  set_internet_connected(1);

  START_UPDATE_TEST();
  ASSERT_TRUE(wait_for_file(list()));
  EXPECT_NE(read_text(list()).find(installer("20270101")), std::string::npos) << read_text(list());

  queue_box_answer(kAnswerYes);  // the offer
  queue_box_answer(kAnswerYes);  // the message naming the download
  SCAN_UPDATE_LIST();
  const std::string downloaded = system() + installer("20270101");
  EXPECT_EQ(read_text(downloaded), "installer bytes");
  EXPECT_EQ(fs::status(downloaded).permissions() & fs::perms::owner_exec, fs::perms::none);
  ASSERT_EQ(asked_questions().size(), 4u);
  EXPECT_NE(asked_questions()[3].find(downloaded), std::string::npos) << asked_questions()[3];

  // A listing with nothing newer offers nothing.
  fs::remove(ftp_root + "pub/" + installer("20270101"));
  write_text(ftp_root + "pub/" + installer("20081201"), "old");
  fs::remove(list());
  START_UPDATE_TEST();
  ASSERT_TRUE(wait_for_file(list()));
  reset_questions();
  SCAN_UPDATE_LIST();
  EXPECT_TRUE(asked_questions().empty());
}

}  // namespace
}  // namespace tervalix
