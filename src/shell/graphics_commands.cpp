// The shell's commands on the graph shown in the main window: load a graphics
// file, step to the next or previous graph, edit its source, print it, save it
// as a graphics command file, export it (PostScript, PCX/BMP/PNG, metafile)
// or copy it to the clipboard. Each records its replayable line in the
// session command file and logs what it did; the work itself is the viewer's.
#include <algorithm>
#include <optional>
#include <vector>

#include "graphics/graph_export.h"
#include "graphics/grf_viewer.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/main_window.h"
#include "platform/questions.h"
#include "numeric_text/text_utils.h"
#include "session/folders.h"
#include "session/menu_ids.h"
#include "session/session_files.h"
#include "shell/command_files.h"
#include "shell/common_commands.h"
#include "shell/file_name_gate.h"

namespace tervalix {

namespace {

// What a print or an export of the graph met, told in its box: the step failed.
void show_problem(const std::optional<graph_export_problem>& problem) {
  // An empty problem means the print or export went through, so no box appears and the step is not
  // failed.
  if (!problem) return;
  message_box(kButtonsOk, problem->icon, problem->words.text, problem->words.title);
  fail_step(problem->words.title + ": " + problem->words.text);
}

// Shared by the menu and the typed command. The gate comes first, so a refused name leaves no line
// in the command file and nothing is written. A save that passes the gate is recorded before it is
// tried, so the line stays even when the save then fails.
void save_graph_ascii(const std::string& name) {
  if (output_name_refused("SAVE_GRF_ASCII", name)) return;
  WRITE_COMMAND_FILE_LINE("SAVE_GRF_ASCII " + name_for_history(name));
  WRITE_LOG_LINE("SAVE THE GRAPHICS AS ASCII " + name);
  // Without a loaded graph SAVE_GRF is never called, so a file already under that name is not
  // touched from here.
  if (!GRF_LOADED()) {
    WRITE_LOG_LINE("GRAPHIC FILE NOT SAVED: NO GRAPH IS LOADED");
    fail_step("SAVE_GRF_ASCII " + name + ": no graph is loaded, nothing was saved");
  } else if (SAVE_GRF(name)) show_status_message("Graph saved as " + name);
  else report_failed_write(name);
}

void save_graph_ascii_from_dialog() {
  const std::string chosen =
      choose_file_in_working_folder({.kind = FileDialogRequest::kSave,
                                     .title = "Select a name for the ASCII Graphics file",
                                     .filters = "ASCII Graphic Files (*.grf)|*.grf|All Files (*.*)|*.*|",
                                     .default_name = WORKING_FOLDER() + "*.grf"});
  // An empty answer from the dialog ends the command with nothing recorded, logged or failed.
  if (!chosen.empty()) save_graph_ascii(chosen);
}

// 1 when the graphics file was loaded; a failed load is logged and passed
// on, and a failed step unless no file was chosen.
int load_result(const std::string& name, int failed) {
  // The viewer reports success as 0, while the handlers answer 1 for it, so the value is turned
  // round here.
  if (failed == 0) return 1;
  WRITE_LOG_LINE("READ FAILED");
  if (!name.empty()) fail_step("LOAD_GRAF " + name + ": the graphics file could not be loaded");
  return 0;
}

// The typed command calls this before loading, the menu only after SHOW_GRF_FILE, because the name
// is not known until then.
void record_load(const std::string& name) {
  WRITE_COMMAND_FILE_LINE("LOAD_GRAF " + name_for_history(name));
  WRITE_LOG_LINE("LOAD A GRAPHIC FILE " + name);
}

}  // namespace

int HANDLE_EDIT_GRAPHICS_FILE(int& /*event_type*/, Event& event_message, std::string& /*command_text*/) {
  if (!is_menu_item(event_message, {kViewGraphSourceItem, kEditGraphSourceItem})) return 0;
  WRITE_COMMAND_FILE_LINE("!EDIT_GRF ");
  WRITE_LOG_LINE("GRAPHIC FILE EDITED");
  // Taken before the editor runs, so that the dialog current at that moment can be brought back
  // afterwards; 0 stands for none. If it can no longer be selected, it is not shown.
  const int dialog = current_dialog();
  EDIT_GRF_FILE();
  if (dialog != 0 && select_dialog(dialog)) show_dialog();
  return 1;
}

// Answers 0 without recording anything unless a print item or the typed keyword asks for it; after
// that it answers 1 even when printing met a problem.
int HANDLE_PRINT_GRAPH(int& /*event_type*/, Event& event_message, std::string& command_text) {
  if (!is_menu_item(event_message, {kPrintGraphItem, kCurrentGraphPrintItem, kPrintGraphButton}) &&
      !starts_with_keyword(command_text, "PRINT_GRAF"))
    return 0;
  WRITE_COMMAND_FILE_LINE("PRINT_GRAF");
  WRITE_LOG_LINE("GRAPHIC FILE PRINTED");
  // PRINT_PLOT gets the name gate as a callback that answers true for a refused file name, because
  // no name is known at this point.
  show_problem(PRINT_PLOT([](const std::string& file) { return output_name_refused("PRINT_GRAF", file); }));
  return 1;
}

// The menu items are tested first, so the command text counts only when the event is not one of
// them.
int HANDLE_SAVE_GRAPH_ASCII(int& /*event_type*/, Event& event_message, std::string& command_text) {
  if (is_menu_item(event_message, {kGraphAsciiItem, kCurrentGraphAsciiItem, kSaveGraphButton})) {
    save_graph_ascii_from_dialog();
    return 1;
  }
  if (!starts_with_keyword(command_text, "SAVE_GRF_ASCII")) return 0;
  const std::string name = text_after_keyword(command_text, "SAVE_GRF_ASCII");
  // A keyword without a name still counts as handled: the step fails and the answer is 1.
  if (!name.empty()) save_graph_ascii(name);
  else fail_step("SAVE_GRF_ASCII names no file: nothing was saved");
  return 1;
}

// Works from menu items alone. It writes a log line but no command file line of its own.
int HANDLE_EXPORT_GRAPH(int& /*event_type*/, Event& event_message, std::string& /*command_text*/) {
  struct export_item {
    std::vector<int> items;
    int driver;
    const char* log_line;
  };
  static const export_item kExports[] = {
      {{kGraphPostScriptItem, kCurrentGraphPostScriptItem}, kPostScriptDriver, "SAVE THE GRAPHICS AS POSTSCRIPT "},
      {{kGraphRasterItem}, kBitmapDriver, "SAVE THE GRAPHICS AS PCX/BMP/PNG "},
      {{kGraphWmfItem, kCurrentGraphWmfItem}, kMetafileDriver, "SAVE THE GRAPHICS AS WMF "},
  };
  // The first row holding the item decides the driver and log line: kGraphRasterItem, for example,
  // skips the PostScript row and runs kBitmapDriver. A new format needs only a new row.
  for (const export_item& item : kExports) {
    if (!is_menu_item(event_message, item.items)) continue;
    WRITE_LOG_LINE(item.log_line);
    show_problem(
        HC_PLOT(item.driver, 0, [](const std::string& file) { return output_name_refused("Save Graph", file); }));
    return 1;
  }
  return 0;
}

int HANDLE_COPY_GRAPH_TO_CLIPBOARD(int& /*event_type*/, Event& event_message, std::string& command_text) {
  if (!is_menu_item(event_message, {kGraphClipboardItem, kCurrentGraphClipboardItem, kClipboardButton}) &&
      !starts_with_keyword(command_text, "SAVE_GRF_CLIP"))
    return 0;
  WRITE_COMMAND_FILE_LINE("SAVE_GRF_CLIP ");
  WRITE_LOG_LINE("SAVE THE GRAPHICS TO CLIPBOARD ");
  // Uses the same driver as the metafile export, but with 1 as second argument instead of 0, and
  // hands over no name gate.
  show_problem(HC_PLOT(kMetafileDriver, 1));
  return 1;
}

// The answer 0 covers more than an unknown command: a missing name, a refused name and a failed
// load give it too.
int HANDLE_LOAD_GRAPHICS_FILE(int& /*event_type*/, Event& event_message, std::string& command_text) {
  if (is_menu_item(event_message, {kLoadGraphItem, kOpenGraphButton})) {
    std::string name;
    int failed = 0;
    SHOW_GRF_FILE(name, failed);
    record_load(trim(name));
    return load_result(trim(name), failed);
  }
  if (!recognises_command(command_text, "LOAD_GRAF")) return 0;
  std::string name = text_after_keyword(command_text, "LOAD_GRAF");
  if (name.empty()) {
    fail_step("LOAD_GRAF names no file: nothing was loaded");
    return 0;
  }
  // Must stay ahead of record_load, since a line break in the name would add lines of its own to
  // the history.
  if (name_refused("LOAD_GRAF", name)) return 0;
  record_load(name);
  int failed = 0;
  SHOW_GRF_FILE(name, failed);
  return load_result(name, failed);
}

// A menu or button step records the same keyword as a typed one, so pressing kNextGraphButton
// leaves "NEXT_GRAPH " in the command file. The show functions return nothing, so the answer is 1
// whether or not the graph changed.
int HANDLE_STEP_GRAPH(int& /*event_type*/, Event& event_message, std::string& command_text) {
  struct step {
    std::vector<int> items;
    const char* keyword;
    const char* log_line;
    void (*show)();
  };
  static const step kSteps[] = {
      {{kNextGraphItem, kNextGraphButton}, "NEXT_GRAPH", "PROCEED TO THE NEXT GRAPH", NEXT_GRAPH_SHOW},
      {{kPreviousGraphItem, kPreviousGraphButton}, "PREVIOUS_GRAPH", "PROCEED TO THE PREVIOUS GRAPH",
       PREVIOUS_GRAPH_SHOW},
  };
  for (const step& s : kSteps) {
    if (!is_menu_item(event_message, s.items) && !starts_with_keyword(command_text, s.keyword)) continue;
    WRITE_COMMAND_FILE_LINE(std::string(s.keyword) + " ");
    WRITE_LOG_LINE(s.log_line);
    s.show();
    return 1;
  }
  return 0;
}

}  // namespace tervalix
