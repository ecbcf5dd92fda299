// Whether a process a test started, or a program started, has ended.
#pragma once

#include <sys/types.h>

namespace tervalix::testing_support {

// True when the process has ended: gone, or a zombie nobody reaped yet (a
// killed child whose parent died waits for init to reap it).
bool process_ended(pid_t pid);
// Polls until the process has ended or the milliseconds have passed; true
// when it ended.
bool ended_within(pid_t pid, int milliseconds);

}  // namespace tervalix::testing_support
