// Help files: pruning old versions, the list of present and offered files,
// the dialog's own event loop, downloads from a local FTP server, and the
// pages of the Help menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <regex>
#include <sstream>
#include <thread>

#include "data/data_store.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/main_window.h"
#include "platform/process.h"
#include "platform/questions.h"
#include "numeric_text/text_utils.h"
#include "session/folders.h"
#include "session/menu_ids.h"
#include "session/update_check.h"
#include "session/user_registry.h"
#include "shell/algorithm_table.h"
#include "shell/command_files.h"
#include "shell/common_dispatcher.h"
#include "shell/help_files.h"
#include "shell/main_program.h"
#include "shell_fixture.h"
#include "support/local_ftp_server.h"
#include "support/scratch_root.h"
#include "support/user_events.h"

namespace tervalix {
namespace {

namespace fs = std::filesystem;
using namespace testing_shell;

// The smallest content the tests take as a whole help file: it opens with %PDF and closes with
// %%EOF. Its first 30 characters are the header and the object line, so the download test cuts
// there to get a file that lost its end marker.
constexpr const char* kPdf = "%PDF-1.4\n1 0 obj << >> endobj\ntrailer << >>\n%%EOF\n";

// The exit code of a program run from its argument vector and waited for.
int exit_code_of(std::vector<std::string> arguments) {
  ProcessRequest request;
  request.arguments = std::move(arguments);
  return run_program(request).exit_code;
}

// Each test works in a scratch session with a help folder of its own. Documents are not shown on
// the desktop: the opener set here notes the paths instead, and the tests compare that list with
// what should have been opened, in order.
class HelpFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Returning true tells the caller that the document was shown, so no box about a missing
    // viewer comes up. A test that needs the failing case sets an opener of its own over this one.
    set_help_document_opener([this](const std::string& path) {
      opened.push_back(path);
      return true;
    });
  }
  void TearDown() override {
    // The list and download tests switch the connection on, and with it on the file list also
    // offers the server's files, so it is switched off again after each test.
    set_internet_connected(0);
  }

  std::string help() const { return HELP_FOLDER(); }
  // Whatever its name says, each file gets the same bytes, so pruning can tell the files apart by
  // their names alone.
  void put_help_files(const std::vector<std::string>& names) {
    for (const std::string& name : names) write_text(help() + name, kPdf);
  }
  static Event menu_event(int item) {
    Event event;
    event.kind = kEventMenuSelect;
    event.value1 = item;
    return event;
  }

  scratch_session session;
  std::vector<std::string> opened;
};

// Each row builds a help folder, prunes it for the chosen name and then checks three results: the
// files left, the name handed back and the question asked.
TEST_F(HelpFiles, PruningKeepsTheHighestVersionOfTheChosenDocumentOnly) {
  struct prune_case {
    std::vector<std::string> files;
    std::string chosen;
    int answer;  // -1: no question expected
    // Compared in the order list_files gives. That is not plain byte order: manual_extra.pdf is
    // expected before manualX.pdf, although X (88) comes before the underscore (95).
    std::vector<std::string> left;
    // PRUNE_HELP_FILE_VERSIONS changes the name it is given: after a yes it names the version that
    // was kept, after a no or without a question it stays as chosen.
    std::string name_after;
  };
  // A name without a number ranks below a numbered one, so manual.pdf gives way to
  // manual_090124.pdf. The v in report_v2.pdf makes its ending no number, so the two reports are
  // separate documents and nothing is asked. Equal numbers still leave one file: a_1.pdf and
  // a_01.pdf both count as 1, and a_01.pdf stays even though the other was chosen.
  const prune_case cases[] = {
      {{"manual_081001.pdf", "manual_090124.pdf"}, "manual_081001.pdf", kAnswerYes, {"manual_090124.pdf"},
       "manual_090124.pdf"},
      {{"manual_081001.pdf", "manual_090124.pdf"}, "manual_090124.pdf", kAnswerYes, {"manual_090124.pdf"},
       "manual_090124.pdf"},
      {{"manual_081001.pdf", "manual_090124.pdf"}, "manual_081001.pdf", kAnswerNo,
       {"manual_081001.pdf", "manual_090124.pdf"}, "manual_081001.pdf"},
      {{"guide.pdf"}, "guide.pdf", -1, {"guide.pdf"}, "guide.pdf"},
      {{"report_v2.pdf", "report_v3.pdf"}, "report_v2.pdf", -1, {"report_v2.pdf", "report_v3.pdf"}, "report_v2.pdf"},
      // Only <stem>.pdf and <stem>_<digits>.pdf are versions of one document.
      {{"manual.pdf", "manual_090124.pdf", "manual_extra.pdf", "manualX.pdf", "manual_090124.txt"}, "manual.pdf",
       kAnswerYes, {"manual_090124.pdf", "manual_090124.txt", "manual_extra.pdf", "manualX.pdf"}, "manual_090124.pdf"},
      {{"notes_extra.pdf", "notes.pdf"}, "notes.pdf", -1, {"notes.pdf", "notes_extra.pdf"}, "notes.pdf"},
      // The highest number wins, not the longest name.
      {{"paper_0001.pdf", "paper_9.pdf", "paper_10.PDF"}, "paper_9.pdf", kAnswerYes, {"paper_10.PDF"}, "paper_10.PDF"},
      {{"a_1.pdf", "a_01.pdf"}, "a_1.pdf", kAnswerYes, {"a_01.pdf"}, "a_01.pdf"},
  };
  for (const prune_case& c : cases) {
    // Files left by the row before could count as versions in this one, as the first three rows
    // use the same two names.
    fs::remove_all(help());
    fs::create_directories(help());
    put_help_files(c.files);
    clear_question_record();
    // Rows that expect no question queue no answer, since an unused one would be left over for the
    // next row's question.
    if (c.answer >= 0) queue_box_answer(c.answer);
    std::string name = c.chosen;
    PRUNE_HELP_FILE_VERSIONS(help(), name);
    EXPECT_EQ(list_files(help(), "*"), c.left) << c.chosen;
    EXPECT_EQ(name, c.name_after);
    // The record holds a box's title and its text as two entries, so one question makes a list of
    // two.
    const std::vector<std::string> question = {"Multiple Version of Help Files", "Delete Out of Date Versions?"};
    EXPECT_EQ(asked_questions(), c.answer >= 0 ? question : std::vector<std::string>{}) << c.chosen;
  }
}

// The list joins the files present in the help folder with the names read from the update check's
// FTP transcript, and the second part appears only while the connection is on.
TEST_F(HelpFiles, TheUpdateListOffersPlainPdfNamesNotPresent) {
  put_help_files({"manual_090124.pdf", "Guide.pdf"});
  write_text(help() + "notes.txt", "not a help file");
  // Names count only after the plain "ftp> ls" line, so before_listing.pdf under "ls -al" is
  // passed over. A name runs to the end of its .pdf: "newer_100101.PDF more text" gives
  // newer_100101.PDF, while "two words.pdf" keeps its blank and is refused. The closing 226 line
  // does not end the reading, as late.pdf after it is still offered.
  write_text(update_list_path(),
             "Connected to example.\n"
             "ftp> ls -al\n"
             "-rw-r--r-- 1 ftp ftp 100 Jan 01 before_listing.pdf\n"
             "226 Directory send OK.\r\n"
             "ftp> ls\n"
             "manual_090124.pdf\n"
             "guide.pdf\n"
             "newer_100101.PDF more text\n"
             "../escape.pdf\n"
             "two words.pdf\n"
             "-option.pdf\n"
             "226 DIRECTORY SEND OK.\n"
             "late.pdf\n");
  // The transcript is already there, but without a connection its names are not offered.
  EXPECT_EQ(help_file_entries(), (std::vector<std::string>{"Guide.pdf", "manual_090124.pdf"}));
  set_internet_connected(1);
  // Present files come first, then the offers in the transcript's order, unsorted. Names are
  // compared with their case: guide.pdf is offered beside the present Guide.pdf, while
  // manual_090124.pdf is present under the same spelling and left out.
  EXPECT_EQ(help_file_entries(), (std::vector<std::string>{"Guide.pdf", "manual_090124.pdf", "FTP://guide.pdf",
                                                           "FTP://newer_100101.PDF", "FTP://late.pdf"}));
  const std::vector<std::string> log = session.log_lines();
  // A refused name is not dropped silently: the session's log names each one.
  for (const char* refused : {"../escape.pdf", "two words.pdf", "-option.pdf"})
    EXPECT_TRUE(testing_shell::contains(log, std::string("Help file name refused, not a plain file name: ") + refused))
        << refused;
}

TEST_F(HelpFiles, FileNamesAndDownloadsAreChecked) {
  for (const char* good : {"manual_090124.pdf", "Guide.PDF", "a-b.c_d.pdf", "_x.pdf"})
    EXPECT_TRUE(is_plain_help_file_name(good)) << good;
  // Each name breaks one rule: the ending must be .pdf with something before it, the first
  // character may be neither a hyphen nor a dot, and slashes, backslashes, blanks, quotes and
  // semicolons are refused anywhere.
  for (const char* bad : {"", ".pdf", "manual.pdf.exe", "../manual.pdf", "sub/manual.pdf", "a b.pdf", "-rf.pdf",
                          ".hidden.pdf", "a\\b.pdf", "quote\".pdf", "semi;colon.pdf"})
    EXPECT_FALSE(is_plain_help_file_name(bad)) << bad;

  // Some bytes may follow the end marker: 1000 blanks after %%EOF still pass, while 5000 letters
  // after it do not.
  const std::string tail_padding(1000, ' ');
  struct pdf_case {
    std::string content;
    bool complete;
  };
  // The failing rows differ in what is wrong: no end marker, a marker too far from the end, a
  // wrong beginning, and content shorter than the beginning that is looked for.
  const pdf_case pdfs[] = {
      {kPdf, true},
      {std::string("%PDF-1.7\n") + std::string(5000, 'x') + "\n%%EOF" + tail_padding, true},
      {"%PDF-1.4\n1 0 obj << >> endobj\ntrai", false},
      {std::string("%PDF-1.7\n%%EOF\n") + std::string(5000, 'x'), false},
      {"<html>not found</html>\n%%EOF\n", false},
      {"%PD", false},
      {"", false},
  };
  for (const pdf_case& c : pdfs) {
    write_text(session.file("x.pdf"), c.content);
    EXPECT_EQ(is_complete_pdf(session.file("x.pdf").string()), c.complete) << c.content.substr(0, 40);
  }
  // A file that does not exist counts as incomplete and raises no error, so a caller need not test
  // for it first.
  EXPECT_FALSE(is_complete_pdf(session.file("missing.pdf").string()));
}

// The events are posted before the loop is called, as it runs until it has a choice, a cancel or
// an empty queue.
TEST_F(HelpFiles, TheDialogLoopTakesOnlyItsListAndCancel) {
  ASSERT_TRUE(load_dialog(kHelpFilesDialog));
  // The last argument, 0, leaves the list without a selection, which the first field change below
  // depends on.
  put_choices(kHelpFilesList, {"a.pdf", "FTP://b.pdf"}, 0);
  Event timer, other_button, field_change, cancel;
  timer.kind = kEventTimer;
  timer.value1 = 1;
  other_button.kind = kEventPushButton;
  // The same button number as the help dialog's Cancel, but pressed in another dialog. The loop
  // must look at the window as well as the number, or this press would end it.
  other_button.window = 101;
  other_button.value1 = 2;
  field_change.kind = kEventFieldChanged;
  field_change.window = kHelpFilesDialog;
  field_change.value1 = field_change.value2 = kHelpFilesList;
  cancel = other_button;
  cancel.window = kHelpFilesDialog;

  post_event(timer);
  post_event(other_button);
  post_event(field_change);  // nothing selected yet: dropped
  post_event(cancel);
  EXPECT_EQ(wait_for_help_choice(), std::nullopt);

  post_event(timer);
  // Selections count from 1, so 2 is the second entry. It has to be set before the loop runs,
  // because the event says only that the list changed and the loop reads the selection itself.
  put_choice_selected(kHelpFilesList, 2);
  post_event(field_change);
  EXPECT_EQ(wait_for_help_choice(), "FTP://b.pdf");
  // With the queue empty the loop gives up and returns no choice, where waiting would hang the
  // test.
  EXPECT_EQ(wait_for_help_choice(), std::nullopt);  // nobody left to answer
}

TEST_F(HelpFiles, TheMenuItemRunsTheDialogUnlessACommandFileRuns) {
  put_help_files({"guide.pdf"});
  // Another dialog is open beforehand, to show that closing the help dialog makes the earlier one
  // current again.
  ASSERT_TRUE(load_dialog(101));
  // The call returns the switch's former state, which is how the check further down can see that
  // it is still off after the dialog has run.
  enable_field_change_events(false);
  // Queued ahead because HELP_FILES_DIALOG does not return until its own loop has an answer.
  post_event(testing_support::push_button_event(2, kHelpFilesDialog));
  int type = kEventMenuSelect;
  std::string text;
  Event item = menu_event(kHelpFilesItem);
  // A result of 1 means the event was this handler's and is dealt with; 0 leaves it for other
  // handlers.
  EXPECT_EQ(HELP_FILES_DIALOG(type, item, text), 1);
  EXPECT_FALSE(dialog_loaded(kHelpFilesDialog));
  EXPECT_EQ(current_dialog(), 101);
  EXPECT_FALSE(enable_field_change_events(false));  // the switch is as it was
  EXPECT_TRUE(opened.empty());

  Event other = menu_event(kHomePageItem);
  EXPECT_EQ(HELP_FILES_DIALOG(type, other, text), 0);
  write_text(session.file("run.bat"), "x\n");
  // An open command file is enough to turn the item away; none of its lines has to be read first.
  ASSERT_TRUE(OPEN_COMMAND_FILE(session.file("run.bat").string()));
  EXPECT_EQ(HELP_FILES_DIALOG(type, item, text), 0);
  EXPECT_FALSE(dialog_loaded(kHelpFilesDialog));

  // A present file is opened from the help folder.
  open_help_choice("guide.pdf");
  EXPECT_EQ(opened, std::vector<std::string>{help() + "guide.pdf"});
}

// A help file the desktop can't show (no PDF viewer) is named in a box; a
// web page likewise; an opened one shows nothing.
TEST_F(HelpFiles, ADocumentTheDesktopCannotOpenIsNamedInABox) {
  put_help_files({"guide.pdf"});
  set_help_document_opener([](const std::string&) { return false; });
  queue_box_answer(kAnswerYes);
  open_help_choice("guide.pdf");
  EXPECT_EQ(asked_questions().back(), "No program of the desktop shows PDF files, so the help file was not opened.\r"
                                      "The file is " + help() + "guide.pdf");
  USER_REGISTRY_SET("server_url", "help.example.org");
  queue_box_answer(kAnswerYes);
  int type = kEventMenuSelect;
  std::string text;
  Event home = menu_event(kHomePageItem);
  // The item counts as taken even though the page could not be shown; the user learns of the
  // failure from the box.
  EXPECT_EQ(OPEN_HOME_PAGE(type, home, text), 1);
  EXPECT_EQ(asked_questions().back(), "No program of the desktop opens the web page\rhttp://help.example.org/home.html");
  // Counted before the opener is made to succeed, so that the comparison below shows that opening
  // the guide adds no box.
  const int boxes = message_boxes_asked();
  set_help_document_opener([](const std::string&) { return true; });
  open_help_choice("guide.pdf");
  EXPECT_EQ(message_boxes_asked(), boxes);
}

// The build typesets the user guide into the help folder beside the program:
// a guide for users (reading data, each analysis with a captioned picture,
// stores, books, batch runs), whose menu paths are the menus' own, and no
// developers' material. Help > Download/View lists it among the help files
// present and opens it, with no server.
TEST_F(HelpFiles, TheBuildShipsTheUserGuideThatTheHelpDialogListsAndOpens) {
  const fs::path guide = TERVALIX_USER_GUIDE;
  EXPECT_EQ(guide.parent_path(), fs::path(TERVALIX_BIN_DIR) / "help");
  // The rest of the test reads the guide's text, so it stops here when the guide is not a whole
  // PDF.
  ASSERT_TRUE(is_complete_pdf(guide.string()));
  const std::string text = session.file("guide.txt").string();
  ASSERT_EQ(exit_code_of({"/usr/bin/pdftotext", guide.string(), text}), 0);
  // The words, each run of blanks and line ends one blank (none after a
  // slash, where a line may break within a menu text).
  std::string words;
  for (const char c : read_text(text)) {
    // The cast matters: pdftotext writes bytes above 127 for characters outside ASCII, and isspace
    // is undefined for a negative char.
    const bool blank = std::isspace(static_cast<unsigned char>(c)) != 0;
    // A blank is added only between words: "File >" at a line's end followed by "Read" becomes
    // "File > Read", while "Download/" followed by "View" becomes "Download/View". Without this a
    // menu path broken over two lines would not be found.
    if (!blank) words += c;
    else if (!words.empty() && words.back() != ' ' && words.back() != '/') words += ' ';
  }
  // The headings as pdftotext gives them ("fi" is a ligature).
  for (const char* heading :
       {"Tervalix User Guide", "Reading and editing data", "Working with an analysis", "ApEn: approximate entropy",
        "Quillotan: automatic", "Gantrelo: cluster", "Concordance: Monte-Carlo", "Correlation: auto-",
        "Cosine: single cosine", "Deconv: ", "Gold's method deconvolution", "Periodic: periodic rhythm",
        "Pulse: pulse detection", "Pulse2: pulse detection", "Pulse4: pulses whose", "Tambrel: signal-response",
        "X_ApEn: cross-approximate", "Stored results", "Summary books", "Batch runs", "What to enter",
        "What the results mean"})
    EXPECT_NE(words.find(heading), std::string::npos) << heading;
  // Every analysis by the menu path the program builds, and menu items by theirs.
  for (int row = 1; row <= algorithm_count(); ++row) {
    // The path is searched together with what follows it in the guide, a comma or the note on two
    // data sets, so a key cannot be matched by a longer key that begins with it.
    const std::string path = std::string("Algorithm > ") + ALGORITHM_ROW(row).key;
    const bool two_sets = ALGORITHM_ROW(row).needs_two_sets;
    EXPECT_NE(words.find(path + (two_sets ? " (two data sets needed)" : ",")), std::string::npos) << path;
  }
  for (const char* path : {"File > Read a Data File > Native Mode", "Tools > Data SpreadSheet",
                           "File > Write Summary Books (csv)", "File > Run a Batch File (@)",
                           "Help > Download/View Help Files"})
    EXPECT_NE(words.find(path), std::string::npos) << path;
  for (const char* developers : {"scripts/", "fuzz", "sanitizer", "ccache", "cmake", "Building and testing"})
    EXPECT_EQ(words.find(developers), std::string::npos) << developers;
  int captions = 0;
  for (std::size_t at = words.find("Figure: "); at != std::string::npos; at = words.find("Figure: ", at + 1)) ++captions;
  // The same number of figures is expected by the test that renders them; a figure added to the
  // guide changes both.
  EXPECT_EQ(captions, 14);

  // The session's help folder is a scratch folder, not the one beside the program, so the guide is
  // copied in and must then be the only entry.
  fs::copy_file(guide, help() + guide.filename().string());
  const std::vector<std::string> entries = help_file_entries();
  ASSERT_EQ(entries, std::vector<std::string>{guide.filename().string()});
  open_help_choice(entries[0]);
  EXPECT_EQ(opened, std::vector<std::string>{help() + guide.filename().string()});
}

// Every figure of the user guide is whole: each page, rendered by poppler,
// shows in the place poppler gives its picture the frames of the plots
// (horizontal and vertical sides) and white between the picture's ink and
// every edge of that place, so that the last tick label at its right, and
// anything at another edge, is drawn complete.
TEST_F(HelpFiles, EveryFigureOfTheUserGuideIsWhole) {
  const std::string guide = TERVALIX_USER_GUIDE;
  // Must agree with the resolution given to pdftoppm below, or the places worked out here would
  // miss the pictures in the rendered page.
  constexpr double kDotsPerInch = 100.0;
  int figures = 0;
  // The guide's length is not known here: the loop ends at the first page pdftohtml gives no size
  // for, and 60 is only an upper bound. Figures on pages beyond it would be missing from the count
  // at the end.
  for (int page = 1; page <= 60; ++page) {
    const std::string stem = session.file("page" + std::to_string(page)).string();
    if (exit_code_of({"/usr/bin/pdftohtml", "-q", "-xml", "-f", std::to_string(page), "-l",
                                   std::to_string(page), guide, stem}) != 0)
      break;
    // The page's size and its pictures' places, in poppler's units.
    static const std::regex page_size(R"re(<page [^>]*height="(\d+)" width="(\d+)")re");
    // Top and left may be negative, as a picture's place can begin outside the page.
    static const std::regex picture(R"re(<image top="(-?\d+)" left="(-?\d+)" width="(\d+)" height="(\d+)")re");
    const std::string xml = read_text(stem + ".xml");
    std::smatch size;
    if (!std::regex_search(xml, size, page_size)) break;
    // Turns the units of pdftohtml into dots of the rendered page, taking the page as 612 points
    // wide. That is 612 / 72 * 100 = 850 dots, so on a page given as 918 units wide one unit is
    // about 0.926 dots.
    const double to_dots = kDotsPerInch / 72.0 * 612.0 / std::stod(size[2]);
    for (auto at = std::sregex_iterator(xml.begin(), xml.end(), picture); at != std::sregex_iterator(); ++at) {
      SCOPED_TRACE("page " + std::to_string(page));
      ++figures;
      const double top = std::stod((*at)[1]) * to_dots, left = std::stod((*at)[2]) * to_dots;
      const double right = left + std::stod((*at)[3]) * to_dots, bottom = top + std::stod((*at)[4]) * to_dots;
      // With -singlefile the picture is written as the stem plus .png, with no page number added,
      // which is the name the script is given below.
      ASSERT_EQ(exit_code_of({"/usr/bin/pdftoppm", "-r", "100", "-png", "-singlefile", "-f",
                                           std::to_string(page), "-l", std::to_string(page), guide, stem}),
                0);
      const std::string out = stem + ".txt";
      ASSERT_EQ(exit_code_of({"/usr/bin/python3",
                                           std::string(TERVALIX_SOURCE_DIR) + "/tests/reference/guide_figures.py", out,
                                           stem + ".png", std::to_string(left), std::to_string(top),
                                           std::to_string(right), std::to_string(bottom)}),
                0);
      std::istringstream found(read_text(out));
      std::string lines_word, gaps_word;
      // Everything starts at zero, so output that is cut short or unreadable fails the checks
      // below.
      int horizontal = 0, vertical = 0, gaps[4] = {};
      found >> lines_word >> horizontal >> vertical >> gaps_word >> gaps[0] >> gaps[1] >> gaps[2] >> gaps[3];
      EXPECT_GE(horizontal, 2);
      EXPECT_GE(vertical, 2);
      const char* const sides[] = {"left", "top", "right", "bottom"};
      for (int k = 0; k < 4; ++k) EXPECT_GE(gaps[k], 3) << sides[k];
    }
  }
  EXPECT_EQ(figures, 14);
}

// Each handler takes only its own menu item and builds the address from the server_url entry,
// which must be a plain host name.
TEST_F(HelpFiles, TheWebPagesOpenOnTheConfiguredServerOnly) {
  int type = kEventMenuSelect;
  std::string text;
  Event home = menu_event(kHomePageItem), begin = menu_event(kBeginHereItem), other = menu_event(kHelpFilesItem);
  USER_REGISTRY_SET("server_url", "help.example.org");
  EXPECT_EQ(OPEN_HOME_PAGE(type, home, text), 1);
  EXPECT_EQ(OPEN_BEGIN_HERE(type, begin, text), 1);
  EXPECT_EQ(OPEN_HOME_PAGE(type, begin, text), 0);
  EXPECT_EQ(OPEN_BEGIN_HERE(type, other, text), 0);
  EXPECT_EQ(opened, (std::vector<std::string>{"http://help.example.org/home.html",
                                              "http://help.example.org/downloads/begin_here.pdf"}));

  USER_REGISTRY_SET("server_url", "evil.org/x?y=");
  queue_box_answer(kAnswerYes);
  EXPECT_EQ(OPEN_HOME_PAGE(type, home, text), 1);
  // The \r in this text is a line break, and the server's name after it begins with the e.
  EXPECT_EQ(asked_questions().back(), "The help server is not a plain host name:\revil.org/x?y=");
  // Still the two pages from before: the refused name opened nothing.
  EXPECT_EQ(opened.size(), 2u);

  write_text(session.file("run.bat"), "x\n");
  ASSERT_TRUE(OPEN_COMMAND_FILE(session.file("run.bat").string()));
  EXPECT_EQ(OPEN_HOME_PAGE(type, home, text), 0);
}

// One call of the dispatcher must deal with both help items itself and come back only with the key
// press, which is not its own.
TEST_F(HelpFiles, TheDispatcherTakesTheHelpMenuItems) {
  INIT_DATA_SET_STORE();
  load_main_menu(kMainMenu);
  USER_REGISTRY_SET("server_url", "help.example.org");
  const Event cancel = testing_support::push_button_event(2, kHelpFilesDialog);
  Event key;
  key.kind = kEventKey;
  // The cancel has to follow its item directly: the dialog's own loop reads the queue next and
  // drops what is not its own, so a menu item standing before the cancel would be lost.
  for (const Event& event : {menu_event(kHelpFilesItem), cancel, menu_event(kBeginHereItem), key}) post_event(event);
  int type = 0;
  Event message;
  std::string text;
  HANDLE_COMMON_EVENT(type, message, text);
  EXPECT_EQ(type, kEventKey);
  EXPECT_EQ(opened, std::vector<std::string>{"http://help.example.org/downloads/begin_here.pdf"});
}

// The update check's listing turns up some time after the check is started, so the test looks for
// the file again and again.
bool wait_for_file(const std::string& path) {
  for (int attempt = 0; attempt < 2000 && !fs::exists(path); ++attempt)  // 100 s: a bound on a hang
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return fs::exists(path);
}

// Three downloads are tried: a whole file, which replaces its old version, a file cut short and a
// file the server does not have. The last two must leave the help folder's documents as they were.
TEST_F(HelpFiles, DownloadsFromALocalServerKeepOnlyCompletePdfs) {
  using testing_support::local_ftp_server;
  if (!local_ftp_server::available()) GTEST_SKIP() << "no pyftpdlib";
  // The session's system folder is a scratch one, so the built transfer program is linked into it.
  fs::create_symlink(std::string(TERVALIX_BIN_DIR) + "/system/ftp_transfer", SYSTEM_FOLDER() + "ftp_transfer");
  std::string folder = PROGRAM_FOLDER_NAME();
  LOWCASE_STRING(folder);
  // The server keeps the help files in pub, in a folder with the program folder's name in lower
  // case.
  const fs::path served = session.root / "ftp" / "pub" / folder;
  fs::create_directories(served);
  write_text(served / "manual_090124.pdf", kPdf);
  write_text(served / "broken_090124.pdf", std::string(kPdf).substr(0, 30));
  // The old versions hold other bytes than the served files, so the content shows which of the two
  // is in place.
  write_text(help() + "manual_081001.pdf", "%PDF old manual\n%%EOF\n");
  write_text(help() + "broken_081001.pdf", "%PDF old broken\n%%EOF\n");
  local_ftp_server server((session.root / "ftp").string());
  ASSERT_TRUE(server.accepts_connections());
  USER_REGISTRY_SET("Server_Url", server.host());
  set_internet_connected(1);

  // The update check's listing offers the server's help files.
  START_UPDATE_TEST();
  ASSERT_TRUE(wait_for_file(update_list_path()));
  const std::vector<std::string> entries = help_file_entries();
  for (const char* offered : {"FTP://manual_090124.pdf", "FTP://broken_090124.pdf"})
    EXPECT_NE(std::find(entries.begin(), entries.end(), offered), entries.end()) << read_text(update_list_path());

  // The question comes after the download, once the folder holds both manual_081001.pdf and
  // manual_090124.pdf.
  queue_box_answer(kAnswerYes);  // delete the old version
  open_help_choice("FTP://manual_090124.pdf");
  EXPECT_EQ(read_text(help() + "manual_090124.pdf"), kPdf);
  EXPECT_EQ(opened, std::vector<std::string>{help() + "manual_090124.pdf"});
  EXPECT_FALSE(dialog_loaded(122));

  queue_box_answer(kAnswerYes);  // the refusal
  open_help_choice("FTP://broken_090124.pdf");
  queue_box_answer(kAnswerYes);  // the failure
  open_help_choice("FTP://missing_090124.pdf");
  EXPECT_EQ(opened.size(), 1u);
  const std::vector<std::string>& asked = asked_questions();
  // Three boxes with a title and a text each: entries 0 and 1 are the question about old versions,
  // 2 and 3 the refusal of the broken file, 4 and 5 the failed download.
  ASSERT_EQ(asked.size(), 6u);
  EXPECT_EQ(asked[3], "The download of broken_090124.pdf is not a complete PDF document and was not kept.");
  // Only the beginning is compared, as the text goes on with the name of a transcript that differs
  // from run to run.
  EXPECT_EQ(asked[5].rfind("The help file missing_090124.pdf could not be downloaded.\rSee " + help(), 0), 0u)
      << asked[5];

  // Only the old broken version, the new manual and the transcripts are left;
  // every scratch file is on the kill list.
  std::vector<std::string> pdfs;
  // Transcripts have names of 24 characters ending in .log. The length is tested first because
  // substr(20) throws on a name shorter than 20, such as the 17 characters of manual_090124.pdf.
  for (const std::string& name : list_files(help(), "*"))
    if (name.size() != 24 || name.substr(20) != ".log") pdfs.push_back(name);
  // The old broken_081001.pdf survives because its successor was not kept, whereas
  // manual_081001.pdf was deleted after the yes.
  EXPECT_EQ(pdfs, (std::vector<std::string>{"broken_081001.pdf", "manual_090124.pdf"}));
  const std::vector<std::string> kill_lines = read_lines(session_files().kill_file);
  for (const std::string& name : list_files(help(), "*.log"))
    EXPECT_TRUE(testing_shell::contains(kill_lines, help() + name)) << name;
}

// The transfer program takes a server's file and folder names only as plain
// names: one that could leave its folder, name a folder of its own or reach
// another host is refused with the usage text (exit 2) before any
// connection. The plain names of the last rows pass that check and fail
// only at the closed port (exit 1).
TEST(TransferProgram, RefusesEveryNameThatIsNotPlainWithItsUsage) {
  testing_support::scratch_root scratch;
  const std::string target = scratch.file("manual.pdf"), transcript = scratch.file("transcript.log");
  // A get takes the host, the file, the target, the transcript and, if wanted, a folder; a list
  // takes the host, the folder and the transcript.
  const struct {
    std::vector<std::string> arguments;
    int exit_code;
  } rows[] = {
      {{"get", "127.0.0.1:9", "..", target, transcript}, 2},
      {{"get", "127.0.0.1:9", ".", target, transcript}, 2},
      {{"get", "127.0.0.1:9", "", target, transcript}, 2},
      {{"get", "127.0.0.1:9", "../manual.pdf", target, transcript}, 2},
      {{"get", "127.0.0.1:9", "pub/manual.pdf", target, transcript}, 2},
      {{"get", "127.0.0.1:9", "..\\manual.pdf", target, transcript}, 2},
      {{"get", "127.0.0.1:9", "manual.pdf", target, transcript, ".."}, 2},
      {{"get", "127.0.0.1:9", "manual.pdf", target, transcript, "a/b"}, 2},
      {{"list", "127.0.0.1:9", "..", transcript}, 2},
      {{"list", "user@127.0.0.1:9", "razevir", transcript}, 2},
      {{"list", "127.0.0.1:9/pub", "razevir", transcript}, 2},
      {{"get", "127.0.0.1:9", "manual.pdf", target, transcript, "razevir"}, 1},
      {{"list", "127.0.0.1:9", "razevir", transcript}, 1},
  };
  for (const auto& r : rows) {
    ProcessRequest request;
    request.arguments = {std::string(TERVALIX_BIN_DIR) + "/system/ftp_transfer"};
    request.arguments.insert(request.arguments.end(), r.arguments.begin(), r.arguments.end());
    request.working_folder = scratch.folder();
    // Bounds the rows that do try to connect, so that a connection left hanging fails the test
    // instead of stopping it.
    request.time_limit_seconds = 120;
    const ProcessResult result = run_program(request);
    // Checked before the exit code, which says nothing about the names if the program did not
    // start or was stopped at the limit.
    ASSERT_TRUE(result.started && !result.timed_out) << r.arguments[2];
    EXPECT_EQ(result.exit_code, r.exit_code) << r.arguments[1] << " " << r.arguments[2];
    // Holds for both exit codes: a failed connection must not leave an empty target behind either.
    EXPECT_FALSE(fs::exists(target)) << r.arguments[2];
  }
}

// A help file name may be as long as a Linux file name, 255 bytes, and no
// longer.
TEST(HelpFileNames, ReachTheLongestFileNameAndNoFurther) {
  // The ending counts towards the length: 251 letters and the 4 characters of .pdf make 255, and
  // one letter more makes 256.
  EXPECT_TRUE(is_plain_help_file_name(std::string(251, 'a') + ".pdf"));
  EXPECT_FALSE(is_plain_help_file_name(std::string(252, 'a') + ".pdf"));
}

}  // namespace
}  // namespace tervalix
