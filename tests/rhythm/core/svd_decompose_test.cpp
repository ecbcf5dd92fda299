// SVD_DECOMPOSE: singular values against numpy on random matrices of both
// shapes, a zero matrix and a single column; the vectors rebuild the matrix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "rhythm/core/svd_decompose.h"
#include "rhythm_reference.h"

namespace tervalix {
namespace {

using rhythm_testing::reference;

// Checks SVD_DECOMPOSE by way of decompose, which packs a matrix column by column, runs the
// routine and returns its outputs in this struct. The tests compare the values with reference
// ones, multiply the factors back together, and try rank 0 and rank 1 input. The error starts at
// -1, so a call that leaves it unset fails the checks for 0.
struct decomposition {
  std::vector<float> w, u, v;
  int error = -1;
};

decomposition decompose(int mr, int nc, const std::vector<float>& a, bool vectors) {
  const int nm = std::max(mr, nc);
  // Columns lie nm apart here but mr apart in the input. For 3 x 5, nm is 5 and element (2, 1)
  // moves from a[5] to padded[7]; the rows below mr stay 0.
  std::vector<float> padded(static_cast<std::size_t>(nm) * nc, 0.0f);
  for (int j = 0; j < nc; ++j) {
    for (int i = 0; i < mr; ++i) padded[i + j * nm] = a[i + j * mr];
  }
  decomposition d;
  // No singular value is negative, so an entry left unwritten shows up.
  d.w.assign(nc, -1.0f);
  d.u.assign(padded.size(), 0.0f);
  d.v.assign(padded.size(), 0.0f);
  std::vector<float> rv1(nc);
  SVD_DECOMPOSE(nm, mr, nc, padded, d.w, vectors, d.u, vectors, d.v, d.error, rv1);
  return d;
}

TEST(SvdDecompose, SingularValuesMatchNumpy) {
  for (const char* key : {"svd_tall", "svd_wide", "svd_square", "svd_column"}) {
    const auto& fixture = reference(key);
    const int mr = static_cast<int>(fixture[0]);
    const int nc = static_cast<int>(fixture[1]);
    const std::vector<float> a(fixture.begin() + 2, fixture.end());
    const auto d = decompose(mr, nc, a, false);
    EXPECT_EQ(d.error, 0);
    std::vector<float> w = d.w;
    std::sort(w.begin(), w.end(), std::greater<>());
    const auto& expected = reference(std::string(key) + "_w");
    for (std::size_t j = 0; j < w.size(); ++j) {
      // A wide matrix has more columns than reference values; the surplus must be 0.
      const double want = j < expected.size() ? expected[j] : 0.0;
      EXPECT_NEAR(w[j], want, 1e-5 * expected[0]) << key << " value " << j;
      EXPECT_GE(d.w[j], 0.0f);
    }
  }
}

TEST(SvdDecompose, VectorsRebuildTheMatrix) {
  const auto& fixture = reference("svd_tall");
  const int mr = 7, nc = 4;
  const std::vector<float> a(fixture.begin() + 2, fixture.end());
  const auto d = decompose(mr, nc, a, true);
  const int nm = 7;
  for (int i = 0; i < mr; ++i) {
    for (int j = 0; j < nc; ++j) {
      double sum = 0.0;
      // Sums U diag(w) V^T; v is not transposed and, like u, has columns nm apart.
      for (int k = 0; k < nc; ++k) sum += d.u[i + k * nm] * d.w[k] * d.v[j + k * nm];
      EXPECT_NEAR(sum, a[i + j * mr], 1e-5);
    }
  }
}

TEST(SvdDecompose, ZeroMatrixAndEqualColumns) {
  const auto zero = decompose(3, 5, std::vector<float>(15, 0.0f), false);
  EXPECT_EQ(zero.error, 0);
  EXPECT_EQ(zero.w, std::vector<float>(5, 0.0f));
  // Four equal cycles of (1, 2, 3): one value, 2 sqrt(14), carries everything.
  std::vector<float> cycles;
  for (int c = 0; c < 4; ++c) cycles.insert(cycles.end(), {1.0f, 2.0f, 3.0f});
  auto equal = decompose(3, 4, cycles, false);
  std::sort(equal.w.begin(), equal.w.end(), std::greater<>());
  EXPECT_NEAR(equal.w[0], 2.0 * std::sqrt(14.0), 1e-5);
  // After the descending sort this bounds the remaining values too.
  EXPECT_LT(equal.w[1], 1e-5);
}

}  // namespace
}  // namespace tervalix
