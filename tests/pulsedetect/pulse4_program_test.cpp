// The Pulse4 analysis's command file, method label, answer file and
// questions.out readers.
#include <gtest/gtest.h>

#include <vector>

#include "pulsedetect/pulse4/pulse4_program.h"
#include "pulsedetect/pulse_readback.h"
#include "shell/analysis_context.h"
#include "support/scratch_root.h"
#include "support/test_files.h"

namespace tervalix {
namespace {

using testing_support::write_text;

// The built-in defaults of 60 points every 10 minutes, smallest value 4.
pulse4_parameters defaults() {
  // 3 is 0.75 of the smallest value 4, and 5 is half the 10 minute interval. The question values
  // are not set here, so the 2 and the 90 expected in the replayed command file are those
  // pulse4_parameters starts with.
  pulse4_parameters p;
  p.real = {3.0f, 5.0f, 2.0f, 0.95f, 0.95f};
  p.integer = {3, 30};
  return p;
}

TEST(Pulse4Program, CommandFileHoldsTheQuestionValuesOnlyWhenAsked) {
  const pulse4_files files{"/t/p.fix", "/t/l.lst", "/t/o.o1", "/t/a.bst", "/t/c.cmd"};
  const std::vector<std::string> button = pulse4_command_lines(files, defaults(), false);
  ASSERT_EQ(button.size(), 11u);
  EXPECT_EQ(button[4], "          3");
  EXPECT_EQ(button[9], "/t/o.o1");
  EXPECT_EQ(button[10], "/t/a.bst");
  const std::vector<std::string> replayed = pulse4_command_lines(files, defaults(), true);
  ASSERT_EQ(replayed.size(), 15u);
  EXPECT_EQ(replayed[11], "          2");
  EXPECT_EQ(replayed[14], "     90.000    ");
  EXPECT_EQ(pulse4_method_label(defaults()), "pulse4 3.000 5.000 3 30 2.000 0.9500 0.9500");
}

TEST(Pulse4Program, AnswerFileShapeVarianceAndFaults) {
  struct row {
    const char* name;
    std::string text;
    bool ok, two;
    int count;
    float variance;
  };
  const std::string one = "0.1 BASAL\n2\n5\n50\n100\n0.5\n300\n0.3\n";
  // The count takes in the variance line: 4 + 2 x 2 + 1 = 9 for one half-life, and 6 + 2 x 2 + 1 =
  // 11 where the fract line and a second half-life come before the pulses. A fault stops the
  // reading with the values before it counted, 1 in both faulty rows.
  const std::vector<row> rows = {
      {"one half-life, two pulses, variance", one + "1.5 variance of the fit\n", true, false, 9, 1.5f},
      {"fract in lower case", "0.1\n2\n5\n50\n0.3 fraction(2)\n90\n100\n0.5\n300\n0.3\n2 Variance\n", true, true, 11,
       2.0f},
      {"no variance line", one, true, false, 8, -1.0E35f},
      {"a blank line", "0.1\n\n5\n50\n", false, false, 1, -1.0E35f},
      {"a word first", "0.1\nbasal 2\n", false, false, 1, -1.0E35f},
  };
  testing_support::scratch_root scratch;
  analysis_context context;
  for (const row& r : rows) {
    write_text(scratch.file("a.bst"), r.text);
    data_set_record record;
    int count = 0;
    bool two = false;
    std::vector<double> beyond;
    EXPECT_EQ(read_pulse4_answers(context, scratch.file("a.bst"), record, count, two, beyond), r.ok) << r.name;
    EXPECT_TRUE(beyond.empty()) << r.name;
    EXPECT_EQ(count, r.count) << r.name;
    EXPECT_EQ(two, r.two) << r.name;
    EXPECT_FLOAT_EQ(record.REAL(2), r.variance) << r.name;
    // The row after the last one counted must still be marked missing, also when the file was
    // refused.
    EXPECT_EQ(record.ANSWER(r.count + 1), kMissingValue) << r.name;
  }
}

// 100 pulses of a one-half-life model and the variance: the table holds the
// first 98, the values beyond it name the other two, the variance is read.
TEST(Pulse4Program, AnswerFileLongerThanTheTableKeepsTheRestApart) {
  std::string text = "0.1 BASAL\n2\n5\n50\n";
  // 4 + 2 x 100 = 204 values, of which 4 + 2 x 98 = 200 fit the table. The four left over are 990,
  // 0.5, 1000 and 0.5.
  for (int p = 1; p <= 100; ++p) text += std::to_string(10 * p) + "\n0.5\n";
  testing_support::scratch_root scratch;
  analysis_context context;
  for (const bool variance : {true, false}) {
    write_text(scratch.file("a.bst"), text + (variance ? "1.5 variance of the fit\n" : ""));
    data_set_record record;
    int count = 0;
    bool two = true;
    std::vector<double> beyond;
    ASSERT_TRUE(read_pulse4_answers(context, scratch.file("a.bst"), record, count, two, beyond));
    EXPECT_EQ(count, kAnswerRows);
    EXPECT_EQ(beyond.size(), variance ? 5u : 4u);
    EXPECT_FLOAT_EQ(record.REAL(2), variance ? 1.5f : -1.0E35f);
    set_model_shape(record, two);
    // The variance, when present, is the fifth value beyond the table; it has no partner and must
    // not be named as a pulse.
    EXPECT_EQ(pulses_beyond_table(record, beyond), (std::vector<double>{990, 1000}));
  }
}

TEST(Pulse4Program, QuestionsOutHoldsOneWholeNumberAndThreeNumbers) {
  struct row {
    const char* name;
    std::string text;
    bool ok;
  };
  // The driver records these four values as argument lines after the command, so a missing or
  // extra one would shift what a replay reads.
  const std::vector<row> rows = {
      {"four lines", "2\n50\n0\n90\n", true},
      {"blank lines passed over", "\n 2\n 50.0\n\n 0\n 90\n", true},
      {"three lines", "2\n50\n0\n", false},
      {"five lines", "2\n50\n0\n90\n1\n", false},
      {"a real first", "2.5\n50\n0\n90\n", false},
      {"a word", "2\n50\nrm -rf\n90\n", false},
  };
  testing_support::scratch_root scratch;
  for (const row& r : rows) {
    write_text(scratch.file("questions.out"), r.text);
    int question_int = 0;
    std::array<float, 3> question_real{};
    std::vector<std::string> words;
    EXPECT_EQ(read_question_values(scratch.file("questions.out"), question_int, question_real, words), r.ok) << r.name;
    // A refused file is checked for its return value alone; what the outputs then hold is not laid
    // down here.
    if (!r.ok) continue;
    EXPECT_EQ(question_int, 2) << r.name;
    EXPECT_FLOAT_EQ(question_real[2], 90.0f) << r.name;
  }
}

}  // namespace
}  // namespace tervalix
