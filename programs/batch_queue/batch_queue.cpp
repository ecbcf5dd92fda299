// batch_queue: runs the queue job files of a job list on parallel workers.
//
//   batch_queue -@ <job list>
//
// The job list holds one line per job: '!' and the name of a queue job file
// of the queue folder (BATCH_QUEUE) in double quotes. Each worker claims a job
// by renaming its queue job file inside the queue folder to
// <name>.core<N>.<runner token>; a rename that finds the file gone means
// another worker took it, so no job runs twice. A claim is stale once its
// worker no longer holds the lock of worker folder N (its runner ended or was
// killed): the job is claimed again by renaming the stale claim. The claimed
// script runs through /bin/sh in the worker's folder with BATCH_QUEUE,
// BATCH_DRIVE, BATCH_PATH and BATCH_CORE set for it (a queue job file as the
// program writes it has its steps taken by the runner itself, as the shell
// would take them), and is deleted when it ends with status 0. A job that
// ends otherwise, dies or cannot be started is reported with its status, and
// its script and job command file (named by the script's IF_KILL_DELETE line)
// are kept in the folder "failed" of the queue.
//
// Before its first job a worker brings its program folder up to date from
// the queue's program copy, once for the whole run: the scripts it runs are
// told so (BATCH_PROGRAM_FOLDER names that folder) and skip their own copy.
//
// Workers: BATCH_CORE, when it is a positive number, else the number of
// cores. Worker folders lie in BATCH_DRIVE + BATCH_PATH (the queue folder when
// BATCH_PATH is unset) and are named core1, core2 ...; a worker holds its
// folder's lock file, which names its runner's token, for as long as it runs,
// so runners working at the same time never share a worker folder. The exit
// status is 0 when every claimed job ended with status 0.
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/core/queue_job_script.h"

extern char** environ;

namespace {

constexpr int kMostWorkerFolders = 1000;

std::mutex output_mutex;

void report(const std::string& text) {
  std::lock_guard<std::mutex> lock(output_mutex);
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string without_trailing_separator(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// A folder of the environment as an absolute name (one that is so already
// stays as it is): the jobs run in the worker folders, where a relative name
// would name another folder, and every path the runner hands cp, the shell
// or the program then starts with '/', never with a '-' they would take as
// an option.
std::string absolute_folder(const std::string& folder) {
  if (folder.empty() || folder.front() == '/') return folder;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
  return error ? folder : absolute.string();
}

// A name of a file inside the queue folder: no separator, not "." or "..".
bool is_plain_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// The queue job file names of the list, in its order.
bool read_job_list(const std::string& path, std::vector<std::string>& jobs) {
  std::ifstream in(path);
  if (!in) return false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() < 3 || line[0] != '!' || line[1] != '"') continue;
    const auto closing = line.find('"', 2);
    const std::string name = line.substr(2, closing == std::string::npos ? std::string::npos : closing - 2);
    if (is_plain_name(name)) {
      jobs.push_back(name);
    } else {
      report("batch_queue: skipped a job list line without a plain file name: " + line);
    }
  }
  return true;
}

int worker_count() {
  const int asked = std::atoi(environment("BATCH_CORE").c_str());
  if (asked > 0) return asked;
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? static_cast<int>(cores) : 1;
}

struct runner {
  std::string queue;   // without a trailing '/'
  std::string drive;
  std::string path;    // worker folders lie in drive + path
  std::string token;   // names this runner in its claims and lock files
  std::vector<std::string> jobs;
  std::atomic<std::size_t> next_job{0};
  std::atomic<int> failures{0};
};

// The process id and the start time: unique among the runners of a queue,
// even when a killed runner's process id is given to a new one.
std::string runner_token() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::to_string(getpid()) + "-" + std::to_string(std::chrono::nanoseconds(now).count());
}

std::string lock_file(const runner& run, int number) {
  return run.drive + run.path + "/core" + std::to_string(number) + ".lock";
}

constexpr int kRefusedLock = -2;

// Opens a lock file without following a link, so that a link planted in the
// queue folder never makes the runner write into the file it points to: a
// symbolic link is not followed, and a file with another name besides (a
// hard link to another file) is refused. Returns the descriptor, -1 when the
// file cannot be opened, or kRefusedLock (with a report) when it is a link
// or anything but a regular file.
int open_lock_file(const std::string& path, int flags) {
  const int descriptor = open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0644);
  struct stat status;
  if (descriptor >= 0 && fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1)
    return descriptor;
  if (descriptor >= 0) close(descriptor);
  if (descriptor < 0 && errno != ELOOP && errno != EISDIR) return -1;
  report("batch_queue: refused the lock file " + path + ": it is not a regular file of one name");
  return kRefusedLock;
}

// Takes the first worker folder whose lock no one holds and writes the
// runner's token into the lock file; returns its number and leaves the lock
// held through lock_descriptor, or 0 when none is free. A worker folder whose
// lock file is refused is left to no one.
int claim_worker_folder(const runner& run, int& lock_descriptor) {
  for (int number = 1; number <= kMostWorkerFolders; ++number) {
    const int descriptor = open_lock_file(lock_file(run, number), O_RDWR | O_CREAT);
    if (descriptor == kRefusedLock) continue;
    if (descriptor < 0) return 0;
    if (flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
      if (ftruncate(descriptor, 0) == 0 &&
          write(descriptor, run.token.data(), run.token.size()) == static_cast<ssize_t>(run.token.size())) {
        lock_descriptor = descriptor;
        return number;
      }
      close(descriptor);
      return 0;
    }
    close(descriptor);
  }
  return 0;
}

// True while worker folder number's lock is held by the runner of token.
bool worker_holds_lock(const runner& run, int number, const std::string& token) {
  const int descriptor = open_lock_file(lock_file(run, number), O_RDONLY);
  if (descriptor < 0) return false;
  bool held = flock(descriptor, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  if (held) {
    std::string holder(token.size() + 1, '\0');
    const ssize_t got = pread(descriptor, holder.data(), holder.size(), 0);
    held = got == static_cast<ssize_t>(token.size()) && holder.compare(0, token.size(), token) == 0;
  }
  close(descriptor);
  return held;
}

// The claims of job in the queue folder whose worker no longer holds its lock.
std::vector<std::string> stale_claims(const runner& run, const std::string& job) {
  std::vector<std::string> stale;
  const std::string prefix = job + ".core";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(run.queue, error)) {
    const std::string name = entry.path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const auto dot = name.find('.', prefix.size());
    if (dot == std::string::npos) continue;
    const int number = std::atoi(name.substr(prefix.size(), dot - prefix.size()).c_str());
    if (number > 0 && !worker_holds_lock(run, number, name.substr(dot + 1))) stale.push_back(name);
  }
  return stale;
}

// Renames the job's queue job file, or else a stale claim of it, to claimed.
bool claim_job(const runner& run, const std::string& job, const std::string& claimed) {
  if (std::rename((run.queue + "/" + job).c_str(), claimed.c_str()) == 0) return true;
  for (const std::string& stale : stale_claims(run, job)) {
    if (std::rename((run.queue + "/" + stale).c_str(), claimed.c_str()) == 0) return true;
  }
  return false;
}

// The worker's program folder, which its queue job files run the program from.
std::string program_folder_of(const std::string& worker_folder) { return worker_folder + "/Tervalix"; }

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The runner's environment with the NAME=value entries in place of any
// entries of the same names.
std::vector<std::string> environment_with(const std::vector<std::string>& entries) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const bool replaced = std::any_of(entries.begin(), entries.end(), [&text](const std::string& own) {
      const std::size_t name_end = own.find('=') + 1;
      return text.compare(0, name_end, own, 0, name_end) == 0;
    });
    if (!replaced) result.push_back(text);
  }
  result.insert(result.end(), entries.begin(), entries.end());
  return result;
}

// The job command file the script names on its IF_KILL_DELETE line; "" when
// it names no plain file name.
std::string job_command_file_of(const std::string& script) {
  static const std::string marker = "# IF_KILL_DELETE ";
  std::ifstream in(script);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, marker.size(), marker) != 0) continue;
    const std::string name = line.substr(marker.size());
    return is_plain_name(name) ? name : "";
  }
  return "";
}

// Starts the program of the argument vector in folder, with the entries in
// the runner's environment, and waits for it: its wait status into status.
// Returns 0, or the error that kept it from starting.
int spawn_and_wait(std::vector<std::string> arguments, const std::string& folder,
                   const std::vector<std::string>& entries, int& status) {
  std::vector<char*> argv = pointers_to(arguments);
  std::vector<std::string> environment = environment_with(entries);
  std::vector<char*> envp = pointers_to(environment);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return error;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return 0;
}

// What went wrong with a program that ended with exit status code: "" for 0.
std::string exit_trouble(int code) { return code == 0 ? "" : "failed: exit status " + std::to_string(code); }

// Runs the program of the argument vector in folder, with the entries in
// the runner's environment, and waits for it. Returns "" when it ended with
// status 0, else what went wrong.
std::string run_in_folder(std::vector<std::string> arguments, const std::string& folder,
                          const std::vector<std::string>& entries = {}) {
  int status = 0;
  if (const int error = spawn_and_wait(std::move(arguments), folder, entries, status); error != 0)
    return std::string("could not be started: ") + std::strerror(error);
  if (WIFEXITED(status)) return exit_trouble(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "died: signal " + std::to_string(WTERMSIG(status));
  return "failed: status " + std::to_string(status);
}

// The environment entries of a claimed script on a worker: the worker's
// BATCH_CORE and the program folder the runner brought up to date
// (BATCH_PROGRAM_FOLDER, whose copy the script then skips).
std::vector<std::string> script_entries(const std::string& core, const std::string& folder) {
  return {"BATCH_CORE=" + core, "BATCH_PROGRAM_FOLDER=" + program_folder_of(folder)};
}

// The lines of a file, without their line ends.
std::vector<std::string> lines_of(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The program's name on the run line of a queue job file the program wrote,
// as the shell reads its single-quoted word; "" when the line is not there.
std::string program_base_name_in(const std::vector<std::string>& lines) {
  static const std::string run_line = "KZW_ARG0=\"$worker/Tervalix/\"";
  const auto line = std::find_if(lines.begin(), lines.end(),
                                 [](const std::string& l) { return l.compare(0, run_line.size(), run_line) == 0; });
  if (line == lines.end()) return "";
  std::string word;
  for (std::size_t at = run_line.size(); at < line->size();) {
    if (line->compare(at, 2, "\\'") == 0) {
      word += '\'';
      at += 2;
    } else if ((*line)[at] == '\'') {
      const std::size_t close = line->find('\'', at + 1);
      if (close == std::string::npos) return "";
      word += line->substr(at + 1, close - at - 1);
      at = close + 1;
    } else {
      break;
    }
  }
  return word;
}

// The exit status the shell gives a program that ended with wait status
// status: its own, or 128 and the signal that ended it.
int shell_status_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// Takes, in the runner, the steps of a claimed script that is a queue job
// file as the program writes it (queue_job_file_lines of the job command
// file and the program it names, to the byte), as the shell would take them
// with the runner's program copy in place: when the queue folder is not the
// worker folder, the job command file is copied from it into the worker
// folder (nothing is run when it is gone); the worker's program runs on that
// copy, with KZW_ARG0 naming it and PWD the worker folder; the copy is then
// removed, and the queue's file too when the program ended with status 0.
// Each job so saves three program starts (the shell, cp and rm), which cost
// about a third of a small job. Returns what the script would: "" for status
// 0, else the trouble. Returns nothing where the script is not such a file,
// or where the copy fails or the program cannot be started: the shell then
// runs the script from its start, whose steps up to there do again what was
// done, so that what happens next is the script's own.
std::optional<std::string> run_written_queue_job(const runner& run, const std::string& script,
                                                 const std::string& core, const std::string& folder) {
  const std::string job = job_command_file_of(script);
  const std::vector<std::string> lines = lines_of(script);
  const std::string base = program_base_name_in(lines);
  if (job.empty() || base.empty() || lines != tervalix::queue_job_file_lines(job, base)) return std::nullopt;
  std::string queue = run.queue;  // ${BATCH_QUEUE%/}
  if (!queue.empty() && queue.back() == '/') queue.pop_back();
  const std::string queued = queue + "/" + job, copy = folder + "/" + job;
  const bool apart = queue != folder;
  std::error_code error;
  if (apart) {
    if (!std::filesystem::exists(queued, error)) return error ? std::nullopt : std::optional<std::string>("");
    if (!std::filesystem::copy_file(queued, copy, std::filesystem::copy_options::overwrite_existing, error))
      return std::nullopt;
  }
  const std::string program = program_folder_of(folder) + "/" + base;
  std::vector<std::string> entries = script_entries(core, folder);
  entries.push_back("KZW_ARG0=" + program);
  entries.push_back("PWD=" + std::filesystem::canonical(folder, error).string());
  int status = 0;
  if (error || spawn_and_wait({program, "-@", copy}, folder, entries, status) != 0) return std::nullopt;
  if (apart) std::filesystem::remove(copy, error);
  const int code = shell_status_of(status);
  if (code == 0) std::filesystem::remove(queued, error);
  return exit_trouble(code);
}

// Runs a claimed script in the worker folder: in the runner where it is a
// queue job file as the program writes it, else through /bin/sh, with
// script_entries beside the runner's environment.
std::string run_script(const runner& run, const std::string& script, const std::string& core,
                       const std::string& folder) {
  if (std::optional<std::string> trouble = run_written_queue_job(run, script, core, folder)) return *trouble;
  return run_in_folder({"/bin/sh", script}, folder, script_entries(core, folder));
}

// Brings the worker's program folder up to date from the queue folder's
// program copy, as each queue job file would (newer files only, listing
// them), once for all the jobs this runner runs there: the worker folder is
// this runner's alone while it holds its lock.
void bring_program_up_to_date(const runner& run, const std::string& folder) {
  const std::string program = program_folder_of(folder);
  std::error_code ignored;
  std::filesystem::create_directories(program, ignored);
  const std::string trouble = run_in_folder({"/bin/cp", "-R", "-u", "-v", run.queue + "/tervalix/.", program + "/"}, folder);
  if (!trouble.empty()) report("batch_queue: the copy of the program into " + program + " " + trouble);
}

// Moves the claimed script, under its job name, and the job command file it
// names into the queue's folder of failed jobs.
void keep_failed_job(const runner& run, const std::string& job, const std::string& claimed) {
  const std::string failed = run.queue + "/failed";
  std::error_code ignored;
  std::filesystem::create_directories(failed, ignored);
  const std::string command_file = job_command_file_of(claimed);
  if (!command_file.empty()) {
    std::filesystem::rename(run.queue + "/" + command_file, failed + "/" + command_file, ignored);
  }
  std::filesystem::rename(claimed, failed + "/" + job, ignored);
}

void work(runner& run) {
  int lock_descriptor = -1;
  const int number = claim_worker_folder(run, lock_descriptor);
  if (number == 0) {
    report("batch_queue: no worker folder is free in " + run.drive + run.path);
    ++run.failures;
    return;
  }
  const std::string core = "core" + std::to_string(number);
  const std::string folder = run.drive + run.path + "/" + core;
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  bool program_current = false;
  for (std::size_t job; (job = run.next_job++) < run.jobs.size();) {
    const std::string& name = run.jobs[job];
    const std::string claimed = run.queue + "/" + name + "." + core + "." + run.token;
    if (!claim_job(run, name, claimed)) {
      report(core + ": " + name + " was taken by another worker");
      continue;
    }
    report(core + ": " + name);
    if (!program_current) bring_program_up_to_date(run, folder);
    program_current = true;
    const std::string trouble = run_script(run, claimed, core, folder);
    if (trouble.empty()) {
      std::remove(claimed.c_str());
      continue;
    }
    report(core + ": " + name + " " + trouble);
    keep_failed_job(run, name, claimed);
    ++run.failures;
  }
  close(lock_descriptor);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::string(argv[1]) != "-@") {
    std::fprintf(stderr, "usage: batch_queue -@ <job list>\n");
    return 2;
  }
  runner run;
  run.queue = absolute_folder(without_trailing_separator(environment("BATCH_QUEUE")));
  if (run.queue.empty()) {
    std::fprintf(stderr, "batch_queue: BATCH_QUEUE names no queue folder\n");
    return 2;
  }
  run.token = runner_token();
  run.drive = environment("BATCH_DRIVE");
  run.path = without_trailing_separator(environment("BATCH_PATH"));
  if (run.drive.empty() && run.path.empty()) run.path = run.queue;
  if (run.drive.empty()) run.path = absolute_folder(run.path);
  else run.drive = absolute_folder(run.drive);
  if (!read_job_list(argv[2], run.jobs)) {
    std::fprintf(stderr, "batch_queue: cannot read the job list %s\n", argv[2]);
    return 2;
  }
  // What every job sees of the queue; each worker adds its own BATCH_CORE.
  setenv("BATCH_QUEUE", run.queue.c_str(), 1);
  setenv("BATCH_DRIVE", run.drive.c_str(), 1);
  setenv("BATCH_PATH", run.path.c_str(), 1);
  std::error_code ignored;
  std::filesystem::create_directories(run.drive + run.path, ignored);
  const std::size_t workers = std::min<std::size_t>(worker_count(), run.jobs.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < workers; ++i) threads.emplace_back(work, std::ref(run));
  for (std::thread& thread : threads) thread.join();
  return run.failures == 0 ? 0 : 1;
}
