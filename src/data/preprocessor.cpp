// The line preprocessor of the native mode data files. One file (with the
// files it includes) is preprocessed at a time; the module owns the include
// stack, the macro table and the conditional state. Directive lines begin
// with '#' in column 1 and are never delivered (unless verbose mode shows
// them as comment lines); every other line of a branch that is on is
// macro-substituted and delivered. Errors are delivered as comment lines
// "pp error: ..." and counted for PRE_PROC_CLOSE: an error in the main file
// quotes its line, one in an included file names the file and the line and
// quotes nothing of it. Every file is opened once, judged on that descriptor
// and read through it.
#include "data/preprocessor.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "data/core/line_text.h"
#include "platform/files.h"
#include "platform/named_files.h"
#include "session/core/session.h"
#include "numeric_text/descriptor_stream.h"
#include "numeric_text/number_reader.h"
#include "numeric_text/number_text.h"
#include "numeric_text/text_utils.h"

namespace tervalix {
namespace {

constexpr std::size_t kLineLength = 1024;
constexpr std::size_t kNameLength = 50;
constexpr int kMaxIncludeLevels = 20;
// Includes of one read, nested or one after the other. Files that include
// each other several times would otherwise multiply the passes without end.
constexpr int kMaxIncludedFiles = 1000;
// Entries 1 to 3 (__FILE__, __LINE__, __CURRENT_PATH__) cannot be undefined.
constexpr int kFixedMacros = 3;
// Substitution searches the line again from its start after each
// replacement. Definitions that could never end are refused, but the
// predefined values (file and folder names) come from outside, so the
// replacements of one macro in one line are also bounded.
constexpr int kMaxReplacementsPerMacro = 4 * static_cast<int>(kLineLength);
// Substitution costs macros times lines, and chained or doubling definitions
// make each line cost up to thousands of rewrites of 1024 characters: the
// work (characters searched or copied, macros looked at) is bounded in
// proportion to what has been read, so that no file costs more than its size
// allows. A line that would exceed it is an error line.
constexpr long long kSubstitutionWorkAtStart = 1LL << 22;
constexpr long long kSubstitutionWorkPerByte = 512;

struct macro_entry {
  std::string identifier;  // the name, at most 50 characters, no trailing blanks
  std::string token;       // the text inserted for it
};

struct include_entry {
  std::string in_file;
  descriptor_stream in_unit;
  int line_number = 0;
};

struct preprocessor_state {
  bool pp_initialised = false;
  char comment_char = ';';
  int pp_verbose = 0;
  std::string root_path;
  std::string data_path;
  std::string saved_folder;
  int pp_error_count = 0;
  int include_level = 0;
  int included_files = 0;
  bool copying = true;
  int if_depth = 0;
  int skip_depth = 0;
  std::vector<macro_entry> macros;
  std::unordered_map<std::string, int> macro_entries;  // name -> entry (1-based)
  long long substitution_work_left = 0;
  std::uintmax_t text_left = 0;  // what is left of kMaxReadText for this read's includes
  std::string over_limit_line;  // the error line of a file past it, delivered once
  std::array<include_entry, kMaxIncludeLevels> levels;
  std::string raw;  // the line being read, its room kept from line to line
  std::string unsubstituted;  // the line as read, for an error line; its room kept too
  const include_entry* last_read_level = nullptr;  // the file of the line read last

  include_entry& current_level() { return levels[include_level - 1]; }
};

preprocessor_state& pp() { return session_part<preprocessor_state>(); }

// The text inserted for a value: nothing when it begins with a blank,
// otherwise the value without its trailing blanks.
std::string inserted_text(const std::string& value) {
  if (value.empty() || value[0] == ' ') return std::string();
  return trim_right(cut_to(value, kLineLength));
}

void set_macro_value(int entry, const std::string& value) { pp().macros[entry - 1].token = inserted_text(value); }

// __LINE__ takes the number of every line read: written into its text in
// place, as set_macro_value would write it, without a string for each line.
void set_line_macro(int line_number) {
  char digits[16];
  const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, line_number);
  pp().macros[1].token.assign(digits, static_cast<std::size_t>(written.ptr - digits));
}

// The local time as hhmmss.mmm.
std::string local_time_text() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%02d%02d%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(millis));
  return text;
}

std::string last_characters(const std::string& text, std::size_t count) {
  return text.size() > count ? text.substr(text.size() - count) : text;
}

// Adds a macro as the new last entry.
void add_macro(std::string identifier, std::string token) {
  preprocessor_state& state = pp();
  state.macro_entries[identifier] = static_cast<int>(state.macros.size()) + 1;
  state.macros.push_back({std::move(identifier), std::move(token)});
}

void clear_macros() {
  pp().macros.clear();
  pp().macro_entries.clear();
}

void enter_predefined_macros(const std::string& file_name) {
  preprocessor_state& state = pp();
  clear_macros();
  const std::pair<const char*, std::string> predefined[] = {
      {"__FILE__", last_characters(file_name, kLineLength)},
      {"__LINE__", "0"},
      {"__CURRENT_PATH__", trim_right(state.saved_folder)},
      {"__DATA_PATH__", trim_right(state.data_path)},
      {"__ROOT_PATH__", trim_right(state.root_path)},
      {"__OS__", "Linux"},
      {"__DATE__", TODAY_YYYYMMDD()},
      {"__TIME__", local_time_text()},
      {"__FILE_CHAR__", "/"},
  };
  for (const auto& [name, value] : predefined) add_macro(name, inserted_text(value));
}

// Only regular files are read: a device or a pipe may never end its line or
// its input.
bool open_for_reading(descriptor_stream& unit, const std::string& name) {
  const int descriptor = open_regular_file_for_reading(name);
  if (descriptor < 0) return false;
  unit.adopt(descriptor);
  return true;
}

bool substitute_macros(std::string& line);

// Whether a line begins as a line of a data file does: a keyword ("!"), a
// comment (";"), a directive ("#") or a first value (a number, "NaN", an
// empty field before a comma).
bool line_begins_as_data(std::string_view line) {
  const std::size_t start = line.find_first_not_of(" \t\r");
  if (start == std::string_view::npos) return true;
  if (std::string_view("!;#,").find(line[start]) != std::string_view::npos) return true;
  const std::size_t end = line.find_first_of(" \t\r,", start);
  const std::string_view word = line.substr(start, end == std::string_view::npos ? line.size() - start : end - start);
  float value = 0;
  return sample_value_from_word(word, value) || equal_no_case(word, "NaN");
}

// Whether the text begins as a data file does: its first line that is not
// blank begins as a data line does once the macros defined so far are
// substituted in it (the preprocessor knows nothing of the data format: a
// first line "LOW 0.5 0 1" with LOW a #define'd number is data). A NUL
// marks a file that is no text at all.
bool begins_as_data(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return false;
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return true;
  const std::size_t line_start = text.rfind('\n', start) == std::string_view::npos ? 0 : text.rfind('\n', start) + 1;
  const std::size_t line_end = text.find('\n', start);
  std::string first(text.substr(line_start, line_end == std::string_view::npos ? text.size() - line_start
                                                                               : line_end - line_start));
  if (!first.empty() && first.back() == '\r') first.pop_back();
  first.resize(std::min(first.size(), kLineLength));
  if (first.find_first_not_of(" \t") < first.size() && first[first.find_first_not_of(" \t")] == '#')
    return true;  // a directive: it is never substituted
  first.erase(static_cast<std::size_t>(trimmed_length(first)));
  return substitute_macros(first) && line_begins_as_data(first);
}

// The magic numbers of the file systems that hold a process's or the
// machine's state rather than files (statfs(2)): proc, sysfs, debugfs,
// tracefs, securityfs, configfs, cgroup, cgroup2, bpf, pstore, efivarfs.
bool is_system_file_system(int descriptor) {
  struct statfs system {};
  if (::fstatfs(descriptor, &system) != 0) return true;
  constexpr unsigned long kSystems[] = {0x9fa0,     0x62656572, 0x64626720, 0x74726163, 0x73636673, 0x62656570,
                                        0x27e0eb,   0x63677270, 0xcafe4a11, 0x6165676c, 0xde5e81e4};
  const auto type = static_cast<unsigned long>(system.f_type);
  return std::find(std::begin(kSystems), std::end(kSystems), type) != std::end(kSystems);
}

// Whether the descriptor's file lies under /proc or /sys, by the name the
// system keeps for it (however the include named it).
bool lies_in_system_tree(int descriptor) {
  std::array<char, 4096> target{};
  const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
  const ssize_t length = ::readlink(link.c_str(), target.data(), target.size() - 1);
  if (length <= 0) return false;  // no /proc: the file system's kind decides alone
  const std::string_view real(target.data(), static_cast<std::size_t>(length));
  for (const std::string_view tree : {"/proc", "/sys"})
    if (real == tree || (real.starts_with(tree) && real.size() > tree.size() && real[tree.size()] == '/'))
      return true;
  return false;
}

// Whether the file is one the program holds open through another
// descriptor (its log, its history, a file on the include stack), however
// the include reached it: through /dev/fd/N, /proc/self/fd/N or any other name.
bool is_held_open_elsewhere(int descriptor, const struct stat& status) {
  DIR* folder = ::opendir("/proc/self/fd");
  if (folder == nullptr) folder = ::opendir("/dev/fd");
  if (folder == nullptr) return false;
  bool held = false;
  const int own = ::dirfd(folder);
  while (const dirent* entry = ::readdir(folder)) {
    char* end = nullptr;
    const long other = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || other == descriptor || other == own) continue;
    struct stat other_status {};
    if (::fstat(static_cast<int>(other), &other_status) == 0 && other_status.st_dev == status.st_dev &&
        other_status.st_ino == status.st_ino) {
      held = true;
      break;
    }
  }
  ::closedir(folder);
  return held;
}

// Opens a file named by an include and decides on that descriptor whether it
// may be read: a regular file, on no file system of the system's state and
// outside the trees /proc and /sys (whose files look regular but hold a
// process's environment and memory, and the machine's state), not one the
// program holds open already (its log, a file on the include stack), that
// begins as a data file does. A device, a pipe or a folder is refused too.
// The file is refused before any of its lines is read, so that none of them
// reaches an error line or the log. On success the descriptor is the unit's
// and size is the file's size; a file that takes the name afterwards is never
// read.
bool open_includable_data_file(descriptor_stream& unit, const std::string& name, std::uintmax_t& size) {
  const int descriptor = open_regular_file_for_reading(name);
  struct stat status {};
  bool includable = descriptor >= 0 && ::fstat(descriptor, &status) == 0 && !is_system_file_system(descriptor) &&
                    !lies_in_system_tree(descriptor) && !is_held_open_elsewhere(descriptor, status);
  if (includable) {
    std::array<char, 4096> head;
    const ssize_t got = ::pread(descriptor, head.data(), head.size(), 0);
    includable = got >= 0 && begins_as_data(std::string_view(head.data(), static_cast<std::size_t>(got)));
  }
  if (!includable) {
    if (descriptor >= 0) ::close(descriptor);
    return false;
  }
  size = static_cast<std::uintmax_t>(status.st_size);
  unit.adopt(descriptor);
  return true;
}

void close_files() {
  preprocessor_state& state = pp();
  for (include_entry& level : state.levels) {
    if (level.in_unit.is_open()) level.in_unit.close();
    level.in_file.clear();
    level.line_number = 0;
  }
}

// Takes a file's size from what is left of the read's text; false, with
// nothing taken, when it does not fit.
bool take_text_of(std::uintmax_t size) {
  preprocessor_state& state = pp();
  if (size > state.text_left) return false;
  state.text_left -= size;
  return true;
}

// Ends the read at a file that would take it past its text: the error line
// names the file and the limit, and no further line is read.
void end_read_over_limit(const std::string& name) {
  preprocessor_state& state = pp();
  state.over_limit_line = std::string(1, state.comment_char) + "pp error: " + printable_excerpt(name, kLineLength) +
                          " would take the read past " + std::to_string(kMaxReadText) + " characters of text";
  ++state.pp_error_count;
  close_files();
  state.include_level = 0;
}

// One raw line of a file: a trailing carriage return dropped, cut to 1024
// characters, trailing blanks removed. The rest of a longer line is skipped
// without being stored.
bool read_raw_line(descriptor_stream& unit, std::string& raw) {
  if (!read_text_line(unit, raw, kLineLength)) return false;
  raw.erase(static_cast<std::size_t>(trimmed_length(raw)));
  return true;
}

// A directive keyword counts only when a blank, a TAB or the end of the line
// follows it directly.
bool is_directive(const std::string& line, std::string_view keyword) {
  if (!line.starts_with(keyword)) return false;
  return line.size() == keyword.size() || line[keyword.size()] == ' ' || line[keyword.size()] == '\t';
}

// The words of a directive line: the keyword and the blank or TAB after it
// removed.
std::string directive_words(const std::string& line, std::string_view keyword) {
  return line.size() > keyword.size() + 1 ? line.substr(keyword.size() + 1) : std::string();
}

std::string first_word(std::string& words, std::size_t length, int& kind) {
  std::string word;
  SPLIT_FIRST_WORD(words, word, kind);
  return cut_to(word, length);
}

std::string first_word(std::string& words, std::size_t length) {
  int kind = 0;
  return first_word(words, length, kind);
}

bool environment_is_set(const std::string& name) {
  return environment_variable(name).find_first_not_of(' ') != std::string::npos;
}

// Which characters the line holds: a macro whose name begins with none of
// them cannot occur in it.
std::array<bool, 256> characters_of(std::string_view line) {
  std::array<bool, 256> held{};
  for (char c : line) held[static_cast<unsigned char>(c)] = true;
  return held;
}

// Spends work from the file's bound; false when there is not that much left.
bool spend_work(std::size_t amount) {
  long long& left = pp().substitution_work_left;
  left -= static_cast<long long>(amount);
  return left >= 0;
}

// Substitutes the macros in the line; false when that would take more work
// than is left, and the line is then no longer whole.
bool substitute_macros(std::string& line) {
  std::array<bool, 256> held = characters_of(line);
  if (!spend_work(line.size())) return false;
  for (const macro_entry& entry : pp().macros) {
    if (!spend_work(1)) return false;
    const std::string& name = entry.identifier;
    if (!held[static_cast<unsigned char>(name[0])]) continue;
    if (!spend_work(line.size())) return false;
    int replacements = 0;
    for (auto at = line.find(name); at != std::string::npos && replacements < kMaxReplacementsPerMacro;
         ++replacements) {
      if (!spend_work(line.size() + entry.token.size())) return false;
      // In place: the line keeps its room. Trailing blanks end the line
      // whatever is replaced, and are removed at once.
      line.replace(at, name.size(), entry.token);
      line.erase(static_cast<std::size_t>(trimmed_length(line)));
      if (line.size() > kLineLength) line.resize(kLineLength);
      // The line before the replaced name is as it was and held no
      // occurrence: the next begins at most a name's length before.
      at = line.find(name, at >= name.size() - 1 ? at - (name.size() - 1) : 0);
    }
    if (replacements > 0) {
      if (!spend_work(line.size())) return false;
      held = characters_of(line);
    }
  }
  line.erase(static_cast<std::size_t>(trimmed_length(line)));
  return true;
}

// What became of one raw line: consumed, or a line for the caller.
enum class outcome { consumed, deliver, error, over_limit };

outcome start_conditional(std::string_view keyword, const std::string& raw) {
  preprocessor_state& state = pp();
  if (!state.copying) {
    state.skip_depth = 1;
    return outcome::consumed;
  }
  std::string words = directive_words(raw, keyword);
  const std::string name = first_word(words, kNameLength);
  if (keyword == "#ifdef") state.copying = PRE_PROC_FIND_MACRO(name) != 0;
  else if (keyword == "#ifndef") state.copying = PRE_PROC_FIND_MACRO(name) == 0;
  else if (keyword == "#ifenvir") state.copying = environment_is_set(name);
  else state.copying = !environment_is_set(name);
  ++state.if_depth;
  return outcome::consumed;
}

outcome define_directive(const std::string& raw) {
  std::string words = directive_words(raw, "#define");
  const std::string name = first_word(words, kNameLength);
  const std::string value = first_word(words, kLineLength);
  return PRE_PROC_DEFINE_MACRO(name, value) ? outcome::consumed : outcome::error;
}

outcome environ_directive(const std::string& raw) {
  std::string words = directive_words(raw, "#environ");
  const std::string name = first_word(words, kNameLength);
  if (!environment_is_set(name)) return outcome::error;
  return PRE_PROC_DEFINE_MACRO(name, cut_to(environment_variable(name), kLineLength)) ? outcome::consumed
                                                                                    : outcome::error;
}

outcome include_directive(const std::string& raw) {
  preprocessor_state& state = pp();
  if (state.include_level >= kMaxIncludeLevels || state.included_files >= kMaxIncludedFiles) return outcome::error;
  std::string words = directive_words(raw, "#include");
  int kind = 0;
  std::string name = name_read_as_path(first_word(words, kLineLength, kind));
  if (kind == kWordBracketed) name = trim_right(state.root_path) + name;
  include_entry& next = state.levels[state.include_level];
  // A file open on the include stack is held open: including it again would
  // read it without end, and it is refused as every file the program holds.
  std::uintmax_t size = 0;
  if (!open_includable_data_file(next.in_unit, name, size)) return outcome::error;
  if (!take_text_of(size)) {
    next.in_unit.close();
    end_read_over_limit(name);
    return outcome::over_limit;
  }
  ++state.include_level;
  ++state.included_files;
  next.in_file = name;
  next.line_number = 0;
  set_macro_value(1, name);
  return outcome::consumed;
}

void verbose_directive(const std::string& raw) {
  const bool on = raw.find("on") != std::string::npos;
  const bool off = raw.find("off") != std::string::npos;
  if (on && !off) pp().pp_verbose = 1;
  if (off && !on) pp().pp_verbose = 0;
}

// Where a line of an included file stands: "line 3 of inc/keys.env".
std::string included_line_place(const include_entry& level) {
  return "line " + std::to_string(level.line_number) + " of " + printable_excerpt(level.in_file);
}

outcome classify_line(const std::string& raw) {
  preprocessor_state& state = pp();
  // Most lines are no directive: they are delivered or skipped at once.
  if (raw.empty() || raw[0] != '#') return state.skip_depth == 0 && state.copying ? outcome::deliver : outcome::consumed;
  if (state.skip_depth > 0) {
    if (is_directive(raw, "#endif")) --state.skip_depth;
    else if (raw.starts_with("#if")) ++state.skip_depth;
    return outcome::consumed;
  }
  if (is_directive(raw, "#else")) {
    if (state.if_depth == 0) return outcome::error;
    state.copying = !state.copying;
    return outcome::consumed;
  }
  if (is_directive(raw, "#endif")) {
    if (state.if_depth == 0) return outcome::error;
    --state.if_depth;
    state.copying = true;
    return outcome::consumed;
  }
  for (std::string_view keyword : {"#ifdef", "#ifenvir", "#ifnenvir", "#ifndef"})
    if (is_directive(raw, keyword)) return start_conditional(keyword, raw);
  if (!state.copying) return outcome::consumed;
  if (is_directive(raw, "#undef")) {
    std::string words = directive_words(raw, "#undef");
    return PRE_PROC_UNDEFINE_MACRO(first_word(words, kNameLength)) ? outcome::consumed : outcome::error;
  }
  if (is_directive(raw, "#define")) return define_directive(raw);
  if (is_directive(raw, "#environ")) return environ_directive(raw);
  if (is_directive(raw, "#include")) return include_directive(raw);
  if (raw.starts_with("#verbose")) {
    verbose_directive(raw);
    return outcome::consumed;
  }
  return outcome::error;
}

}  // namespace

void PRE_PROC_INIT(const std::string& file_name, const std::string& root_path, const std::string& data_path,
                   int verbose, char comment_char, int opened) {
  preprocessor_state& state = pp();
  if (state.pp_initialised) PRE_PROC_CLOSE();
  close_files();
  state.pp_initialised = true;
  state.pp_verbose = verbose;
  state.comment_char = comment_char;
  state.root_path = cut_to(root_path, kLineLength);
  state.data_path = cut_to(data_path, kLineLength);
  state.saved_folder = session_folder();
  enter_session_folder(state.data_path);
  state.pp_error_count = 0;
  state.copying = true;
  state.skip_depth = 0;
  state.if_depth = 0;
  state.include_level = 1;
  state.included_files = 0;
  state.substitution_work_left = kSubstitutionWorkAtStart;
  state.text_left = kMaxReadText;
  state.over_limit_line.clear();
  state.last_read_level = nullptr;
  const std::string name = trim_right(file_name);
  enter_predefined_macros(name);
  include_entry& main_file = state.levels[0];
  main_file.in_file = name;
  if (opened >= 0 && ::lseek(opened, 0, SEEK_SET) == 0) main_file.in_unit.adopt(opened);
  else if (opened >= 0) ::close(opened);
  else open_for_reading(main_file.in_unit, name);
}

int c_pre_proc(std::string& line) {
  preprocessor_state& state = pp();
  if (!state.pp_initialised) {
    line = std::string(1, state.comment_char) + "pp not initialized";
    return 1;
  }
  std::string& raw = state.raw;
  for (;;) {
    if (!state.over_limit_line.empty()) {
      line.swap(state.over_limit_line);
      state.over_limit_line.clear();
      return 0;
    }
    // After the main file has ended every call reports the end again.
    if (state.include_level < 1) {
      line.clear();
      return 1;
    }
    include_entry& level = state.current_level();
    if (!level.in_unit.is_open()) {
      line = "c_pre_proc: bad input unit";
      ++state.pp_error_count;
      return 1;
    }
    if (!read_raw_line(level.in_unit, raw)) {
      level.in_unit.close();
      --state.include_level;
      continue;
    }
    ++level.line_number;
    state.last_read_level = &level;
    // A line of an included file is never quoted in an error line: the file
    // may be anyone's that begins as a data file does (a shell's settings,
    // a file of keys), and the error line names it and the line instead.
    const bool included = &level != &state.levels[0];
    set_line_macro(level.line_number);
    state.substitution_work_left += kSubstitutionWorkPerByte * static_cast<long long>(raw.size() + 1);
    switch (classify_line(raw)) {
      case outcome::deliver:
        state.unsubstituted.assign(raw);
        if (!substitute_macros(raw)) {
          ++state.pp_error_count;
          line = std::string(1, state.comment_char) +
                 "pp error: more macro substitution than the file's size allows: " +
                 (included ? included_line_place(level) : printable_excerpt(state.unsubstituted));
          return 0;
        }
        // The caller's line and the raw line trade their room: neither is allocated again.
        line.swap(raw);
        return 0;
      case outcome::error:
        ++state.pp_error_count;
        line = std::string(1, state.comment_char) + "pp error: " +
               (included ? included_line_place(level) : printable_excerpt(raw));
        return 0;
      case outcome::over_limit:
        break;  // its line is delivered at the top
      case outcome::consumed:
        if (state.pp_verbose != 0) {
          line = std::string(1, state.comment_char) + cut_to(raw, kLineLength - 1);
          return 0;
        }
        break;
    }
  }
}

bool pre_proc_line_included() {
  const preprocessor_state& state = pp();
  return state.last_read_level != nullptr && state.last_read_level != &state.levels[0];
}

std::string pre_proc_line_place() {
  const include_entry* level = pp().last_read_level;
  if (level == nullptr) return std::string();
  return "line " + std::to_string(level->line_number) + " of " + level->in_file;
}

int PRE_PROC_CLOSE() {
  preprocessor_state& state = pp();
  const int errors = state.pp_error_count;
  if (!state.pp_initialised) return errors;
  state.pp_initialised = false;
  clear_macros();
  close_files();
  state.include_level = 0;
  enter_session_folder(state.saved_folder);
  return errors;
}

int PRE_PROC_FIND_MACRO(const std::string& name) {
  const std::unordered_map<std::string, int>& entries = pp().macro_entries;
  const auto found = entries.find(trim_right(name));
  return found == entries.end() ? 0 : found->second;
}

int PRE_PROC_DEFINE_MACRO(const std::string& name, const std::string& value) {
  const std::string identifier = trim_right(cut_to(name, kNameLength));
  if (identifier.empty() || PRE_PROC_FIND_MACRO(identifier) != 0) return 0;
  std::string token = inserted_text(value);
  if (token.find(identifier) != std::string::npos) return 0;
  add_macro(identifier, std::move(token));
  return 1;
}

int PRE_PROC_UNDEFINE_MACRO(const std::string& name) {
  const int entry = PRE_PROC_FIND_MACRO(name);
  if (entry <= kFixedMacros) return 0;
  preprocessor_state& state = pp();
  std::vector<macro_entry>& macros = state.macros;
  state.macro_entries.erase(macros[entry - 1].identifier);
  if (entry < static_cast<int>(macros.size())) {
    macros[entry - 1] = std::move(macros.back());
    state.macro_entries[macros[entry - 1].identifier] = entry;
  }
  macros.pop_back();
  return 1;
}

}  // namespace tervalix
