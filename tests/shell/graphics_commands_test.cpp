// The shell's graphics commands: their command-line and menu forms, what
// they record and log, and a command file run by the real program.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "graphics/graph_export.h"
#include "graphics/grf_viewer.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/main_window.h"
#include "platform/process.h"
#include "platform/questions.h"
#include "platform/raster_export.h"
#include "session/menu_ids.h"
#include "shell_fixture.h"
#include "session/folders.h"
#include "session/session_files.h"
#include "shell/command_files.h"
#include "shell/common_dispatcher.h"
#include "shell/main_program.h"

namespace tervalix {
namespace {

using namespace testing_shell;
namespace fs = std::filesystem;

// Two graphs; the second draws a line.
constexpr const char* kTwoGraphs = "ALLOCATE\n12.3 11\nclose\nALLOCATE\n12.3 11\nVECTOR\n0 0 1 1\nclose\n";

class GraphicsCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    load_main_menu(kMainMenu);
    INIT_GRAPHICS_VIEWER();
    enter_session_folder(WORKING_FOLDER());
    write_text(WORKING_FOLDER() + "two.grf", kTwoGraphs);
  }
  void TearDown() override {
    enter_session_folder(start_folder);
  }

  std::vector<std::string> returned_lines(const std::string& lines) { return session.returned_lines(lines); }

  // Posts a menu item and returns the event the dispatcher hands back after
  // it (a key posted behind the item when the item is consumed).
  Event after_menu_item(int item) {
    Event menu;
    menu.kind = kEventMenuSelect;
    menu.value1 = item;
    post_event(menu);
    Event key;
    key.kind = kEventKey;
    post_event(key);
    int type = 0;
    Event message;
    std::string text;
    HANDLE_COMMON_EVENT(type, message, text);
    if (message.kind == kEventMenuSelect) HANDLE_COMMON_EVENT(type, key, text);
    return message;
  }

  std::string start_folder = session_folder();
  scratch_session session;
};

TEST_F(GraphicsCommands, CommandLinesLoadStepSaveAndRecordTheirLines) {
  const auto returned = returned_lines(
      "PRINT_GRAF now\nSAVE_GRF_CLIP\nLOAD_GRAF\nLOAD_GRAF missing.grf\nSAVE_GRF_ASCII\n"
      "LOAD_GRAF two.grf\nNEXT_GRAPH\nSAVE_GRF_ASCII second.grf\nPREVIOUS_GRAPH\nLOAD_GRAFX two.grf\n");
  const std::vector<std::string> expected = {"LOAD_GRAF", "LOAD_GRAF missing.grf", "LOAD_GRAF two.grf",
                                             "LOAD_GRAFX two.grf"};
  EXPECT_EQ(returned, expected);
  EXPECT_EQ(CURRENT_GRAPH_NUMBER(), 1);
  EXPECT_NE(read_text(WORKING_FOLDER() + "second.grf").find("VECTOR"), std::string::npos);

  const auto commands = session.command_lines();
  for (const char* line : {"PRINT_GRAF", "SAVE_GRF_CLIP", "LOAD_GRAF missing.grf", "LOAD_GRAF two.grf",
                           "NEXT_GRAPH", "SAVE_GRF_ASCII second.grf", "PREVIOUS_GRAPH"})
    EXPECT_TRUE(contains(commands, line)) << line;
  EXPECT_FALSE(contains(commands, "LOAD_GRAF"));
  EXPECT_FALSE(contains(commands, "SAVE_GRF_ASCII"));
  const auto log = session.log_lines();
  for (const char* line : {"GRAPHIC FILE PRINTED", "SAVE THE GRAPHICS TO CLIPBOARD", "LOAD A GRAPHIC FILE missing.grf",
                           "READ FAILED", "LOAD A GRAPHIC FILE two.grf", "PROCEED TO THE NEXT GRAPH",
                           "SAVE THE GRAPHICS AS ASCII second.grf", "PROCEED TO THE PREVIOUS GRAPH"})
    EXPECT_TRUE(contains(log, line)) << line;
  EXPECT_EQ(std::count(log.begin(), log.end(), "READ FAILED"), 1);
}

// The graph's source opens in the editor window on the viewer's working copy
// of the loaded file, and the item is recorded; without a graph nothing opens.
TEST_F(GraphicsCommands, ViewSourceOpensTheLoadedGraphInTheEditor) {
  EXPECT_EQ(after_menu_item(kViewGraphSourceItem).kind, kEventKey);
  EXPECT_TRUE(asked_questions().empty());
  returned_lines("LOAD_GRAF two.grf\n");
  ASSERT_EQ(GRF_LOADED(), 1);
  EXPECT_EQ(after_menu_item(kEditGraphSourceItem).kind, kEventKey);
  const std::vector<std::string> asked = asked_questions();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], "Source Text Editor");
  EXPECT_NE(read_text(asked[1]).find("ALLOCATE"), std::string::npos);
  EXPECT_EQ(GRF_LOADED(), 1);
  const auto commands = session.command_lines();
  EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                          [](const std::string& line) { return line.rfind("!EDIT_GRF", 0) == 0; }),
            2);
  EXPECT_TRUE(contains(session.log_lines(), "GRAPHIC FILE EDITED"));
}

TEST_F(GraphicsCommands, MenuItemsAskForFilesAndRecordWhatTheyDid) {
  // A cancelled load dialog records the bare keyword and is handed back.
  queue_file_answer("");
  EXPECT_EQ(after_menu_item(kLoadGraphItem).value1, kLoadGraphItem);
  EXPECT_TRUE(contains(session.command_lines(), "LOAD_GRAF"));
  EXPECT_TRUE(contains(session.log_lines(), "LOAD A GRAPHIC FILE"));
  EXPECT_TRUE(contains(session.log_lines(), "READ FAILED"));

  queue_file_answer(WORKING_FOLDER() + "two.grf");
  EXPECT_EQ(after_menu_item(kOpenGraphButton).value1, kOpenGraphButton);
  EXPECT_EQ(GRF_LOADED(), 1);
  // A file of the working folder is recorded by its name there.
  EXPECT_TRUE(contains(session.command_lines(), "LOAD_GRAF two.grf"));

  const std::string saved = WORKING_FOLDER() + "saved.grf";
  queue_file_answer(saved);
  EXPECT_EQ(after_menu_item(kGraphAsciiItem).kind, kEventKey);
  EXPECT_TRUE(fs::exists(saved));
  EXPECT_TRUE(contains(session.command_lines(), "SAVE_GRF_ASCII saved.grf"));

  // The exports log their line and record nothing; the options dialog is cancelled.
  const auto recorded = session.command_lines().size();
  queue_box_answer(kAnswerCancel);
  EXPECT_EQ(after_menu_item(kCurrentGraphPostScriptItem).kind, kEventKey);
  EXPECT_TRUE(contains(session.log_lines(), "SAVE THE GRAPHICS AS POSTSCRIPT"));
  EXPECT_EQ(session.command_lines().size(), recorded);
}

TEST_F(GraphicsCommands, SavingOverAFileOfTheSessionIsRefused) {
  const std::string log_file = session_files().log_file;
  queue_box_answer(kAnswerYes);
  returned_lines("LOAD_GRAF two.grf\nSAVE_GRF_ASCII " + log_file + "\n");
  const std::string log = read_text(log_file);
  EXPECT_EQ(log.find("VECTOR"), std::string::npos);
  EXPECT_NE(log.find("SAVE_GRF_ASCII REFUSED: " + log_file), std::string::npos);
  EXPECT_FALSE(contains(session.command_lines(), "SAVE_GRF_ASCII " + log_file));
  ASSERT_FALSE(asked_questions().empty());
  EXPECT_EQ(asked_questions().front(), "Save As Refused");
}

// The file typed into an export's options dialog passes the name gate: the
// session's log, however the name reaches it, and a name with a line end are
// refused, and nothing is written; an ordinary name is written.
TEST_F(GraphicsCommands, AnExportToAFileOfTheSessionIsRefused) {
  returned_lines("LOAD_GRAF two.grf\n");
  const std::string log_file = session_files().log_file;
  fs::create_directories(WORKING_FOLDER() + "sub");
  fs::create_symlink(log_file, WORKING_FOLDER() + "log_link.ps");
  const struct {
    std::string name;
    bool written;
  } cases[] = {
      {log_file, false},
      {"sub/../" + fs::relative(log_file, WORKING_FOLDER()).string(), false},
      {"log_link.ps", false},
      {"two\nlines.ps", false},
      {"graph.ps", true},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const std::string before = read_text(log_file);
    set_hardcopy_dialog_answer([&row] {
      put_field_text(kHardcopyFileField, row.name);
      return true;
    });
    if (!row.written) queue_box_answer(kAnswerYes);  // the refusal's box (OK)
    EXPECT_EQ(after_menu_item(kCurrentGraphPostScriptItem).kind, kEventKey);
    set_hardcopy_dialog_answer(nullptr);
    EXPECT_EQ(read_text(log_file).substr(0, before.size()), before);
    EXPECT_EQ(read_text(log_file).find("%!PS"), std::string::npos);
    EXPECT_EQ(contains(session.log_lines(), "GRAPHICS WRITTEN TO " + row.name), row.written);
    if (row.written) {
      EXPECT_EQ(read_text(WORKING_FOLDER() + row.name).rfind("%!PS", 0), 0u);
    }
  }
}

// A print into a file (the print dialog's choice) passes the name gate as an
// export does: an ordinary file is written, the session's log is refused and
// keeps its bytes.
TEST_F(GraphicsCommands, PrintingTheGraphIntoAFileOfTheSessionIsRefused) {
  returned_lines("LOAD_GRAF two.grf\n");
  const std::string log_file = session_files().log_file;
  for (const auto& [name, written] : {std::pair{WORKING_FOLDER() + "graph.pdf", true}, std::pair{log_file, false}}) {
    SCOPED_TRACE(name);
    const std::string before = read_text(log_file);
    set_graph_print_pdf_file(name);
    queue_box_answer(kAnswerYes);  // the printer's dialog
    if (!written) queue_box_answer(kAnswerYes);  // the refusal's box (OK)
    returned_lines("PRINT_GRAF\n");
    set_graph_print_pdf_file("");
    EXPECT_EQ(read_text(log_file).substr(0, before.size()), before);
    EXPECT_EQ(read_text(log_file).find("%PDF"), std::string::npos);
    EXPECT_EQ(contains(asked_questions(), "Save As Refused"), !written);
    if (written) {
      EXPECT_EQ(read_text(name).rfind("%PDF", 0), 0u);
    }
  }
}

TEST(GraphicsCommandFile, TheProgramLoadsStepsSavesAndExits) {
  testing_shell::program_root root;
  const fs::path data = root.root / "data";
  write_text(data / "two.grf", kTwoGraphs);
  write_text(data / "run.bat",
             "SAVE_AS_CMD graph_session.bat\nSAVE_AS_LOG graph_session.log\n"
             "LOAD_GRAF two.grf\nNEXT_GRAPH\nSAVE_GRF_ASCII second.grf\nEXIT\n");
  root.run_command_file("run.bat");

  std::vector<std::string> commands = testing_shell::read_lines(data / "graph_session.bat");
  ASSERT_FALSE(commands.empty());
  commands.erase(commands.begin());  // the dated header
  std::erase_if(commands, [](const std::string& line) { return line.rfind("Algorithm ", 0) == 0; });
  const std::vector<std::string> expected = {"!cmd file = " + (data / "run.bat").string(),
                                             "SAVE_AS_CMD graph_session.bat",
                                             "SAVE_AS_LOG graph_session.log",
                                             "LOAD_GRAF two.grf",
                                             "NEXT_GRAPH",
                                             "SAVE_GRF_ASCII second.grf",
                                             "EXIT"};
  EXPECT_EQ(commands, expected);
  const auto log = testing_shell::read_lines(data / "graph_session.log");
  auto from = log.begin();
  for (const char* line : {"LOAD A GRAPHIC FILE two.grf", "PROCEED TO THE NEXT GRAPH",
                           "SAVE THE GRAPHICS AS ASCII second.grf"}) {
    from = std::find(from, log.end(), line);
    ASSERT_NE(from, log.end()) << "missing or out of order: " << line;
  }
  EXPECT_NE(read_text(data / "second.grf").find("VECTOR"), std::string::npos);
}

}  // namespace
}  // namespace tervalix
