// DEL, COPY and the copies of the session files, and DOS. Names come from the
// user's own command file: a '\' in them is read as '/', words are cut with
// quotes grouping blanks. Each command is recorded and logged once. Failures
// that will not go away (a missing source or folder, no permission) are
// reported at once; others are retried a few times with growing waits.
#include "shell/file_system_commands.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "platform/busy_wait.h"
#include "platform/files.h"
#include "platform/named_files.h"
#include "platform/questions.h"
#include "session/core/session.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/line_filler.h"
#include "numeric_text/random.h"
#include "numeric_text/text_utils.h"
#include "session/folders.h"
#include "session/session_files.h"
#include "shell/command_files.h"
#include "shell/command_interpreter.h"
#include "shell/file_name_gate.h"

namespace tervalix {

namespace {

// What the session's copies and pauses use in place of the file system and
// the clock (tests put their own).
struct file_system_stand_ins {
  std::function<bool(const std::string&, const std::string&)> file_copier;
  std::function<void(int)> pause_hook;
};
file_system_stand_ins& stand_ins() { return session_part<file_system_stand_ins>(); }

struct copy_command {
  const char* keyword;          // the trailing blank is part of it
  const char* record_keyword;   // how the line is recorded and logged
  std::string (*session_file)();  // nullptr: the source is the first word
  const char* missing_message;  // logged when the destination did not appear
};

const copy_command kCopyCommands[] = {
    {"COPY ", "copy ", nullptr, "Did not copy!"},
    {"COPY_LOG ", "COPY_LOG ", [] { return session_files().log_file; }, "LOG file did not copy!"},
    {"COPY_BST ", "COPY_BST ", [] { return session_files().answer_file; }, "BST file did not copy!"},
    {"COPY_CMD ", "COPY_CMD ", [] { return session_files().command_file; }, "CMD file did not copy!"},
    {"COPY_GRF ", "COPY_GRF ", [] { return session_files().graphics_file; }, "GRF file did not copy!"},
};

constexpr const char* kDeleteFailed = "delete failed!";

// The rest of the command line from the given 1-based character on.
std::string argument_text(const std::string& command_text, std::size_t first_character) {
  return command_text.size() < first_character ? std::string()
                                               : left_adjusted(command_text.substr(first_character - 1));
}

std::string cut_word(std::string& arguments) {
  std::string word;
  CUT_QUOTED_WORD(arguments, word);
  arguments = left_adjusted(arguments);
  return trim_right(word);
}

bool has_wildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

// The folder of a name (ending in '/', "./" when it has none) and the rest.
std::pair<std::string, std::string> split_folder(const std::string& name) {
  const auto last = name.rfind('/');
  if (last == std::string::npos) return {"./", name};
  return {name.substr(0, last + 1), name.substr(last + 1)};
}

// How a record names a file, so that its replay cuts the same word again (a
// cut word never holds a quote): the copies always in double quotes, DEL in
// them only when the name holds a blank, so that its records without blanks
// read as they always did.
std::string in_double_quotes(const std::string& name) { return "\"" + name + "\""; }
std::string recorded_name(const std::string& name) {
  return name.find(' ') == std::string::npos ? name : in_double_quotes(name);
}

void record_and_log(const std::string& line) {
  WRITE_COMMAND_FILE_LINE(line);
  WRITE_LOG_LINE(line);
}

void report_failure(const std::string& message, const std::string& reason) {
  WRITE_LOG_LINE(message);
  WRITE_LOG_LINE("  " + reason);
  message_box(kButtonsOk, kIconExclamation, message + "\n" + reason, "File Command Failed");
  fail_step(message + " " + reason);
}

bool copy_one(const std::string& from, const std::string& to) {
  const auto& copier = stand_ins().file_copier;
  return copier ? copier(from, to) : copy_file(from, to);
}

struct copy_plan {
  std::vector<std::pair<std::string, std::string>> copies;  // source, target
  std::string problem;  // why the copy cannot succeed; "" when it may
};

// The sources a name stands for: the file itself, or every match of a
// wildcard name in its folder.
std::vector<std::string> matching_sources(const std::string& source) {
  if (!has_wildcard(source)) return {source};
  const auto [folder, pattern] = split_folder(source);
  std::vector<std::string> sources;
  for (const std::string& name : list_files(folder, pattern)) sources.push_back(folder + name);
  return sources;
}

std::string target_problem(const std::string& source, const std::string& target) {
  if (const std::string held = session_file_named(target); !held.empty())
    return "The destination " + target + " is " + held + ", which this session holds.";
  const std::string folder = split_folder(target).first;
  if (!folder_exists(folder)) return "The folder " + folder + " does not exist.";
  if (access(path_in_session_folder(folder).c_str(), W_OK) != 0) return "No permission to write into " + folder;
  if (file_exists(target) && access(path_in_session_folder(target).c_str(), W_OK) != 0)
    return "No permission to replace " + target;
  if (file_exists(target) && same_file(source, target)) return "The source and the destination are the same file.";
  return std::string();
}

copy_plan plan_copy(const std::string& source, const std::string& destination) {
  copy_plan plan;
  if (source.empty()) {
    plan.problem = "No source file was named.";
    return plan;
  }
  const std::vector<std::string> sources = matching_sources(source);
  if (sources.empty()) plan.problem = "No file matches " + source;
  const bool into_folder = folder_exists(destination) || destination.back() == '/';
  if (sources.size() > 1 && !into_folder) plan.problem = "Several files can only be copied into a folder.";
  for (const std::string& from : sources) {
    if (!plan.problem.empty()) break;
    if (!file_exists(from)) {
      plan.problem = "The file " + from + " does not exist.";
      break;
    }
    if (access(path_in_session_folder(from).c_str(), R_OK) != 0) {
      plan.problem = "No permission to read " + from;
      break;
    }
    std::string target = destination;
    if (into_folder) target += (target.back() == '/' ? "" : "/") + split_folder(from).second;
    plan.problem = target_problem(from, target);
    plan.copies.emplace_back(from, target);
  }
  return plan;
}

// One try of every copy: logs what failed and answers whether all are done.
bool try_copies(const copy_plan& plan, const copy_command& command) {
  bool copied = true;
  int system_error = 0;
  for (const auto& [from, to] : plan.copies) {
    errno = 0;
    if (!copy_one(from, to)) {
      copied = false;
      system_error = errno;
    }
  }
  for (const auto& copy : plan.copies) {
    if (file_exists(copy.second)) continue;
    WRITE_LOG_LINE(command.missing_message);
    return false;
  }
  if (!copied) log_file_error(system_error);
  return copied;
}

void run_copy(const copy_command& command, std::string arguments) {
  const std::string source_word = command.session_file ? command.session_file() : cut_word(arguments);
  std::string destination_word = cut_word(arguments);
  if (destination_word.empty()) destination_word = "./";
  if (name_refused(command.record_keyword, source_word) || name_refused(command.record_keyword, destination_word))
    return;
  const std::string quoted_destination = in_double_quotes(destination_word);
  record_and_log(command.session_file ? command.record_keyword + quoted_destination
                                      : command.record_keyword + in_double_quotes(source_word) + " " + quoted_destination);
  const copy_plan plan = plan_copy(name_read_as_path(source_word), name_read_as_path(destination_word));
  if (!plan.problem.empty()) {
    report_failure(command.missing_message, plan.problem);
    return;
  }
  for (int k = 1; k <= kFileCommandTries; ++k) {
    if (try_copies(plan, command)) return;
    if (k < kFileCommandTries) RANDOM_WAIT(100 * k + 200);
  }
  report_failure(command.missing_message, "The copy still failed after " + std::to_string(kFileCommandTries) + " tries.");
}

// True while a file the name stands for exists.
bool delete_remains(const std::string& name) {
  if (!has_wildcard(name)) return file_exists(name);
  const auto [folder, pattern] = split_folder(name);
  return !list_files(folder, pattern).empty();
}

void delete_once(const std::string& name) {
  if (!has_wildcard(name)) {
    delete_file(name);
    return;
  }
  const auto [folder, pattern] = split_folder(name);
  delete_matching_files(folder, pattern);
}

void run_delete(std::string arguments) {
  const std::string word = cut_word(arguments);
  if (name_refused("del", word)) return;
  record_and_log("del " + recorded_name(word));
  const std::string name = name_read_as_path(word);
  if (name.empty()) {
    report_failure(kDeleteFailed, "No file name was given.");
    return;
  }
  if (folder_exists(name)) {
    report_failure(kDeleteFailed, name + " is a folder, not a file.");
    return;
  }
  if (!delete_remains(name)) {
    report_failure(kDeleteFailed, "No file matches " + name + ".");
    return;
  }
  for (const std::string& match : matching_sources(name)) {
    if (const std::string held = session_file_removed_by(match); !held.empty()) {
      report_failure(kDeleteFailed, match + " is " + held + ", which this session holds; nothing was deleted.");
      return;
    }
  }
  const std::string folder = split_folder(name).first;
  if (access(path_in_session_folder(folder).c_str(), W_OK) != 0) {
    report_failure(kDeleteFailed, "No permission to delete files in " + folder);
    return;
  }
  for (int k = 1; k <= kFileCommandTries; ++k) {
    delete_once(name);
    if (!delete_remains(name)) return;
    WRITE_LOG_LINE(kDeleteFailed);
    if (k < kFileCommandTries) RANDOM_WAIT(100 * k + 200);
  }
  report_failure(kDeleteFailed, "The file still exists after " + std::to_string(kFileCommandTries) + " tries.");
}

// Writes the line and "exit" into a scratch script, runs it visibly in the
// current folder and waits for its end; its outcome is not looked at. The
// script is created exclusively in a new folder of the temp folder that only
// this user may enter, so no one can put a file of their own in its place or
// make the program write through a link. The folder is held while the script
// runs, so that the start of a later session removes it when this one is
// killed meanwhile; the script is in the kill list for a session that a
// signal ends meanwhile.
void run_dos_line(const std::string& command_text) {
  const auto dos_failed = [](const std::string& cause) {
    WRITE_LOG_LINE("DOS: " + cause);
    fail_step("DOS: " + cause);
  };
  const held_private_folder folder(TEMP_FOLDER(), kCommandScriptFolderPrefix);
  if (folder.path().empty()) return dos_failed("no folder for the script could be made in " + TEMP_FOLDER());
  const std::string script = folder.path() + RANDOM_NAME_20() + ".bat";
  // The line passes the filler: a line end, NUL or other control character
  // would hand the shell lines the line does not show.
  const std::string line = trim_right(argument_text(command_text, 5));
  if (const std::string refusal = line_refusal(line, 1, "the DOS command", "the DOS script " + script);
      !refusal.empty()) {
    return dos_failed(refusal);
  }
  WRITE_KILL_FILE_LINE(script);
  if (!write_new_file(script, line + "\nexit\n")) return dos_failed("the script " + script + " could not be written");
  record_and_log(trim_right(command_text));
  // The user works in the script's terminal: the windows keep painting and
  // take no command until it ends.
  busy_wait wait(BusyWaitKind::kUntilDone);
  run_command_script(script, "", true, [&wait] { return wait.cancel_requested(); });
}

}  // namespace

int COPY_DELETE_COMMAND(int& /*event_type*/, Event& /*event_message*/, std::string& command_text) {
  // The keywords end in a blank that a line ending at the keyword lacks.
  const std::string padded = command_text + ' ';
  if (starts_with_keyword(padded, "DEL ")) {
    run_delete(argument_text(padded, 4));
    return 1;
  }
  for (const copy_command& command : kCopyCommands) {
    if (!starts_with_keyword(padded, command.keyword)) continue;
    run_copy(command, argument_text(padded, std::string(command.keyword).size()));
    return 1;
  }
  if (starts_with_keyword(command_text, "DOS")) {
    run_dos_line(command_text);
    return 1;
  }
  return 0;
}

void log_file_error(int system_error) {
  WRITE_LOG_LINE(format_values("(A,5I5)", std::string("  error ="), 13, 0, system_error, 0, 0));
}

void RANDOM_WAIT(int t) { pause_hundredths(static_cast<int>(t + t * UNIFORM_RANDOM() * 0.5)); }

void pause_hundredths(int hundredths) {
  if (const auto& hook = stand_ins().pause_hook) {
    hook(hundredths);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(10 * hundredths));
}

void set_file_copier(std::function<bool(const std::string&, const std::string&)> copier) {
  stand_ins().file_copier = std::move(copier);
}

void set_pause_hook(std::function<void(int)> hook) { stand_ins().pause_hook = std::move(hook); }

}  // namespace tervalix
