// The worker threads of run_tasks_at_once: each takes the next task number
// until none is left; the caller polls until the last one wakes it.
#include "session/parallel_tasks.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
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
  int ended = 0;  // under ended_lock
  std::mutex ended_lock;
  std::condition_variable all_ended;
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
        const std::lock_guard<std::mutex> hold(ended_lock);
        if (++ended == count) all_ended.notify_one();
      }
    });
  }
  // while_waiting runs at least once, however soon the tasks end, and again
  // every 5 ms; the wait ends as soon as the last task does.
  for (;;) {
    if (while_waiting) while_waiting();
    std::unique_lock<std::mutex> hold(ended_lock);
    if (all_ended.wait_for(hold, std::chrono::milliseconds(5), [&] { return ended == count; })) break;
  }
  for (std::thread& worker : workers) worker.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tervalix
