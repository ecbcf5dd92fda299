// A pyftpdlib FTP server on 127.0.0.1 and a free port, serving a folder
// anonymously; stopped when the object goes away. For the tests of downloads.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

namespace tervalix::testing_support {

struct local_ftp_server {
  pid_t pid = -1;
  int port = 0;

  explicit local_ftp_server(const std::string& root) {
    port = free_port();
    pid = ::fork();
    if (pid == 0) {
      std::string port_text = std::to_string(port);
      // Its full name as argv[0] too: Python finds its modules from argv[0],
      // and "python3" on a PATH with another Python first (pyenv) would take
      // that one's, without pyftpdlib.
      ::execl(kPython, kPython, "-m", "pyftpdlib", "-i", "127.0.0.1", "-p", port_text.c_str(), "-d",
              root.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~local_ftp_server() {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
  }
  local_ftp_server(const local_ftp_server&) = delete;
  local_ftp_server& operator=(const local_ftp_server&) = delete;

  static constexpr const char* kPython = "/usr/bin/python3";

  // True when Debian's python has pyftpdlib.
  static bool available() {
    return std::system((std::string(kPython) + " -c 'import pyftpdlib' 2>/dev/null").c_str()) == 0;
  }

  static int free_port() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    return ntohs(address.sin_port);
  }
  // True once the server takes a connection; false when it ended first (the
  // 100 s bound a hang only: a busy machine starts Python slowly).
  bool accepts_connections() {
    for (int attempt = 0; attempt < 2000; ++attempt) {
      if (::waitpid(pid, nullptr, WNOHANG) == pid) {
        pid = -1;
        return false;
      }
      int s = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<std::uint16_t>(port));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      bool connected = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      ::close(s);
      if (connected) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  std::string host() const { return "127.0.0.1:" + std::to_string(port); }
};

}  // namespace tervalix::testing_support
