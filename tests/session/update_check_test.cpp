// The update check: server names, the scan of the update list, and a whole
// listing and download against a local FTP server (pyftpdlib on 127.0.0.1).
#include "session/update_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/process.h"
#include "numeric_text/text_utils.h"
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
  // A port is optional and may go up to 65535, the highest TCP has.
  for (const char* good : {"updates.example.org", "127.0.0.1:2121", "localhost", "a-b.c9:65535"})
    EXPECT_TRUE(is_plain_host_name(good)) << good;
  // Refused are schemes, folders, user names, blanks, quotes and shell characters, an empty label
  // as in "a..b", and a colon without a port from 1 to 65535. A leading '-' is refused because a
  // program could read the name as an option.
  for (const char* bad : {"", "ftp://host", "host/pub", "user@host", "host:0", "host:70000", "host:", "-host",
                          "a..b", "host name", "host;rm -rf", "host:21:22", "\"host\""})
    EXPECT_FALSE(is_plain_host_name(bad)) << bad;
}

// START_UPDATE_TEST has the list written to updates.txt in the system folder, and SCAN_UPDATE_LIST
// reads it there. Most tests write that file themselves, so the scan can be checked without a
// server.
class UpdateCheckTest : public testing_support::SessionTest {
 protected:
  std::string installer(const std::string& date) { return PROGRAM_FOLDER_NAME() + "_" + date + ".exe"; }
  std::string list() { return system() + "updates.txt"; }
};

TEST_F(UpdateCheckTest, FailedTestsAreReportedAndTheListDeleted) {
  struct failure_case { std::string list, message; };
  // Both texts hold "unknown host", in different case, yet they lead to different messages: the
  // second also has the prompt before it and "Not connected." after it.
  for (const auto& [text, message] : {
           failure_case{"Unknown host nowhere.\n",
                        "You must allow the FTP program to access the internet\r"
                        "if you want to test for available updates!"},
           {"ftp> open\nunknown HOST nowhere.\nNot connected.\n", "Did not recognize the update server."},
       }) {
    // Each pass needs a new list, since the scan deletes one that shows a failure. The question
    // record is emptied so that the title is entry 0 and the message entry 1 again.
    write_text(list(), text);
    clear_question_record();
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
  // Passed over in turn are an older date, a newer name that does not end its line, a name without
  // a date, and 20090124, the program's own version date. The upper-case 20270301 is the first
  // that counts, and 20280101 is not offered although it is later.
  write_text(list(), "-rw-r--r-- 1 ftp ftp 10 Jan 1 " + installer("20081201") + "\n" +
                         installer("20270101") + " manual.pdf\n" + PROGRAM_FOLDER_NAME() + "_setup.exe\n" +
                         installer("20090124") + "\n" + "-rw-r--r-- 1 ftp ftp 10 Jan 1 " + upper + "\n" +
                         installer("20280101") + "\n");
  queue_box_answer(kAnswerNo);
  SCAN_UPDATE_LIST();
  ASSERT_EQ(asked_questions().size(), 2u);
  EXPECT_EQ(asked_questions()[0], "Optional Software Update");
  // The installer is named as the list spells it, here in capitals, and not in the program's own
  // spelling. Lines of the message are parted by '\r'.
  EXPECT_EQ(asked_questions()[1],
            "Install the available update?  \r" + upper +
                "\rThis will take a few minutes, or more, \rdepending upon the speed of your\rinternet connection.\r"
                "We suggest going for a cup of coffee.\r \rNote, if you are in the middle of a series of \r"
                "calculations you may wish to do this update\rat some later time!");
  // Declining leaves the list in place; only a list that shows a failed test is deleted.
  EXPECT_TRUE(fs::exists(list()));
  EXPECT_FALSE(fs::exists(system() + upper));
}

TEST_F(UpdateCheckTest, NothingIsOfferedWhenNotConnected) {
  // The list alone would be enough for an offer; what differs from the tests that get one is that
  // set_internet_connected is not called.
  write_text(list(), installer("20270101") + "\n");
  SCAN_UPDATE_LIST();
  EXPECT_TRUE(asked_questions().empty());
  EXPECT_TRUE(fs::exists(list()));
}

// An unattended run (every queued job ends one) never downloads: it logs that
// an update is available. An installer downloaded before is not fetched again.
TEST_F(UpdateCheckTest, UnattendedRunsAndEarlierDownloadsFetchNothing) {
  set_internet_connected(1);
  // Nothing is expected to listen on port 1, so a download tried by mistake would fail quickly and
  // never reach a real server.
  USER_REGISTRY_SET("Server_Url", "127.0.0.1:1");
  write_text(list(), installer("20270101") + "\n");
  const QuestionMode before = question_mode();
  set_question_mode(QuestionMode::kUnattended);
  SCAN_UPDATE_LIST();
  // Put back before the checks, and because the second scan below has to run attended.
  set_question_mode(before);
  EXPECT_TRUE(asked_questions().empty());
  EXPECT_EQ(testing_support::read_lines(session_files().log_file).back(),
            "An update is available: " + installer("20270101") + " (unattended runs do not download it)");
  EXPECT_FALSE(fs::exists(system() + installer("20270101")));
  EXPECT_FALSE(fs::exists(system() + "update.log"));

  // The first scan left the list, so the same installer is found again; now a file of its name
  // exists. Its contents are checked afterwards to show it was not overwritten.
  write_text(system() + installer("20270101"), "installer bytes");
  SCAN_UPDATE_LIST();
  EXPECT_TRUE(asked_questions().empty());
  EXPECT_EQ(testing_support::read_lines(session_files().log_file).back(),
            "The available update " + installer("20270101") + " was downloaded before to " + system() +
                installer("20270101"));
  EXPECT_EQ(read_text(system() + installer("20270101")), "installer bytes");
  EXPECT_FALSE(fs::exists(system() + "update.log"));
}

TEST_F(UpdateCheckTest, ARefusedServerNameIsLoggedAndNothingStarts) {
  // Plain text to the registry, but a shell would run the part in parentheses; the name must be
  // refused whole and logged as it was given.
  USER_REGISTRY_SET("Server_Url", "ftp://evil/$(touch x)");
  START_UPDATE_TEST();
  EXPECT_EQ(testing_support::read_lines(session_files().log_file).back(),
            "Update server refused, not a plain host name: ftp://evil/$(touch x)");
  EXPECT_FALSE(fs::exists(list()));
}

// A program folder named as an option goes to no FTP program: the update
// test is not started, and the log says why.
TEST_F(UpdateCheckTest, AProgramFolderNamedAsAnOptionStartsNoTransfer) {
  const std::string path = program_path();
  const std::string root_folder = root.folder() + "--razevir/";
  fs::create_directories(root_folder + "system");
  // In place of the transfer program stands a script that leaves a file called "started", so a
  // start would be seen even if the log said otherwise.
  testing_support::write_script(root_folder + "system/ftp_transfer", "touch " + root.folder() + "started\n");
  // A good server name, so that the refusal can come only from the folder. It is stored before the
  // registry is copied, or the copy would lack it.
  USER_REGISTRY_SET("Server_Url", "updates.example.org");
  fs::copy_file(registry(), root_folder + "system/registry.ini");
  set_program_path(root_folder + "tervalix");
  START_UPDATE_TEST();
  // The path goes back before the checks, so that they and the end of the test work with the
  // fixture's own folders.
  set_program_path(path);
  EXPECT_EQ(testing_support::read_lines(session_files().log_file).back(),
            "The test for available updates was not started: the program's folder name \"--razevir\" is shaped as "
            "an option (a '-' followed by a letter or by '-'), which ftp_transfer would take as one");
  EXPECT_FALSE(fs::exists(root.folder() + "started"));
}

// START_UPDATE_TEST returns before the list is there, so the tests wait for the file to appear.
// The last look after the loop counts a file that came during the final sleep.
bool wait_for_file(const std::string& path) {
  for (int attempt = 0; attempt < 2000 && !fs::exists(path); ++attempt)  // 100 s: a bound on a hang
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return fs::exists(path);
}

TEST_F(UpdateCheckTest, ListingAndDownloadFromALocalServer) {
  if (!local_ftp_server::available()) GTEST_SKIP() << "no pyftpdlib";
  // The session has its own system folder, so the built transfer program is linked into it under
  // the name the session starts.
  fs::create_symlink(std::string(TERVALIX_BIN_DIR) + "/system/ftp_transfer", system() + "ftp_transfer");
  const std::string ftp_root = root.folder() + "ftp/";
  std::string folder = PROGRAM_FOLDER_NAME();
  LOWCASE_STRING(folder);
  // The program's folder is made in lower case, while the installer lies beside it in pub/, and it
  // is there that the listing must find it.
  fs::create_directories(ftp_root + "pub/" + folder);
  write_text(ftp_root + "pub/" + installer("20270101"), "installer bytes");
  local_ftp_server server(ftp_root);
  ASSERT_TRUE(server.accepts_connections());
  // The server's port is known only once it runs, so the setting is stored after the server is
  // made.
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
  // A download is stored as plain data: the owner gets no right to execute it.
  EXPECT_EQ(fs::status(downloaded).permissions() & fs::perms::owner_exec, fs::perms::none);
  // Two boxes with a title and a text each make four entries; entry 3 is the text of the second,
  // which tells where the file went.
  ASSERT_EQ(asked_questions().size(), 4u);
  EXPECT_NE(asked_questions()[3].find(downloaded), std::string::npos) << asked_questions()[3];

  // A listing with nothing newer offers nothing.
  fs::remove(ftp_root + "pub/" + installer("20270101"));
  write_text(ftp_root + "pub/" + installer("20081201"), "old");
  // The old list has to go first, or the wait would end at once and the scan would read the
  // earlier listing.
  fs::remove(list());
  START_UPDATE_TEST();
  ASSERT_TRUE(wait_for_file(list()));
  clear_question_record();
  SCAN_UPDATE_LIST();
  EXPECT_TRUE(asked_questions().empty());
}

// Runs the transfer program with the arguments; its exit status, -1 when it
// did not end by itself.
int run_ftp_transfer(const std::vector<std::string>& arguments) {
  ProcessRequest request;
  request.arguments = {std::string(TERVALIX_BIN_DIR) + "/system/ftp_transfer"};
  request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
  // A bound on a hang only, far above the one-second limits that the tests give the program
  // itself.
  request.time_limit_seconds = 120;
  const ProcessResult result = run_program(request);
  // The tests expect 0 for success, 1 for a failed transfer and 2 for refused arguments, so -1
  // cannot be mistaken for any of them.
  return result.started && !result.timed_out ? result.exit_code : -1;
}

// A download or a listing larger than its limit is ended and leaves no file
// behind; one of exactly the limit is taken whole.
TEST_F(UpdateCheckTest, TransfersLargerThanTheirLimitAreEnded) {
  if (!local_ftp_server::available()) GTEST_SKIP() << "no pyftpdlib";
  const std::string ftp_root = root.folder() + "ftp/";
  fs::create_directories(ftp_root + "pub/listed");
  // The sizes lie on both sides of the limit: 1000 bytes are still taken and 1001 are too many.
  write_text(ftp_root + "pub/limit.exe", std::string(1000, 'x'));
  write_text(ftp_root + "pub/over.exe", std::string(1001, 'x'));
  local_ftp_server server(ftp_root);
  ASSERT_TRUE(server.accepts_connections());
  const std::string target = temp() + "download.exe", transcript = temp() + "transfer.log";

  EXPECT_EQ(run_ftp_transfer({"--most-bytes=1000", "get", server.host(), "limit.exe", target, transcript}), 0);
  EXPECT_EQ(read_text(target), std::string(1000, 'x'));
  // The good download used the same target, so it must be gone before the next run can show that a
  // failed one leaves nothing.
  fs::remove(target);
  EXPECT_EQ(run_ftp_transfer({"--most-bytes=1000", "get", server.host(), "over.exe", target, transcript}), 1);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_NE(read_text(transcript).find("ftp: the transfer was ended, it is larger than 1000 bytes"), std::string::npos)
      << read_text(transcript);
  // A transfer that was ended must not leave a partly written file under another name either.
  for (const auto& entry : fs::directory_iterator(temp()))
    EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();

  // The folder listing pub/ holds two entries of at least 40 characters each.
  EXPECT_EQ(run_ftp_transfer({"--most-bytes=40", "list", server.host(), "listed", transcript}), 1);
  EXPECT_NE(read_text(transcript).find("larger than 40 bytes"), std::string::npos) << read_text(transcript);
  // Without the option the same listing goes through, so the run before failed because of its
  // limit and not because of the folder.
  EXPECT_EQ(run_ftp_transfer({"list", server.host(), "listed", transcript}), 0);
  EXPECT_NE(read_text(transcript).find("over.exe"), std::string::npos) << read_text(transcript);
}

// A server that accepts the connection and never answers holds a transfer no
// longer than its time limit.
TEST_F(UpdateCheckTest, ASilentServerIsLeftAtTheTimeLimit) {
  // The socket listens but accept is never called. The system completes the connection all the
  // same, so the client gets through and then waits for a greeting that does not come.
  const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  // The port stays 0 from the initialiser, which lets the system pick a free one; getsockname then
  // tells which.
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(silent, 4), 0);
  ::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string host = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  const std::string transcript = temp() + "transfer.log";
  EXPECT_EQ(run_ftp_transfer({"--most-seconds=1", "list", host, "listed", transcript}), 1);
  EXPECT_NE(read_text(transcript).find("Timeout"), std::string::npos) << read_text(transcript);
  // The limit must hold for a download as well as for a listing, and a download that got nothing
  // must not create its target.
  EXPECT_EQ(run_ftp_transfer({"--most-seconds=1", "get", host, "a.exe", temp() + "a.exe", transcript}), 1);
  EXPECT_FALSE(fs::exists(temp() + "a.exe"));
  ::close(silent);
}

// Limits the program does not understand are refused before anything starts.
TEST_F(UpdateCheckTest, TransferLimitsMustBePositiveNumbers) {
  // Zero, a negative number, no number, a number with text behind it, an option without '=' and an
  // unknown option. Status 2 sets these apart from a transfer that was tried and failed, which
  // gives 1.
  for (const char* option : {"--most-bytes=0", "--most-bytes=-5", "--most-bytes=", "--most-bytes=5k", "--most-bytes",
                             "--fastest=1"})
    EXPECT_EQ(run_ftp_transfer({option, "list", "127.0.0.1:1", "listed", temp() + "t.log"}), 2) << option;
  // Not even the transcript is begun, so the arguments are checked before any file is opened.
  EXPECT_FALSE(fs::exists(temp() + "t.log"));
}

}  // namespace
}  // namespace tervalix
