// The sheet statistics: the incomplete beta function, Pearson's r and the rank
// correlations against scipy and against their worked values.
#include "books/correlation_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "books/incomplete_beta.h"
#include "platform/questions.h"

namespace tervalix {
namespace {

// Checks the single-precision statistics routines in two ways: against scipy numbers loaded from a
// text file, and against worked values written in the tests. The scipy checks both go through
// read_reference(), which reads the file anew for each test and hands back plain vectors. The
// worked cases cover what the file does not aim at: ties, constant series, underflow, perfect
// correlation and too few pairs. The routines report trouble through flags, counts or NaN in their
// results, and several tests confirm that no question was put to the user. Sorting and ranking are
// also tested alone, since they work in place and their exact output order matters here.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class SheetStatistics : public testing::Test {
 protected:
};

// The reference file written by tests/reference/sheet_statistics.py.
struct reference_pair {
  // x and y must be equally long: the test takes n from x alone and reads that many values from y.
  std::vector<float> x;
  std::vector<float> y;
  std::vector<double> stats;  // r p_r rho p_rho tau p_tau
};
struct reference_values {
  std::vector<std::vector<double>> betai;  // a b x I
  std::vector<reference_pair> pairs;
};

// Each line is a key followed by numbers. A "pair" line opens a new entry, and the x, y and stats
// lines fill the latest one, so they must come after it: back() on an empty vector is undefined.
reference_values read_reference() {
  reference_values values;
  std::ifstream in(std::string(TERVALIX_SOURCE_DIR) + "/tests/reference/sheet_statistics.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    std::vector<double> numbers;
    // The condition runs before the body, so the initial 0 is never stored; reading ends at the
    // first word that is not a number.
    for (double v = 0; words >> v;) numbers.push_back(v);
    if (key == "betai") values.betai.push_back(numbers);
    if (key == "pair") values.pairs.emplace_back();
    if (key == "x") values.pairs.back().x.assign(numbers.begin(), numbers.end());
    if (key == "y") values.pairs.back().y.assign(numbers.begin(), numbers.end());
    if (key == "stats") values.pairs.back().stats = numbers;
  }
  // A file that cannot be opened yields no lines, and the loops over its values would then pass
  // without testing anything. These two checks turn that into a failure.
  EXPECT_FALSE(values.betai.empty());
  EXPECT_FALSE(values.pairs.empty());
  return values;
}

TEST_F(SheetStatistics, IncompleteBetaAgreesWithScipy) {
  for (const std::vector<double>& c : read_reference().betai) {
    // The reference values are doubles narrowed to float on the way in, so agreement is asked to
    // 1e-5 and not to double precision.
    EXPECT_NEAR(betai(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2])).value, c[3], 1e-5)
        << "a " << c[0] << " b " << c[1] << " x " << c[2];
  }
}

TEST_F(SheetStatistics, CorrelationsOfUntiedSeriesAgreeWithScipy) {
  for (const reference_pair& pair : read_reference().pairs) {
    const int n = static_cast<int>(pair.x.size());
    SCOPED_TRACE("n = " + std::to_string(n));
    // Work arrays for SPEARMAN_RANK, which overwrites them; each needs room for n values.
    std::vector<float> wx(n);
    std::vector<float> wy(n);
    const pearson_result pearson = PEARSON_R(pair.x.data(), pair.y.data(), n);
    const spearman_result spearman = SPEARMAN_RANK(pair.x.data(), pair.y.data(), n, wx.data(), wy.data());
    const kendall_pairs_result kendall = KENDALL_TAU_PAIRS(pair.x.data(), pair.y.data(), n);
    EXPECT_NEAR(pearson.r, pair.stats[0], 1e-5);
    EXPECT_NEAR(pearson.prob, pair.stats[1], 1e-5);
    EXPECT_NEAR(spearman.Rs, pair.stats[2], 1e-5);
    EXPECT_NEAR(spearman.p_Rs, pair.stats[3], 1e-5);
    EXPECT_NEAR(kendall.tau, pair.stats[4], 1e-5);
    EXPECT_NEAR(kendall.p, pair.stats[5], 1e-5);
  }
}

TEST_F(SheetStatistics, IncompleteBetaWorkedValues) {
  struct Case {
    float a, b, x;
    float expected;
    float tolerance;
  };
  // Some rows can be checked by hand. With a = b = 1 the function is x itself, so 0.3 gives 0.3;
  // with a = b it is one half at x = 0.5. The row with a = 5 is the two-sided Student probability
  // for t = 2.228 and 10 degrees of freedom: x = 10 / (10 + 4.964) = 0.668 gives about 0.05.
  const Case cases[] = {
      {2.0f, 3.0f, 0.0f, 0.0f, 0.0f},               // exactly 0 without a logarithm
      {2.0f, 3.0f, 1.0f, 1.0f, 0.0f},               // exactly 1
      {1.5f, 0.5f, 0.625f, 0.272228f, 2e-6f},      // x equal to the threshold: the second form
      {2.0f, 2.0f, 0.5f, 0.49999994f, 1e-7f},
      {1.0f, 1.0f, 0.3f, 0.3f, 1e-7f},
      {0.5f, 0.5f, 0.5f, 0.5f, 1e-6f},
      {5.0f, 0.5f, 10.0f / (10.0f + 2.228f * 2.228f), 0.05001f, 1e-5f},
      {100000.0f, 100000.0f, 0.4999f, 0.39006f, 1e-4f},  // stops after 100 iterations unconverged
      {182.138f, 0.5f, 0.616974f, 0.0f, 0.0f},      // below the normal range: flushed to zero
  };
  for (const Case& c : cases) {
    const betai_result result = betai(c.a, c.b, c.x);
    EXPECT_NEAR(result.value, c.expected, c.tolerance) << c.a << " " << c.b << " " << c.x;
    EXPECT_FALSE(result.bad_argument);
  }
}

TEST_F(SheetStatistics, IncompleteBetaFlagsAnArgumentOutsideZeroToOneAndAsksNothing) {
  EXPECT_TRUE(std::isnan(betai(2.0f, 0.5f, kNaN).value));
  // The nearest normal numbers to 0 (denormals are flushed to zero).
  constexpr float kLeast = std::numeric_limits<float>::min();
  // NaN is in the list because it fails every ordered comparison: a test for x < 0 or x > 1 alone
  // would let it through unflagged.
  for (float x : {kNaN, -0.1f, -kLeast, std::nextafter(1.0f, 2.0f), 1.1f}) {
    EXPECT_TRUE(betai(2.0f, 0.5f, x).bad_argument) << x;
  }
  // At and just inside either end: no flag.
  for (float x : {0.0f, kLeast, std::nextafter(1.0f, 0.0f), 1.0f}) {
    EXPECT_FALSE(betai(2.0f, 0.5f, x).bad_argument) << x;
  }
  EXPECT_TRUE(asked_questions().empty());
}

TEST_F(SheetStatistics, PearsonWorkedValues) {
  const float x[] = {1, 2, 3, 4, 5};
  const float y[] = {2, 4, 5, 4, 5};
  // The means are 3 and 4, so sxy = 6, sxx = 10 and syy = 6: r = 6 / sqrt(60) = 0.7746. z is
  // Fisher's transform, 0.5 ln((1 + r) / (1 - r)) = 1.0317.
  const pearson_result p = PEARSON_R(x, y, 5);
  EXPECT_NEAR(p.r, 0.7745967f, 1e-6f);
  EXPECT_NEAR(p.z, 1.0317185f, 1e-5f);
  EXPECT_NEAR(p.prob, 0.1240271f, 1e-6f);

  // A series without spread makes both sxy and sxx zero. The result must be r = 0 with prob 1, not
  // 0 / 0.
  const float constant[] = {2, 2, 2, 2, 2};
  const pearson_result flat = PEARSON_R(constant, y, 5);
  EXPECT_EQ(flat.r, 0.0f);
  EXPECT_EQ(flat.z, 0.0f);
  EXPECT_FLOAT_EQ(flat.prob, 1.0f);

  // The same pattern as x and big_y below, scaled by 1e-12. There sxy = 8 and r = 0.8; here sxy =
  // 8e-24, and dividing by 1.0E-20 leaves 0.0008.
  const float tiny_x[] = {1e-12f, 2e-12f, 3e-12f, 4e-12f, 5e-12f};
  const float tiny_y[] = {1e-12f, 3e-12f, 2e-12f, 5e-12f, 4e-12f};
  const pearson_result tiny = PEARSON_R(tiny_x, tiny_y, 5);
  EXPECT_NEAR(tiny.r, 0.0008f, 1e-6f);  // sxx syy underflows; r = sxy / 1.0E-20
  EXPECT_NEAR(tiny.prob, 0.9989690f, 1e-5f);
  const float big_y[] = {1, 3, 2, 5, 4};
  const pearson_result scaled = PEARSON_R(x, big_y, 5);
  EXPECT_NEAR(scaled.r, 0.8f, 1e-6f);
  EXPECT_NEAR(scaled.z, 1.0986123f, 1e-5f);
  EXPECT_NEAR(scaled.prob, 0.1040880f, 1e-5f);
  EXPECT_TRUE(asked_questions().empty());
}

TEST_F(SheetStatistics, PearsonOfSeriesOnALineIsClampedToOne) {
  const float x[] = {1, 2, 3, 4, 5};
  struct Case {
    std::vector<float> y;
    float r;
  };
  // 0.7 x in single precision rounds r to one unit above 1: it is clamped, so
  // t and prob stay numbers and no notice is shown.
  const Case cases[] = {{{2, 4, 6, 8, 10}, 1.0f},
                        {{-1, -2, -3, -4, -5}, -1.0f},
                        {{-2, -4, -6, -8, -10}, -1.0f},
                        {{0.7f, 1.4f, 2.1f, 2.8f, 3.5f}, 1.0f}};
  for (const Case& c : cases) {
    const pearson_result p = PEARSON_R(x, c.y.data(), 5);
    EXPECT_EQ(p.r, c.r);
    // z stays finite at r = 1 because a 1.0E-20 guard keeps the logarithm's denominator from zero:
    // 0.5 ln(2 / 1.0E-20) = 23.3724. Its sign follows r.
    EXPECT_NEAR(p.z, 23.372425f * c.r, 1e-4f);
    EXPECT_NEAR(p.prob, 1.2004178E-30f, 1e-35f);
  }
  const float three[] = {1, 2, 3};
  EXPECT_NEAR(PEARSON_R(three, three, 3).prob, 9.0031649E-11f, 1e-15f);
  const std::vector<float> hundred(100, 1.0f);
  std::vector<float> ramp(100);
  for (int i = 0; i < 100; ++i) ramp[i] = static_cast<float>(i);
  // With 98 degrees of freedom the probability is far below the smallest float, so exactly 0 is
  // expected.
  EXPECT_EQ(PEARSON_R(ramp.data(), ramp.data(), 100).prob, 0.0f);
  EXPECT_TRUE(asked_questions().empty());
}

TEST_F(SheetStatistics, PearsonOfTwoOrFewerPairsHasNoSignificance) {
  const float x[] = {1, 2};
  const float up[] = {3, 5};
  const float level[] = {4, 4};
  // No degrees of freedom: the argument of betai is not a number, which the
  // result counts once; nothing is asked.
  const pearson_result rising = PEARSON_R(x, up, 2);
  EXPECT_EQ(rising.r, 1.0f);
  EXPECT_NEAR(rising.z, 23.372425f, 1e-4f);
  const pearson_result flat = PEARSON_R(x, level, 2);
  EXPECT_EQ(flat.r, 0.0f);
  // The count is 1 for each call, so notices belong to a single result and do not add up across
  // calls. The third result covers a single pair.
  for (const pearson_result& p : {rising, flat, PEARSON_R(x, up, 1)}) {
    EXPECT_TRUE(std::isnan(p.prob));
    EXPECT_EQ(p.notices.bad_betai_argument, 1);
    EXPECT_EQ(p.notices.sort_stack_full, 0);
  }
  // Three pairs have one degree of freedom: no notice.
  const float three[] = {1, 2, 3};
  const float other[] = {2, 1, 4};
  EXPECT_EQ(PEARSON_R(three, other, 3).notices.bad_betai_argument, 0);
  EXPECT_TRUE(asked_questions().empty());
}

TEST_F(SheetStatistics, RankingGivesTiedValuesTheirMeanRank) {
  struct Case {
    std::vector<float> sorted;
    std::vector<float> ranks;
    float T;
  };
  // T sums t³ - t over the groups of t equal values: one group of two gives 8 - 2 = 6, one of
  // three gives 27 - 3 = 24, two of two give 12. Ranks count from 1, so a tie in places 2 and 3
  // gets 2.5.
  const Case cases[] = {{{1, 2, 2, 3}, {1, 2.5f, 2.5f, 4}, 6},
                        {{5, 5, 5}, {2, 2, 2}, 24},
                        {{7}, {1}, 0},
                        {{1, 1, 2, 3, 3}, {1.5f, 1.5f, 3, 4.5f, 4.5f}, 12}};
  for (const Case& c : cases) {
    // Ranks replace the values in place, so the case is copied first. The input must already be
    // sorted, as ties are expected to be neighbours.
    std::vector<float> w = c.sorted;
    EXPECT_EQ(RANK_WITH_TIES(static_cast<int>(w.size()), w.data()), c.T);
    EXPECT_EQ(w, c.ranks);
  }
}

TEST_F(SheetStatistics, RankStatisticsWorkedValues) {
  struct Case {
    std::vector<float> x, y;
    float D, z_D, p_D, Rs, p_Rs, tau, z, p;
  };
  // D is the sum of squared rank differences. In the reversed case they are 4, 2, 0, 2, 4, so D =
  // 40; with mean (125 - 5) / 6 = 20 and deviation 10, z_D = 2. Kendall's z is tau / sqrt((4n +
  // 10) / (9n(n - 1))), which for n = 5 is 1 / sqrt(1/6) = 2.449.
  const Case cases[] = {
      {{1, 2, 3, 4, 5}, {2, 4, 6, 8, 10}, 0, -2, 0.0455003f, 1, 0, 1, 2.44949f, 0.0143059f},
      {{1, 2, 3, 4, 5}, {10, 8, 6, 4, 2}, 40, 2, 0.0455003f, -1, 0, -1, -2.44949f, 0.0143059f},
      {{1, 2, 2, 3, 5, 7}, {3, 1, 4, 1, 5, 9}, 13.5f, -1.34822f, 0.177589f, 0.602941f, 0.205184f, 0.5f, 1.40900f,
       0.158834f},
      {{1, 2}, {2, 1}, 2, 1, 0.317311f, -1, 0, -1, -1, 0.317311f},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.x.size());
    SCOPED_TRACE("n = " + std::to_string(n));
    std::vector<float> wx(n);
    std::vector<float> wy(n);
    const spearman_result s = SPEARMAN_RANK(c.x.data(), c.y.data(), n, wx.data(), wy.data());
    EXPECT_NEAR(s.D, c.D, 1e-5f);
    EXPECT_NEAR(s.z_D, c.z_D, 1e-5f);
    EXPECT_NEAR(s.p_D, c.p_D, 1e-6f);
    EXPECT_NEAR(s.Rs, c.Rs, 1e-6f);
    EXPECT_NEAR(s.p_Rs, c.p_Rs, 1e-6f);
    const kendall_pairs_result k = KENDALL_TAU_PAIRS(c.x.data(), c.y.data(), n);
    EXPECT_NEAR(k.tau, c.tau, 1e-6f);
    EXPECT_NEAR(k.z, c.z, 1e-5f);
    EXPECT_NEAR(k.p, c.p, 1e-6f);
  }
  // The tied example leaves the rank pairs in the order of ascending y.
  const float x[] = {1, 2, 2, 3, 5, 7};
  const float y[] = {3, 1, 4, 1, 5, 9};
  std::vector<float> wx(6);
  std::vector<float> wy(6);
  SPEARMAN_RANK(x, y, 6, wx.data(), wy.data());
  // The work arrays end up holding ranks, not the original values. The two sets with y = 1 come
  // first, carrying x ranks 2.5 and 4.
  EXPECT_EQ(wx, (std::vector<float>{2.5f, 4, 1, 2.5f, 5, 6}));
  EXPECT_EQ(wy, (std::vector<float>{1.5f, 1.5f, 3, 4, 5, 6}));
  EXPECT_TRUE(asked_questions().empty());
}

TEST_F(SheetStatistics, RankStatisticsOfAConstantSeriesAreNotNumbers) {
  const float x[] = {3, 3, 3, 3, 3};
  const float y[] = {1, 2, 3, 4, 5};
  float wx[5];
  float wy[5];
  const spearman_result s = SPEARMAN_RANK(x, y, 5, wx, wy);
  EXPECT_TRUE(std::isnan(s.z_D));
  EXPECT_TRUE(std::isnan(s.p_D));
  EXPECT_TRUE(std::isnan(s.Rs));
  // p_Rs is 0 here although Rs is NaN, and it is also 0 for Rs = 1 or -1. A p_Rs of 0 therefore
  // means nothing until Rs is known to be a number.
  EXPECT_EQ(s.p_Rs, 0.0f);
  const kendall_pairs_result k = KENDALL_TAU_PAIRS(x, y, 5);
  EXPECT_TRUE(std::isnan(k.tau));
  EXPECT_TRUE(std::isnan(k.p));
}

TEST_F(SheetStatistics, ComplementaryErrorFunction) {
  EXPECT_NEAR(COMPLEMENTARY_ERF(0.0f), 1.0f, 2e-7f);
  EXPECT_NEAR(COMPLEMENTARY_ERF(1.0f), 0.157299f, 1e-6f);
  // Negative arguments follow erfc(-x) = 2 - erfc(x): 2 - 0.157299 = 1.842701.
  EXPECT_NEAR(COMPLEMENTARY_ERF(-1.0f), 1.842701f, 1e-6f);
  EXPECT_NEAR(COMPLEMENTARY_ERF(2.0f), 0.00467773f, 1e-8f);
  // The step 0.25 is exact in binary, so the loop reaches 3.0 without drift.
  for (float x = -3.0f; x <= 3.0f; x += 0.25f) EXPECT_NEAR(COMPLEMENTARY_ERF(x), std::erfc(x), 2e-7) << x;
}

TEST_F(SheetStatistics, QuicksortCarriesPartnersAndSplitsEqualValuesNearTheMiddle) {
  // Equal values: both scans stop at every value.
  std::vector<float> a(16, 4.0f);
  std::vector<float> b(16);
  for (int i = 0; i < 16; ++i) b[i] = static_cast<float>(i);
  EXPECT_EQ(sort2(16, a.data(), b.data()).sort_stack_full, 0);
  // This order pins the exact sequence of swaps, not just a correct sort: another partitioning
  // scheme could sort properly and still fail here.
  EXPECT_EQ(b, (std::vector<float>{0, 9, 14, 13, 12, 11, 10, 7, 8, 1, 6, 5, 4, 3, 2, 15}));

  // Seven values or fewer: insertion alone, which keeps equal values in order.
  std::vector<float> few = {3, 1, 3, 2, 1, 3, 0};
  // The partners are the original positions, so they show whether equal values kept their order:
  // the threes come out as 0, 2, 5.
  std::vector<float> few_partners = {0, 1, 2, 3, 4, 5, 6};
  EXPECT_EQ(sort2(7, few.data(), few_partners.data()).sort_stack_full, 0);
  EXPECT_EQ(few, (std::vector<float>{0, 1, 1, 2, 3, 3, 3}));
  EXPECT_EQ(few_partners, (std::vector<float>{6, 1, 4, 3, 0, 2, 5}));

  // Eight values and more: partitioned, and every partner stays with its value.
  for (int n : {8, 9, 57, 1000}) {
    std::vector<float> values(n);
    std::vector<float> partners(n);
    for (int i = 0; i < n; ++i) {
      // 613 is prime, so values repeat only from i = 613 on: just the run of 1000 contains
      // duplicates.
      values[i] = static_cast<float>((i * 7919) % 613) - 300.0f;
      // The partner is computed from its value and is exact in float, so the pairing can be
      // checked after sorting without remembering where anything started.
      partners[i] = 2.0f * values[i] + 1.0f;
    }
    EXPECT_EQ(sort2(n, values.data(), partners.data()).sort_stack_full, 0) << n;
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << n;
    for (int i = 0; i < n; ++i) EXPECT_EQ(partners[i], 2.0f * values[i] + 1.0f) << n;
  }
  float one = 5.0f;
  float one_partner = 6.0f;
  EXPECT_EQ(sort2(1, &one, &one_partner).sort_stack_full, 0);
  EXPECT_EQ(one_partner, 6.0f);
}

}  // namespace
}  // namespace tervalix
