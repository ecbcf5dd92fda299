// Independent pieces of one computation run at once on the machine's cores,
// while the calling thread keeps the window answering.
#pragma once

#include <functional>

namespace tervalix {

// Runs task(i) for i = 0..count-1, each exactly once, on as many threads as
// the machine has cores (at most count), each thread in the program's
// floating-point environment. The threads wait from one call to the next,
// so that what a task keeps on its thread (thread_local) may serve the
// next call's tasks; a call made while another runs has threads of its
// own. A task must give the same results on any thread, with what earlier
// tasks left there or without it. The calling thread runs while_waiting (when
// given) at once and every few milliseconds until every task has ended, and returns
// then; an exception of a task is thrown again there, after all have ended.
// A task must touch nothing that another task or while_waiting uses.
void run_tasks_at_once(int count, const std::function<void(int)>& task, const std::function<void()>& while_waiting);

}  // namespace tervalix
