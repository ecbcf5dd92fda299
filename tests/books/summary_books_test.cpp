// The summary books command: the menu item's dialog with its Select buttons,
// automatic names and overwrite questions, the BOOKS command line, the four
// files, refusals and write failures, and the optional simulate program.
#include "books/summary_books.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "books/book_rows.h"
#include "books_fixture.h"
#include "platform/files.h"
#include "session/termination.h"
#include "shell/command_files.h"

namespace tervalix {
namespace {

using books_testing::add_data_set;
using books_testing::BooksTest;
using books_testing::read_lines;
using books_testing::read_text;
using books_testing::series;
using books_testing::worked_record;
using books_testing::write_text;
namespace fs = std::filesystem;

constexpr int kMostResultsSelect = 1053;
constexpr int kSecretionAreasSelect = 1081;

class SummaryBooks : public BooksTest {
 protected:
  void SetUp() override {
    BooksTest::SetUp();
    set_working_folder(root());
    add_data_set(worked_record(), series({2, 3, 5, 4, 3, 2}));
  }

  static void press(int button) {
    Event event;
    event.kind = kEventPushButton;
    event.value1 = event.value2 = button;
    post_event(event);
  }

  // The menu item, with the dialog's events queued beforehand (a dialog
  // that runs out of events is cancelled).
  static int choose_menu_item() {
    int type = kEventMenuSelect;
    Event message;
    message.kind = kEventMenuSelect;
    message.value1 = kSummaryBooksItem;
    std::string text;
    return WRITE_SUMMARY_BOOKS(type, message, text);
  }

  // Runs a command file through the handler, starting at its first line.
  int run_command_file(const std::string& lines) {
    write_text(root() + "books.bat", lines);
    EXPECT_TRUE(OPEN_COMMAND_FILE(root() + "books.bat"));
    int type = kEventCommandLine;
    Event message;
    message.value1 = -1;
    std::string text = NEXT_COMMAND_LINE();
    return WRITE_SUMMARY_BOOKS(type, message, text);
  }

  std::string book(int n) const { return root() + "RAZEVIR_" + std::to_string(n) + ".csv"; }
  bool any_book_exists() const {
    for (int n = 1; n <= 4; ++n) {
      if (fs::exists(book(n))) return true;
    }
    return false;
  }
};

TEST_F(SummaryBooks, OkWritesTheFourFilesWithTheDefaultNames) {
  add_data_set(worked_record(), series({1, 2, 1, 2, 1, 2}));
  press(1);
  EXPECT_EQ(choose_menu_item(), 1);
  EXPECT_TRUE(asked_questions().empty());
  EXPECT_EQ(read_lines(book(1)).size(), 2u);  // one row per set
  EXPECT_EQ(read_lines(book(2)).size(), 4u);  // two events after the first, per set
  EXPECT_EQ(read_lines(book(3)).size(), 2u);
  // The label file, with the working folder in its heading lines.
  std::string labels = read_text(book(4));
  for (std::size_t at; (at = labels.find(root())) != std::string::npos;) labels.replace(at, root().size(), "<folder>/");
  EXPECT_EQ(labels, read_text(std::string(TERVALIX_TEST_DIR) + "/golden/column_labels.csv"));
  EXPECT_EQ(read_lines(book(4)).size(), 84u);
  EXPECT_EQ(new_log_lines(), std::vector<std::string>{" Spreadsheets Created."});
  // Recorded with its names and the switch, so that a replay writes the same
  // books; the default names as "<default>", so that they are the replay's.
  const std::vector<std::string> recorded = read_lines(session_files().command_file);
  const std::vector<std::string> expected = {"BOOKS", "<default>", "<default>", "<default>", "<default>", "0"};
  ASSERT_GE(recorded.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(recorded.end() - 6, recorded.end()), expected);
}

// Sets without a pulse model have no secretion events: their two event
// books are written empty, over an older file of that name, and nothing but
// the correlations' line is logged.
TEST_F(SummaryBooks, BooksWithoutRowsAreWrittenEmpty) {
  INIT_DATA_SET_STORE();
  add_data_set(books_testing::empty_record("no events"), series({2, 3, 5, 4, 3, 2}));
  write_text(book(3), "razevir intervals of an earlier run\n");
  queue_box_answer(kAnswerYes);  // the overwrite question for book 3
  press(1);
  choose_menu_item();
  EXPECT_EQ(read_lines(book(1)).size(), 1u);
  EXPECT_EQ(read_text(book(2)), "");
  EXPECT_EQ(read_text(book(3)), "");
  EXPECT_TRUE(fs::exists(book(4)));
  EXPECT_EQ(asked_questions(), (std::vector<std::string>{"Overwrite the Existing File?", book(3)}));
  EXPECT_EQ(new_log_lines(), std::vector<std::string>{" Spreadsheets Created."});
}

TEST_F(SummaryBooks, CancelAndOtherEventsWriteNothing) {
  press(2);
  EXPECT_EQ(choose_menu_item(), 1);
  EXPECT_FALSE(any_book_exists());
  // Not the command's: the other menu items, and lines where BOOKS is not the first word.
  for (const std::string& line : {std::string("BOOKSHELF"), std::string("XBOOKS"), std::string("READ books.dat")}) {
    int type = kEventCommandLine;
    Event message;
    std::string text = line;
    EXPECT_EQ(WRITE_SUMMARY_BOOKS(type, message, text), 0) << line;
  }
  int type = kEventMenuSelect;
  Event other;
  other.value1 = kSummaryBooksItem + 1;
  std::string blank;
  EXPECT_EQ(WRITE_SUMMARY_BOOKS(type, other, blank), 0);
  EXPECT_FALSE(any_book_exists());
  EXPECT_TRUE(asked_questions().empty());
}

TEST_F(SummaryBooks, SelectingAMostResultsNameEndingInOneNamesTheOthers) {
  struct Case {
    std::string picked;
    std::string stem;  // "" when the other names stay the defaults
  };
  const std::string study = root() + "study/";
  fs::create_directories(study);
  const Case cases[] = {{study + "visit_1.csv", study + "visit"},
                        {study + "visit_1.CSV", study + "visit"},
                        {study + "visit_1.csv.bak", ""},
                        {study + "visit_10.csv", ""}};
  for (const Case& c : cases) {
    queue_file_answer(c.picked);
    press(kMostResultsSelect);
    press(1);
    choose_menu_item();
    for (int n = 2; n <= 4; ++n) {
      const std::string expected = c.stem.empty() ? book(n) : c.stem + "_" + std::to_string(n) + ".csv";
      EXPECT_TRUE(fs::exists(expected)) << c.picked << " " << expected;
      fs::remove(expected);
    }
    EXPECT_TRUE(fs::exists(c.picked));
    fs::remove(c.picked);
  }
}

TEST_F(SummaryBooks, AFileSelectedBeforeTheMostResultsBookKeepsItsName) {
  const std::string areas = root() + "areas.csv";
  queue_file_answer(areas);
  press(kSecretionAreasSelect);
  queue_file_answer(root() + "visit_1.csv");
  press(kMostResultsSelect);
  press(1);
  choose_menu_item();
  for (const std::string& name : {root() + "visit_1.csv", areas, root() + "visit_3.csv", root() + "visit_4.csv"}) {
    EXPECT_TRUE(fs::exists(name)) << name;
  }
  EXPECT_FALSE(fs::exists(root() + "visit_2.csv"));
  // The file dialog's title names the row.
  EXPECT_EQ(asked_questions()[0], "Select File for Secretion Areas");
}

TEST_F(SummaryBooks, ExistingFilesAreReplacedOnlyAfterYes) {
  for (int n = 1; n <= 4; ++n) write_text(book(n), "razevir study notes\n");
  // Cancel at the second question goes back to the dialog, which is then cancelled.
  queue_box_answer(kAnswerYes);
  queue_box_answer(kAnswerCancel);
  press(1);
  choose_menu_item();
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(read_text(book(n)), "razevir study notes\n");
  EXPECT_EQ(asked_questions(), (std::vector<std::string>{"Overwrite the Existing File?", book(1),
                                                         "Overwrite the Existing File?", book(2)}));
  clear_question_record();
  // Yes four times, in the order of the table.
  for (int i = 0; i < 4; ++i) queue_box_answer(kAnswerYes);
  press(1);
  choose_menu_item();
  EXPECT_EQ(asked_questions().size(), 8u);
  EXPECT_EQ(asked_questions()[7], book(4));
  for (int n = 1; n <= 4; ++n) EXPECT_NE(read_text(book(n)), "razevir study notes\n");
}

TEST_F(SummaryBooks, NoToAnOverwriteLetsTheUserPickAnotherName) {
  write_text(book(1), "razevir study notes\n");
  const std::string fresh = root() + "new_1.csv";
  queue_box_answer(kAnswerNo);
  queue_file_answer(fresh);
  press(1);
  choose_menu_item();
  EXPECT_EQ(read_text(book(1)), "razevir study notes\n");
  EXPECT_TRUE(fs::exists(fresh));
  // No automatic names after this pick: the others keep theirs.
  for (int n = 2; n <= 4; ++n) EXPECT_TRUE(fs::exists(book(n)));

  // A cancelled file dialog after No goes back to the dialog.
  clear_question_record();
  fs::remove(fresh);
  queue_box_answer(kAnswerNo);
  queue_file_answer("");
  press(1);
  choose_menu_item();
  EXPECT_FALSE(fs::exists(fresh));
  EXPECT_EQ(read_text(book(1)), "razevir study notes\n");
}

TEST_F(SummaryBooks, CommandLineTakesNamesAndSwitchFromArgumentLines) {
  fs::create_directories(root() + "out");
  EXPECT_EQ(run_command_file("books\n<default>\nout\\areas.csv\n" + root() + "out/intervals.csv\n<default>\n1\n"),
            1);
  EXPECT_TRUE(fs::exists(book(1)));
  EXPECT_TRUE(fs::exists(root() + "out/areas.csv"));
  EXPECT_TRUE(fs::exists(root() + "out/intervals.csv"));
  EXPECT_TRUE(fs::exists(book(4)));
  // Partial rows: the first event of the worked set has its row.
  EXPECT_EQ(read_lines(root() + "out/areas.csv").size(), 3u);
  EXPECT_TRUE(asked_questions().empty());
  // Existing files are replaced without a question in a command file.
  EXPECT_EQ(run_command_file("BOOKS\n<default>\n<default>\n<default>\n<default>\n0\n"), 1);
  // Without partial rows the first event of the worked set has none.
  EXPECT_EQ(read_lines(book(2)).size(), 2u);
  EXPECT_TRUE(asked_questions().empty());
}

TEST_F(SummaryBooks, BlankOrRepeatedNamesAndBadSwitchesAreRefused) {
  struct Case {
    std::string arguments;
    std::string box;
  };
  const Case cases[] = {
      {"<default>\n<default>\n<default>\n<default>\n2\n", "The Include Partial Rows switch must be 0 or 1."},
      {"<default>\n<default>\n<default>\n<default>\nyes\n", "The Include Partial Rows switch must be 0 or 1."},
      {"<default>\n\n<default>\n<default>\n0\n", "A file name is missing."},
      {"<default>\nRAZEVIR_1.csv\n<default>\n<default>\n0\n", "One file is named twice:\nRAZEVIR_1.csv"},
      {"<default>\n<default>\n./sub/../RAZEVIR_1.csv\n<default>\n0\n",
       "One file is named twice:\n./sub/../RAZEVIR_1.csv"},
  };
  for (const Case& c : cases) {
    clear_question_record();
    queue_box_answer(kAnswerYes);
    EXPECT_EQ(run_command_file("BOOKS\n" + c.arguments), 1);
    ASSERT_EQ(asked_questions().size(), 2u) << c.arguments;
    EXPECT_EQ(asked_questions()[1], c.box);
    EXPECT_FALSE(any_book_exists()) << c.arguments;
  }
  // Each refusal is a failed step, named in the log and nowhere else there.
  for (const std::string& line : new_log_lines()) EXPECT_EQ(line.rfind("Step failed", 0), 0u) << line;
}

TEST_F(SummaryBooks, AFileThatCannotBeWrittenIsNamedAndNothingFollows) {
  const std::string missing_folder = root() + "no such folder/areas.csv";
  queue_box_answer(kAnswerYes);
  EXPECT_EQ(run_command_file("BOOKS\n<default>\n" + missing_folder + "\n<default>\n<default>\n0\n"), 1);
  ASSERT_EQ(asked_questions().size(), 2u);
  EXPECT_EQ(asked_questions()[1], "The file could not be written: No such file or directory.\r" + missing_folder +
                                      "\rWhatever had this name before is as it was.");
  // The log names the file and the cause; no " Spreadsheets Created." after a failure.
  EXPECT_EQ(new_log_lines(), std::vector<std::string>{"WRITE FAILED " + missing_folder + ": No such file or directory"});
  EXPECT_TRUE(run_failed());
}

TEST_F(SummaryBooks, SimulateRunsFromTheSystemFolderWithTheListOfNames) {
  // Without simulate no list file is made.
  EXPECT_EQ(run_command_file("BOOKS\n<default>\n<default>\n<default>\n<default>\n0\n"), 1);
  const std::string temp = TEMP_FOLDER();
  auto txt_files = [&temp] {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(temp)) count += entry.path().extension() == ".txt" ? 1 : 0;
    return count;
  };
  const int before = txt_files();
  const fs::path process_folder = fs::current_path();

  // A stand-in simulate notes its folder and arguments and copies its list.
  const std::string simulate = SYSTEM_FOLDER() + "simulate";
  const std::string noted = root() + "simulate_noted.txt";
  write_text(simulate, "#!/bin/sh\npwd > '" + noted + "'\necho \"$#\" >> '" + noted + "'\ncat \"$1\" >> '" + noted +
                           "'\n");
  ::chmod(simulate.c_str(), 0755);
  EXPECT_EQ(run_command_file("BOOKS\nstudy_1.csv\n<default>\n<default>\n<default>\n0\n"), 1);
  const std::vector<std::string> lines = read_lines(noted);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(fs::path(lines[0]), fs::path(SYSTEM_FOLDER()).parent_path());
  EXPECT_EQ(lines[1], "1");
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()),
            (std::vector<std::string>{root() + "study_1.csv", book(2), book(3), book(4)}));
  EXPECT_EQ(txt_files(), before + 1);  // the list stays behind for simulate
  EXPECT_EQ(fs::current_path(), process_folder);  // simulate's folder was its own
}

}  // namespace
}  // namespace tervalix
