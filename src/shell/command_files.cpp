// The command-file stack. Each level holds one open file; NEXT_COMMAND_LINE
// reads the innermost one and falls back to the file that pushed it at its
// end. Lines keep at most 1024 characters after their leading blanks; a
// trailing carriage return and the leading blanks are dropped. A step that
// failed can end the run: the lines left then run only where they save the
// session files.
#include "shell/command_files.h"

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/named_files.h"
#include "platform/questions.h"
#include "session/core/session.h"
#include "numeric_text/descriptor_stream.h"
#include "numeric_text/text_utils.h"
#include "session/folders.h"
#include "session/menu_ids.h"
#include "session/session_files.h"
#include "session/termination.h"

namespace tervalix {

namespace {

struct open_command_file {
  std::string name;
  // The file that was opened, whatever its name leads to later (another
  // folder made current, the file replaced): judged by this and read through
  // the stream.
  file_identity identity;
  std::unique_ptr<descriptor_stream> stream;
  bool finished = false;  // its last line has been read
  int lines_read = 0;
};

struct step_failure {
  std::string cause;
  step_end end;
  std::string title;
};

// Where a command line came from, for the log.
struct line_place {
  std::string file;
  int line = 0;
};

// The session's command files: those open, nested, and what was read.
struct command_file_state {
  std::vector<open_command_file> stack;
  std::map<std::pair<std::uint64_t, std::uint64_t>, int> opens_of_file;  // by the file's identity
  line_place last_line_read;
  // The command line handed out last that no handler has recognised yet.
  std::optional<std::pair<line_place, std::string>> unclaimed_line;
  // A failed step ended the run: of the lines left, only those that save the
  // session files run, so that a log that tells of the failure is kept where
  // the files meant to keep it.
  bool run_ended = false;
  // The failures of the step being carried out, not yet judged.
  std::vector<step_failure> failures;
};

command_file_state& files() { return session_part<command_file_state>(); }

bool saves_a_session_file(const std::string& line) {
  return starts_with_keyword(line, "SAVE_AS_LOG") || starts_with_keyword(line, "SAVE_AS_CMD") ||
         starts_with_keyword(line, "SAVE_AS_BST");
}

void drop_innermost_file() { files().stack.pop_back(); }

// True when the file is open on the stack and still has lines to read: a
// file whose last line has been read (its last line may open it again) is
// done with, though it stays on the stack until the next read.
bool unfinished_file_is_open(const file_identity& file) {
  for (const auto& level : files().stack) {
    if (!level.finished && level.identity == file) return true;
  }
  return false;
}

// Leading blanks do not count against a line's length: a line is read this
// far, left-adjusted, and only then cut to kCommandLineLength.
constexpr std::size_t kLongestLineRead = 64 * kCommandLineLength;

// The byte-order mark some editors put before a UTF-8 text.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Reads the innermost file's next line; false at its end or on a read error.
// A byte-order mark before the first line is no part of it.
bool read_innermost_line(std::string& line) {
  open_command_file& level = files().stack.back();
  if (!read_text_line(*level.stream, line, kLongestLineRead)) return false;
  if (level.lines_read == 0 && line.starts_with(kByteOrderMark)) line.erase(0, kByteOrderMark.size());
  level.finished = level.stream->peek() == std::char_traits<char>::eof();
  files().last_line_read = {level.name, ++level.lines_read};
  return true;
}

}  // namespace

int command_file_depth() { return static_cast<int>(files().stack.size()); }

std::string NEXT_COMMAND_LINE() {
  judge_step_outcome();
  while (!files().stack.empty()) {
    std::string line;
    if (!read_innermost_line(line)) {
      drop_innermost_file();
      continue;
    }
    line = left_adjusted(line);
    if (line.size() > kCommandLineLength) line.resize(kCommandLineLength);
    line = trim_right(line);
    if (!line.empty() && line[0] == '!') continue;
    if (files().run_ended && !saves_a_session_file(line)) continue;
    return line;
  }
  files().run_ended = false;
  return std::string();
}

void await_command_handler(const std::string& line) { files().unclaimed_line.emplace(files().last_line_read, line); }

void claim_command_line() { files().unclaimed_line.reset(); }

bool recognises_command(std::string_view command_text, std::string_view keyword) {
  if (!starts_with_keyword(command_text, keyword)) return false;
  claim_command_line();
  return true;
}

std::string last_command_line_place() {
  return "line " + std::to_string(files().last_line_read.line) + " of command file " + files().last_line_read.file;
}

void log_unclaimed_command_line() {
  if (!files().unclaimed_line) return;
  const auto& [place, text] = *files().unclaimed_line;
  WRITE_LOG_LINE("Line " + std::to_string(place.line) + " of command file " + place.file +
                 " is no command and is skipped: " + text);
  files().unclaimed_line.reset();
}

void end_command_file_run() {
  if (files().stack.empty() || files().run_ended) return;
  WRITE_LOG_LINE("Command files ended: the run ended at " + last_command_line_place() +
                 "; of the lines left only those that save the session files are carried out");
  files().run_ended = true;
}

void fail_step(const std::string& cause, step_end end, const std::string& title) {
  files().failures.push_back({cause, end, title});
  // Counted at once: whatever ends the session before the loop judges the
  // step ends it as failed.
  note_failed_run();
}

void judge_step_outcome() {
  for (const std::string& cause : take_write_failures()) files().failures.push_back({cause, step_end::kRunGoesOn, ""});
  const std::vector<step_failure> failures = std::exchange(files().failures, {});
  for (const step_failure& failure : failures) {
    std::string line = failure.cause;
    for (char& c : line)  // one log line, whatever lines the box shows
      if (c == '\r' || c == '\n') c = ' ';
    const std::string place = files().stack.empty() ? std::string() : " at " + last_command_line_place();
    WRITE_LOG_LINE(std::string(kStepFailedLead) + place + ": " + line);
    if (failure.end == step_end::kRunGoesOn) continue;
    end_command_file_run();
    if (!failure.title.empty()) message_box(kButtonsOk, kIconStop, failure.cause, failure.title);
  }
}

void end_run_after_failed_step(const std::string& text, const std::string& title) {
  fail_step(text, step_end::kRunEnds, title);
  judge_step_outcome();  // at once: the box belongs to the step that failed
}

namespace {

// The count of opens of the file, however it was named.
int& opens_of(const file_identity& file) { return files().opens_of_file[{file.device, file.inode}]; }

// A file that calls itself, directly or through others, would open without
// end: a file open on the stack is not opened again. Files that call the
// next ones repeatedly would multiply the runs of the last: a file is opened
// a bounded number of times. A file the session writes (its log, its
// history) would hand back as commands the lines its own run adds to it.
// "" when the file may be opened.
std::string refusal_of(const std::string& name, const file_identity& file) {
  if (unfinished_file_is_open(file)) return "Refused command file = " + name + ", it is open already";
  if (const std::string held = session_file_held(file); !held.empty())
    return "Refused command file = " + name + ", it is " + held + ", which this session writes";
  if (opens_of(file) >= kMostOpensOfOneFile)
    return "Refused command file = " + name + ", the session has run it " + std::to_string(kMostOpensOfOneFile) +
           " times";
  return "";
}

}  // namespace

bool OPEN_COMMAND_FILE(const std::string& name) {
  const std::string trimmed = trim_right(name);
  if (refused_name(trimmed)) {
    fail_step("the name of the command file holds a control character");
    return false;
  }
  const bool too_deep = command_file_depth() >= kMaxCommandFiles;
  // Opened once: what is judged below and read later is this file, whatever
  // its name leads to by then.
  auto stream = std::make_unique<descriptor_stream>(too_deep ? -1 : open_regular_file_for_reading(trimmed));
  if (const std::optional<file_identity> file = descriptor_identity(stream->descriptor())) {
    const std::string refusal = refusal_of(trimmed, *file);
    if (!refusal.empty()) {
      WRITE_LOG_LINE(refusal);
      fail_step(refusal);
      return false;
    }
    files().stack.push_back({trimmed, *file, std::move(stream), false, 0});
    ++opens_of(*file);
    WRITE_COMMAND_FILE_LINE("!cmd file = " + trimmed);
    return true;
  }
  WRITE_LOG_LINE("Could not open command file = " + trimmed +
                 (too_deep ? ", command files nest at most " + std::to_string(kMaxCommandFiles) + " deep" : ""));
  fail_step(std::string(too_deep ? "the command files nest too deep to open " : "could not open the command file ") +
            trimmed);
  return false;
}

int CUT_QUOTED_WORD(std::string& source, std::string& word, std::size_t word_length) {
  word.clear();
  bool single_quoted = false;
  bool double_quoted = false;
  for (std::size_t i = 0; i < source.size(); ++i) {
    const char c = source[i];
    if (!single_quoted && !double_quoted && c == ' ') return static_cast<int>(i + 1);
    if (c == '\'') {
      single_quoted = !single_quoted;
    } else if (c == '"') {
      double_quoted = !double_quoted;
    } else {
      if (word.size() >= word_length) return static_cast<int>(i + 1);
      word.push_back(c);
    }
    source[i] = ' ';
  }
  return static_cast<int>(source.size() + 1);
}

bool command_file_is_open(const file_identity& file) {
  for (const auto& level : files().stack) {
    if (level.identity == file) return true;
  }
  return false;
}

int HANDLE_RUN_COMMAND_FILE(int& /*event_type*/, Event& event_message, std::string& command_text) {
  if (!command_text.empty() && command_text[0] == '@') {
    std::string rest = left_adjusted(command_text.substr(1));
    std::string name;
    int kind = kWordNone;
    SPLIT_FIRST_WORD(rest, name, kind);
    OPEN_COMMAND_FILE(name);
    return 1;
  }
  if (event_message.value1 != kFileRunBatchItem && event_message.value1 != kToolsRunBatchItem) return 0;
  const std::string chosen = choose_file_in_working_folder({.kind = FileDialogRequest::kOpen,
                                                            .title = "Select the batch command file",
                                                            .filters = "Batch Files (*.bat)|*.bat|All Files (*.*)|*.*|",
                                                            .default_name = WORKING_FOLDER() + "*.bat"});
  if (chosen.empty()) return 0;
  OPEN_COMMAND_FILE(chosen);
  return 1;
}

}  // namespace tervalix
