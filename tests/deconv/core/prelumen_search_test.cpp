// The Prelumen's half-life search driven by injected misfits (its phases,
// the interpolation between the brackets, the 100-step limit and the
// failures S:1 to S:7), the failure texts, and the SD trials on the razevir
// pulse train.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "deconv/core/prelumen_search.h"
#include "gold_reference.h"

namespace tervalix {
namespace {

// A misfit that grows with the half-life factor, m = factor/crossing, so that
// it is 1 at the crossing; the deconvolution number fail_at (counted from 1)
// fails.
struct linear_misfit {
  double crossing = 1.0;
  int fail_at = 0;
  bool nan_at_first = false;
  int calls = 0;
  prelumen_misfit function() {
    return [this](double factor, double& misfit) {
      ++calls;
      misfit = calls == 1 && nan_at_first ? std::numeric_limits<double>::quiet_NaN() : factor / crossing;
      return calls != fail_at;
    };
  }
};

prelumen_search_result search(linear_misfit& m, bool last_sd = false) {
  return PRELUMEN_HALF_LIFE_SEARCH(m.function(), last_sd);
}

TEST(PrelumenSearch, HalvingOrDoublingThenBisectionInterpolatesToAMisfitOf1) {
  for (double crossing : {1.0 / 1.3, 0.2, 3.3, 40.0}) {
    linear_misfit m{crossing};
    const prelumen_search_result r = search(m);
    ASSERT_EQ(r.end, prelumen_search_end::kEstimate) << crossing;
    // The misfit is linear in the factor: the interpolation is exact.
    EXPECT_NEAR(r.factor, crossing, 1e-12 * crossing);
    EXPECT_LT(m.calls, 20);
  }
}

TEST(PrelumenSearch, AMisfitOfExactly1EndsTheSearchAtThatFactor) {
  linear_misfit first{1.0};
  EXPECT_EQ(search(first).factor, 1.0);
  EXPECT_EQ(first.calls, 1);
  linear_misfit halving{0.25};  // 0.5 after one halving and 0.25 after two: exactly 1
  const prelumen_search_result r = search(halving);
  EXPECT_EQ(r.end, prelumen_search_end::kEstimate);
  EXPECT_EQ(r.factor, 0.25);
  EXPECT_EQ(halving.calls, 3);
}

struct failure_case {
  double crossing;
  int fail_at;
  bool last_sd;
  prelumen_search_end end;
  int failure;
};

// Crossings beyond 100 halvings or doublings run out of steps; one that the
// 100th reaches goes on to the bisection, whose steps then run out instead.
TEST(PrelumenSearch, EachPhaseFailsWithItsOwnCode) {
  const double far = std::ldexp(1.0, 101);
  const failure_case cases[] = {
      {1.3, 1, false, prelumen_search_end::kFailure, 1},                     // the first deconvolution
      {far, 0, false, prelumen_search_end::kFailure, 2},                     // 100 doublings stay below 1
      {std::ldexp(1.0, 100) * 1.5, 0, false, prelumen_search_end::kFailure, 2},
      {std::ldexp(1.0, 99) * 1.5, 0, false, prelumen_search_end::kFailure, 6},  // crosses at doubling 100
      {40.0, 3, false, prelumen_search_end::kFailure, 3},                    // a doubling fails
      {1.0 / far, 0, true, prelumen_search_end::kFailure, 4},                // 100 halvings stay above 1
      {1.0 / far, 0, false, prelumen_search_end::kNextSd, 0},                // ... with a narrower SD left
      {std::ldexp(1.0, -100) / 1.5, 0, true, prelumen_search_end::kFailure, 4},
      {std::ldexp(1.0, -100) * 1.5, 0, true, prelumen_search_end::kFailure, 6},  // crosses at halving 100
      {0.2, 2, false, prelumen_search_end::kFailure, 5},                     // a halving fails
      {0.3, 4, false, prelumen_search_end::kFailure, 7},                     // a bisection step fails
  };
  for (const failure_case& c : cases) {
    linear_misfit m{c.crossing, c.fail_at};
    const prelumen_search_result r = search(m, c.last_sd);
    EXPECT_EQ(r.end, c.end) << c.crossing << " " << c.fail_at;
    EXPECT_EQ(r.failure, c.failure) << c.crossing << " " << c.fail_at;
  }
}

TEST(PrelumenSearch, AMisfitThatIsNotANumberIsAFailure) {
  linear_misfit m{1.3};
  m.nan_at_first = true;
  const prelumen_search_result r = search(m);
  EXPECT_EQ(r.end, prelumen_search_end::kFailure);
  EXPECT_EQ(r.failure, 1);
}

TEST(PrelumenSearch, FailureLogLinesKeepTheirOwnWording) {
  for (int code = 1; code <= 7; ++code) {
    EXPECT_EQ(prelumen_failure_log_line(code), "Gold Method Decoonvolution Error S:" + std::to_string(code));
  }
}

// On the pulse train (its uncertainties 0.02 + 5 %), the deconvolution at
// the estimated half-life misfits close to 1.
TEST(PrelumenSearch, WidthsOfThePulseTrainFitWithAMisfitNear1) {
  const std::vector<double>& y = gold_testing::reference("train_y");
  const std::vector<double>& dy = gold_testing::reference("train_dy");
  const std::vector<int> reps(y.size(), 1);
  prelumen_deconvolution gold(y, dy, reps, 10.0);
  const prelumen_widths widths = PRELUMEN_ESTIMATE_WIDTHS(gold);
  ASSERT_EQ(widths.failure, 0);
  EXPECT_EQ(widths.sd, kPrelumenSdFactors[widths.sd_trial - 1] * 10.0);
  double misfit = 0.0;
  ASSERT_TRUE(gold.misfit(widths.half_life, misfit));
  EXPECT_NEAR(misfit, 1.0, 0.05) << widths.half_life;
}

}  // namespace
}  // namespace tervalix
