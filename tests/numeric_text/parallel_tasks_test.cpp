// Tasks run at once: each exactly once, the caller polling meanwhile, in the
// program's floating-point environment, a task's exception passed on.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <stdexcept>
#include <thread>
#include <vector>

#include "numeric_text/parallel_tasks.h"

namespace tervalix {
namespace {

TEST(RunTasksAtOnce, EachTaskOnceWhileTheCallerPolls) {
  for (const int count : {0, 1, 3, 200}) {
    std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
    int polls = 0;
    run_tasks_at_once(count, [&](int i) { ++runs[static_cast<std::size_t>(i)]; }, [&] { ++polls; });
    for (const std::atomic<int>& r : runs) EXPECT_EQ(r.load(), 1) << count;
    EXPECT_EQ(polls > 0, count > 0) << count;
  }
}

TEST(RunTasksAtOnce, TasksFlushDenormalsAsTheProgramDoes) {
  std::vector<double> results(8, -1.0);
  volatile double tiny = DBL_MIN;
  run_tasks_at_once(8, [&](int i) { results[static_cast<std::size_t>(i)] = tiny / 4.0; }, nullptr);
  for (const double r : results) EXPECT_EQ(r, 0.0);
}

TEST(RunTasksAtOnce, AFailingTaskFailsTheCallAfterTheOthersEnded) {
  std::atomic<int> ended{0};
  EXPECT_THROW(run_tasks_at_once(
                   16,
                   [&](int i) {
                     if (i == 3) throw std::runtime_error("task 3");
                     ++ended;
                   },
                   nullptr),
               std::runtime_error);
  EXPECT_EQ(ended.load(), 15);
}

// The threads are kept from one call to the next (what a task keeps on its
// thread serves the next call's tasks); a call from a task, while the kept
// threads run the call it belongs to, runs its tasks on threads of its own.
TEST(RunTasksAtOnce, ACallRunsOnTheThreadsOfTheCallBeforeAndACallFromATaskOnItsOwn) {
  // One task a thread: each waits until every thread has taken one.
  const int threads = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  const auto calls_served = [](int call) {
    thread_local int served = 0;
    const int before = served;
    served = call;
    return before;
  };
  std::vector<int> before(static_cast<std::size_t>(threads), -1);
  for (const int call : {1, 2}) {
    std::atomic<int> started{0};
    run_tasks_at_once(
        threads,
        [&](int i) {
          ++started;
          while (started.load() < threads) std::this_thread::yield();
          before[static_cast<std::size_t>(i)] = calls_served(call);
        },
        nullptr);
  }
  for (const int served : before) EXPECT_EQ(served, 1);
  std::vector<std::atomic<int>> inner(4 * 8);
  run_tasks_at_once(
      4,
      [&](int outer) {
        run_tasks_at_once(8, [&](int i) { ++inner[static_cast<std::size_t>(outer * 8 + i)]; }, nullptr);
      },
      nullptr);
  for (const std::atomic<int>& runs : inner) EXPECT_EQ(runs.load(), 1);
}

}  // namespace
}  // namespace tervalix
