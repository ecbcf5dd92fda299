// Tasks run at once: each exactly once, the caller polling meanwhile, in the
// program's floating-point environment, a task's exception passed on.
#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <stdexcept>
#include <vector>

#include "session/parallel_tasks.h"

namespace tervalix {
namespace {

TEST(RunTasksAtOnce, EachTaskOnceWhileTheCallerPolls) {
  for (const int count : {0, 1, 3, 200}) {
    // Atomic counters, since tasks may run on several threads; a task run twice would show as 2.
    std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
    int polls = 0;
    run_tasks_at_once(count, [&](int i) { ++runs[static_cast<std::size_t>(i)]; }, [&] { ++polls; });
    for (const std::atomic<int>& r : runs) EXPECT_EQ(r.load(), 1) << count;
    // With no tasks there is no poll either; even a single task must bring at least one.
    EXPECT_EQ(polls > 0, count > 0) << count;
  }
}

TEST(RunTasksAtOnce, TasksFlushDenormalsAsTheProgramDoes) {
  // Starting at -1 makes a task that never ran fail the check, and each task writes its own
  // element, so no lock is needed.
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
  // Of 16 tasks only number 3 throws. Reading 15 right after the exception shows that the failure
  // cancels no other task and that the call waits for them all, which also keeps the captured
  // counter alive while they use it.
  EXPECT_EQ(ended.load(), 15);
}

}  // namespace
}  // namespace tervalix
