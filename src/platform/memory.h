// Memory the program is about to use, and how its large blocks are placed.
//
// Every block of 2 MiB or more that the program's own allocations (operator
// new: its containers and strings) ask for begins on a 2 MiB boundary and
// is advised to be backed by huge pages (memory.cpp replaces the global
// operator new and delete for that). Touching memory for the first time
// costs a page fault for every page, and on some machines each costs tens of
// microseconds: a series of 100 000 points, its copies and its graph's
// display list are thousands of 4 KiB pages but a handful of huge ones.
// Only where the blocks lie changes: what they hold is the same.
#pragma once

#include <cstddef>

namespace tervalix {

// Asks the system to back the whole 2 MiB pages that lie inside a buffer
// about to be filled (memory that another allocator gave out, such as an
// image's) with huge pages. Only a hint: a system that does not know the
// advice ignores it.
void advise_huge_pages(const void* data, std::size_t bytes);

}  // namespace tervalix
