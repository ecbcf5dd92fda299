// ftp_transfer: the program's FTP client. It logs in anonymously and either
// lists the server's folder pub and the program's folder inside it, or
// downloads one file from pub (or from a folder inside pub). What it did is
// written to a transcript in the way a command-line FTP client prints it: a
// server that cannot be found gives a line "Unknown host <host>.", listings
// hold the servers' file names, each followed by "226 Directory send OK.".
//
//   ftp_transfer [--most-bytes=N] [--most-seconds=N] list <host[:port]> <folder> <transcript>
//   ftp_transfer [--most-bytes=N] [--most-seconds=N] get  <host[:port]> <file> <target> <transcript> [<folder>]
//
// Every transfer is bounded in size and in time (listings by 1 MiB and 120
// seconds, downloads by 256 MiB and 600 seconds, unless the options say
// otherwise): a server cannot fill the disk or hold the program. Files are
// written under a new temporary name beside their final one (created
// exclusively, never through a link) and renamed when complete, so a reader
// never sees half a transcript or download. The exit status is 0 when every
// transfer succeeded. Transfers are plain FTP: nothing downloaded is verified.
#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr long kConnectTimeoutSeconds = 30;
constexpr long kStalledSeconds = 60;
constexpr const char* kListingEnd = "226 Directory send OK.\n";

struct transfer_limits {
  curl_off_t most_bytes;
  long most_seconds;
};
constexpr transfer_limits kListingLimits = {1 << 20, 120};
constexpr transfer_limits kDownloadLimits = {256 << 20, 600};

// Where a transfer's bytes go, and how many it may take.
struct transfer_sink {
  std::string* text = nullptr;
  std::FILE* out = nullptr;
  curl_off_t most_bytes = 0;
  curl_off_t taken = 0;
  bool too_large = false;
};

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

// Takes the bytes into the sink; a transfer past the sink's limit is ended.
std::size_t take_bytes(char* data, std::size_t size, std::size_t count, void* target) {
  auto& sink = *static_cast<transfer_sink*>(target);
  const std::size_t bytes = size * count;
  sink.taken += static_cast<curl_off_t>(bytes);
  if (sink.taken > sink.most_bytes) {
    sink.too_large = true;
    return 0;
  }
  if (sink.out) return std::fwrite(data, 1, bytes, sink.out);
  sink.text->append(data, bytes);
  return bytes;
}

// One transfer from url into the sink: a listing, or a file.
CURLcode transfer(CURL* curl, const std::string& url, bool names_only, const transfer_limits& limits,
                  transfer_sink& sink) {
  curl_easy_reset(curl);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, limits.most_seconds);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStalledSeconds);
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, limits.most_bytes);
  curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, names_only ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, take_bytes);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  sink.taken = 0;
  return curl_easy_perform(curl);
}

// The transcript line for a failed transfer.
std::string failure_line(CURLcode code, const std::string& host, const transfer_sink& sink) {
  if (code == CURLE_COULDNT_RESOLVE_HOST) return "Unknown host " + host + ".";
  if (code == CURLE_FILESIZE_EXCEEDED || sink.too_large)
    return "ftp: the transfer was ended, it is larger than " + std::to_string(sink.most_bytes) + " bytes";
  return std::string("ftp: ") + curl_easy_strerror(code);
}

// A new temporary file beside path, created exclusively and never through a
// link; its name goes to partial. nullptr when it cannot be made.
std::FILE* create_partial_file(const std::string& path, std::string& partial) {
  partial = path + ".part" + std::to_string(::getpid());
  if (::unlink(partial.c_str()) != 0 && errno != ENOENT) return nullptr;
  const int descriptor = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (descriptor < 0) return nullptr;
  std::FILE* out = ::fdopen(descriptor, "wb");
  if (!out) ::close(descriptor);
  return out;
}

// Writes text to path through a temporary file renamed over it.
bool write_whole_file(const std::string& path, const std::string& text) {
  std::string partial;
  std::FILE* out = create_partial_file(path, partial);
  if (!out) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  if (std::fclose(out) == 0 && written && std::rename(partial.c_str(), path.c_str()) == 0) return true;
  std::remove(partial.c_str());
  return false;
}

std::string host_part(const std::string& server) { return server.substr(0, server.find(':')); }

// Lists pub and pub/<folder>; the transcript goes to transcript_path.
int list_server(CURL* curl, const std::string& server, const std::string& folder, const std::string& transcript_path,
                const transfer_limits& limits) {
  const std::string base = "ftp://" + server + "/pub/";
  std::string transcript;
  std::string listing;
  transfer_sink sink{.text = &listing, .most_bytes = limits.most_bytes};
  CURLcode code = transfer(curl, base, false, limits, sink);
  if (code == CURLE_OK) {
    transcript += "Connected to " + host_part(server) + ".\nftp> cd pub\nftp> ls -al\n" + listing + kListingEnd;
    listing.clear();
    code = transfer(curl, base + escaped(curl, folder) + "/", true, limits, sink);
    transcript += "ftp>  cd " + folder + "\nftp> ls\n";
    transcript += code == CURLE_OK ? listing + kListingEnd : failure_line(code, host_part(server), sink) + "\n";
    transcript += "ftp> bye\n";
  } else {
    transcript += failure_line(code, host_part(server), sink) + "\n";
    if (code == CURLE_COULDNT_RESOLVE_HOST) transcript += "Not connected.\nNot connected.\nNot connected.\n";
  }
  if (!write_whole_file(transcript_path, transcript)) return 1;
  return code == CURLE_OK ? 0 : 1;
}

// Downloads pub/<file>, or pub/<folder>/<file> when a folder is given, into
// target; the transcript goes to transcript_path.
int get_file(CURL* curl, const std::string& server, const std::string& file, const std::string& target,
             const std::string& transcript_path, const std::string& folder, const transfer_limits& limits) {
  const std::string remote = folder.empty() ? escaped(curl, file) : escaped(curl, folder) + "/" + escaped(curl, file);
  std::string partial;
  std::FILE* out = create_partial_file(target, partial);
  transfer_sink sink{.out = out, .most_bytes = limits.most_bytes};
  CURLcode code = CURLE_WRITE_ERROR;
  if (out) {
    code = transfer(curl, "ftp://" + server + "/pub/" + remote, false, limits, sink);
    if (std::fclose(out) != 0 && code == CURLE_OK) code = CURLE_WRITE_ERROR;
  }
  bool placed = code == CURLE_OK && std::rename(partial.c_str(), target.c_str()) == 0;
  if (!placed && out) std::remove(partial.c_str());
  std::string transcript = "ftp> cd pub\n" + (folder.empty() ? "" : "ftp> cd " + folder + "\n") + "ftp> get " + file + "\n";
  transcript += placed ? "226 Transfer complete.\n" : failure_line(code, host_part(server), sink) + "\n";
  transcript += "ftp> bye\n";
  write_whole_file(transcript_path, transcript);
  return placed ? 0 : 1;
}

int usage() {
  std::fputs(
      "usage: ftp_transfer [--most-bytes=N] [--most-seconds=N] list <host[:port]> <folder> <transcript>\n"
      "       ftp_transfer [--most-bytes=N] [--most-seconds=N] get <host[:port]> <file> <target> <transcript> "
      "[<folder>]\n",
      stderr);
  return 2;
}

// Takes the leading "--most-bytes=N" and "--most-seconds=N" options off args
// into limits; false when one is not understood.
bool take_limit_options(std::vector<std::string>& args, transfer_limits& limits) {
  while (!args.empty() && args[0].compare(0, 2, "--") == 0) {
    const std::size_t equals = args[0].find('=');
    const std::string name = args[0].substr(0, equals);
    const std::string number = equals == std::string::npos ? "" : args[0].substr(equals + 1);
    char* end = nullptr;
    const long long value = std::strtoll(number.c_str(), &end, 10);
    if (number.empty() || *end != '\0' || value <= 0) return false;
    if (name == "--most-bytes") {
      limits.most_bytes = value;
    } else if (name == "--most-seconds") {
      limits.most_seconds = static_cast<long>(value);
    } else {
      return false;
    }
    args.erase(args.begin());
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  transfer_limits options = {0, 0};
  if (!take_limit_options(args, options)) return usage();
  bool listing = args.size() == 4 && args[0] == "list";
  bool download = (args.size() == 5 || args.size() == 6) && args[0] == "get";
  if (!listing && !download) return usage();
  if (!is_plain_name(args[2]) || args[1].find_first_of("/@?#") != std::string::npos) return usage();
  const std::string folder = args.size() == 6 ? args[5] : "";
  if (args.size() == 6 && !is_plain_name(folder)) return usage();
  transfer_limits limits = listing ? kListingLimits : kDownloadLimits;
  if (options.most_bytes > 0) limits.most_bytes = options.most_bytes;
  if (options.most_seconds > 0) limits.most_seconds = options.most_seconds;
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != 0) return 1;
  CURL* curl = curl_easy_init();
  int status = 1;
  if (curl)
    status = listing ? list_server(curl, args[1], args[2], args[3], limits)
                     : get_file(curl, args[1], args[2], args[3], args[4], folder, limits);
  if (curl) curl_easy_cleanup(curl);
  curl_global_cleanup();
  return status;
}
