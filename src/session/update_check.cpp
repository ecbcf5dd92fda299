// Update check and installation. The listing runs in the background through
// ftp_transfer while the session goes on; its transcript becomes the update
// list, which termination scans for a newer installer named
// "<program folder>_<yyyymmdd>.exe". An accepted offer is downloaded into the
// system folder and the user is told where it lies: the program never runs it.
// An unattended run only logs that an update is available, and an installer
// that was downloaded before is not fetched again.
#include "session/update_check.h"

#include <cctype>
#include <ctime>

#include "platform/busy_wait.h"
#include "platform/files.h"
#include "platform/process.h"
#include "numeric_text/number_text.h"
#include "numeric_text/text_utils.h"
#include "session/folders.h"
#include "session/session_files.h"
#include "session/user_registry.h"
#include "session/user_teller.h"

namespace tervalix {

namespace {

constexpr int kDownloadTimeLimitSeconds = 600;
constexpr long kVersionDate = 20090124;

std::string ftp_program() { return SYSTEM_FOLDER() + "ftp_transfer"; }

bool all_digits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// One name of the server, no path: not empty, no '/', not "." or "..".
bool is_plain_remote_name(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

std::string lower_case(std::string text) {
  LOWCASE_STRING(text);
  return text;
}

// The date of an installer named "<folder>_<8 digits>.exe" (folder and
// extension in any case), or -1 for any other name.
long installer_date(const std::string& name, const std::string& folder) {
  const std::size_t date_at = folder.size() + 1;
  if (name.size() != date_at + 8 + 4) return -1;
  if (lower_case(name.substr(0, folder.size())) != lower_case(folder) || name[folder.size()] != '_') return -1;
  const std::string date = name.substr(date_at, 8);
  if (!all_digits(date) || lower_case(name.substr(date_at + 8)) != ".exe") return -1;
  return std::stol(date);
}

// The configured server, or "" (with a log line when the setting is refused).
std::string configured_server() {
  std::string server = trim(USER_REGISTRY_GET("Server_Url"));
  if (server.empty() || is_plain_host_name(server)) return server;
  WRITE_LOG_LINE("Update server refused, not a plain host name: " + server);
  return {};
}

bool update_list_is_from_today(const std::string& list) {
  std::time_t changed = file_modified_time(list);
  std::tm local{};
  return changed != 0 && localtime_r(&changed, &local) && yyyymmdd_of(local) == TODAY_YYYYMMDD();
}

std::string join_lines(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) text += std::string(text.empty() ? "" : "\r") + line;
  return text;
}

bool user_accepts_update(const std::string& name) {
  std::string text = "Install the available update?  \r" + name + "\r" +
                     join_lines({"This will take a few minutes, or more, ", "depending upon the speed of your",
                                 "internet connection.", "We suggest going for a cup of coffee.", " ",
                                 "Note, if you are in the middle of a series of ",
                                 "calculations you may wish to do this update", "at some later time!"});
  return tell_user({kButtonsYesNo, kIconQuestion, text, "Optional Software Update", 1}) == kAnswerYes;
}

}  // namespace

std::string update_list_path() { return SYSTEM_FOLDER() + "updates.txt"; }

bool is_plain_host_name(const std::string& server) {
  std::string host = server;
  std::size_t colon = server.find(':');
  if (colon != std::string::npos) {
    std::string port = server.substr(colon + 1);
    if (!all_digits(port) || port.size() > 5 || std::stol(port) < 1 || std::stol(port) > 65535) return false;
    host = server.substr(0, colon);
  }
  if (host.empty() || host.size() > 253) return false;
  std::size_t label_start = 0;
  while (true) {
    std::size_t point = host.find('.', label_start);
    std::string label = host.substr(label_start, point == std::string::npos ? std::string::npos : point - label_start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (char c : label)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
    if (point == std::string::npos) return true;
    label_start = point + 1;
  }
}

void START_UPDATE_TEST() {
  const std::string server = configured_server();
  if (server.empty()) return;
  const std::string list = update_list_path();
  if (file_exists(list) && update_list_is_from_today(list)) return;
  ProcessRequest request;
  request.set_arguments(program_arguments(ftp_program())
                            .option("list")
                            .value(server, "the update server")
                            .value(lower_case(trim(PROGRAM_FOLDER_NAME())), "the program's folder name")
                            .name(list, "the update list"));
  request.working_folder = TEMP_FOLDER();
  request.wait = false;
  const ProcessResult result = run_program(request);
  if (!request.refusal.empty()) WRITE_LOG_LINE("The test for available updates was not started: " + result.error);
}

void SCAN_UPDATE_LIST() {
  const std::string list = update_list_path();
  std::vector<std::string> lines;
  if (!read_file_lines(list, lines)) return;
  const std::string folder = trim(PROGRAM_FOLDER_NAME());
  const std::string key = folder + "_";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (index_no_case(line, "Unknown host") > 0) {
      std::string text = i + 1 < lines.size()
                             ? "Did not recognize the update server."
                             : "You must allow the FTP program to access the internet\r"
                               "if you want to test for available updates!";
      tell_user({kButtonsOk, kIconInformation, text, "The test for available updates failed."});
      delete_file(list);
      return;
    }
    if (index_no_case(line, ".pdf") > 0) continue;
    int at = index_no_case(line, key);
    if (at == 0) continue;
    std::string rest = line.substr(static_cast<std::size_t>(at - 1));
    std::size_t extension = rest.find(".exe");
    if (extension != std::string::npos) rest.erase(extension + 4);
    const std::string name = trim(rest).substr(0, 128);
    if (installer_date(name, folder) > kVersionDate) {
      INSTALL_UPDATE(name);
      return;
    }
  }
}

void INSTALL_UPDATE(const std::string& installer_name) {
  if (INTERNET_CONNECTED() == 0) return;
  const std::string name = trim(installer_name);
  if (installer_date(name, trim(PROGRAM_FOLDER_NAME())) < 0) return;
  const std::string target = SYSTEM_FOLDER() + name;
  // A download is placed only when complete, so one that is there is whole.
  if (file_exists(target)) {
    WRITE_LOG_LINE("The available update " + name + " was downloaded before to " + target);
    return;
  }
  // Nobody is there to answer: an unattended run (every queued job) would
  // download the installer at each of its ends.
  if (user_question_mode() == QuestionMode::kUnattended) {
    WRITE_LOG_LINE("An update is available: " + name + " (unattended runs do not download it)");
    return;
  }
  if (!user_accepts_update(name)) return;
  const std::string server = configured_server();
  if (server.empty()) return;

  const std::string transcript = SYSTEM_FOLDER() + "update.log";
  delete_file(transcript);
  tell_download_started(name);
  bool downloaded = ftp_download(server, name, target, transcript, kDownloadTimeLimitSeconds);
  tell_download_ended();
  if (downloaded)
    tell_user({kButtonsOk, kIconInformation,
               "The update was downloaded to\r" + target +
               "\rIt has not been run. Install it yourself when the program has ended.",
               "Optional Software Update"});
  else
    tell_user({kButtonsOk, kIconExclamation, "The update could not be downloaded.\rSee " + transcript,
               "Optional Software Update"});
}

bool ftp_download(const std::string& server, const std::string& remote_name, const std::string& target,
                  const std::string& transcript, int time_limit_seconds, const std::string& folder) {
  if (!is_plain_host_name(server) || !is_plain_remote_name(remote_name) ||
      (!folder.empty() && !is_plain_remote_name(folder)))
    return false;
  delete_file(target);
  program_arguments arguments(ftp_program());
  arguments.option("get")
      .value(server, "the update server")
      .value(remote_name, "the file to download")
      .name(target, "the download's target")
      .name(transcript, "the transcript");
  if (!folder.empty()) arguments.value(folder, "the server's folder");
  ProcessRequest request;
  request.set_arguments(arguments);
  request.time_limit_seconds = time_limit_seconds;
  // The windows keep painting during the download; Escape stops it.
  busy_wait wait;
  request.cancel_requested = [&wait] { return wait.cancel_requested(); };
  ProcessResult result = run_program(request);
  return result.started && !result.timed_out && !result.cancelled && result.exit_code == 0 && file_exists(target);
}

}  // namespace tervalix
