// Runs work in a child process under limits and measures what it took:
// the peak of the memory it used beyond what it shared with the test at
// its start, and how it ended. Hostile inputs are read this way, so that
// a reader that grows without bound fails its test instead of the machine.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tervalix::testing_support {

struct child_limits {
  long address_space_bytes = 0;  // 0: none (a sanitizer build reserves terabytes)
  int cpu_seconds = 120;
};

struct child_outcome {
  bool exited = false;   // false: ended by a signal (a limit, a crash)
  int exit_code = -1;
  int signal = 0;
  long peak_growth_kb = 0;  // the child's peak resident memory beyond the test's at the fork
};

// Runs work() in a forked child, whose exit code is its result. In a process
// with threads, work() may make only calls that take no lock.
child_outcome run_measured(const std::function<int()>& work, const child_limits& limits);
// Runs a program (an argument vector, program first) in the folder (ending
// in '/'); its peak is the program's own, measured by GNU time.
child_outcome run_program_measured(const std::vector<std::string>& arguments, const std::string& folder,
                                   const child_limits& limits);

}  // namespace tervalix::testing_support
