// The command interpreter of the program's batch work: scripts run through
// /bin/sh from an argument vector (the script is a file, never a string built
// into a command line), program instances run from their own argument vector.
#include "shell/command_interpreter.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace tervalix {

namespace {

ProcessResult run_and_wait(ProcessRequest request, const std::string& working_folder, bool visible) {
  request.working_folder = working_folder;
  request.visible = visible;
  request.wait = true;
  request.time_limit_seconds = -1;
  return run_program(request);
}

}  // namespace

ProcessResult run_command_script(const std::string& script, const std::string& working_folder, bool visible,
                                 std::function<bool()> between_looks) {
  ProcessRequest request;
  request.arguments = {"/bin/sh", script};
  request.cancel_requested = std::move(between_looks);
  return run_and_wait(request, working_folder, visible);
}

ProcessResult run_program_instance(const std::string& program, const std::string& command_file,
                                   const std::string& working_folder, std::function<bool()> between_looks) {
  ProcessRequest request;
  request.cancel_requested = std::move(between_looks);
  request.arguments = {program, "-@", command_file};
  // A seed fixed for this instance would give the new one the same scratch
  // names in the same temp folder: it draws its own. It runs unattended, on
  // the offscreen platform: its questions take their default answers into
  // its log, so it never waits for a user who is not watching it.
  request.environment = {"KZW_ARG0=" + program, "TERVALIX_SEED=", "QT_QPA_PLATFORM=offscreen"};
  return run_and_wait(request, working_folder, false);
}

namespace {

// The text as it is written inside single quotes: each single quote closes
// them, stands escaped and opens them again.
std::string within_single_quotes(const std::string& text) {
  std::string written;
  for (char c : text) written += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return written;
}

// Characters the shell takes as they are wherever they stand.
bool literal_everywhere(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || (c != '\0' && std::strchr("._/-+,:=@%^", c) != nullptr);
}

enum class shell_quoting { kNone, kSingle, kDouble, kNested };

struct shell_place {
  shell_quoting quoting = shell_quoting::kNone;
  bool escaped = false;  // a backslash stands just before
};

// Follows the words of a line, as the shell reads them, for the places whose
// text a shell reads once more: every argument of eval, and the command
// string of a shell started with -c (sh -c, bash -c, find's -exec sh -c ...),
// up to the end of the command. The arguments after a command string are
// passed on as they are.
class reparsed_places {
 public:
  // Whether the word being read is read once more.
  bool in_force() const { return after_eval_ || command_string_next_; }

  void end_word(std::string& word) {
    if (word.empty()) return;
    if (command_string_next_) {
      if (word[0] != '-') command_string_next_ = false;  // the command string ends
    } else if (word == "eval") {
      after_eval_ = true;
    } else if (shell_seen_ && is_command_option(word)) {
      command_string_next_ = true;
    }
    if (is_shell(word)) shell_seen_ = true;
    word.clear();
  }
  void end_command(std::string& word) {
    word.clear();
    *this = reparsed_places();
  }

 private:
  static bool is_shell(const std::string& word) {
    const std::string name = word.substr(word.rfind('/') + 1);
    for (const char* shell : {"sh", "bash", "dash", "ksh", "mksh", "zsh", "ash"})
      if (name == shell) return true;
    return false;
  }
  // A shell's option word holding c: -c, -ec, -xc ...
  static bool is_command_option(const std::string& word) {
    return word.size() >= 2 && word[0] == '-' && word[1] != '-' && word.find('c') != std::string::npos;
  }

  bool shell_seen_ = false;
  bool after_eval_ = false;
  bool command_string_next_ = false;
};

// Characters that end a word, or a command, where no quoting holds them.
bool ends_word(char c) { return c == ' ' || c == '\t' || c == '<' || c == '>'; }
bool ends_command(char c) { return c != '\0' && std::strchr(";|&()", c) != nullptr; }

// The quoting in force at position at of a line the shell reads; a place
// that a shell of the line reads again counts as nested.
shell_place shell_place_at(const std::string& line, std::size_t at) {
  shell_place place;
  reparsed_places reparsed;
  std::string word;
  for (std::size_t i = 0; i < at && i < line.size(); ++i) {
    const char c = line[i];
    if (place.escaped) {
      place.escaped = false;
      word += c;
    } else if (place.quoting == shell_quoting::kSingle) {
      if (c == '\'') place.quoting = shell_quoting::kNone;
      else word += c;
    } else if (c == '\\') {
      place.escaped = true;
    } else if (c == '`' || (c == '$' && i + 1 < line.size() && (line[i + 1] == '(' || line[i + 1] == '{'))) {
      place.quoting = shell_quoting::kNested;
      return place;
    } else if (c == '\'' && place.quoting == shell_quoting::kNone) {
      place.quoting = shell_quoting::kSingle;
    } else if (c == '"') {
      place.quoting = place.quoting == shell_quoting::kDouble ? shell_quoting::kNone : shell_quoting::kDouble;
    } else if (place.quoting == shell_quoting::kNone && ends_word(c)) {
      reparsed.end_word(word);
    } else if (place.quoting == shell_quoting::kNone && ends_command(c)) {
      reparsed.end_command(word);
    } else {
      word += c;
    }
  }
  if (reparsed.in_force()) place.quoting = shell_quoting::kNested;
  return place;
}

std::string quoted_for(shell_quoting quoting, const std::string& text) {
  std::string written;
  switch (quoting) {
    case shell_quoting::kSingle:
      return within_single_quotes(text);
    case shell_quoting::kDouble:
      for (char c : text) {
        if (std::strchr("$`\"\\", c) != nullptr && c != '\0') written += '\\';
        written += c;
      }
      return written;
    default:
      return text.empty() ? text : shell_quoted(text);
  }
}

}  // namespace

std::string shell_quoted(const std::string& text) { return "'" + within_single_quotes(text) + "'"; }

std::optional<std::string> shell_text_at(const std::string& line, std::size_t at, const std::string& value) {
  if (std::all_of(value.begin(), value.end(), literal_everywhere)) return value;
  const shell_place place = shell_place_at(line, at);
  if (place.quoting == shell_quoting::kNested) return std::nullopt;
  // A backslash just before makes the first character plain in every
  // quoting but single quotes (where it is plain already).
  if (place.escaped) return value.substr(0, 1) + quoted_for(place.quoting, value.substr(1));
  return quoted_for(place.quoting, value);
}

}  // namespace tervalix
