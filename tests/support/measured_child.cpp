#include "support/measured_child.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>

namespace tervalix::testing_support {
namespace {

// The resident memory of this process now, in kB.
long resident_kb() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word)
    if (word == "VmRSS:") {
      long kb = 0;
      status >> kb;
      return kb;
    }
  return 0;
}

void set_limit(int resource, rlim_t value) {
  const rlimit limit{value, value};
  setrlimit(resource, &limit);
}

}  // namespace

child_outcome run_measured(const std::function<int()>& work, const child_limits& limits) {
  child_outcome outcome;
  std::fflush(nullptr);  // nothing buffered is written twice
  const long shared_kb = resident_kb();
  const pid_t child = fork();
  if (child == 0) {
    set_limit(RLIMIT_CPU, static_cast<rlim_t>(limits.cpu_seconds));
    if (limits.address_space_bytes > 0) set_limit(RLIMIT_AS, static_cast<rlim_t>(limits.address_space_bytes));
    _exit(work());
  }
  if (child < 0) return outcome;
  int status = 0;
  rusage usage{};
  pid_t waited = 0;
  while ((waited = wait4(child, &status, 0, &usage)) < 0 && errno == EINTR) {
  }
  if (waited != child) return outcome;
  outcome.exited = WIFEXITED(status);
  outcome.exit_code = outcome.exited ? WEXITSTATUS(status) : -1;
  outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  outcome.peak_growth_kb = usage.ru_maxrss > shared_kb ? usage.ru_maxrss - shared_kb : 0;
  return outcome;
}

// A program started straight from the fork would count the test's memory
// as its own peak (the kernel keeps the larger of the two across exec):
// GNU time, small itself, starts it and reports the program's peak.
child_outcome run_program_measured(const std::vector<std::string>& arguments, const std::string& folder,
                                   const child_limits& limits) {
  const std::string peak_file = folder + "peak_kb.txt";
  std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M", "-o", peak_file};
  timed.insert(timed.end(), arguments.begin(), arguments.end());
  // Made before the fork: a child of a process with threads (libFuzzer's)
  // may only make calls that take no lock until it runs the program.
  std::vector<char*> argv;
  for (std::string& argument : timed) argv.push_back(argument.data());
  argv.push_back(nullptr);
  child_outcome outcome = run_measured(
      [&] {
        if (chdir(folder.c_str()) != 0) return 126;
        execv(argv[0], argv.data());
        return 127;
      },
      limits);
  // time's last line holds the peak (a first line may report a signal).
  std::ifstream peak(peak_file);
  std::string line;
  outcome.peak_growth_kb = 0;
  while (std::getline(peak, line))
    if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
      outcome.peak_growth_kb = std::stol(line);
  std::remove(peak_file.c_str());
  return outcome;
}

}  // namespace tervalix::testing_support
