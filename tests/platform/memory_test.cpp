// Large blocks begin on a huge page; small ones come as before, and every
// form of new and delete works with the other blocks of its kind. Huge-page
// advice is only a hint: memory holds what is written to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <numeric>
#include <vector>

#include "platform/memory.h"

namespace tervalix {
namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

bool on_huge_page(const void* block) { return reinterpret_cast<std::uintptr_t>(block) % kHugePage == 0; }

TEST(Memory, BlocksOfAHugePageOrMoreBeginOnOne) {
  for (std::size_t size : {std::size_t{2} << 20, (std::size_t{2} << 20) + 1, std::size_t{7} << 20}) {
    const std::unique_ptr<char[]> block(new char[size]);
    EXPECT_TRUE(on_huge_page(block.get())) << size;
    std::fill_n(block.get(), size, 'x');
    EXPECT_EQ(block[size - 1], 'x');
  }
  // A series' worth of points, grown as a container grows.
  std::vector<std::uint32_t> values;
  for (std::uint32_t i = 0; i < (3u << 20); ++i) values.push_back(i);
  EXPECT_TRUE(on_huge_page(values.data()));
  EXPECT_EQ(values[123456], 123456u);
  EXPECT_EQ(values.back(), (3u << 20) - 1);
}

TEST(Memory, SmallBlocksAndEveryFormOfNewAndDelete) {
  const std::unique_ptr<char[]> just_below(new char[(std::size_t{2} << 20) - 1]);
  just_below[0] = 'a';
  EXPECT_EQ(just_below[0], 'a');
  int* one = new int(7);
  EXPECT_EQ(*one, 7);
  delete one;
  char* empty = new char[0];
  delete[] empty;
  for (std::size_t size : {std::size_t{16}, std::size_t{4} << 20}) {
    void* plain = ::operator new(size, std::nothrow);
    ASSERT_NE(plain, nullptr);
    ::operator delete(plain, std::nothrow);
    void* array = ::operator new[](size, std::nothrow);
    ASSERT_NE(array, nullptr);
    ::operator delete[](array, size);
  }
  // A size that no rounding to whole huge pages can hold (volatile: a
  // constant the compiler sees would be refused before it runs).
  const volatile std::size_t beyond = std::numeric_limits<std::size_t>::max() - 16;
  EXPECT_THROW(static_cast<void>(::operator new(beyond)), std::bad_alloc);
  EXPECT_EQ(::operator new(beyond, std::nothrow), nullptr);
}

TEST(Memory, AdviceOnBuffersWithoutAWholeHugePageChangesNothing) {
  std::vector<char> small(4096, 'x');
  advise_huge_pages(small.data(), small.size());
  advise_huge_pages(small.data() + 1, small.size() - 1);
  advise_huge_pages(nullptr, std::size_t{1} << 30);
  advise_huge_pages(small.data(), 0);
  EXPECT_EQ(std::count(small.begin(), small.end(), 'x'), 4096);
}

}  // namespace
}  // namespace tervalix
