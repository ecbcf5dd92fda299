// ftp_transfer: the program's FTP client. It logs in anonymously and either
// lists the server's folder pub and the program's folder inside it, or
// downloads one file from pub (or from a folder inside pub). What it did is
// written to a transcript in the way a command-line FTP client prints it: a
// server that cannot be found gives a line "Unknown host <host>.", listings
// hold the servers' file names, each followed by "226 Directory send OK.".
//
//   ftp_transfer list <host[:port]> <folder> <transcript>
//   ftp_transfer get  <host[:port]> <file> <target> <transcript> [<folder>]
//
// Files are written under a temporary name beside their final one and renamed
// when complete, so a reader never sees half a transcript or download. The
// exit status is 0 when every transfer succeeded.
#include <curl/curl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr long kConnectTimeoutSeconds = 30;
constexpr long kStalledSeconds = 60;
constexpr const char* kListingEnd = "226 Directory send OK.\n";

bool is_plain_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos;
}

std::string escaped(CURL* curl, const std::string& text) {
  char* escaped_text = curl_easy_escape(curl, text.c_str(), static_cast<int>(text.size()));
  std::string result = escaped_text ? escaped_text : "";
  curl_free(escaped_text);
  return result;
}

std::size_t append_to_string(char* data, std::size_t size, std::size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

std::size_t append_to_file(char* data, std::size_t size, std::size_t count, void* target) {
  return std::fwrite(data, size, count, static_cast<std::FILE*>(target)) * size;
}

// One transfer from url: a listing into text, or a file into out.
CURLcode transfer(CURL* curl, const std::string& url, bool names_only, std::string* text, std::FILE* out) {
  curl_easy_reset(curl);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStalledSeconds);
  curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, names_only ? 1L : 0L);
  if (out) {
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_to_file);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, out);
  } else {
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_to_string);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, text);
  }
  return curl_easy_perform(curl);
}

// The transcript line for a failed transfer.
std::string failure_line(CURLcode code, const std::string& host) {
  if (code == CURLE_COULDNT_RESOLVE_HOST) return "Unknown host " + host + ".";
  return std::string("ftp: ") + curl_easy_strerror(code);
}

// Writes text to path through a temporary file renamed over it.
bool write_whole_file(const std::string& path, const std::string& text) {
  const std::string partial = path + ".part" + std::to_string(::getpid());
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
      std::remove(partial.c_str());
      return false;
    }
  }
  if (std::rename(partial.c_str(), path.c_str()) == 0) return true;
  std::remove(partial.c_str());
  return false;
}

std::string host_part(const std::string& server) { return server.substr(0, server.find(':')); }

// Lists pub and pub/<folder>; the transcript goes to transcript_path.
int list_server(CURL* curl, const std::string& server, const std::string& folder, const std::string& transcript_path) {
  const std::string base = "ftp://" + server + "/pub/";
  std::string transcript;
  std::string listing;
  CURLcode code = transfer(curl, base, false, &listing, nullptr);
  if (code == CURLE_OK) {
    transcript += "Connected to " + host_part(server) + ".\nftp> cd pub\nftp> ls -al\n" + listing + kListingEnd;
    listing.clear();
    code = transfer(curl, base + escaped(curl, folder) + "/", true, &listing, nullptr);
    transcript += "ftp>  cd " + folder + "\nftp> ls\n";
    transcript += code == CURLE_OK ? listing + kListingEnd : failure_line(code, host_part(server)) + "\n";
    transcript += "ftp> bye\n";
  } else {
    transcript += failure_line(code, host_part(server)) + "\n";
    if (code == CURLE_COULDNT_RESOLVE_HOST) transcript += "Not connected.\nNot connected.\nNot connected.\n";
  }
  if (!write_whole_file(transcript_path, transcript)) return 1;
  return code == CURLE_OK ? 0 : 1;
}

// Downloads pub/<file>, or pub/<folder>/<file> when a folder is given, into
// target; the transcript goes to transcript_path.
int get_file(CURL* curl, const std::string& server, const std::string& file, const std::string& target,
             const std::string& transcript_path, const std::string& folder) {
  const std::string partial = target + ".part" + std::to_string(::getpid());
  const std::string remote = folder.empty() ? escaped(curl, file) : escaped(curl, folder) + "/" + escaped(curl, file);
  std::FILE* out = std::fopen(partial.c_str(), "wb");
  CURLcode code = CURLE_WRITE_ERROR;
  if (out) {
    code = transfer(curl, "ftp://" + server + "/pub/" + remote, false, nullptr, out);
    if (std::fclose(out) != 0 && code == CURLE_OK) code = CURLE_WRITE_ERROR;
  }
  bool placed = code == CURLE_OK && std::rename(partial.c_str(), target.c_str()) == 0;
  if (!placed) std::remove(partial.c_str());
  std::string transcript = "ftp> cd pub\n" + (folder.empty() ? "" : "ftp> cd " + folder + "\n") + "ftp> get " + file + "\n";
  transcript += placed ? "226 Transfer complete.\n" : failure_line(code, host_part(server)) + "\n";
  transcript += "ftp> bye\n";
  write_whole_file(transcript_path, transcript);
  return placed ? 0 : 1;
}

int usage() {
  std::fputs(
      "usage: ftp_transfer list <host[:port]> <folder> <transcript>\n"
      "       ftp_transfer get <host[:port]> <file> <target> <transcript> [<folder>]\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool listing = args.size() == 4 && args[0] == "list";
  bool download = (args.size() == 5 || args.size() == 6) && args[0] == "get";
  if (!listing && !download) return usage();
  if (!is_plain_name(args[2]) || args[1].find_first_of("/@?#") != std::string::npos) return usage();
  const std::string folder = args.size() == 6 ? args[5] : "";
  if (args.size() == 6 && !is_plain_name(folder)) return usage();
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != 0) return 1;
  CURL* curl = curl_easy_init();
  int status = 1;
  if (curl)
    status = listing ? list_server(curl, args[1], args[2], args[3])
                     : get_file(curl, args[1], args[2], args[3], args[4], folder);
  if (curl) curl_easy_cleanup(curl);
  curl_global_cleanup();
  return status;
}
