// Tips. The tips file starts with the number of tips N on its first line;
// each tip stands between two separator lines beginning with "%%", and
// whatever precedes the first separator is shown only when N is 0 or less. A
// tip is shown only when it is complete: followed by its separator and no
// longer than the tip window's 1500 characters. The tip window is loaded when a
// tip is shown and unloaded when it closes, leaving whichever dialog was
// current before it current again.
#include "shell/tips.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/dialogs.h"
#include "session/core/session.h"
#include "numeric_text/number_reader.h"
#include "numeric_text/random.h"
#include "numeric_text/text_utils.h"
#include "session/folders.h"
#include "session/session_files.h"
#include "shell/spreadsheet_presence.h"

namespace tervalix {

namespace {

constexpr std::size_t kReadLength = 128;
constexpr std::size_t kTipLength = 1500;

// Whether the session shows a tip.
struct tip_presence {
  bool open = false;
};
bool& tip_is_open() { return session_part<tip_presence>().open; }

bool is_separator(const std::string& line) { return line.compare(0, 2, "%%") == 0; }

// The tip that follows the first line after skipping skip_separators
// separators, or nothing when it is not complete.
std::optional<std::string> assemble_tip(const std::vector<std::string>& lines, int skip_separators) {
  std::size_t at = 1;
  for (int passed = 0; passed < skip_separators; ++at) {
    if (at >= lines.size()) return std::nullopt;
    if (is_separator(lines[at])) ++passed;
  }
  std::string text;
  for (bool first = true; at < lines.size(); ++at, first = false) {
    if (is_separator(lines[at])) return trim_right(text);
    std::string line = trim_right(lines[at]);
    if (line.empty()) line = " ";
    if (!first) line = "\r\n" + line;
    if (text.size() + line.size() > kTipLength) return std::nullopt;
    text += line;
  }
  return std::nullopt;
}

// The dialog current before the tip window was touched comes back afterwards.
void select_again(int remembered) {
  if (remembered != 0 && remembered != kTipDialog) select_dialog(remembered);
}

void show_tip(const std::string& text) {
  const int remembered = current_dialog();
  if (!load_dialog(kTipDialog)) return;
  put_field_text(kTipField, text);
  show_dialog(DialogShowKind::kModeless);
  select_again(remembered);
  tip_is_open() = true;
  start_timer(kTipTimer, kTipMilliseconds);
}

bool is_timer_event(int event_type, const Event& event_message, int timer) {
  return event_type == kEventTimer && event_message.value1 == timer;
}

}  // namespace

std::string tips_file_path() { return SYSTEM_FOLDER() + "crumbs.cfs"; }

void SHOW_RANDOM_TIP() {
  std::vector<std::string> lines;
  if (!read_file_lines(tips_file_path(), lines) || lines.empty()) return;
  for (std::string& line : lines)
    if (line.size() > kReadLength) line.resize(kReadLength);
  std::string first_line = lines[0];
  int tip_count = 0;
  next_integer(first_line, tip_count);
  const double r = UNIFORM_RANDOM();
  // With N <= 0 this gives k = N: the text before the first separator.
  const int k = std::min(std::max(static_cast<int>(tip_count * r + 1), 1), tip_count);
  if (std::optional<std::string> tip = assemble_tip(lines, std::max(k, 0))) show_tip(*tip);
}

int HANDLE_IDLE_TIMER(int& event_type, Event& event_message, std::string&) {
  if (!is_timer_event(event_type, event_message, kIdleTimer)) return 0;
  if (!spreadsheet_open()) SHOW_RANDOM_TIP();
  return 1;
}

int HANDLE_TIP_TIMER(int& event_type, Event& event_message, std::string&) {
  if (!is_timer_event(event_type, event_message, kTipTimer)) return 0;
  CLOSE_TIP();
  return 1;
}

void CLOSE_TIP() {
  if (!tip_is_open()) return;
  const int remembered = current_dialog();
  if (select_dialog(kTipDialog)) unload_dialog();
  select_again(remembered);
  tip_is_open() = false;
}

bool tip_open() { return tip_is_open(); }

}  // namespace tervalix
