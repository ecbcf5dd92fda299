// The table of every analysis that the program and the tests install: one
// entry a row of the algorithm table, in its order, each with its driver.
#include <gtest/gtest.h>

#include <vector>

#include "analyses/analysis_table.h"
#include "shell/algorithm_table.h"

namespace tervalix {
namespace {

TEST(AnalysisTable, EachRowOfTheAlgorithmTableHasItsAnalysisInOrder) {
  const std::vector<analysis_entry> table = ANALYSIS_TABLE();
  ASSERT_EQ(table.size(), static_cast<std::size_t>(kAlgorithmCount));
  for (int row = 1; row <= kAlgorithmCount; ++row) {
    const analysis_entry& analysis = table[static_cast<std::size_t>(row - 1)];
    EXPECT_EQ(analysis.row, row) << ALGORITHM_ROW(row).key;
    EXPECT_TRUE(analysis.driver) << ALGORITHM_ROW(row).key;
  }
}

}  // namespace
}  // namespace tervalix
