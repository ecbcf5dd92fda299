// The one process runner. Programs start from an argument vector through
// fork and exec (never a shell), in their own process group so that a
// program past its time limit, or one the caller cancels while waiting, is
// ended with everything it started. A program the session waits for ends
// with the session, with everything it started: its group is ended when a
// signal ends the session, and by a watcher when the session is killed.
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <thread>

extern char** environ;

#include "numeric_text/line_filler.h"
#include "platform/files.h"
#include "platform/kit.h"
#include "platform/terminating_signals.h"

namespace tervalix {

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(10);
constexpr auto kGraceAfterTerminate = std::chrono::seconds(2);

bool program_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string folders = path;
  std::size_t start = 0;
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string candidate = folders.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// A visible program runs in the desktop's terminal when there is one.
std::vector<std::string> visible_arguments(const std::vector<std::string>& arguments) {
  if (!kit_is_interactive() || !program_on_path("x-terminal-emulator") || arguments[0] == "x-terminal-emulator")
    return arguments;
  std::vector<std::string> wrapped = {"x-terminal-emulator", "-e"};
  wrapped.insert(wrapped.end(), arguments.begin(), arguments.end());
  return wrapped;
}

// The signal a watcher gets when its session dies.
constexpr int kSessionDied = SIGHUP;

// What a watcher waits for: its program's end, its session's, or a
// terminating signal.
sigset_t watched_signals() {
  sigset_t watched;
  sigemptyset(&watched);
  sigaddset(&watched, SIGCHLD);
  sigaddset(&watched, kSessionDied);
  for (const int signal_number : kTerminatingSignals) sigaddset(&watched, signal_number);
  return watched;
}

// Ends the process as the status says its program ended.
[[noreturn]] void end_as(int status) {
  if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
  end_by_signal(WTERMSIG(status));
}

// The watcher of a program the session waits for: the program runs in a
// child of the watcher, in the watcher's process group. When the session
// dies, even by SIGKILL, the watcher gets kSessionDied and ends the whole
// group, so that nothing the program started outlives the session (a
// parent-death signal reaches only the session's own child, and a shell's
// children would live on). A terminating signal from outside (the watcher
// shows as a second process of the program, and may be the one signalled)
// is passed to the session, which then ends by it, and the group ends at
// once. One from the session (a cancel, a time limit) or from the group
// itself ends the watcher as it would any program. When the program ends,
// the watcher ends as it did. Only async-signal-safe calls.
[[noreturn]] void watch(pid_t program, pid_t session) {
  close_range(3, ~0U, 0);  // the session's files and locks stay the session's
  const sigset_t watched = watched_signals();
  for (;;) {
    siginfo_t info;
    if (sigwaitinfo(&watched, &info) < 0) continue;
    if (info.si_signo == SIGCHLD) {
      int status = 0;
      if (waitpid(program, &status, WNOHANG) == program) end_as(status);
      continue;
    }
    if (getppid() != session) {  // the session has died (kSessionDied)
      kill(0, SIGKILL);
      _exit(128 + SIGKILL);
    }
    const bool from_outside = info.si_pid != session && getpgid(info.si_pid) != getpgrp();
    if (!from_outside) end_by_signal(info.si_signo);
    kill(session, info.si_signo);
    kill(0, SIGKILL);
  }
}

// Runs in the child after fork: only async-signal-safe calls until exec.
// A child the session waits for watches the program and dies with the
// session (parent is the session's pid; a session already gone ends the
// child at once). The program's standard error is error_output unless that
// is -1.
[[noreturn]] void exec_child(const std::vector<char*>& argv, const std::string& folder,
                             const std::vector<char*>& environment, int error_pipe, pid_t parent,
                             int error_output) {
  // The session's handlers are the session's: the child ends as any program.
  for (const int signal_number : kTerminatingSignals) ::signal(signal_number, SIG_DFL);
  setpgid(0, 0);
  if (parent != 0) {
    // Both signals wait for the watcher, from before the program can end.
    const sigset_t watched = watched_signals();
    sigset_t before;
    sigprocmask(SIG_BLOCK, &watched, &before);
    ::signal(SIGCHLD, SIG_DFL);
    if (prctl(PR_SET_PDEATHSIG, kSessionDied) != 0 || getppid() != parent) _exit(127);
    const pid_t program = fork();
    if (program < 0) _exit(127);
    if (program > 0) watch(program, parent);  // which closes its copy of the error pipe
    sigprocmask(SIG_SETMASK, &before, nullptr);
  }
  if ((!folder.empty() && chdir(folder.c_str()) != 0) ||
      (error_output >= 0 && dup2(error_output, STDERR_FILENO) < 0)) {
    int error = errno;
    (void)!write(error_pipe, &error, sizeof error);
    _exit(127);
  }
  execvpe(argv[0], argv.data(), environment.data());
  int error = errno;
  (void)!write(error_pipe, &error, sizeof error);
  _exit(127);
}

// Reads the child's report from the close-on-exec pipe: 0 when exec succeeded.
int read_start_error(int error_pipe) {
  int error = 0;
  ssize_t got;
  do got = read(error_pipe, &error, sizeof error);
  while (got < 0 && errno == EINTR);
  return got == static_cast<ssize_t>(sizeof error) ? error : 0;
}

// The program's environment with the extra NAME=value entries in place of
// any of the same name.
std::vector<std::string> child_environment(const std::vector<std::string>& extra) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('=') + 1);
    bool replaced = false;
    for (const std::string& added : extra) replaced = replaced || added.rfind(name, 0) == 0;
    if (!replaced) entries.push_back(text);
  }
  entries.insert(entries.end(), extra.begin(), extra.end());
  return entries;
}

// Why an environment entry may not be passed, "" when it may: a line end
// would give a reader of the environment (a shell's `env`, a saved copy)
// another entry of the value's choosing, and a NUL would cut the value short.
std::string environment_refusal(const std::string& entry) {
  const std::size_t at = entry.find_first_of(std::string_view("\r\n\0", 3));
  if (at == std::string::npos) return std::string();
  return "the environment entry " + shown_on_a_line(entry.substr(0, entry.find('='))) + " would hold " +
         unsafe_character_words(entry, at) + ", which no environment entry may hold";
}

std::vector<char*> pointers_to(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// Children started without waiting, collected once they have ended. The
// process's: its children outlive any session that started them.
std::vector<pid_t> unwaited_children;

void collect_ended_children() {
  std::erase_if(unwaited_children, [](pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) != 0;
  });
}

// The process group of the program the session is waiting for, 0 when none.
// The process's: the signal handler reads it.
volatile sig_atomic_t waited_group = 0;

// Ends the waited program's group, then lets the signal end the session.
void end_waited_group(int signal_number) {
  const pid_t group = waited_group;
  if (group > 0) kill(-group, SIGKILL);
  take_terminating_signal(signal_number);
}

// While it lives, a signal that ends the session ends the waited program's
// group first; the handlers found before are restored afterwards.
class waited_program_guard {
 public:
  explicit waited_program_guard(pid_t group) {
    waited_group = group;
    struct sigaction action {};
    action.sa_handler = end_waited_group;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kTerminatingSignals); ++i) {
      sigaction(kTerminatingSignals[i], &action, &previous_[i]);
    }
  }
  ~waited_program_guard() {
    for (std::size_t i = 0; i < std::size(kTerminatingSignals); ++i) {
      sigaction(kTerminatingSignals[i], &previous_[i], nullptr);
    }
    waited_group = 0;
  }
  waited_program_guard(const waited_program_guard&) = delete;
  waited_program_guard& operator=(const waited_program_guard&) = delete;

 private:
  struct sigaction previous_[std::size(kTerminatingSignals)] {};
};

int exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

enum class wait_end { kEnded, kTimedOut, kCancelled };

// Waits for pid until it ends, the limit passes or the caller cancels.
wait_end wait_for_program(pid_t pid, int limit_seconds, const std::function<bool()>& cancel_requested,
                          int& status) {
  if (limit_seconds < 0 && !cancel_requested) {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return wait_end::kEnded;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit_seconds);
  for (;;) {
    if (waitpid(pid, &status, WNOHANG) == pid) return wait_end::kEnded;
    if (limit_seconds >= 0 && std::chrono::steady_clock::now() >= deadline) return wait_end::kTimedOut;
    if (cancel_requested && cancel_requested()) return wait_end::kCancelled;
    std::this_thread::sleep_for(kPollInterval);
  }
}

void end_process_group(pid_t pid) {
  int status = 0;
  kill(-pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + kGraceAfterTerminate;
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      kill(-pid, SIGKILL);  // anything the program left behind in its group
      return;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  kill(-pid, SIGKILL);
  waitpid(pid, &status, 0);
}

}  // namespace

ProcessResult run_program(const ProcessRequest& request) {
  ProcessResult result;
  if (request.arguments.empty() || request.arguments[0].empty()) {
    result.error = "no program given";
    return result;
  }
  result.error = request.refusal;
  for (const std::string& entry : request.environment)
    if (result.error.empty()) result.error = environment_refusal(entry);
  if (!result.error.empty()) return result;
  const std::vector<std::string> arguments =
      request.visible ? visible_arguments(request.arguments) : request.arguments;
  const std::vector<char*> argv = pointers_to(arguments);
  const std::vector<std::string> environment = child_environment(request.environment);
  const std::vector<char*> envp = pointers_to(environment);
  collect_ended_children();

  // A file for the standard error that cannot be made leaves the program ours.
  const int error_output = request.error_output.empty()
                               ? -1
                               : open(path_in_session_folder(request.error_output).c_str(),
                                      O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  int error_pipe[2];
  if (pipe2(error_pipe, O_CLOEXEC) != 0) {
    result.error = std::strerror(errno);
    if (error_output >= 0) close(error_output);
    return result;
  }
  // The program starts in the session's folder unless told otherwise: the
  // process's own folder is no session's.
  const std::string working_folder =
      request.working_folder.empty() ? session_folder() : path_in_session_folder(request.working_folder);
  const pid_t session = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    result.error = std::strerror(errno);
    close(error_pipe[0]);
    close(error_pipe[1]);
    if (error_output >= 0) close(error_output);
    return result;
  }
  if (pid == 0) {
    close(error_pipe[0]);
    exec_child(argv, working_folder, envp, error_pipe[1], request.wait ? session : 0, error_output);
  }
  setpgid(pid, pid);  // also here, so the group exists before we might signal it
  close(error_pipe[1]);
  if (error_output >= 0) close(error_output);
  const int start_error = read_start_error(error_pipe[0]);
  close(error_pipe[0]);
  if (start_error != 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    result.error = arguments[0] + ": " + std::strerror(start_error);
    return result;
  }
  result.started = true;
  if (!request.wait) {
    unwaited_children.push_back(pid);
    return result;
  }
  const waited_program_guard guard(pid);
  int status = 0;
  const wait_end end = wait_for_program(pid, request.time_limit_seconds, request.cancel_requested, status);
  if (end != wait_end::kEnded) {
    end_process_group(pid);
    result.timed_out = end == wait_end::kTimedOut;
    result.cancelled = end == wait_end::kCancelled;
    return result;
  }
  result.exit_code = exit_code_of(status);
  return result;
}

program_arguments::program_arguments(std::string program) { words_.push_back(std::move(program)); }

program_arguments& program_arguments::option(std::string text) {
  words_.push_back(std::move(text));
  return *this;
}

program_arguments& program_arguments::options(const std::vector<std::string>& words) {
  words_.insert(words_.end(), words.begin(), words.end());
  return *this;
}

bool program_arguments::refuse_nul(std::string_view text, std::string_view what) {
  if (text.find('\0') == std::string_view::npos) return false;
  if (refusal_.empty())
    refusal_ = std::string(what) + " \"" + shown_on_a_line(text) + "\" holds a NUL, which no argument may hold";
  return true;
}

program_arguments& program_arguments::name(std::string_view name, std::string_view what) {
  if (!refuse_nul(name, what)) words_.push_back((name.starts_with('-') ? "./" : "") + std::string(name));
  return *this;
}

program_arguments& program_arguments::value(std::string_view text, std::string_view what) {
  if (refuse_nul(text, what)) return *this;
  if (option_shaped(text)) {
    if (refusal_.empty()) {
      const std::string& program = words_.front();
      refusal_ = std::string(what) + " \"" + shown_on_a_line(text) +
                 "\" is shaped as an option (a '-' followed by a letter or by '-'), which " +
                 program.substr(program.rfind('/') + 1) + " would take as one";
    }
    return *this;
  }
  words_.emplace_back(text);
  return *this;
}

void ProcessRequest::set_arguments(const program_arguments& gated) {
  arguments = gated.words();
  refusal = gated.refusal();
}

std::vector<std::string> split_command_words(const std::string& command) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  bool quoted = false;
  for (char c : command) {
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

}  // namespace tervalix
