// Edits of the deconvolution driver's working model: row labels, toggles,
// the change of the number of half-lives at the answer table's end, Clear,
// results slots, the copy Store Results keeps, and the checked arguments of
// a replayed Calculate.
#include <gtest/gtest.h>

#include <deque>

#include "deconv/core/deconv_model.h"
#include "deconv/parameter_set.h"
#include "shell/analysis_frame.h"

namespace tervalix {
namespace {

// A model with nHL half-lives and nPk pulses; parameter k holds k and every
// fit flag is 1 except the ones the test sets.
data_set_record model(int nHL, int nPk) {
  data_set_record r;
  r.INTEGER(1) = nHL;
  r.INTEGER(2) = 4;
  r.INTEGER(3) = nPk;
  // The first pulse's row follows three fixed rows and the half-life rows: 5, 7 or 9 for one, two
  // or three half-lives. The parameter count np then comes to 2 + 2 nHL + 2 nPk, so model(2, 3)
  // has 12.
  r.INTEGER(4) = 4 + 2 * nHL - 1;
  // The whole table is filled, not just the np rows in use, so a test can tell by its value where
  // a row came from and whether the rows past the model were touched.
  for (int k = 1; k <= kAnswerRows; ++k) {
    r.ANSWER(k) = k;
    r.FIT_FLAG(k) = 1;
  }
  return r;
}

// Rows count from 1 as in the answer table, while the vector counts from 0. Nothing checks the row
// here, so a caller makes sure of the vector's size first.
std::string label(const std::vector<std::string>& labels, int row) { return labels[static_cast<std::size_t>(row - 1)]; }

TEST(ParameterSet, RowLabelsRunToRow200ForEveryNumberOfHalfLives) {
  struct labelled_row {
    int nHL, row;
    const char* text;
  };
  // The trailing blanks are part of the expected text, which is 13 characters wide in each case.
  // Pulse p has its position at row 3 + 2 nHL + 2 (p - 1) and its height one row below: with three
  // half-lives, pulse 11 stands at rows 29 and 30.
  for (const labelled_row& c : std::vector<labelled_row>{{1, 1, "BASAL SEC.   "},
                                                         {1, 4, "HALF-LIFE(1) "},
                                                         {1, 5, "POSITION-1   "},
                                                         {1, 199, "POSITION-98  "},
                                                         {1, 200, "LogHEIGHT-98 "},
                                                         {2, 5, "FRACTION(2)  "},
                                                         {2, 6, "HALF-LIFE(2) "},
                                                         {2, 7, "POSITION-1   "},
                                                         {2, 200, "LogHEIGHT-97 "},
                                                         {3, 8, "HALF-LIFE(3) "},
                                                         {3, 9, "POSITION-1   "},
                                                         {3, 30, "LogHEIGHT-11 "},
                                                         {3, 200, "LogHEIGHT-96 "}}) {
    const std::vector<std::string> labels = parameter_row_labels(model(c.nHL, 0));  // no pulse yet
    // This has to be an ASSERT, because label() below indexes the vector unchecked.
    ASSERT_EQ(labels.size(), 200u);
    EXPECT_EQ(label(labels, c.row), c.text) << c.nHL << " half-lives, row " << c.row;
  }
}

TEST(ParameterSet, CountsMustFormAModelOfAtMost200Parameters) {
  EXPECT_TRUE(pulse_model_counts_usable(model(1, 98)));   // np = 200
  EXPECT_FALSE(pulse_model_counts_usable(model(1, 99)));  // np = 202
  EXPECT_TRUE(pulse_model_counts_usable(model(3, 96)));
  EXPECT_FALSE(pulse_model_counts_usable(model(3, 97)));
  data_set_record r = model(1, 2);
  // INTEGER(2) is the row of the first half-life, and a model is refused with any other value than
  // 4 there, even when its remaining counts agree.
  r.INTEGER(2) = 5;
  EXPECT_FALSE(pulse_model_counts_usable(r));
  r = model(2, 2);
  r.INTEGER(4) = 5;  // pulses over the second half-life
  EXPECT_FALSE(pulse_model_counts_usable(r));
  // Ten parameters would fit in the table, so it is the number of half-lives that is refused here;
  // one to three are accepted.
  EXPECT_FALSE(pulse_model_counts_usable(model(4, 0)));
  EXPECT_FALSE(pulse_model_counts_usable(model(0, 0)));
}

TEST(ParameterSet, OneHalfLifeOfSixtyBecomesThirtyAndNinetyAndTheMeanComesBack) {
  data_set_record r = model(1, 3);
  r.ANSWER(4) = 60.0;
  r.FIT_FLAG(4) = 0;
  int rows = pulse_model_parameter_count(r);
  ASSERT_EQ(rows, 10);
  // One half-life h splits into 0.5 h and 1.5 h with a fraction of 0.5 between them: 60 gives 30
  // and 90. An empty string means no error, and rows is updated together with the record.
  ASSERT_EQ(change_half_life_count(r, rows, 2), "");
  EXPECT_EQ(rows, 12);
  EXPECT_EQ(r.INTEGER(1), 2);
  EXPECT_EQ(r.INTEGER(4), 7);
  EXPECT_EQ(r.ANSWER(4), 30.0);
  EXPECT_EQ(r.ANSWER(5), 0.5);
  EXPECT_EQ(r.ANSWER(6), 90.0);
  EXPECT_EQ(r.FIT_FLAG(4), 0);  // kept
  // Rows 5 and 6 carried the first pulse's flags of 1 until the change, so the zeros show that the
  // inserted fraction and half-life do not inherit them.
  EXPECT_EQ(r.FIT_FLAG(5), 0);
  EXPECT_EQ(r.FIT_FLAG(6), 0);
  // Row 7 must hold the old row 5 and row 12 the old row 10. A shift in place that copied upwards
  // from row 7 would read rows it had already overwritten, leaving 5 in row 9 instead of 7.
  for (int k = 7; k <= 12; ++k) EXPECT_EQ(r.ANSWER(k), k - 2) << k;  // the pulses moved down two rows
  EXPECT_TRUE(pulse_model_counts_usable(r));

  // The plain mean (30 + 90) / 2 gives 60 back; weighing by 0.9 would give 84 or 36.
  r.ANSWER(5) = 0.9;  // the fraction does not weigh the mean
  ASSERT_EQ(change_half_life_count(r, rows, 1), "");
  EXPECT_EQ(rows, 10);
  EXPECT_EQ(r.INTEGER(4), 5);
  EXPECT_EQ(r.ANSWER(4), 60.0);
  for (int k = 5; k <= 10; ++k) EXPECT_EQ(r.ANSWER(k), k) << k;
  // Two rows fewer are in use, so the last two of the old model become missing, while row 13,
  // which never belonged to it, keeps its value.
  EXPECT_TRUE(is_missing(r.ANSWER(11)));
  EXPECT_TRUE(is_missing(r.ANSWER(12)));
  EXPECT_EQ(r.ANSWER(13), 13.0);
}

TEST(ParameterSet, ASecondHalfLifeNeedsTwoFreeRowsAndThreeHalfLivesAreRefused) {
  data_set_record r = model(1, 0);
  int rows = 4;
  ASSERT_EQ(change_half_life_count(r, rows, 2), "");  // no pulse to move
  EXPECT_EQ(rows, 6);

  r = model(1, 97);  // np = 198: the two rows still fit
  rows = pulse_model_parameter_count(r);
  ASSERT_EQ(change_half_life_count(r, rows, 2), "");
  EXPECT_EQ(rows, 200);
  // The last pulse's height moves from row 198 to the table's final row.
  EXPECT_EQ(r.ANSWER(200), 198.0);

  r = model(1, 98);  // np = 200
  rows = 200;
  // A refusal must leave the caller's model as it was, so both tables are compared whole with this
  // copy, and rows must keep its value too.
  const data_set_record before = r;
  EXPECT_NE(change_half_life_count(r, rows, 2), "");
  EXPECT_EQ(rows, 200);
  EXPECT_EQ(r.ANSWER_TABLE, before.ANSWER_TABLE);
  EXPECT_EQ(r.INTEGER_TABLE, before.INTEGER_TABLE);

  // A model of three half-lives gets an error for either target and stays unchanged; going from
  // three to one is the work of reduce_to_one_half_life.
  for (int n : {1, 2}) {
    r = model(3, 2);
    rows = pulse_model_parameter_count(r);
    EXPECT_NE(change_half_life_count(r, rows, n), "") << n;
    EXPECT_EQ(r.INTEGER(1), 3);
    EXPECT_EQ(rows, 12);
  }
  r = model(2, 1);
  rows = 8;
  // Unlike the refusals above, this returns no message, so an empty result alone does not prove
  // that the count was changed.
  EXPECT_EQ(change_half_life_count(r, rows, 3), "");  // outside the field's range: nothing changes
  EXPECT_EQ(r.INTEGER(1), 2);
}

// Two or three half-lives become one: the pulses move up over all the
// other components' rows and the freed rows at the end are missing.
TEST(ParameterSet, OneHalfLifeIsKeptOfTwoOrThree) {
  for (int nHL : {2, 3}) {
    data_set_record r = model(nHL, 2);
    int rows = pulse_model_parameter_count(r);
    const int removed = 2 * (nHL - 1);
    // The remaining half-life is the caller's value, not one worked out from the old components.
    reduce_to_one_half_life(r, rows, 44.0);
    EXPECT_EQ(r.INTEGER(1), 1) << nHL;
    EXPECT_EQ(r.INTEGER(4), 5) << nHL;
    EXPECT_EQ(rows, 8) << nHL;
    EXPECT_EQ(r.ANSWER(4), 44.0) << nHL;
    // The pulses move up by 2 rows from two half-lives and by 4 from three, so row 5 takes the old
    // row 7 or 9. The rows freed below are 9 to 10 or 9 to 12.
    for (int k = 5; k <= 8; ++k) EXPECT_EQ(r.ANSWER(k), k + removed) << nHL << " " << k;
    for (int k = 9; k <= 8 + removed; ++k) EXPECT_TRUE(is_missing(r.ANSWER(k))) << nHL << " " << k;
    EXPECT_EQ(r.ANSWER(9 + removed), 9 + removed) << nHL;
  }
}

TEST(ParameterSet, TogglesSetEveryPulseAndTheConcentrationAboveItsLimit) {
  data_set_record r = model(1, 2);
  r.FIT_ALL_POSITIONS = 1;
  // The toggle flips its own setting and then writes the new value to each pulse's position row,
  // here 5 and 7. The height rows, 6 and 8, keep their flags.
  toggle_position_flags(r);
  EXPECT_EQ(r.FIT_ALL_POSITIONS, 0);
  EXPECT_EQ(r.FIT_FLAG(5), 0);
  EXPECT_EQ(r.FIT_FLAG(7), 0);
  EXPECT_EQ(r.FIT_FLAG(6), 1);

  // Row 2 follows the height toggle only while its value is strictly above 1.0E-6. Here its flag
  // stays 0 although the heights are switched on; at 1.1E-6 below, it is switched off with them.
  r.ANSWER(2) = 1.0E-6;  // at the limit: not above it
  r.FIT_FLAG(2) = 0;
  toggle_height_flags(r);
  EXPECT_EQ(r.FIT_ALL_HEIGHTS, 1);
  EXPECT_EQ(r.FIT_FLAG(6), 1);
  EXPECT_EQ(r.FIT_FLAG(2), 0);
  r.FIT_FLAG(2) = 1;
  r.ANSWER(2) = 1.1E-6;
  r.FIT_ALL_HEIGHTS = 1;
  toggle_height_flags(r);
  EXPECT_EQ(r.FIT_FLAG(2), 0);
  EXPECT_EQ(r.FIT_FLAG(6), 0);
  EXPECT_EQ(r.FIT_FLAG(8), 0);

  data_set_record none = model(1, 0);
  toggle_position_flags(none);
  EXPECT_EQ(none.FIT_ALL_POSITIONS, 1);
  EXPECT_EQ(none.FIT_FLAG(5), 1);  // no pulse: nothing else changes
}

TEST(ParameterSet, ClearEmptiesTheModelForTheDefault) {
  data_set_record r = model(2, 3);
  r.FIT_ALL_HEIGHTS = r.FIT_ALL_POSITIONS = 1;
  clear_pulse_model(r);
  EXPECT_EQ(r.INTEGER(1), 0);
  EXPECT_EQ(r.INTEGER(4), 0);
  EXPECT_TRUE(is_missing(r.ANSWER(1)));
  EXPECT_TRUE(is_missing(r.ANSWER(200)));
  EXPECT_EQ(r.FIT_FLAG(3), 0);
  EXPECT_EQ(r.FIT_ALL_HEIGHTS + r.FIT_ALL_POSITIONS, 0);
  // The default model is built on the cleared record from the data's times: points at 0 and 10
  // give 5.0 in row 3, and four parameters in all.
  std::vector<data_point> points(2);
  points[0].X = 0.0f;
  points[1].X = 10.0f;
  set_default_pulse_model(r, points);
  EXPECT_EQ(pulse_model_parameter_count(r), 4);
  EXPECT_EQ(r.ANSWER(3), 5.0);
}

TEST(ParameterSet, StoreKeepsTheWholeModelInTheSlotAndMarksTheRestMissing) {
  data_set_record r = model(1, 2);  // np = 8
  r.FIT_FLAG(6) = 0;
  keep_model_for_store(r, kQuillotanMethod);
  EXPECT_EQ(r.FILESUBTYPE, "QUILLOTAN");
  EXPECT_EQ(r.ANSWER(8), 8.0);
  EXPECT_TRUE(is_missing(r.ANSWER(9)));
  EXPECT_TRUE(is_missing(r.ANSWER(200)));
  EXPECT_EQ(r.ANSWER(8, kDeconvSlot), 8.0);
  // The slot has to be filled before the rows past np are marked missing in the working copy; in
  // the other order row 9 would be missing here as well.
  EXPECT_EQ(r.ANSWER(9, kDeconvSlot), 9.0);  // the slot keeps what the copy held
  EXPECT_EQ(r.INTEGER(3, kDeconvSlot), 2);
  EXPECT_EQ(r.SAVED_FIT_FLAG(6), 0);
  EXPECT_EQ(r.SAVED_FIT_FLAG(5), 1);
  EXPECT_TRUE(slot_holds_model(r, kDeconvSlot));

  // Taking the slot back restores the model and its flags, keeping the toggles.
  data_set_record later = r;
  // Clearing first ensures that whatever is found afterwards came from the slot. The height toggle
  // is set after it, since clearing also resets the toggles.
  clear_pulse_model(later);
  later.FIT_ALL_HEIGHTS = 1;
  take_slot_model(later, kDeconvSlot);
  EXPECT_EQ(later.INTEGER(3), 2);
  EXPECT_EQ(later.ANSWER(9), 9.0);
  EXPECT_EQ(later.FIT_FLAG(6), 0);
  EXPECT_EQ(later.FIT_FLAG(5), 1);
  EXPECT_EQ(later.FIT_ALL_HEIGHTS, 1);
}

TEST(ParameterSet, AnUnsetSlotGivesNoModelNoFlagsAndNoToggles) {
  data_set_record r = model(1, 2);
  constexpr int kGantreloSlot = 2;  // the slot of the cluster model
  // The slot is marked as unset in each of its integer rows. Taking it copies that mark into the
  // working counts and, unlike taking a slot that holds a model, also resets the toggles.
  for (int i = 1; i <= kIntegerRows; ++i) r.INTEGER(i, kGantreloSlot) = -32760;
  r.FIT_ALL_HEIGHTS = r.FIT_ALL_POSITIONS = 1;
  take_slot_model(r, kGantreloSlot);
  EXPECT_EQ(r.INTEGER(1), -32760);
  EXPECT_EQ(r.ANSWER(5), 0.0);
  EXPECT_EQ(r.FIT_FLAG(1), 0);
  EXPECT_EQ(r.FIT_ALL_HEIGHTS + r.FIT_ALL_POSITIONS, 0);
}

std::function<std::string()> line_reader(std::deque<std::string> lines) {
  // The lambda owns its copy of the lines and is mutable so that each call can remove one. Once
  // they run out it returns empty strings, so the end of the input looks like blank lines.
  return [lines]() mutable {
    if (lines.empty()) return std::string();
    std::string line = lines.front();
    lines.pop_front();
    return line;
  };
}

TEST(ParameterSet, ReplayedCalculateArgumentsFillTheModel) {
  calculate_arguments arguments;
  std::string error;
  // Five counts come first, in the order np, nHL, kHL, nPk, kPk, then one line per parameter with
  // its value and fit flag. An exponent written with D is accepted: 1.25D1 is 12.5.
  ASSERT_TRUE(read_calculate_arguments(line_reader({"4", "1", "4", "0", "5", "0.5 1", "1.25D1 0", "5", "  50  1"}),
                                       arguments, error));
  // The record starts with other counts and all flags at 1, so anything the arguments failed to
  // overwrite would show.
  data_set_record r = model(2, 3);
  apply_calculate_arguments(arguments, r);
  EXPECT_EQ(pulse_model_parameter_count(r), 4);
  EXPECT_EQ(r.ANSWER(1), 0.5);
  EXPECT_EQ(r.ANSWER(2), 12.5);
  EXPECT_EQ(r.ANSWER(3), 5.0);
  EXPECT_EQ(r.FIT_FLAG(3), 0);  // a line without the flag gives 0
  EXPECT_EQ(r.ANSWER(4), 50.0);
  EXPECT_EQ(fit_flag_letters(r, 4), "YNNY");
}

// A recorded Calculate gives back the very model it recorded: every double
// to its last bit, the counts and the flags.
TEST(ParameterSet, RecordedCalculateArgumentsReplayTheModelExactly) {
  data_set_record recorded = model(1, 2);
  // Values such as 1/3 and -1/7 have no exact binary or short decimal form, and 5.0e-300 needs a
  // three-digit exponent, so a line written with too few digits would not read back equal.
  const double values[] = {0.0210285, 1.0 / 3.0, 5.0e-300, 45.0, 103.0, -0.588036, 230.0, -1.0 / 7.0};
  for (int k = 1; k <= 8; ++k) recorded.ANSWER(k) = values[k - 1];
  recorded.FIT_FLAG(5) = recorded.FIT_FLAG(7) = 0;
  const std::vector<std::string> lines = calculate_argument_lines(recorded, 8);
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5), (std::vector<std::string>{"8", "1", "4", "2", "5"}));
  for (const std::string& line : lines) EXPECT_LE(line.size(), 80u) << line;
  calculate_arguments arguments;
  std::string error;
  ASSERT_TRUE(read_calculate_arguments(line_reader({lines.begin(), lines.end()}), arguments, error)) << error;
  data_set_record replayed = model(2, 3);
  apply_calculate_arguments(arguments, replayed);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(replayed.INTEGER(i), recorded.INTEGER(i)) << i;
  for (int k = 1; k <= 8; ++k) {
    // The comparison is exact, without a tolerance. Five count lines come first, so parameter k is
    // on lines[k + 4].
    EXPECT_EQ(replayed.ANSWER(k), recorded.ANSWER(k)) << lines[static_cast<std::size_t>(k + 4)];
    EXPECT_EQ(replayed.FIT_FLAG(k), recorded.FIT_FLAG(k)) << k;
  }
}

TEST(ParameterSet, ReplayedCalculateCountsThatFormNoModelAreRefused) {
  struct counts {
    const char *np, *nHL, *kHL, *nPk, *kPk;
  };
  // Several rows are consistent except in one respect, so that one check is tested alone: 10
  // parameters with four half-lives and pulses from row 11 agree with each other, and only the
  // number of half-lives is out of range.
  for (const counts& c : std::vector<counts>{{"201", "1", "4", "98", "5"},   // beyond the table
                                             {"202", "1", "4", "99", "5"},
                                             {"6", "1", "4", "2", "5"},     // np disagrees with nPk
                                             {"4", "1", "5", "0", "5"},     // kHL not 4
                                             {"6", "2", "4", "0", "5"},     // pulses over HALF-LIFE(2)
                                             {"10", "4", "4", "0", "11"},   // four half-lives
                                             {"-1", "0", "4", "0", "3"},
                                             {"", "", "", "", ""}}) {       // the command file ended
    calculate_arguments arguments;
    std::string error;
    EXPECT_FALSE(read_calculate_arguments(line_reader({c.np, c.nHL, c.kHL, c.nPk, c.kPk}), arguments, error)) << c.np;
    EXPECT_NE(error, "");
  }
  calculate_arguments arguments;
  std::string error;
  std::deque<std::string> limit{"200", "1", "4", "98", "5"};  // at the limit
  // One line follows for each of the 200 parameters, as np = 2 + 2 + 2 * 98 requires.
  limit.insert(limit.end(), 200, "1 0");
  EXPECT_TRUE(read_calculate_arguments(line_reader(limit), arguments, error)) << error;
  EXPECT_EQ(arguments.np, 200);
}

}  // namespace
}  // namespace tervalix
