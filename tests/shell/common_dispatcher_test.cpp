// The common dispatcher on command lines: which lines it consumes, which it
// hands back, and what it records and logs on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "data/data_store.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/main_window.h"
#include "platform/questions.h"
#include "session/core/session.h"
#include "numeric_text/text_utils.h"
#include "session/folders.h"
#include "session/menu_ids.h"
#include "session/termination.h"
#include "shell/algorithm_table.h"
#include "shell/command_files.h"
#include "shell/common_commands.h"
#include "shell/common_dispatcher.h"
#include "shell/main_program.h"
#include "shell_fixture.h"
#include "support/test_files.h"

namespace tervalix {
namespace {

using testing_shell::contains;
using testing_shell::read_out_command_files;
using testing_shell::scratch_session;
using testing_shell::write_text;

class Dispatcher : public ::testing::Test {
 protected:
  void SetUp() override {
    INIT_DATA_SET_STORE();
    load_main_menu(kMainMenu);
    enter_session_folder(WORKING_FOLDER());
  }
  void TearDown() override {
    enter_session_folder(start_folder);
  }

  std::vector<std::string> returned_lines(const std::string& lines) { return session.returned_lines(lines); }

  void read_example(const std::string& name) {
    write_text(session.root / "data" / name,
               testing_shell::read_text(std::string(TERVALIX_SOURCE_DIR) + "/examples/" + name));
  }

  // Goes on in a session of its own in the same root, as the program's next
  // run, which no earlier failing step has ended.
  void start_next_run() {
    next_scope_.reset();
    next_.emplace();
    next_scope_.emplace(*next_);
    install_analysis_rows();
    start_session_in(session.root.string());
    SetUp();
  }

  std::string start_folder = session_folder();
  scratch_session session;

 private:
  std::optional<tervalix::session> next_;
  std::optional<session_scope> next_scope_;
};

TEST_F(Dispatcher, HandsBackForeignLinesAndThoseThatChangeDataOrSelection) {
  const auto returned = returned_lines(
      "DOSE-RESPONSE-OPTIMIZE\n"
      "Dose_Response_PRINT\n"
      "Algorithm Deconv\n"
      "Algorithm cosine\n"
      "SPREADSHEET_SELECT 3\n"
      "RESET\n"
      "READ_NATIVEx.dat\n");
  const std::vector<std::string> expected = {"DOSE-RESPONSE-OPTIMIZE", "Dose_Response_PRINT", "Algorithm Deconv",
                                             "Algorithm cosine", "SPREADSHEET_SELECT 3", "RESET",
                                             "READ_NATIVEx.dat"};
  EXPECT_EQ(returned, expected);
  EXPECT_EQ(SELECTED_ALGORITHM(), 7);
  const auto log = session.log_lines();
  EXPECT_TRUE(contains(log, "Algorithm = Deconv"));
  EXPECT_TRUE(contains(log, "BATCH Algorithm COMMAND IGNORED!"));
  EXPECT_TRUE(contains(log, "  Algorithm cosine"));
  const auto commands = session.command_lines();
  EXPECT_TRUE(contains(commands, "Algorithm Deconv"));
  EXPECT_TRUE(contains(commands, "RESET"));
  EXPECT_FALSE(contains(commands, "Algorithm cosine"));
}

TEST_F(Dispatcher, ReadSelectAndWriteRecordReplayableLines) {
  read_example("subject01.dat");
  read_example("subject02.dat");
  const auto returned = returned_lines(
      "read_native subject01.dat\n"
      "READ_NATIVE subject02.dat\n"
      "SELECT subject01.dat\n"
      "write_csv my copy.csv\n");
  EXPECT_EQ(returned.size(), 3u);  // the reads and the select come back; the write is consumed
  EXPECT_EQ(DATA_SET_COUNT(), 2);
  EXPECT_EQ(CURRENT_DATA_SET(), 1);
  EXPECT_TRUE(std::filesystem::exists(session.root / "data" / "my copy.csv"));
  const auto commands = session.command_lines();
  for (const char* line : {"READ_NATIVE subject01.dat", "READ_NATIVE subject02.dat", "SELECT subject01.dat",
                           "WRITE_CSV my copy.csv"}) {
    EXPECT_TRUE(contains(commands, line)) << line;
  }
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "SELECT subject01.dat"), 1);
  const auto log = session.log_lines();
  EXPECT_TRUE(contains(log, "SELECTED FILE subject01  subject01.dat"));
  EXPECT_TRUE(contains(log, "WRITE CSV MODE FILE my copy.csv"));
  EXPECT_EQ(status_message(), "Data written to my copy.csv");  // the sign in the window
  EXPECT_TRUE(menu_checked(DATA_SET_MENU_ID(1)));
  EXPECT_FALSE(menu_checked(DATA_SET_MENU_ID(2)));
}

// Runs the lines as a command file through the dispatcher until the line
// END_OF_TEST is handed back, no command file is left open or a failed step
// ended the run (the rest would end the session).
void run_until_the_files_end(const scratch_session& session, const std::string& lines) {
  read_out_command_files();
  write_text(session.file("run.bat"), lines + "\nEND_OF_TEST\n");
  ASSERT_TRUE(OPEN_COMMAND_FILE(session.file("run.bat").string()));
  while (command_file_depth() > 0) {
    int type = 0;
    Event message;
    std::string text;
    HANDLE_COMMON_EVENT(type, message, text);
    if (text == "END_OF_TEST" || run_failed()) return;
  }
}

// A SELECT line that selects nothing ends the command files' run, since the
// lines after it would act on another set: the run counts as failed and a
// box says why. Where exactly one loaded set was read from a file of that
// name, the log and the box give the line that selects it. The comparison
// itself stays exact, case and folder included.
TEST_F(Dispatcher, ASelectThatSelectsNothingEndsTheRunAndNamesTheOneSetOfThatName) {
  read_example("subject01.dat");
  read_example("subject02.dat");
  std::filesystem::create_directories(session.root / "data" / "other");
  std::filesystem::copy_file(session.root / "data" / "subject02.dat", session.root / "data" / "other" / "subject02.dat");
  const std::string data = (session.root / "data").string() + "/";
  const std::string reads = "READ_NATIVE " + data + "subject01.dat\nREAD_NATIVE " + data +
                            "subject02.dat\nREAD_NATIVE " + data + "other/subject02.dat\n";
  struct select_case {
    std::string argument;
    std::string meant;  // the SELECT line the log offers, "" for none
  };
  const select_case cases[] = {
      {"subject01.dat", "SELECT " + data + "subject01.dat"},
      {"study/subject01.dat", "SELECT " + data + "subject01.dat"},
      {"SUBJECT01.DAT", ""},
      {data + "SUBJECT01.dat", ""},
      {"subject02.dat", ""},  // two sets were read from files of that name
      {"razevir.dat", ""},
  };
  for (const select_case& c : cases) {
    SCOPED_TRACE(c.argument);
    start_next_run();
    queue_box_answer(kAnswerYes);
    const std::size_t earlier_lines = session.log_lines().size();
    run_until_the_files_end(session, reads + "SELECT " + c.argument + "\nREAD_NATIVE subject01.dat");
    EXPECT_EQ(NEXT_COMMAND_LINE(), "");  // no line after it is handed out
    EXPECT_EQ(command_file_depth(), 0);
    EXPECT_EQ(DATA_SET_COUNT(), 3);  // the read after the SELECT never ran
    EXPECT_EQ(CURRENT_DATA_SET(), 3);
    EXPECT_TRUE(run_failed());
    ASSERT_EQ(asked_questions().size(), 2u);
    EXPECT_EQ(asked_questions()[0], "SELECT");
    EXPECT_EQ(asked_questions()[1].rfind("SELECT " + c.argument + ": no loaded data set was read from this file", 0), 0u);
    std::vector<std::string> log = session.log_lines();
    log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(earlier_lines));
    EXPECT_TRUE(contains(log, "SELECT IGNORED: NO LOADED DATA SET WAS READ FROM " + c.argument));
    const auto offer = std::find_if(log.begin(), log.end(), [](const std::string& line) {
      return line.find("was read from a file of that name: ") != std::string::npos;
    });
    const std::string& question = asked_questions()[1];
    if (c.meant.empty()) {
      EXPECT_EQ(offer, log.end()) << *offer;
      EXPECT_EQ(question.find("of that name"), std::string::npos) << question;
    } else {
      ASSERT_NE(offer, log.end());
      EXPECT_TRUE(offer->ends_with(": " + c.meant)) << *offer;
      EXPECT_TRUE(question.ends_with(": " + c.meant)) << question;
    }
  }

  // Two sets read from the same file: the first of them is selected.
  start_next_run();
  run_until_the_files_end(session, "READ_NATIVE subject01.dat\nREAD_NATIVE subject01.dat\nREAD_NATIVE subject02.dat\n"
                                   "SELECT subject01.dat");
  EXPECT_EQ(DATA_SET_COUNT(), 3);
  EXPECT_EQ(CURRENT_DATA_SET(), 1);
  EXPECT_FALSE(run_failed());
}

// A read in a command file that reads nothing ends the run as a failed one,
// as a SELECT of nothing does: the lines after it would act on the set read
// before. A box names the line and the cause, and the log the line the run
// ended at.
TEST_F(Dispatcher, AReadThatReadsNothingEndsTheRun) {
  read_example("subject01.dat");
  write_text(session.root / "data" / "bad.dat", "10 1 0 1 0 0 0\n11 one 10 1 0 0 0\n12 1 20 1 0 0 0\n");
  const struct {
    std::string line, cause;
  } cases[] = {
      {"READ_NATIVE missing.dat", "The data file missing.dat does not exist."},
      {"READ_NATIVE bad.dat", "(line 2 of bad.dat)"},
      {"READ_NATIVE", "READ_NATIVE: the line names no file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    start_next_run();
    for (int box = 0; box < 2; ++box) queue_box_answer(kAnswerYes);
    run_until_the_files_end(session, "READ_NATIVE subject01.dat\n" + c.line + "\nWRITE_NATIVE renamed.dat");
    EXPECT_EQ(NEXT_COMMAND_LINE(), "");
    EXPECT_EQ(DATA_SET_COUNT(), 1);
    EXPECT_TRUE(run_failed());
    EXPECT_FALSE(std::filesystem::exists(session.root / "data" / "renamed.dat"));
    const std::vector<std::string>& asked = asked_questions();
    EXPECT_TRUE(std::any_of(asked.begin(), asked.end(),
                            [&](const std::string& text) { return text.find(c.cause) != std::string::npos; }));
    EXPECT_EQ(asked.back().rfind(c.line + ": ", 0), 0u) << asked.back();
    const auto log = session.log_lines();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
      return line.rfind("Command files ended: the run ended at line 2 of command file ", 0) == 0;
    }));
  }
}

// A write line that names no file writes nothing: the log says so and the
// run counts as failed, but the lines after it, which do not depend on the
// file, still run.
TEST_F(Dispatcher, AWriteLineThatNamesNoFileIsLoggedAndFailsTheRun) {
  read_example("subject01.dat");
  for (const char* keyword : {"WRITE_NATIVE", "WRITE_CSV"}) {
    start_next_run();
    queue_box_answer(kAnswerYes);
    const auto returned = returned_lines("READ_NATIVE subject01.dat\n" + std::string(keyword) + "\nSELECT subject01.dat");
    EXPECT_EQ(returned.size(), 2u) << keyword;
    EXPECT_TRUE(contains(session.log_lines(), std::string(keyword) + " IGNORED: THE LINE NAMES NO FILE"));
    EXPECT_TRUE(run_failed()) << keyword;
  }
}

TEST_F(Dispatcher, WritingWithoutDataChangesNothing) {
  const auto returned = returned_lines("WRITE_CSV out.csv\nWRITE_NATIVE out.dat\n");
  EXPECT_TRUE(returned.empty());
  EXPECT_FALSE(std::filesystem::exists(session.root / "data" / "out.csv"));
  EXPECT_FALSE(contains(session.command_lines(), "WRITE_CSV out.csv"));
  EXPECT_TRUE(contains(session.log_lines(), "WRITE_CSV IGNORED: NO DATA SET IS LOADED"));
}

// Carries out a CD line of a command file; true when it failed and ended the
// run of the command files: the line after it is never handed out.
bool cd_ends_the_run(const scratch_session& session, const std::string& line) {
  write_text(session.file("run.bat"), "READ_NATIVE after.dat\n");
  EXPECT_TRUE(OPEN_COMMAND_FILE(session.file("run.bat").string()));
  int type = kEventCommandLine;
  Event message;
  std::string text = line;
  EXPECT_EQ(HANDLE_CHANGE_FOLDER(type, message, text), 1);
  return run_failed() && NEXT_COMMAND_LINE().empty();
}

TEST_F(Dispatcher, ChangeFolderRecordsTheWorkingFolder) {
  std::filesystem::create_directories(session.root / "my runs");
  const std::string folder = (session.root / "my runs").string();
  EXPECT_TRUE(returned_lines("cd \"" + folder + "\"\n").empty());
  // A CD that fails ends the run of the command files: the lines after it
  // would work in the folder before.
  EXPECT_TRUE(cd_ends_the_run(session, "CD \"" + folder + "/missing\""));
  EXPECT_EQ(WORKING_FOLDER(), folder + "/");
  const std::string cd_line = "CD \"" + folder + "/\"";
  const auto commands = session.command_lines();
  EXPECT_EQ(std::count(commands.begin(), commands.end(), cd_line), 2);
  EXPECT_TRUE(contains(commands, "!CD to " + folder + "/missing FAILED!"));
  EXPECT_TRUE(contains(session.log_lines(), cd_line));
  EXPECT_TRUE(run_failed());
}

// A CD through a link to a folder whose name holds line breaks would record
// them as separate history lines, replayed as commands: it is refused.
TEST_F(Dispatcher, ACdThroughALinkToANameWithLineBreaksRecordsNoCommand) {
  const std::string planted = (session.root / "p\nDOS touch M\nq").string();
  std::filesystem::create_directory(planted);
  std::filesystem::create_directory_symlink(planted, WORKING_FOLDER() + "link");
  const std::string working = WORKING_FOLDER();
  queue_box_answer(kAnswerYes);
  EXPECT_TRUE(cd_ends_the_run(session, "cd link"));
  EXPECT_EQ(asked_questions().at(0), "Name Refused");
  EXPECT_EQ(WORKING_FOLDER(), working);
  EXPECT_FALSE(contains(session.command_lines(), "DOS touch M"));
  EXPECT_TRUE(contains(session.command_lines(), "CD \"" + working + "\""));
}

TEST_F(Dispatcher, SaveAsRefusesFilesInUse) {
  const std::string running = session.file("run.bat").string();
  const std::string log_file = session_files().log_file;
  queue_box_answer(kAnswerYes);
  queue_box_answer(kAnswerYes);
  const auto returned = returned_lines("SAVE_AS_CMD " + running + "\nSAVE_AS_BST " + log_file + "\nSAVE_AS_LOG\n");
  EXPECT_TRUE(returned.empty());
  EXPECT_EQ(asked_questions().size(), 4u);  // two boxes, title and text each
  EXPECT_EQ(testing_shell::read_text(running).substr(0, 12), "SAVE_AS_CMD ");
  EXPECT_FALSE(contains(session.command_lines(), "SAVE_AS_CMD " + running));
  EXPECT_TRUE(contains(session.log_lines(), "SAVE_AS_CMD REFUSED: " + running + " IS IN USE BY THIS SESSION"));
}

Event menu_event(int item) {
  Event event;
  event.kind = kEventMenuSelect;
  event.value1 = item;
  return event;
}

// The GUI event the dispatcher hands back after the posted events.
Event returned_event() {
  int type = 0;
  Event message;
  std::string text;
  HANDLE_COMMON_EVENT(type, message, text);
  EXPECT_EQ(type, message.kind);
  EXPECT_TRUE(text.empty());
  return message;
}

TEST_F(Dispatcher, ExitQuestionCancelledHandsTheEventBack) {
  Event close;
  close.kind = kEventCloseRequest;
  for (const Event& event : {menu_event(kExitItem), menu_event(kExitButton), close}) {
    queue_box_answer(kAnswerCancel);
    post_event(event);
    const Event back = returned_event();
    EXPECT_EQ(back.kind, event.kind);
    EXPECT_EQ(back.value1, event.value1);
  }
  EXPECT_EQ(asked_questions().size(), 6u);
  EXPECT_EQ(asked_questions()[0], "Terminate the Program");
  EXPECT_FALSE(contains(session.command_lines(), "EXIT"));
}

TEST_F(Dispatcher, ExposeAndResizeAreConsumed) {
  Event expose;
  expose.kind = kEventExpose;
  Event resize;
  resize.kind = kEventResize;
  Event key;
  key.kind = kEventKey;
  key.value1 = 65;
  for (const Event& event : {expose, resize, key}) post_event(event);
  EXPECT_EQ(returned_event().kind, kEventKey);
}

TEST_F(Dispatcher, DataSetItemsSelectAndTheResetItemForgetsTheSets) {
  read_example("subject01.dat");
  read_example("subject02.dat");
  returned_lines("READ_NATIVE subject01.dat\nREAD_NATIVE subject02.dat\n");
  EXPECT_TRUE(menu_enabled(kResetItem));
  post_event(menu_event(DATA_SET_MENU_ID(1)));
  EXPECT_EQ(returned_event().value1, DATA_SET_MENU_ID(1));
  EXPECT_EQ(CURRENT_DATA_SET(), 1);
  EXPECT_TRUE(contains(session.command_lines(), "SELECT subject01.dat"));
  post_event(menu_event(kResetItem));
  EXPECT_EQ(returned_event().value1, kResetItem);
  EXPECT_EQ(DATA_SET_COUNT(), 0);
  EXPECT_TRUE(contains(session.command_lines(), "RESET"));
}

TEST_F(Dispatcher, MenuItemsWithoutCommandFilesAreIgnoredWhileOneRuns) {
  // A blank line lets one GUI event through; the editor item is not run then.
  write_text(session.file("blank.bat"), "\nEND_OF_TEST\n");
  ASSERT_TRUE(OPEN_COMMAND_FILE(session.file("blank.bat").string()));
  post_event(menu_event(kEditTextFileItem));
  EXPECT_EQ(returned_event().value1, kEditTextFileItem);
  EXPECT_TRUE(asked_questions().empty());
}

TEST_F(Dispatcher, ReadItemReadsEveryChosenFileAndReportsTheBadOne) {
  read_example("subject01.dat");
  read_example("subject02.dat");
  const std::string folder = WORKING_FOLDER();
  write_text(folder + "bad.dat", "not a data line\n");
  queue_files_answer({folder + "subject01.dat", folder + "bad.dat", folder + "subject02.dat"});
  queue_box_answer(kAnswerYes);  // the reader's own box about the bad line, the one box of the failure
  post_event(menu_event(kReadNativeItem));
  EXPECT_EQ(returned_event().value1, kReadNativeItem);
  EXPECT_EQ(DATA_SET_COUNT(), 2);
  EXPECT_EQ(trim_right(DATA_SET_FILE_NAME(CURRENT_DATA_SET())), folder + "subject02.dat");
  // Files of the working folder are recorded by their names in it.
  const auto commands = session.command_lines();
  for (const char* name : {"subject01.dat", "bad.dat", "subject02.dat"}) {
    EXPECT_TRUE(contains(commands, std::string("READ_NATIVE ") + name)) << name;
  }
  const auto log = session.log_lines();
  EXPECT_EQ(std::count(log.begin(), log.end(), "ERROR READING DATA FILE " + folder + "bad.dat"), 1);
  EXPECT_FALSE(contains(asked_questions(), "Could Not Read The Data File"));
  EXPECT_EQ(session_folder(), folder);

  // A cancelled dialog reads and records nothing, and still hands the event back.
  const auto recorded = session.command_lines().size();
  queue_file_answer("");
  post_event(menu_event(kReadNativeItem));
  EXPECT_EQ(returned_event().value1, kReadNativeItem);
  EXPECT_EQ(session.command_lines().size(), recorded);
}

TEST_F(Dispatcher, WriteItemsOfferTheDefaultNameAndRecordTheCommandForm) {
  read_example("subject01.dat");
  returned_lines("READ_NATIVE " + WORKING_FOLDER() + "subject01.dat\n");
  const std::string chosen = WORKING_FOLDER() + "chosen.csv";
  queue_file_answer(chosen);
  post_event(menu_event(kWriteCsvItem));
  queue_file_answer("");  // the native form cancelled
  post_event(menu_event(kWriteNativeItem));
  Event key;
  key.kind = kEventKey;
  post_event(key);
  EXPECT_EQ(returned_event().kind, kEventKey);
  EXPECT_TRUE(contains(asked_questions(), WORKING_FOLDER() + "subject01_.csv"));
  EXPECT_TRUE(contains(asked_questions(), WORKING_FOLDER() + "subject01_.dat"));
  EXPECT_TRUE(std::filesystem::exists(chosen));
  EXPECT_TRUE(contains(session.command_lines(), "WRITE_CSV chosen.csv"));
  const auto commands = session.command_lines();
  EXPECT_FALSE(std::any_of(commands.begin(), commands.end(),
                           [](const std::string& line) { return line.rfind("WRITE_NATIVE", 0) == 0; }));
}

TEST_F(Dispatcher, AlgorithmItemsSelectAndRecord) {
  BUILD_ALGORITHM_MENU();
  EXPECT_EQ(menu_text(kFirstAlgorithmItem), "ApEn");
  EXPECT_EQ(menu_text(26007), "Deconv");
  EXPECT_EQ(menu_prompt(26014), "Cross Approxiamte Entropy");
  EXPECT_TRUE(menu_checked(kFirstAlgorithmItem));
  post_event(menu_event(26007));
  EXPECT_EQ(returned_event().value1, 26007);
  EXPECT_EQ(SELECTED_ALGORITHM(), 7);
  EXPECT_TRUE(menu_checked(26007));
  EXPECT_FALSE(menu_checked(kFirstAlgorithmItem));
  const auto commands = session.command_lines();
  EXPECT_TRUE(contains(commands, "Algorithm ApEn"));
  EXPECT_TRUE(contains(commands, "Algorithm Deconv"));
}

// Every selection is recorded and logged, the row already selected too, by
// menu or by command. The one exception is a command that repeats the
// selection whose record is the history's last line, as the start-up
// record at the head of a replayed history does: it adds nothing to the
// history, and the log still says what was selected.
TEST_F(Dispatcher, ChoosingTheSelectedAlgorithmAgainIsRecorded) {
  struct choice_case {
    const char* name;
    std::string lines;     // the command lines run
    bool by_menu;          // then the first row's menu item
    int recorded;          // "Algorithm ApEn" lines in the history
    int logged;            // "Algorithm = ApEn" lines in the log
  };
  const std::vector<choice_case> cases{
      {"menu, right after the start-up record", "", true, 2, 2},
      {"menu, after another command", "RESET\n", true, 2, 2},
      {"command, after another command", "RESET\nAlgorithm ApEn\n", false, 2, 2},
      {"command, twice after another command", "RESET\nAlgorithm ApEn\nRESET\nAlgorithm ApEn\n", false, 3, 3},
      {"command, right after the start-up record", "Algorithm ApEn\n", false, 1, 2},
      {"command, twice right after the start-up record", "Algorithm ApEn\nAlgorithm ApEn\n", false, 1, 3},
  };
  for (const choice_case& c : cases) {
    SCOPED_TRACE(c.name);
    scratch_session fresh;
    set_selected_algorithm(1);
    // As a run started with a command file: the file is opened, then the
    // menu built and the start-up selection recorded.
    write_text(fresh.file("run.bat"), c.lines + "END_OF_TEST\n");
    ASSERT_TRUE(OPEN_COMMAND_FILE(fresh.file("run.bat").string()));
    BUILD_ALGORITHM_MENU();
    for (std::string text; text != "END_OF_TEST";) {
      int type = 0;
      Event message;
      HANDLE_COMMON_EVENT(type, message, text);
    }
    if (c.by_menu) {
      post_event(menu_event(kFirstAlgorithmItem));
      returned_event();
    }
    const auto commands = fresh.command_lines();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "Algorithm ApEn"), c.recorded);
    const auto log = fresh.log_lines();
    EXPECT_EQ(std::count(log.begin(), log.end(), "Algorithm = ApEn"), c.logged);
    EXPECT_EQ(SELECTED_ALGORITHM(), 1);
  }
}

// An analysis whose dialog the user closed shows it again when chosen again;
// another analysis chosen leaves the dialog to its own driver.
TEST_F(Dispatcher, TheAnalysisChosenAgainShowsTheDialogTheUserClosed) {
  BUILD_ALGORITHM_MENU();
  ASSERT_TRUE(load_dialog(107));  // ApEn's, row 1 being selected
  hide_dialog();                  // as the close button leaves it
  post_event(menu_event(26007));
  returned_event();
  EXPECT_FALSE(dialog_visible());
  post_event(menu_event(26007));
  returned_event();
  EXPECT_TRUE(dialog_visible());
}

TEST_F(Dispatcher, RenameItemsSaveUnderTheChosenNameOrNothingOnCancel) {
  const std::string kept = WORKING_FOLDER() + "kept.log";
  queue_file_answer(kept);
  post_event(menu_event(kRenameLogItem));
  queue_file_answer("");
  post_event(menu_event(kRenameHistoryItem));
  Event key;
  key.kind = kEventKey;
  post_event(key);
  EXPECT_EQ(returned_event().kind, kEventKey);
  EXPECT_EQ(session_files().log_file, kept);
  EXPECT_TRUE(contains(session.command_lines(), "SAVE_AS_LOG kept.log"));
  const auto commands = session.command_lines();
  EXPECT_FALSE(std::any_of(commands.begin(), commands.end(),
                           [](const std::string& line) { return line.rfind("SAVE_AS_CMD", 0) == 0; }));
  EXPECT_EQ(session_folder(), WORKING_FOLDER());
}

// A name chosen in a save dialog with a blank at its end is written without
// it: the session's own files chosen so are refused as their own names are,
// and keep their lines.
TEST_F(Dispatcher, SavingOntoASessionFileNamedWithATrailingBlankIsRefused) {
  read_example("razevir_pulses.dat");
  returned_lines("READ_NATIVE razevir_pulses.dat\n");
  const std::string history = session_files().command_file;
  const std::string log = session_files().log_file;
  for (const auto& [item, target] : {std::pair{kRenameLogItem, history}, std::pair{kWriteNativeItem, log}}) {
    SCOPED_TRACE(target);
    const std::string before = testing_shell::read_text(target);
    ASSERT_FALSE(before.empty());
    clear_question_record();
    queue_file_answer(target + " ");
    queue_box_answer(kAnswerYes);  // the refusal
    post_event(menu_event(item));
    Event key;
    key.kind = kEventKey;
    post_event(key);
    EXPECT_EQ(returned_event().kind, kEventKey);
    EXPECT_TRUE(contains(asked_questions(), "Save As Refused"));
    EXPECT_EQ(testing_shell::read_text(target).substr(0, before.size()), before);
  }
  EXPECT_EQ(session_files().log_file, log);
}

// The view items open the session's log, command history and answer file,
// and the graph settings item the system folder's grf_view.ini, each in the
// editor window under its name.
TEST_F(Dispatcher, ViewItemsOpenTheSessionFilesAndTheGraphSettingsInTheEditor) {
  const std::vector<std::string> files = {session_files().log_file, session_files().command_file,
                                          session_files().answer_file, SYSTEM_FOLDER() + "grf_view.ini"};
  for (int item : {kViewLogItem, kViewHistoryItem, kViewAnswersItem, kEditGraphInitItem}) post_event(menu_event(item));
  Event key;
  key.kind = kEventKey;
  post_event(key);
  EXPECT_EQ(returned_event().kind, kEventKey);
  std::vector<std::string> expected;
  for (const std::string& file : files) {
    EXPECT_FALSE(file.empty());
    expected.insert(expected.end(), {"Text Editor", file});
  }
  expected[6] = "Text Editor - " + files[3];
  EXPECT_EQ(asked_questions(), expected);
}

// The calculator item starts the first desktop calculator on the path and
// does not wait for it; with none on the path it says so.
TEST_F(Dispatcher, CalculatorItemStartsTheFirstCalculatorFoundOrSaysNoneIs) {
  const struct {
    std::vector<const char*> installed;
    std::vector<std::string> started;
  } cases[] = {
      {{"galculator", "xcalc"}, {"galculator"}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    const std::string bin = session.file("bin" + std::to_string(c.installed.size())).string();
    std::filesystem::create_directories(bin);
    for (const char* program : c.installed) {
      testing_support::write_script(bin + "/" + program, std::string("echo ") + program + " >> " + bin + "/started\n");
    }
    clear_question_record();
    if (c.installed.empty()) queue_box_answer(kAnswerYes);
    const std::string path = getenv("PATH");
    setenv("PATH", bin.c_str(), 1);
    post_event(menu_event(kCalculatorItem));
    Event key;
    key.kind = kEventKey;
    post_event(key);
    const Event back = returned_event();
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(back.kind, kEventKey);
    for (int wait = 0; wait < 100 && !c.started.empty() && testing_support::read_lines(bin + "/started").empty(); ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(testing_support::read_lines(bin + "/started"), c.started);
    EXPECT_EQ(contains(asked_questions(), "Calculator"), c.installed.empty());
  }
}

TEST_F(Dispatcher, PrintLineWithoutANameAsksForTheFile) {
  queue_file_answer("");
  EXPECT_TRUE(returned_lines("print\n").empty());
  EXPECT_TRUE(contains(asked_questions(), "Select a file to print"));
}

TEST(DefaultOutputName, CutsAtTheLastPointOfTheFileName) {
  struct {
    const char* data_file;
    const char* extension;
    const char* expected;
  } cases[] = {
      {"/study/subj01.dat", "csv", "/study/subj01_.csv"},
      {"/run1.2/s.dat", "dat", "/run1.2/s_.dat"},
      {"/run1.2/s", "dat", "/run1.2/s_.dat"},
      {"s.v2.dat", "csv", "s.v2_.csv"},
      {"plain", "csv", "plain_.csv"},
  };
  for (const auto& c : cases) EXPECT_EQ(default_output_name(c.data_file, c.extension), c.expected) << c.data_file;
}

}  // namespace
}  // namespace tervalix
