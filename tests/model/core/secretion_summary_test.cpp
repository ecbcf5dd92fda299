// Secretion summary: the three-pulse fixture's listing (golden file and
// numpy/scipy statistics), the blocks that fewer pulses leave out, the
// criteria's edge cases and unusable inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "model/core/secretion_summary.h"
#include "model_fixture.h"

namespace tervalix {
namespace {

using model_testing::number_after;
using model_testing::pulse_record;
using model_testing::scratch_listing;

// The golden file fixes the layout of the whole listing, while the reference statistics check the
// numbers on their own, so a wrong value copied into the golden file would still fail here.
TEST(SecretionSummary, ThreePulseFixtureListing) {
  auto [record, points] = model_testing::three_pulse_fixture();
  scratch_listing listing;
  // The path is passed with three trailing blanks and the text is read back through the plain
  // path, so the routine has to drop the padding before it opens the file.
  ASSERT_EQ(SECRETION_SUMMARY(listing.path + "   ", record, points), 0);
  model_testing::expect_golden("secretion_summary.txt", listing.text());

  // The printed numbers agree with numpy/scipy to their five digits.
  const auto reference = model_testing::fixture_statistics();
  const auto lines = listing.lines();
  // Five significant digits round by at most 5e-5 of the value (1.0000 may stand for 1.00005), so
  // 1e-4 relative leaves a margin; the 1e-9 keeps the tolerance above zero when the expected value
  // is 0.
  auto near = [](double printed, double expected) { EXPECT_NEAR(printed, expected, 1e-4 * std::fabs(expected) + 1e-9); };
  near(number_after(lines, "Area Under", "= "), reference.at("area"));
  near(number_after(lines, "Average Data", "= "), reference.at("average"));
  // Each pair joins the label printed in the listing to the key prefix of the reference, so "Mean
  // Secretion Pulse Mass" is held against "mass_mean". The SD is read from the same line as the
  // mean.
  for (const auto& [label, key] : {std::pair{"Secretion Pulse Height", "height"}, {"Secretion Pulse Mass", "mass"},
                                   {"Secretion InterPulse Interval", "interval"}}) {
    const std::string name = label;
    near(number_after(lines, "Mean " + name), reference.at(std::string(key) + "_mean"));
    near(number_after(lines, "Mean " + name, "SD = "), reference.at(std::string(key) + "_sd"));
    near(number_after(lines, "Skewness " + name), reference.at(std::string(key) + "_skewness"));
    near(number_after(lines, "Kurtosis " + name), reference.at(std::string(key) + "_kurtosis"));
    near(number_after(lines, "Median " + name), reference.at(std::string(key) + "_median"));
  }
  const char* criteria[] = {"aic", "aicc", "bic", "sbc"};
  // The call also stores the criteria in the record: REAL(30) to REAL(33) hold them in the order
  // of the array above.
  for (int c = 0; c < 4; ++c) near(record.REAL(30 + c), reference.at(criteria[c]));
  near(number_after(lines, "Akaike's Information Criterion bias", "= "), reference.at("aicc"));
}

TEST(SecretionSummary, FewerPulsesLeaveBlocksOut) {
  scratch_listing listing;
  data_set_record none = pulse_record(0.5, 2.0, 10.0, {45.0}, {}, {}, 3);
  auto points = model_testing::regular_points(3, 10.0f);
  // A marker value: without pulses the criteria are not computed, and the 7 must survive the call.
  none.REAL(30) = 7.0f;
  ASSERT_EQ(SECRETION_SUMMARY(listing.path, none, points), 0);
  EXPECT_EQ(none.REAL(30), 7.0f);
  // The summary is appended after the existing head line. The area is the sum of Y times the time
  // step, 3 * 1 * 10 = 30, not the trapezoid's 20; the half-width is 2.354 * 10.
  EXPECT_EQ(listing.text(),
            "Listing head\n\nSummary of Secretion Results:\n"
            "Area Under the Concentration Data =      30.000    \n"
            "Average Data Value =      1.0000    \n"
            "Secretion Half-Width =      23.540    \n");

  scratch_listing single;
  // The pulse's second number is a base-10 log height, so 1.0 gives a height of 10; the mass is
  // the Gaussian area 10 * 2 * sqrt(2 pi) = 50.133. A single pulse has no interval, hence no
  // InterPulse block.
  data_set_record one = pulse_record(0.5, 2.0, 2.0, {45.0}, {}, {{40.0, 1.0}}, 3);
  one.REAL(30) = 7.0f;
  ASSERT_EQ(SECRETION_SUMMARY(single.path, one, points), 0);
  const std::string text = single.text();
  EXPECT_NE(text.find("\n\nMean Secretion Pulse Height   =      10.000    \n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n\nMean Secretion Pulse Mass   =      50.133    \n"), std::string::npos) << text;
  EXPECT_EQ(text.find("InterPulse"), std::string::npos) << text;
  // FX1 left at the missing value makes the residuals overflow: the criteria
  // print as Infinity and are not stored.
  EXPECT_NE(text.find("Akaike's Information Criterion =        Infinity"), std::string::npos) << text;
  EXPECT_EQ(one.REAL(30), 7.0f);
}

TEST(SecretionSummary, CriteriaCountingAndEdgeCases) {
  // Five counted points and four fitted parameters: N - k - 1 = 0.
  data_set_record record = pulse_record(0.5, 2.0, 5.0, {45.0}, {}, {{40.0, 1.0}}, 7);
  // Four flags lie within the six parameters of a one-pulse record, which gives k = 4.
  for (int k : {1, 3, 5, 6}) record.FIT_FLAG(k) = 1;
  record.FIT_FLAG(7) = 1;  // beyond the last parameter: not counted
  auto points = model_testing::regular_points(7, 10.0f);
  // The 9 belongs to the inserted point: if it were counted, it would add 81 to a sum of squares
  // of 8.5. The last residual is 0, so wrongly counting that point would show through N alone.
  const float residuals[7] = {1.0f, -2.0f, 0.5f, 1.5f, -1.0f, 9.0f, 0.0f};
  for (int j = 0; j < 7; ++j) points[j].FX1 = points[j].Y - residuals[j];
  points[5].REPS = 0;  // inserted: in the area and average, not in N or SS
  points[6].DY = 0.0f;  // no weight, and the listing says so
  scratch_listing listing;
  ASSERT_EQ(SECRETION_SUMMARY(listing.path, record, points), 0);
  // The sum of squares is 8.5, so Q = 5 ln(1.7) = 2.653. That makes REAL(30) 8 + 2.653 = 10.653,
  // REAL(32) 4 + 6.438 + 2.653 = 13.091 and REAL(33) 9.091.
  const double N = 5.0, k = 4.0, Q = N * std::log((1.0 + 4.0 + 0.25 + 2.25 + 1.0) / N);
  EXPECT_FLOAT_EQ(record.REAL(30), static_cast<float>(2 * k + Q));
  // The bias correction divides by N - k - 1, which is 0 here; this fixed value is stored and
  // printed in its place.
  EXPECT_EQ(record.REAL(31), -1.0E36f);
  EXPECT_FLOAT_EQ(record.REAL(32), static_cast<float>(k + k * std::log(N) + Q));
  EXPECT_FLOAT_EQ(record.REAL(33), static_cast<float>(k * std::log(N) + Q));
  const std::string text = listing.text();
  // All seven points enter the area, 7 * 1 * 10, including the inserted one and the one without a
  // DY.
  EXPECT_NE(text.find("Area Under the Concentration Data =      70.000"), std::string::npos) << text;
  EXPECT_NE(text.find("     1 point(s) with zero or missing DY carry no weight in the criteria."), std::string::npos)
      << text;
  EXPECT_NE(text.find("Akaike's Information Criterion bias-corrected=    -1.00000E+36"), std::string::npos) << text;

  // One counted point: all criteria 0, and stored as 0.
  for (int j = 1; j < 7; ++j) points[j].REPS = 0;
  // The 5 shows that the zeros are really written, unlike the overflow case, where the old value
  // stays.
  record.REAL(30) = 5.0f;
  ASSERT_EQ(SECRETION_SUMMARY(listing.path, record, points), 0);
  for (int c = 30; c <= 33; ++c) EXPECT_EQ(record.REAL(c), 0.0f);
}

TEST(SecretionSummary, UnusableInputWritesNothing) {
  auto [record, points] = model_testing::three_pulse_fixture();
  scratch_listing listing;
  record.REAL(30) = 3.0f;
  // The pulse count is spoiled in a copy, so the next call fails for its missing file alone.
  data_set_record too_many_pulses = record;
  too_many_pulses.INTEGER(3) = 100;
  EXPECT_EQ(SECRETION_SUMMARY(listing.path, too_many_pulses, points), 1);
  EXPECT_EQ(SECRETION_SUMMARY(listing.path + ".missing", record, points), 1);
  // A missing listing is an error and must not be created by opening it for append. The checks
  // below show that neither failure adds text, and that the failed open comes before any criterion
  // is stored in the record.
  EXPECT_FALSE(std::filesystem::exists(listing.path + ".missing"));
  EXPECT_EQ(listing.text(), "Listing head\n");
  EXPECT_EQ(record.REAL(30), 3.0f);

  // One point has no time step for the area.
  data_set_record single = pulse_record(0.5, 2.0, 5.0, {45.0}, {}, {}, 1);
  auto point = model_testing::regular_points(1, 10.0f);
  ASSERT_EQ(SECRETION_SUMMARY(listing.path, single, point), 0);
  EXPECT_NE(listing.text().find("Area Under the Concentration Data =      0.0000    \n"
                                "Average Data Value =      1.0000    \n"
                                "Secretion Half-Width =      11.770    \n"
                                "The area needs at least 2 points and is given as 0.\n"),
            std::string::npos)
      << listing.text();
}

TEST(DescriptiveStatsLine, SortsAndHandlesEqualValues) {
  // The count of 3 is smaller than the vector: the first three values are sorted in place for the
  // median, and the 99 must stay where it is. The label's trailing blanks are dropped in the
  // output.
  std::vector<float> values = {3.0f, 1.0f, 2.0f, 99.0f};
  std::ostringstream listing;
  DESCRIPTIVE_STATS_LINE("Sample  ", values, 3, listing);
  EXPECT_EQ(values, (std::vector<float>{1.0f, 2.0f, 3.0f, 99.0f}));
  EXPECT_NE(listing.str().find("Median Sample =      2.0000"), std::string::npos) << listing.str();

  // Equal values give an SD of 0, so the skewness becomes 0/0 and prints as NaN, while the mean
  // line stays usable.
  std::vector<float> equal = {4.0f, 4.0f};
  std::ostringstream flat;
  DESCRIPTIVE_STATS_LINE("Flat", equal, 2, flat);
  EXPECT_NE(flat.str().find("Mean Flat =      4.0000     ;   SD =      0.0000     ;   N =      2"), std::string::npos)
      << flat.str();
  EXPECT_NE(flat.str().find("Skewness Flat =             NaN"), std::string::npos) << flat.str();

  // The count decides, not the vector's size: with 0 nothing is printed, although the vector still
  // holds four values.
  std::ostringstream nothing;
  DESCRIPTIVE_STATS_LINE("None", values, 0, nothing);
  EXPECT_EQ(nothing.str(), "");
}

}  // namespace
}  // namespace tervalix
