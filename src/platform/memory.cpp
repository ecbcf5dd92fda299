// Huge pages for large blocks: madvise, and the global operator new and
// delete. Small blocks come from malloc as before; a large one from
// aligned_alloc, begun on a huge page and advised. Both are returned with
// free, so every form of new and delete stays paired with its own (the forms
// with an alignment are left to the library).
#include "platform/memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace tervalix {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// A block of at least `size` bytes (at least one byte): a large one whole
// huge pages, begun on one and advised. Null when there is no memory.
void* allocate_block(std::size_t size) {
  if (size < kHugePage) return std::malloc(size == 0 ? 1 : size);
  const std::size_t rounded = (size + kHugePage - 1) & ~(kHugePage - 1);
  if (rounded < size) return nullptr;  // beyond the address space
  void* block = std::aligned_alloc(kHugePage, rounded);
  if (block != nullptr) advise_huge_pages(block, rounded);
  return block;
}

// operator new's loop: the new handler may free memory, else bad_alloc.
void* allocate_or_throw(std::size_t size) {
  for (;;) {
    if (void* block = allocate_block(size)) return block;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void* allocate_or_null(std::size_t size) noexcept {
  try {
    return allocate_or_throw(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

void advise_huge_pages(const void* data, std::size_t bytes) {
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + kHugePage - 1) & ~std::uintptr_t{kHugePage - 1};
  const std::uintptr_t end = (start + bytes) & ~std::uintptr_t{kHugePage - 1};
  if (data == nullptr || end <= first) return;
  // A refusal (no huge pages on this system) leaves the buffer as it is.
  static_cast<void>(madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE));
}

}  // namespace tervalix

void* operator new(std::size_t size) { return tervalix::allocate_or_throw(size); }
void* operator new[](std::size_t size) { return tervalix::allocate_or_throw(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return tervalix::allocate_or_null(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return tervalix::allocate_or_null(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
