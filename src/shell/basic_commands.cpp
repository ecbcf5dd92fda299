// The small common commands of the File and Tools menus: exit, change of the
// working folder, command prompt, editing and printing a text file, the
// graphics initialisation file and the calculator.
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/questions.h"
#include "numeric_text/text_utils.h"
#include "session/folders.h"
#include "session/menu_ids.h"
#include "session/session_files.h"
#include "session/text_file_services.h"
#include "session/user_registry.h"
#include "shell/command_files.h"
#include "shell/common_commands.h"
#include "shell/common_dispatcher.h"
#include "shell/file_name_gate.h"

namespace tervalix {

namespace {

// Records and logs the working folder as a replayable "CD" line.
void record_working_folder() {
  const std::string line = "CD \"" + WORKING_FOLDER() + "\"";
  WRITE_COMMAND_FILE_LINE(line);
  WRITE_LOG_LINE(line);
}

// The first word after a keyword; a word in double quotes may hold blanks.
std::string first_word_after(const std::string& command_text, std::string_view keyword) {
  std::string rest = text_after_keyword(command_text, keyword);
  std::string word;
  int kind = kWordNone;
  SPLIT_FIRST_WORD(rest, word, kind);
  return word;
}

}  // namespace

int HANDLE_EXIT(int& event_type, Event& event_message, std::string& command_text) {
  if (starts_with_keyword(command_text, "exit")) end_session_by_exit();
  if (!is_menu_item(event_message, {kExitItem, kExitButton}) && event_type != kEventCloseRequest) return 0;
  if (message_box(kButtonsOkCancel, kIconNone, "Are You Sure?", "Terminate the Program", 1) == kAnswerYes) {
    end_session_by_exit();
  }
  return 0;
}

int HANDLE_CHANGE_FOLDER(int& /*event_type*/, Event& event_message, std::string& command_text) {
  if (starts_with_keyword(command_text, "cd")) {
    const std::string folder = first_word_after(command_text, "cd");
    // The lines after a CD work in the folder it names: in the folder before
    // they would read and write other files.
    if (!MAKE_DEFAULT_FOLDER(folder, "N")) {
      fail_step("CD " + folder + ": the working folder could not be changed to it (it stays " + WORKING_FOLDER() +
                    "), so the command file ends here rather than work in the folder before.",
                step_end::kRunEnds);
    }
    record_working_folder();
    return 1;
  }
  if (!is_menu_item(event_message, {kFileChangeFolderItem, kToolsChangeFolderItem})) return 0;
  const std::string folder = select_folder("Select the New Default Folder", WORKING_FOLDER());
  if (folder.empty()) return 0;
  MAKE_DEFAULT_FOLDER(folder, "?");
  record_working_folder();
  return 1;
}

int HANDLE_COMMAND_PROMPT(int& /*event_type*/, Event& event_message, std::string& /*command_text*/) {
  if (!is_menu_item(event_message, {kCommandShellItem, kCommandPromptButton})) return 0;
  OPEN_COMMAND_PROMPT();
  WRITE_COMMAND_FILE_LINE("!SHELL");
  WRITE_LOG_LINE("!SHELL");
  return 1;
}

int HANDLE_EDIT_TEXT_FILE(int& /*event_type*/, Event& event_message, std::string& /*command_text*/) {
  if (event_message.value1 != kEditTextFileItem) return 0;
  std::string file_name;
  EDIT_TEXT_FILE(file_name, 1);
  return 1;
}

int HANDLE_EDIT_GRAPHICS_INITIALISATION(int& /*event_type*/, Event& event_message,
                                        std::string& /*command_text*/) {
  if (event_message.value1 != kEditGraphInitItem) return 0;
  std::string file_name = SYSTEM_FOLDER() + "grf_view.ini";
  EDIT_TEXT_FILE(file_name, 1);
  return 1;
}

int HANDLE_PRINT_TEXT_FILE(int& /*event_type*/, Event& event_message, std::string& command_text) {
  if (starts_with_keyword(command_text, "print")) {
    std::string file_name = first_word_after(command_text, "print");
    if (!name_refused("PRINT", file_name) && !PRINT_TEXT_FILE(file_name, " ", file_name))
      fail_step("print " + file_name + ": the file could not be read, nothing was printed");
    return 1;
  }
  if (event_message.value1 != kPrintTextFileItem) return 0;
  std::string file_name;
  PRINT_TEXT_FILE("", " ", file_name);
  return 1;
}

// The desktop's calculator, started and left to run by itself; the user is
// told when none of them is installed.
int HANDLE_CALCULATOR(int& /*event_type*/, Event& event_message, std::string& /*command_text*/) {
  if (event_message.value1 != kCalculatorItem) return 0;
  const char* const calculators[] = {"gnome-calculator", "kcalc", "galculator", "xcalc"};
  for (const char* program : calculators) {
    ProcessRequest request;
    request.set_arguments(program_arguments(program));
    request.wait = false;
    // A calculator shows its own window: in a terminal, the terminal would
    // start where the calculator is missing, and the next one never be tried.
    request.visible = false;
    if (run_program(request).started) return 1;
  }
  message_box(kButtonsOk, kIconInformation,
              "No calculator is installed.\rInstall one of gnome-calculator, kcalc, galculator or xcalc.",
              "Calculator");
  return 1;
}

}  // namespace tervalix
