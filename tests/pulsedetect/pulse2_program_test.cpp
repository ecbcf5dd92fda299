// The Pulse2 analysis's command file, method label and reading back of its
// pulse program's files.
#include <gtest/gtest.h>

#include <vector>

#include "pulsedetect/pulse2/pulse2_program.h"
#include "shell/analysis_context.h"
#include "support/scratch_root.h"
#include "support/test_files.h"

namespace tervalix {
namespace {

using testing_support::write_text;

// P[5], the last of the six values, is the one that the listing's basal concentration replaces on
// reading back.
const pulse2_parameters kExample{{50, 0, 0, 7.5f, 0.8f, 2.5f}, 1};

std::vector<data_point> series(int n) {
  std::vector<data_point> points(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) points[static_cast<std::size_t>(i)].X = 10.0f * static_cast<float>(i);
  return points;
}

TEST(Pulse2Program, CommandFileAndMethodLabel) {
  pulse2_parameters fixed = kExample;
  fixed.variable_baseline = 0;
  const std::vector<std::string> lines =
      pulse2_command_lines({"/t/p.fix", "/t/l.lst", "/t/o.o1", "/t/a.bst", "/t/c.cmd"}, fixed);
  // Four paths, the six values of P and the baseline flag: 4 + 6 + 1. P starts at index 4, so P[3]
  // = 7.5 stands at index 7.
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[3], "/t/a.bst");
  EXPECT_EQ(lines[7], "     7.5000    ");
  EXPECT_EQ(lines[8], "    0.80000    ");
  EXPECT_EQ(lines[10], "          0");
  EXPECT_EQ(pulse2_method_label(kExample), "PULSE2 50.00 0.000 0.000 7.500 0.8000 2.500 VARIABLE");
  EXPECT_EQ(pulse2_method_label(fixed), "PULSE2 50.00 0.000 0.000 7.500 0.8000 2.500 FIXED");
}

TEST(Pulse2Program, TheListingGivesTheBasalConcentrationUpToLocated) {
  struct row {
    const char* name;
    std::string listing;
    bool ok;
    float basal;
  };
  // The return value tells only whether a Located line was seen: the last two rows return false
  // and still leave 4 in place of the 2.5 passed in.
  const std::vector<row> rows = {
      {"basal line, then Located", "BASE-CONC.     1.234E+01\nLocated 3\n", true, 12.34f},
      {"no basal line keeps the value", "Located 3\n", true, 2.5f},
      {"a later basal line replaces", "BASE-CONC. 1\nBASE-CONC. 2\nLocated\n", true, 2.0f},
      {"a basal line with both words goes on", "BASE-CONC. 3 Located\nLocated\n", true, 3.0f},
      {"a basal line without a number gives 0", "BASE-CONC.\nLocated\n", true, 0.0f},
      {"Located beyond column 30 is not seen", "BASE-CONC. 4\n                              Located\n", false, 4.0f},
      {"no Located line", "BASE-CONC. 4\n", false, 4.0f},
  };
  testing_support::scratch_root scratch;
  for (const row& r : rows) {
    write_text(scratch.file("l.lst"), r.listing);
    float basal = 2.5f;
    EXPECT_EQ(read_basal_concentration(scratch.file("l.lst"), basal), r.ok) << r.name;
    EXPECT_FLOAT_EQ(basal, r.basal) << r.name;
  }
}

TEST(Pulse2Program, ReadBackFillsTheModelTheLabelAndFX3) {
  testing_support::scratch_root scratch;
  const pulse2_files files{scratch.file("p.fix"), scratch.file("l.lst"), scratch.file("o.o1"), scratch.file("a.bst"),
                           scratch.file("c.cmd")};
  // After the first four values come pairs of position and log height, 100 with 0.5 and 300 with
  // 0.3; the ninth value has no partner, so two pulses are counted.
  write_text(files.answer_file, "0.1\n2\n5\n50\n100\n0.5\n300\n0.3\n9\n");
  write_text(files.listing, "BASE-CONC.   7.2\nLocated 2 Pulses\n");
  std::string o1 = " HEADER\n";
  // The blank line before each value must not count as one, or points[39] would not get 39.
  for (int i = 0; i < 40; ++i) o1 += "\n " + std::to_string(i) + "\n";
  write_text(files.o1_file, o1);
  std::vector<data_point> points = series(40);
  data_set_record record;
  record.NUMBER_OF_POINTS = 40;
  pulse2_parameters parameters = kExample;
  int pulses = -1;
  std::vector<double> left_out;
  analysis_context context;
  ASSERT_EQ(READ_PULSE2_RESULTS(context, files, pulses, points, record, parameters, left_out), 0);
  EXPECT_TRUE(left_out.empty());
  EXPECT_EQ(pulses, 2);
  EXPECT_EQ(record.ANSWER(9), 9.0);  // belongs to no pulse
  EXPECT_FLOAT_EQ(parameters.P[5], 7.2f);
  // The label is made after the listing is read, so it shows 7.200 where kExample held 2.5.
  EXPECT_EQ(record.FILESUBTYPE, "PULSE2 50.00 0.000 0.000 7.500 0.8000 7.200 VARIABLE");
  EXPECT_FLOAT_EQ(points[39].FX3, 39.0f);
  // The first pulse peaks at X = 100 with 10^0.5 = 3.16228 above the basal 0.1; the second, 200
  // away at an SD of 5, adds nothing visible here.
  EXPECT_NEAR(points[10].FX2, 0.1 + 3.16228, 1e-4);
  // An o1 file one value short fails the run.
  write_text(files.o1_file, " HEADER\n 1\n");
  // Only the o1 file has changed since the call that returned 0: it now has one value for 40
  // points.
  EXPECT_EQ(READ_PULSE2_RESULTS(context, files, pulses, points, record, parameters, left_out), 1);
}

}  // namespace
}  // namespace tervalix
