// Printing and export: the hard-copy page, the options dialog and what the
// operations leave behind (file, log line, orientation, clipboard, messages).
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "export_fixture.h"
#include "platform/clipboard.h"
#include "platform/events.h"
#include "platform/main_window.h"
#include "session/termination.h"
#include "support/write_failures.h"

namespace tervalix::testing_graphics {
namespace {

// A plain TEST, with no session or graph: both functions work from their arguments alone. The
// scale is a divisor, the larger of desired width over maximum width and desired height over
// maximum height, and never below 1.
TEST(ExportPage, ShrinksTheGraphPageToTheLargestPageAndPlacesThePostScriptPage) {
  struct page_case {
    float width, height;
    bool landscape;
    float scale;
    int points_x, points_y, offset_x, offset_y;
  };
  // First row traced: 12.3 x 72 = 885.6 points against 468 gives 1.8923, and 11 x 72 = 792 against
  // 648 only 1.2222, so the width decides. The height becomes 792 / 1.8923 = 418.5, cut to 418,
  // and the offsets are (612 - 468) / 2 = 72 and (792 - 418) / 2 = 187. In landscape the height
  // decides, and x runs along the sheet's 792 side: (792 - 523) / 2 = 134.5, cut to 134.
  const page_case cases[] = {
      {12.3f, 11.0f, false, 1.8923f, 468, 418, 72, 187},  // the default page, centred on the sheet
      {12.3f, 11.0f, true, 1.6923f, 523, 468, 134, 72},   // landscape: on the turned sheet
      {6.0f, 5.0f, false, 1.0f, 432, 360, 90, 216},  // small pages are never enlarged
      {9.0f, 6.5f, true, 1.0f, 648, 468, 72, 72},
      {20.0f, 5.0f, false, 3.0769f, 468, 117, 72, 337},  // proportions kept
  };
  for (const page_case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << (c.landscape ? " landscape" : ""));
    const hardcopy_page page = hardcopy_page_of(c.width, c.height, c.landscape);
    EXPECT_FLOAT_EQ(page.desired_width, 72.0f * c.width);
    EXPECT_FLOAT_EQ(page.desired_height, 72.0f * c.height);
    EXPECT_EQ(page.max_width, c.landscape ? 648.0f : 468.0f);
    // The table holds the scale to four decimals, so only this value of the page needs an absolute
    // tolerance.
    EXPECT_NEAR(page.scale, c.scale, 1e-4);
    EXPECT_EQ(page.width, c.points_x);
    EXPECT_EQ(page.height, c.points_y);
    int x = 0, y = 0;
    // The offsets are worked out from the page after shrinking, in whole points, not from the
    // desired size.
    postscript_offsets(page.width, page.height, c.landscape, x, y);
    EXPECT_EQ(x, c.offset_x);
    EXPECT_EQ(y, c.offset_y);
  }
}

TEST_F(ExportTest, ProposesTheProgramsFileAndRingsAndLogsOnlyOnceWritten) {
  load_graph(export_graph());
  const std::pair<int, std::string> drivers[] = {{2, ".ps"}, {6, ".pcx"}, {11, ".wmf"}};
  for (const auto& [driver, extension] : drivers) {
    SCOPED_TRACE(driver);
    const std::string expected = WORKING_FOLDER() + PROGRAM_BASE_NAME() + extension;
    // Without a name the helper keeps the proposed one and only records it, so the file written
    // below must be the program's own proposal.
    answer_dialog();
    HC_PLOT(driver, 0);
    EXPECT_EQ(proposed, expected);
    EXPECT_FALSE(proposed_landscape);
    EXPECT_GT(file_size(expected), 0);
    EXPECT_NE(log_text().find("GRAPHICS WRITTEN TO " + expected), std::string::npos);
    delete_file(expected);
  }
  // A number outside the three above gets the bare folder, with no file name after it.
  EXPECT_EQ(default_hardcopy_file(10), WORKING_FOLDER());
}

// Every way a graph goes into a file, printing into one included, ends with
// the status bar naming the file.
TEST_F(ExportTest, EveryWriteOfTheGraphNamesItsFileInTheStatusBar) {
  load_graph(export_graph());
  for (const int driver : {kPostScriptDriver, kBitmapDriver, kMetafileDriver, kPrinterDriver}) {
    SCOPED_TRACE(driver);
    show_status_message("");
    // The name has no extension, and the checks below look for exactly this name: none may be
    // appended, whichever driver writes the file.
    const std::string target = file("written" + std::to_string(driver));
    // The printer takes its own path: no options dialog, but a file set beforehand and a Yes
    // queued before the call that asks for it.
    if (driver == kPrinterDriver) {
      set_graph_print_pdf_file(target);
      queue_box_answer(kAnswerYes);
      PRINT_PLOT();
    } else {
      answer_dialog(target);
      HC_PLOT(driver, 0);
    }
    EXPECT_GT(file_size(target), 0);
    EXPECT_EQ(status_message(), "Graph written to " + target);
  }
}

TEST_F(ExportTest, CancelledOrUnansweredDialogsWriteNothing) {
  load_graph(export_graph());
  // The path is asked for directly, because no dialog answer is set here that could record a
  // proposal.
  const std::string expected = default_hardcopy_file(kPostScriptDriver);
  queue_box_answer(kAnswerCancel);  // the dialog as a question, cancelled
  HC_PLOT(kPostScriptDriver, 0);
  set_graph_print_pdf_file(file("graph.pdf"));
  queue_box_answer(kAnswerCancel);
  PRINT_PLOT();
  set_question_mode(QuestionMode::kUnattended);  // nobody to ask: cancelled
  HC_PLOT(kMetafileDriver, 0);
  set_question_mode(QuestionMode::kScripted);
  // Three calls leave six entries, the unattended one included. This fits two entries a question:
  // the single message box of a failed write further down also leaves two.
  EXPECT_EQ(asked_questions().size(), 6u);
  EXPECT_FALSE(file_exists(expected));
  EXPECT_FALSE(file_exists(file("graph.pdf")));
  EXPECT_FALSE(file_exists(default_hardcopy_file(kMetafileDriver)));
  // The word is searched without a file name, so a success line for any file at all would fail the
  // test.
  EXPECT_EQ(log_text().find("WRITTEN"), std::string::npos);
}

// The analysis's dialog stays current over an export, written or cancelled:
// its driver unloads it when another analysis is chosen.
TEST_F(ExportTest, TheDialogCurrentBeforeTheOptionsIsCurrentAgainAfterThem) {
  constexpr int kAnalysisDialog = 103;
  load_graph(export_graph());
  ASSERT_TRUE(load_dialog(kAnalysisDialog));
  answer_dialog(file("graph.ps"));
  HC_PLOT(kPostScriptDriver, 0);
  EXPECT_TRUE(file_exists(file("graph.ps")));
  EXPECT_EQ(current_dialog(), kAnalysisDialog);
  // The answer set above would otherwise press OK on the second dialog too; with it removed, the
  // queued Cancel is what the export gets.
  set_hardcopy_dialog_answer(nullptr);
  queue_box_answer(kAnswerCancel);
  HC_PLOT(kBitmapDriver, 0);
  EXPECT_EQ(current_dialog(), kAnalysisDialog);
  EXPECT_FALSE(dialog_loaded(kHardcopyDialog));
  unload_dialog();
}

// An export whose options name no file writes nothing and hands its box back
// to the shell to show; it asks nothing itself.
TEST_F(ExportTest, AnExportThatNamesNoFileHandsBackItsBox) {
  load_graph(export_graph());
  // Set by hand because answer_dialog takes an empty name to mean that the proposed one is kept. A
  // name of blanks alone must count as no name.
  set_hardcopy_dialog_answer([] {
    put_field_text(kHardcopyFileField, "  ");
    return true;
  });
  const std::optional<graph_export_problem> problem = HC_PLOT(kPostScriptDriver, 0);
  ASSERT_TRUE(problem.has_value());
  EXPECT_EQ(problem->icon, kIconExclamation);
  EXPECT_EQ(problem->words.title, "Save Graph");
  EXPECT_EQ(problem->words.text, "No file name was given: the graph was not saved.");
  EXPECT_TRUE(asked_questions().empty());
  // The blank name must not fall back to the proposed one either.
  EXPECT_FALSE(file_exists(default_hardcopy_file(kPostScriptDriver)));
}

TEST_F(ExportTest, NothingHappensWhileNoGraphIsLoaded) {
  // Printing is given a file to write to, so that its absence at the end comes from the missing
  // graph and not from a missing target.
  set_graph_print_pdf_file(file("graph.pdf"));
  EXPECT_FALSE(HC_PLOT(kPostScriptDriver, 0));
  EXPECT_FALSE(HC_PLOT(kMetafileDriver, 1));
  EXPECT_FALSE(PRINT_PLOT());
  EXPECT_TRUE(asked_questions().empty());
  EXPECT_FALSE(file_exists(default_hardcopy_file(kPostScriptDriver)));
  EXPECT_FALSE(file_exists(file("graph.pdf")));
}

TEST_F(ExportTest, TheOrientationChosenInTheDialogStaysUntilTheGraphIsProcessedAgain) {
  load_graph(export_graph("LANDSCAPE"));
  ASSERT_TRUE(graph_page().landscape);
  // Orientation 0 ticks portrait while the page is already sized as landscape, 523 x 468. Centred
  // on the upright sheet it starts at (612 - 523) / 2 = 44 and (792 - 468) / 2 = 162, and so ends
  // at 567 and 630.
  answer_dialog(file("first.ps"), 0);
  HC_PLOT(kPostScriptDriver, 0);
  EXPECT_TRUE(proposed_landscape);
  EXPECT_FALSE(graph_page().landscape);
  // The page was sized before the dialog, from the landscape maxima.
  EXPECT_NE(read_text(file("first.ps")).find("%%BoundingBox: 44 162 567 630\n"), std::string::npos);

  // No orientation is passed, so the dialog's proposal stands: the portrait kept from the first
  // export now sizes the page too, to 468 x 418 at 72, 187.
  answer_dialog(file("second.ps"));
  HC_PLOT(kPostScriptDriver, 0);
  EXPECT_FALSE(proposed_landscape);
  EXPECT_NE(read_text(file("second.ps")).find("%%BoundingBox: 72 187 540 605\n"), std::string::npos);

  load_graph(export_graph("LANDSCAPE"));
  EXPECT_TRUE(graph_page().landscape);
}

TEST_F(ExportTest, TheClipboardCopyAsksNothingAndHoldsTheBitmapPage) {
  load_graph(export_graph("LANDSCAPE"));
  // The second argument 1 sends the drawing to the clipboard. Even with the metafile driver the
  // image has the bitmap's five pixels a point, 2615 x 2340 for the landscape page of 523 x 468.
  HC_PLOT(kMetafileDriver, 1);
  EXPECT_TRUE(asked_questions().empty());
  int width = 0, height = 0;
  clipboard_image_size(width, height);
  EXPECT_EQ(width, 5 * 523);
  EXPECT_EQ(height, 5 * 468);
  EXPECT_EQ(log_text().find("WRITTEN"), std::string::npos);
}

TEST_F(ExportTest, AFailedWriteNamesTheFileAndRingsNoBell) {
  load_graph(export_graph());
  const std::string target = file("no such folder/graph.ps");
  answer_dialog(target);
  queue_box_answer(kAnswerYes);  // the message's OK
  HC_PLOT(kPostScriptDriver, 0);
  ASSERT_EQ(asked_questions().size(), 2u);
  EXPECT_NE(asked_questions()[1].find(target), std::string::npos);
  EXPECT_NE(log_text().find("WRITE FAILED " + target), std::string::npos);
  EXPECT_EQ(log_text().find("WRITTEN"), std::string::npos);
  // The export reports the missing folder and does not create it.
  EXPECT_FALSE(std::filesystem::exists(file("no such folder")));
}

// Every export onto a full disk or a read-only file system (the file layer's
// stand-ins) keeps the file it would have replaced, leaves no temporary file,
// names the file and the cause, and marks the run as failed.
TEST_F(ExportTest, AnExportThatCannotBeWrittenKeepsTheOldFileAndFailsTheRun) {
  struct row {
    int driver;
    const char* name;
  };
  // The bitmap driver has a row for each extension, since the name decides the format written.
  const row rows[] = {{kPostScriptDriver, "graph.ps"}, {kMetafileDriver, "graph.wmf"}, {kBitmapDriver, "graph.pcx"},
                      {kBitmapDriver, "graph.bmp"}, {kBitmapDriver, "graph.png"}};
  const std::string folder = file("out");
  std::filesystem::create_directories(folder);
  // The variable holds the error number, a space and the folder whose writes are to fail. It stays
  // set for all rows of one error and is removed after the last.
  for (const int error : {ENOSPC, EROFS}) {
    ::setenv(kWriteFailureVariable, (std::to_string(error) + " " + folder).c_str(), 1);
    for (const row& r : rows) {
      SCOPED_TRACE(std::string(r.name) + " " + std::strerror(error));
      // Each export in a run of its own, which nothing has failed before.
      start_later_session();
      load_graph(export_graph());
      // Were the run already marked as failed, the check after the export would prove nothing.
      ASSERT_FALSE(run_failed());
      const std::string target = folder + "/" + r.name;
      // Written with the failure already switched on: this helper has to get through, or there
      // would be no old file to compare with.
      write_text(target, "the razevir graph kept from before\n");
      answer_dialog(target);
      queue_box_answer(kAnswerYes);  // the message's OK
      HC_PLOT(r.driver, 0);
      EXPECT_EQ(read_text(target), "the razevir graph kept from before\n");
      // The folder belongs to this test alone, so a temporary file left behind would show up as a
      // second name.
      EXPECT_EQ(testing_support::file_names_in(folder), std::vector<std::string>{r.name});
      EXPECT_NE(log_text().find("WRITE FAILED " + target + ": " + std::strerror(error)), std::string::npos);
      EXPECT_TRUE(run_failed());
      // The next row expects its own file alone in the folder.
      std::filesystem::remove(target);
    }
  }
  ::unsetenv(kWriteFailureVariable);
}

TEST_F(ExportTest, AUserAnswersTheDialogWithItsOwnButtons) {
  load_graph(export_graph());
  const std::string expected = default_hardcopy_file(kMetafileDriver);
  // Events are posted before HC_PLOT is called and wait in the queue until the dialog reads them.
  auto press = [](int window, int button) {
    Event event;
    event.kind = kEventPushButton;
    event.window = window;
    event.value1 = event.value2 = button;
    post_event(event);
  };
  set_question_mode(QuestionMode::kInteractive);
  // Were this OK accepted, the file would be written and cancelled would come out false.
  press(0, kHardcopyOk);  // a button of another window is not the dialog's
  press(kHardcopyDialog, kHardcopyCancel);
  HC_PLOT(kMetafileDriver, 0);
  // Looked up between the two exports, because the second one writes the same file.
  const bool cancelled = !file_exists(expected);
  press(kHardcopyDialog, kHardcopyOk);
  HC_PLOT(kMetafileDriver, 0);
  set_question_mode(QuestionMode::kScripted);
  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(file_exists(expected));
  EXPECT_FALSE(dialog_loaded(kHardcopyDialog));
  EXPECT_TRUE(asked_questions().empty());
}

TEST_F(ExportTest, TheTraceFollowsThePageSizingAndTheDeviceSize) {
  load_graph(export_graph());
  ASSERT_TRUE(open_trace_file("export.trc"));
  answer_dialog(file("graph.ps"));
  HC_PLOT(kPostScriptDriver, 0);
  // Closed before reading, so that every line has reached the file.
  close_trace_file();
  const std::vector<std::string> lines = read_lines(TEMP_FOLDER() + "export.trc");
  // Returns the first line holding the label. The fallback has no digits, so a missing line also
  // fails the checks for a number.
  auto line_with = [&lines](const std::string& label) {
    for (const std::string& line : lines)
      if (line.find(label) != std::string::npos) return line;
    return std::string("(none)");
  };
  EXPECT_NE(line_with("IN HC_PLOT"), "(none)");
  EXPECT_NE(line_with("Desired Points").find("885.6"), std::string::npos) << line_with("Desired Points");
  EXPECT_NE(line_with("Maximum Points").find("648"), std::string::npos);
  EXPECT_NE(line_with("Requested Points").find("418"), std::string::npos);
  // The device has ten dots to a point here: 10 x 468 = 4680 across and 10 x 418 = 4180 down.
  EXPECT_NE(line_with("pixel_x=").find("4680"), std::string::npos);
  EXPECT_NE(line_with("pixel_y=").find("4180"), std::string::npos);
  EXPECT_NE(line_with("IN DO_PLOT(").find("2"), std::string::npos);
}

}  // namespace
}  // namespace tervalix::testing_graphics
