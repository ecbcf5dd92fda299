// Fuzz target of the batch queue runner's reading of its job list and of the
// files it finds in the queue folder: claims of other runners, and the
// IF_KILL_DELETE line of a failed job's script, and the queue job files it
// takes the steps of itself. The runner runs in-process with one worker; no
// process is started: its copy of the program folder succeeds, starting a
// script succeeds when the script holds "exit 0" and fails otherwise, and
// starting the worker's program fails (the shell then runs the script).
//
// The input is the job list, then, after a line "%%%%", the names of the
// files of the queue folder, one a line (names with a separator are left
// out), then, after another such line, the text every one of them holds.
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz_support.h"

int batch_queue_main(int argc, char** argv);

extern "C" int fuzz_posix_spawn(pid_t* pid, const char*, const posix_spawn_file_actions_t*,
                                const posix_spawnattr_t*, char* const argv[], char* const[]) {
  // A worker's copy of its program folder succeeds; a job's script runs
  // under /bin/sh, given as its one argument.
  *pid = 0;  // no child: the wait finds none and leaves the status 0
  if (std::string(argv[0]) == "/bin/cp") return 0;
  // A job may name a folder of the queue, which no shell could run.
  std::error_code ignored;
  if (argv[1] == nullptr || !std::filesystem::is_regular_file(argv[1], ignored)) return ENOEXEC;
  std::ifstream script(argv[1]);
  const std::string text((std::istreambuf_iterator<char>(script)), std::istreambuf_iterator<char>());
  return text.find("exit 0") == std::string::npos ? ENOEXEC : 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The runner reports every job on standard output.
  if (!std::freopen("/dev/null", "w", stdout)) std::abort();
  setenv("BATCH_CORE", "1", 1);
  unsetenv("BATCH_DRIVE");
  unsetenv("BATCH_PATH");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  using namespace tervalix;
  const std::vector<std::string> texts = fuzzing::split_input(data, size, "%%%%");
  const std::string queue = fuzzing::scratch_folder() + "queue";
  std::error_code ignored;
  fs::remove_all(queue, ignored);
  fs::create_directories(queue);
  for (const std::string& name : fuzzing::lines_of(texts.size() > 1 ? texts[1] : std::string()))
    if (!name.empty() && name != "." && name != ".." && name.find_first_of(std::string("/\0", 2)) == std::string::npos)
      fuzzing::write_file(queue + "/" + name, texts.size() > 2 ? texts[2] : std::string());
  const std::string job_list = fuzzing::scratch_folder() + "jobs.lst";
  fuzzing::write_file(job_list, texts[0]);
  setenv("BATCH_QUEUE", queue.c_str(), 1);
  std::string program = "batch_queue", option = "-@", list = job_list;
  char* arguments[] = {program.data(), option.data(), list.data(), nullptr};
  batch_queue_main(3, arguments);
  return 0;
}
