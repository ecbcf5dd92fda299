#include "support/process_state.h"

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace tervalix::testing_support {

bool process_ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return true;
  // The state follows the command name, which is in brackets and may hold any character.
  const std::size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() || text[close + 2] == 'Z' || text[close + 2] == 'X';
}

bool ended_within(pid_t pid, int milliseconds) {
  constexpr int kPoll = 20;
  for (int waited = 0; waited < milliseconds && !process_ended(pid); waited += kPoll)
    std::this_thread::sleep_for(std::chrono::milliseconds(kPoll));
  return process_ended(pid);
}

}  // namespace tervalix::testing_support
