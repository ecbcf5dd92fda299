// The worker threads of run_tasks_at_once: each takes the next task number
// until none is left; the caller polls until all have ended.
#include "session/parallel_tasks.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "session/floating_point.h"

namespace tervalix {

void run_tasks_at_once(int count, const std::function<void(int)>& task, const std::function<void()>& while_waiting) {
  if (count <= 0) return;
  const int threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, count);
  std::atomic<int> next{0};
  std::atomic<int> ended{0};
  std::exception_ptr failure;  // the first task's exception, thrown again here
  std::mutex failure_lock;
  std::vector<std::thread> workers;
  workers.reserve(static_cast<std::size_t>(threads));
  for (int w = 0; w < threads; ++w) {
    workers.emplace_back([&] {
      prepare_floating_point();
      for (int i = next++; i < count; i = next++) {
        try {
          task(i);
        } catch (...) {
          const std::lock_guard<std::mutex> hold(failure_lock);
          if (!failure) failure = std::current_exception();
        }
        ++ended;
      }
    });
  }
  // while_waiting runs at least once, however soon the tasks end.
  do {
    if (while_waiting) while_waiting();
    if (ended.load() < count) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (ended.load() < count);
  for (std::thread& worker : workers) worker.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tervalix
