// Text-file services. External editors, print commands and the terminal are
// started from an argument vector with the file as the last argument, so no
// file name ever passes through a shell, and the program waits for them.
#include "session/text_file_services.h"

#include <cstdlib>
#include <vector>

#include "platform/busy_wait.h"
#include "platform/files.h"
#include "platform/printing.h"
#include "platform/process.h"
#include "session/core/session.h"
#include "numeric_text/random.h"
#include "numeric_text/text_utils.h"
#include "session/folders.h"
#include "session/session_files.h"
#include "session/user_registry.h"
#include "session/user_teller.h"

namespace tervalix {

namespace {

constexpr double kHalfInchMm = 12.7;

// The PDF file the next printout goes to, when one is named.
struct printout_target {
  std::string pdf_file;
};

std::string& printout_pdf_file() { return session_part<printout_target>().pdf_file; }

// A name whose first character is a blank counts as no name: the user picks
// one. Returns "" when the dialog is cancelled. The current folder goes back
// to the working folder whenever the dialog was shown.
std::string file_or_users_choice(const std::string& file, const std::string& title) {
  if (!file.empty() && file[0] != ' ') return trim_right(file);
  return choose_file_in_working_folder({.kind = FileDialogRequest::kOpen,
                                        .title = title,
                                        .filters = "All files (*.*)|*.*|",
                                        .default_name = "*.*",
                                        .must_exist = false});
}

// Runs the program that the registry setting names, with the file as its last
// argument, visibly, waiting without a time limit. False when the setting is
// blank.
bool ran_configured_program(const std::string& setting, const std::string& file) {
  const std::string command = USER_REGISTRY_GET(setting);
  if (command.empty() || command[0] == ' ') return false;
  const std::vector<std::string> words = split_command_words(trim_right(command));
  if (words.empty()) return false;
  ProcessRequest request;
  request.set_arguments(program_arguments(words.front())
                            .options({words.begin() + 1, words.end()})
                            .name(file, "the file"));
  request.visible = true;
  // The user works in it: the windows keep painting but take no command.
  run_program_painting(request, BusyWaitKind::kUntilDone);
  return true;
}

}  // namespace

void EDIT_TEXT_FILE(const std::string& file, int show_name) {
  const std::string name = file_or_users_choice(file, "Select a file to edit");
  if (name.empty() || ran_configured_program("Editor", name)) return;
  edit_file_for_user(name, show_name != 0 ? "Text Editor - " + name : "Text Editor");
}

bool WRITE_PRINT_FILE(const std::string& caption1, const std::string& caption2, const std::string& file,
                      const std::string& print_file) {
  std::vector<std::string> lines;
  if (!read_file_lines(file, lines)) return false;
  std::string text;
  if (!trim(caption1).empty()) text += trim_right(caption1) + "\n";
  text += std::string("Software Version_") + kVersionStamp + "\n";
  if (!trim(caption2).empty()) text += trim_right(caption2) + "\n";
  text += "\n";
  for (const std::string& line : lines) text += trim_right(line) + "\n";
  return write_new_file(print_file, text);
}

bool PRINT_TEXT_FILE(const std::string& caption1, const std::string& caption2, const std::string& file) {
  const std::string name = file_or_users_choice(file, "Select a file to print");
  if (name.empty() || ran_configured_program("Printer", name)) return true;
  const std::string print_file = TEMP_FOLDER() + RANDOM_NAME_20() + ".txt";
  WRITE_KILL_FILE_LINE(print_file);
  if (!WRITE_PRINT_FILE(caption1, caption2, name, print_file)) return false;
  TextPrintOptions options;
  options.characters_per_line = 100;
  options.lines_per_page = 75;
  options.wrap_long_lines = true;
  options.left_offset_mm = kHalfInchMm;
  options.top_offset_mm = kHalfInchMm;
  options.pdf_file = printout_pdf_file();
  // The printer's options dialog comes first; a file is written without asking.
  if (!options.pdf_file.empty() || choose_printer()) print_text_file(print_file, options);
  delete_file(print_file);
  return true;
}

void set_printout_pdf_file(const std::string& path) { printout_pdf_file() = path; }

// The terminal is the registry's Terminal setting, else the desktop's
// x-terminal-emulator, else the first of the common terminals that starts.
void OPEN_COMMAND_PROMPT() {
  const char* path = std::getenv("PATH");
  ProcessRequest request;
  request.working_folder = WORKING_FOLDER();  // the terminal is a window of its own
  request.environment = {"PATH=" + std::string(path ? path : "") + ":" + ROOT_FOLDER()};
  std::vector<std::vector<std::string>> terminals;
  const std::string chosen = trim(USER_REGISTRY_GET("Terminal"));
  if (!chosen.empty()) terminals.push_back(split_command_words(chosen));
  for (const char* name : {"x-terminal-emulator", "gnome-terminal", "konsole", "xfce4-terminal", "mate-terminal",
                           "lxterminal", "xterm"})
    terminals.push_back({name});
  bool started = false;
  for (const std::vector<std::string>& terminal : terminals) {
    if (terminal.empty()) continue;
    request.set_arguments(program_arguments(terminal.front()).options({terminal.begin() + 1, terminal.end()}));
    if ((started = run_program_painting(request, BusyWaitKind::kUntilDone).started)) break;
  }
  if (!started)
    tell_user({kButtonsOk, kIconExclamation,
               "No terminal program could be started. Name one in the registry key Terminal, or install "
               "x-terminal-emulator or xterm.",
               "Command Shell"});
}

}  // namespace tervalix
