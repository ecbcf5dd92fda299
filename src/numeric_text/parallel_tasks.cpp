// The worker threads of run_tasks_at_once: each takes the next task number
// until none is left; the caller polls until the last one wakes it. The
// threads are kept from one call to the next, so that what a task keeps on
// its thread (a fit's matrices, the model's terms and tables) serves the
// tasks of the next call too; a call made while another runs (from a task,
// or from another thread) has threads of its own.
#include "numeric_text/parallel_tasks.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "numeric_text/floating_point.h"

namespace tervalix {

namespace {

// Threads that wait between calls. One call uses them at a time. They live
// as long as the process: its end neither waits for them nor for a call
// they may be running, as it did not for the threads of a call before.
// They are the process's: they hold no session's data, only what a task
// keeps on its thread for speed.
class kept_workers {
 public:
  static kept_workers& instance() {
    static kept_workers& workers = *new kept_workers;
    return workers;
  }

  // The lock a caller holds while the threads run its work.
  std::mutex& use() { return use_; }

  // Runs work on `count` of the threads, started as needed; wait() returns
  // once every one has returned from it.
  void start(int count, const std::function<void()>& work) {
    const std::lock_guard<std::mutex> hold(lock_);
    while (static_cast<int>(threads_.size()) < count) {
      const int number = static_cast<int>(threads_.size());
      threads_.emplace_back([this, number] { serve(number); });
    }
    work_ = &work;
    wanted_ = count;
    running_ = count;
    ++call_;
    wake_.notify_all();
  }

  void wait() {
    std::unique_lock<std::mutex> hold(lock_);
    done_.wait(hold, [&] { return running_ == 0; });
    work_ = nullptr;
  }

 private:
  kept_workers() = default;

  void serve(int number) {
    std::uint64_t served = 0;
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      wake_.wait(hold, [&] { return call_ != served; });
      served = call_;
      if (number >= wanted_) continue;
      const std::function<void()>& work = *work_;
      hold.unlock();
      work();
      hold.lock();
      if (--running_ == 0) done_.notify_all();
    }
  }

  std::mutex use_;
  std::mutex lock_;  // guards what follows
  std::condition_variable wake_;
  std::condition_variable done_;
  std::vector<std::thread> threads_;
  const std::function<void()>* work_ = nullptr;
  std::uint64_t call_ = 0;  // the number of calls started
  int wanted_ = 0;
  int running_ = 0;
};

}  // namespace

void run_tasks_at_once(int count, const std::function<void(int)>& task, const std::function<void()>& while_waiting) {
  if (count <= 0) return;
  const int threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, count);
  std::atomic<int> next{0};
  int ended = 0;  // under ended_lock
  std::mutex ended_lock;
  std::condition_variable all_ended;
  std::exception_ptr failure;  // the first task's exception, thrown again here
  std::mutex failure_lock;
  const std::function<void()> work = [&] {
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
  };
  kept_workers& kept = kept_workers::instance();
  std::unique_lock<std::mutex> using_kept(kept.use(), std::try_to_lock);
  std::vector<std::thread> own;
  if (using_kept) {
    kept.start(threads, work);
  } else {
    own.reserve(static_cast<std::size_t>(threads));
    for (int w = 0; w < threads; ++w) own.emplace_back(work);
  }
  // while_waiting runs at least once, however soon the tasks end, and again
  // every 5 ms; the wait ends as soon as the last task does.
  for (;;) {
    if (while_waiting) while_waiting();
    std::unique_lock<std::mutex> hold(ended_lock);
    if (all_ended.wait_for(hold, std::chrono::milliseconds(5), [&] { return ended == count; })) break;
  }
  if (using_kept) kept.wait();
  for (std::thread& worker : own) worker.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tervalix
