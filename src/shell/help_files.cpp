// Help files and help downloads. The dialog lists the PDFs of the help folder
// and, when the session found the internet, the files the update server's
// listing (system/updates.txt) offers that are not present. Names from the
// listing are used only when they are plain PDF file names. A download goes
// through the program's FTP client into a scratch name in the help folder and
// takes the offered name only once it is a complete PDF, so a failed download
// replaces and deletes nothing. Nothing downloaded is run: documents and web
// pages open with the desktop's program.
#include "shell/help_files.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/kit.h"
#include "platform/main_window.h"
#include "platform/questions.h"
#include "session/core/session.h"
#include "resources/dialog_fields.h"
#include "numeric_text/random.h"
#include "numeric_text/text_utils.h"
#include "session/folders.h"
#include "session/session_files.h"
#include "session/update_check.h"
#include "session/user_registry.h"
#include "shell/command_files.h"

namespace tervalix {

namespace {

constexpr int kCancelButton = ui::pdf_help_files::kCancel;
constexpr int kDownloadTimeLimitSeconds = 600;
constexpr int kDownloadNoticeDialog = ui::download_notice::kDialog;
constexpr int kDownloadNoticeField = ui::download_notice::kDownloadText;
constexpr const char* kFtpPrefix = "FTP://";
constexpr const char* kListingEnd = "Directory send OK";
constexpr const char* kHelpTitle = "PDF Help Files";

// How the session opens a document (tests put their own).
struct document_opening {
  std::function<bool(const std::string&)> opener = open_with_desktop;
};
std::function<bool(const std::string&)>& document_opener() { return session_part<document_opening>().opener; }

bool ends_with_pdf(const std::string& name) {
  if (name.size() < 4) return false;
  std::string extension = name.substr(name.size() - 4);
  LOWCASE_STRING(extension);
  return extension == ".pdf";
}

bool all_digits(const std::string& text) {
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

std::vector<std::string> present_help_files() {
  std::vector<std::string> names;
  for (const std::string& name : list_files(HELP_FOLDER(), "*"))
    if (ends_with_pdf(name)) names.push_back(name);
  return names;
}

// The names the update list offers: on each line after the first line with
// "Directory send OK", the text up to and including the first ".pdf".
std::vector<std::string> offered_help_files() {
  std::vector<std::string> lines;
  std::vector<std::string> names;
  if (!read_file_lines(update_list_path(), lines)) return names;
  bool listing_ended = false;
  for (const std::string& line : lines) {
    if (!listing_ended) {
      listing_ended = index_no_case(line, kListingEnd) > 0;
      continue;
    }
    const int at = index_no_case(line, ".pdf");
    if (at == 0) continue;
    const std::string name = trim(line.substr(0, static_cast<std::size_t>(at) + 3));
    if (is_plain_help_file_name(name))
      names.push_back(name);
    else
      WRITE_LOG_LINE("Help file name refused, not a plain file name: " + name);
  }
  return names;
}

// The configured server, or "" after telling the user why there is none.
std::string help_server() {
  const std::string server = trim(USER_REGISTRY_GET("server_url"));
  if (is_plain_host_name(server)) return server;
  message_box(kButtonsOk, kIconExclamation,
              server.empty() ? "No help server is set (server_url in the user registry)."
                             : "The help server is not a plain host name:\r" + server,
              kHelpTitle);
  return {};
}

// A help file the desktop can't show is named in a box, so that the user
// can open it with a viewer of their own.
void open_document(const std::string& path_or_url) {
  if (document_opener()(path_or_url)) return;
  WRITE_LOG_LINE("The desktop could not open " + path_or_url);
  const bool web_page = path_or_url.find("://") != std::string::npos;
  message_box(kButtonsOk, kIconExclamation,
              web_page ? "No program of the desktop opens the web page\r" + path_or_url
                       : "No program of the desktop shows PDF files, so the help file was not opened.\r"
                         "The file is " + path_or_url,
              kHelpTitle);
}

// Downloads an offered file into the help folder. True when the file is
// there, complete.
bool download_help_file(const std::string& name) {
  if (!is_plain_help_file_name(name)) return false;
  const std::string server = help_server();
  if (server.empty()) return false;
  const std::string scratch = HELP_FOLDER() + RANDOM_NAME_20();
  const std::string partial = scratch + ".tmp";
  const std::string transcript = scratch + ".log";
  WRITE_KILL_FILE_LINE(partial);
  WRITE_KILL_FILE_LINE(transcript);
  std::string folder = trim(PROGRAM_FOLDER_NAME());
  LOWCASE_STRING(folder);
  show_download_notice(name);
  const bool transferred = ftp_download(server, name, partial, transcript, kDownloadTimeLimitSeconds, folder);
  hide_download_notice();
  if (!transferred) {
    message_box(kButtonsOk, kIconExclamation, "The help file " + name + " could not be downloaded.\rSee " + transcript,
                kHelpTitle);
    return false;
  }
  if (!is_complete_pdf(partial)) {
    delete_file(partial);
    message_box(kButtonsOk, kIconExclamation,
                "The download of " + name + " is not a complete PDF document and was not kept.", kHelpTitle);
    return false;
  }
  return rename_file(partial, HELP_FOLDER() + name);
}

// The stem of a help file's name: the text before "_<digits>.pdf", else before
// ".pdf"; nothing when the name holds no ".pdf".
std::optional<std::string> help_stem(const std::string& name) {
  std::string lower = name;
  LOWCASE_STRING(lower);
  const std::size_t extension = lower.rfind(".pdf");
  if (extension == std::string::npos) return std::nullopt;
  const std::size_t underscore = name.rfind('_', extension);
  if (underscore != std::string::npos && all_digits(name.substr(underscore + 1, extension - underscore - 1)))
    return name.substr(0, underscore);
  return name.substr(0, extension);
}

// The version digits of name when it is "<stem>.pdf" ("") or
// "<stem>_<digits>.pdf"; nothing for any other name.
std::optional<std::string> version_of(const std::string& name, const std::string& stem) {
  if (name.size() < stem.size() + 4 || name.compare(0, stem.size(), stem) != 0 || !ends_with_pdf(name))
    return std::nullopt;
  const std::string rest = name.substr(stem.size(), name.size() - stem.size() - 4);
  if (rest.empty()) return std::string();
  if (rest[0] != '_' || !all_digits(rest.substr(1))) return std::nullopt;
  const std::size_t significant = rest.find_first_not_of('0', 1);
  return significant == std::string::npos ? std::string() : rest.substr(significant);
}

// Orders versions by their number, then (as equal numbers are written) by
// the length of the whole name.
bool lower_version(const std::string& version, const std::string& name, const std::string& other_version,
                   const std::string& other_name) {
  if (version.size() != other_version.size()) return version.size() < other_version.size();
  if (version != other_version) return version < other_version;
  return name.size() < other_name.size();
}

}  // namespace

void show_download_notice(const std::string& name) {
  if (load_dialog(kDownloadNoticeDialog)) {
    put_field_text(kDownloadNoticeField, "Downloading -- " + name);
    show_dialog();
  }
  set_cursor_shape(CursorShape::kHourglass);
}

void hide_download_notice() {
  if (select_dialog(kDownloadNoticeDialog)) unload_dialog();
  set_cursor_shape(CursorShape::kArrow);
}

bool is_plain_help_file_name(const std::string& name) {
  if (!ends_with_pdf(name) || name.size() == 4 || name.size() > 255) return false;
  if (!std::isalnum(static_cast<unsigned char>(name[0])) && name[0] != '_') return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') return false;
  return true;
}

bool is_complete_pdf(const std::string& path) {
  constexpr std::streamoff kTail = 1024;
  std::ifstream in(path_in_session_folder(path), std::ios::binary);
  char head[4] = {};
  if (!in.read(head, 4) || std::string(head, 4) != "%PDF") return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  const std::streamoff from = size > kTail ? size - kTail : 0;
  in.seekg(from);
  std::string tail(static_cast<std::size_t>(size - from), '\0');
  in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  return in && tail.find("%%EOF") != std::string::npos;
}

std::vector<std::string> help_file_entries() {
  std::vector<std::string> entries = present_help_files();
  if (INTERNET_CONNECTED() == 0) return entries;
  const std::vector<std::string> present = entries;
  for (const std::string& name : offered_help_files())
    if (std::find(present.begin(), present.end(), name) == present.end()) entries.push_back(kFtpPrefix + name);
  return entries;
}

std::optional<std::string> wait_for_help_choice() {
  for (;;) {
    // With nobody to answer, an empty queue is a cancel.
    const std::optional<Event> event = kit_is_interactive() ? std::optional<Event>(wait_event()) : poll_event();
    if (!event) return std::nullopt;
    if (event->kind == kEventPushButton && event->window == kHelpFilesDialog && event->value1 == kCancelButton)
      return std::nullopt;
    if (event->kind == kEventFieldChanged && get_choice_selected(kHelpFilesList) > 0)
      return get_choice_text(kHelpFilesList);
  }
}

void open_help_choice(const std::string& choice) {
  std::string name = trim(choice);
  if (const int at = index_no_case(name, kFtpPrefix); at > 0) {
    name = trim(name.substr(static_cast<std::size_t>(at - 1) + std::string_view(kFtpPrefix).size()));
    if (!download_help_file(name)) return;
  }
  PRUNE_HELP_FILE_VERSIONS(HELP_FOLDER(), name);
  open_document(HELP_FOLDER() + trim(name));
}

int HELP_FILES_DIALOG(int&, Event& event_message, std::string&) {
  if (command_file_depth() > 0 || event_message.value1 != kHelpFilesItem) return 0;
  const std::vector<std::string> entries = help_file_entries();
  const int remembered = current_dialog();
  if (!load_dialog(kHelpFilesDialog)) return 1;
  put_choices(kHelpFilesList, entries, 0);
  show_dialog(DialogShowKind::kOwnEventLoop);
  const bool field_changes = enable_field_change_events(true);
  const std::optional<std::string> choice = wait_for_help_choice();
  enable_field_change_events(field_changes);
  if (select_dialog(kHelpFilesDialog)) unload_dialog();
  if (remembered != 0 && remembered != kHelpFilesDialog) select_dialog(remembered);
  if (choice) open_help_choice(*choice);
  return 1;
}

void PRUNE_HELP_FILE_VERSIONS(const std::string& folder, std::string& file_name) {
  const std::optional<std::string> stem = help_stem(trim(file_name));
  if (!stem) return;
  std::vector<std::string> versions;
  std::string kept, kept_version;
  for (const std::string& name : list_files(folder, "*")) {
    const std::optional<std::string> version = version_of(name, *stem);
    if (!version) continue;
    if (versions.empty() || !lower_version(*version, name, kept_version, kept)) {
      kept = name;
      kept_version = *version;
    }
    versions.push_back(name);
  }
  if (versions.size() <= 1) return;
  if (message_box(kButtonsYesNo, kIconQuestion, "Delete Out of Date Versions?", "Multiple Version of Help Files") !=
      kAnswerYes)
    return;
  for (const std::string& name : versions)
    if (name != kept) delete_file(folder + name);
  file_name = kept;
}

namespace {

// Opens http://<server><page> for the menu item.
int open_server_page(const Event& event_message, int item, const std::string& page) {
  if (command_file_depth() > 0 || event_message.value1 != item) return 0;
  const std::string server = help_server();
  if (!server.empty()) open_document("http://" + server + page);
  return 1;
}

}  // namespace

int OPEN_HOME_PAGE(int&, Event& event_message, std::string&) {
  return open_server_page(event_message, kHomePageItem, "/home.html");
}

int OPEN_BEGIN_HERE(int&, Event& event_message, std::string&) {
  return open_server_page(event_message, kBeginHereItem, "/downloads/begin_here.pdf");
}

void set_help_document_opener(std::function<bool(const std::string&)> opener) {
  document_opener() = opener ? std::move(opener) : open_with_desktop;
}

}  // namespace tervalix
