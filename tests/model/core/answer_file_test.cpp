// The answer file: the reader's rules for every file, Deconv's line layout,
// its reader's counting rules, the files it refuses, a write-read-write
// round trip, and the layouts of the pulse programs and the basal estimate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/core/answer_file.h"
#include "model/core/pulse_model.h"

namespace tervalix {
namespace {

// 100 pulses of a one-half-life model (204 values) and the variance line: the
// table holds the first 200, the rest lie beyond it, the variance is named.
std::vector<std::string> hundred_pulse_file() {
  // The four lines of the model's head and two lines for each pulse make 204 values, and the
  // variance is the 205th. Pulse p has its position at value 3 + 2p, so pulse 98 ends exactly at
  // value 200.
  std::vector<std::string> lines = {"0.1 BASAL", "2", "5", "50 HALF-LIFE(1)"};
  for (int p = 1; p <= 100; ++p) {
    lines.push_back(std::to_string(10 * p) + " POSITION-" + std::to_string(p));
    lines.push_back("0.5");
  }
  lines.push_back("1.5 variance of the fit");
  return lines;
}

TEST(AnswerFileValues, TheTableTheValuesBeyondItAndTheVarianceComeApart) {
  const answer_file_values read = read_answer_file_values(hundred_pulse_file());
  ASSERT_TRUE(read.complete);
  EXPECT_EQ(read.table.size(), static_cast<std::size_t>(kAnswerRows));
  EXPECT_EQ(read.flags.size(), read.table.size());
  // The values of pulses 99 and 100 lie past the table. The variance is listed here as well as
  // being named on its own, so a caller that walks these values meets it last.
  EXPECT_EQ(read.beyond, (std::vector<double>{990, 0.5, 1000, 0.5, 1.5}));
  ASSERT_TRUE(read.variance.has_value());
  EXPECT_EQ(*read.variance, 1.5);
  // The place is counted from 1 over the table and the values beyond it together: 200 + 5.
  EXPECT_EQ(read.variance_at, 205);
  EXPECT_EQ(read.nHL, 1);
  EXPECT_EQ(read.kHL, 4);
  EXPECT_EQ(read.nPk, 98);  // the pulses the table holds
  EXPECT_EQ(read.kPk, 5);
  EXPECT_FALSE(read.fraction);
}

// A row that stops early keeps the values read up to there: after the word the 3 is never taken. A
// comma ends a number as a slash does, so "7,8" gives 7, and a line with 80 leading blanks counts
// as blank because only its first 80 characters are read.
TEST(AnswerFileValues, LinesAreReadByTheSameRulesForEveryFile) {
  const struct {
    const char* name;
    std::vector<std::string> lines;
    answer_blank_lines blank;
    bool complete;
    std::vector<double> table;
    bool fraction;
    // The refused text comes without its outer blanks. A refused blank line leaves this empty, so
    // complete is what tells that reading stopped.
    std::string refused;
  } rows[] = {
      {"a blank line skipped", {"0.1", "", "   ", "5"}, answer_blank_lines::kSkipped, true, {0.1, 5}, false, ""},
      {"a blank line refused", {"0.1", "", "5"}, answer_blank_lines::kRefused, false, {0.1}, false, ""},
      {"a slash ends the number", {"2.5/4 N  SEC.SD.", "7,8"}, answer_blank_lines::kSkipped, true, {2.5, 7}, false, ""},
      {"fract in any case", {"0.3 fraction(2)"}, answer_blank_lines::kRefused, true, {0.3}, true, ""},
      {"a word first", {"0.1", "  basal 2  ", "3"}, answer_blank_lines::kSkipped, false, {0.1}, false, "basal 2"},
      {"a number past column 80", {"1", std::string(80, ' ') + "2"}, answer_blank_lines::kSkipped, true, {1}, false,
       ""},
  };
  for (const auto& r : rows) {
    const answer_file_values read = read_answer_file_values(r.lines, r.blank);
    EXPECT_EQ(read.complete, r.complete) << r.name;
    EXPECT_EQ(read.table, r.table) << r.name;
    EXPECT_EQ(read.fraction, r.fraction) << r.name;
    EXPECT_EQ(read.refused_line, r.refused) << r.name;
    // No row has a variance label, so a last number must not be taken for the variance by its
    // place alone.
    EXPECT_FALSE(read.variance.has_value()) << r.name;
  }
}

// Values that round to between 0.1 and 99999 are written fixed with five significant digits,
// others with six digits and an exponent; zero is fixed. The edges are close: 99999.4 becomes
// "99999." but 100000 becomes 1.00000E+05, and 0.0999994 stays below 0.1. In both forms the letter
// falls in column 18, and blanks behind a label are cut.
TEST(AnswerFile, LinesFollowTheFixedAndExponentForms) {
  struct row {
    double value;
    char flag;
    const char* label;
    const char* line;
  };
  const row rows[] = {
      {12.345, 'Y', "BASAL SEC.", "      12.345     Y  BASAL SEC."},
      {50, 'Y', "HALF-LIFE(1)   ", "      50.000     Y  HALF-LIFE(1)"},
      {-1.5, 'N', "POSITION-1", "     -1.5000     N  POSITION-1"},
      {0, 'N', "CONC (t=0)", "      0.0000     N  CONC (t=0)"},
      {0.05, 'N', "SEC.SD.", "     5.00000E-02 N  SEC.SD."},
      {123456.7, 'N', "POSITION-2", "     1.23457E+05 N  POSITION-2"},
      {-1.0E35, 'N', "LogHEIGHT-2", "    -1.00000E+35 N  LogHEIGHT-2"},
      {0.123456789, 'Y', "FRACTION(2)", "     0.12346     Y  FRACTION(2)"},
      {100000, 'N', "POSITION-3", "     1.00000E+05 N  POSITION-3"},
      {99999.4, 'N', "POSITION-4", "      99999.     N  POSITION-4"},
      {0.0999994, 'N', "POSITION-5", "     9.99994E-02 N  POSITION-5"},
      {1.2345, ' ', "variance", "      1.2345        variance"},
  };
  for (const row& r : rows) EXPECT_EQ(answer_file_line(r.value, r.flag, r.label), r.line) << r.value;
}

// Eight parameters and the variance, which has no letter. The text must be exactly as the writer
// lays it out, since the round trip compares against it; the other tests alter copies of it.
std::vector<std::string> two_pulse_file() {
  return {"      0.0000     N  BASAL SEC.",  "      2.0000     Y  CONC (t=0)",  "      4.0000     Y  SEC.SD.",
          "      45.000     Y  HALF-LIFE(1)", "      95.000     Y  POSITION-1",  "     0.20000     N  LogHEIGHT-1",
          "      255.00     Y  POSITION-2",   "    -0.10000     Y  LogHEIGHT-2", "      1.2345        variance"};
}

TEST(AnswerFile, ReadingCountsHalfLivesAndPulsesAndTakesTheFlags) {
  answer_file_model model;
  answer_file_error error;
  ASSERT_TRUE(read_answer_file(two_pulse_file(), model, error)) << static_cast<int>(error.fault);
  EXPECT_EQ(model.nHL, 1);
  // kHL and kPk count from 1 while the answer array counts from 0, so the half-life named by kHL =
  // 4 is answer[3].
  EXPECT_EQ(model.kHL, 4);
  EXPECT_EQ(model.nPk, 2);
  EXPECT_EQ(model.kPk, 5);
  EXPECT_EQ(model.answer[3], 45.0);
  EXPECT_EQ(model.answer[8], 1.2345);  // the variance lands after the model
  // The slot after the variance was not in the file and holds the missing value.
  EXPECT_EQ(model.answer[9], static_cast<double>(kMissingValue));
  // Y gives 1, N gives 0, and a line without a letter gives -1, as do the slots the file does not
  // reach.
  EXPECT_EQ(std::vector<int>(model.flag.begin(), model.flag.begin() + 10),
            (std::vector<int>{0, 1, 1, 1, 1, 0, 1, 1, -1, -1}));
}

TEST(AnswerFile, LabelsCountInAnyCaseAndOnlyTheFirstEightyCharactersAreRead) {
  std::vector<std::string> lines = two_pulse_file();
  lines[3] = "  45.0000000000       N  half-life(1)";  // another width, lower case
  lines[5] = "     0.20000" + std::string(70, ' ') + " Y  LogHEIGHT-1";  // the letter lies beyond column 80
  lines[6] = "      255.00     Y  position-2";
  answer_file_model model;
  answer_file_error error;
  ASSERT_TRUE(read_answer_file(lines, model, error)) << static_cast<int>(error.fault);
  EXPECT_EQ(model.nHL, 1);
  // The label LogHEIGHT-1 is cut off too, yet both pulses count, because they are counted by their
  // POSITION labels.
  EXPECT_EQ(model.nPk, 2);
  EXPECT_EQ(model.answer[3], 45.0);
  EXPECT_EQ(model.flag[3], 0);
  // A letter that is not seen gives -1, which keeps it apart from an N.
  EXPECT_EQ(model.flag[5], -1);
  EXPECT_EQ(model.flag[6], 1);
}

TEST(AnswerFile, FilesThatHoldNoUsableModelAreRefused) {
  const std::vector<std::string> base = two_pulse_file();
  // Returns a copy of the good file with one line replaced, counting from 0, so that each row
  // differs from a readable file in a single place.
  auto with = [&](std::size_t at, const std::string& line) {
    std::vector<std::string> lines = base;
    lines[at] = line;
    return lines;
  };
  // The half-life in fourth place keeps the file from being refused for its lack, so that the 202
  // values are what it fails on.
  std::vector<std::string> too_many(202, "      1.0000     N  POSITION-x");
  too_many[3] = "      45.000     Y  HALF-LIFE(1)";
  // These 200 values fit the table, but each POSITION label stands for a pulse of two parameters:
  // 4 + 2 x 196 = 396, more than the 200 there is room for.
  std::vector<std::string> too_many_parameters(base.begin(), base.begin() + 4);
  while (too_many_parameters.size() < 200) too_many_parameters.push_back("      1.0000     N  POSITION-x");
  using enum answer_file_fault;
  const struct {
    const char* name;
    std::vector<std::string> lines;
    answer_file_fault fault;
  } rows[] = {
      {"empty", {}, kNoHalfLife},
      {"no half-life", with(3, "      45.000     Y  SOMETHING"), kNoHalfLife},
      {"half-life not fourth", with(2, "      4.0000     Y  HALF-LIFE(0)"), kFirstHalfLifeMisplaced},
      {"a line of text", with(1, "concentration at time 0"), kLineWithoutNumber},
      {"four half-lives",
       {"0 N  B", "0 N  C", "1 N  S", "45 N  HALF-LIFE(1)", "0.5 N  F", "45 N  HALF-LIFE(2)", "0.1 N F",
        "45 N  HALF-LIFE(3)", "0.1 N F", "45 N  HALF-LIFE(4)"},
       kTooManyHalfLives},
      {"a pulse before the half-life", with(2, "      4.0000     Y  POSITION-0"), kPulsesMisplaced},
      {"ends in a pulse", std::vector<std::string>(base.begin(), base.begin() + 7), kEndsBeforeLastPulse},
      {"more than 200 values", too_many, kTooManyValues},
      {"200 values naming more than 200 parameters", too_many_parameters, kTooManyParameters},
  };
  for (const auto& r : rows) {
    // A new model and error for each row keep one row's fault from passing for the next one's.
    answer_file_model model;
    answer_file_error error;
    EXPECT_FALSE(read_answer_file(r.lines, model, error)) << r.name;
    EXPECT_EQ(error.fault, r.fault) << r.name;
    // The text of the line is handed back only when a line has no number; the other faults concern
    // the file as a whole.
    EXPECT_EQ(error.line, r.fault == kLineWithoutNumber ? "concentration at time 0" : "") << r.name;
  }
}

TEST(AnswerFile, AFileWithoutPulsesAndAFullModelAreRead) {
  answer_file_model model;
  answer_file_error error;
  ASSERT_TRUE(read_answer_file({"0 N  B", "0 N  C", "1 N  S", "45 N  HALF-LIFE(1)", "2.0  variance"}, model, error))
      << static_cast<int>(error.fault);
  // Without pulses kPk still names the place where the first would stand, right after the
  // half-life.
  EXPECT_EQ(model.kPk, 5);
  EXPECT_EQ(model.nPk, 0);

  std::vector<std::string> full = {"0 N  B", "0 N  C", "1 N  S", "45 N  HALF-LIFE(1)"};
  // 98 pulses bring the model to 4 + 196 = 200 values, the largest that fits. The variance makes a
  // 201st line and is still accepted, as it is no parameter.
  for (int p = 1; p <= 98; ++p) {
    full.push_back(std::to_string(10 * p) + " Y  POSITION-" + std::to_string(p));
    full.push_back("0.5 Y  LogHEIGHT-" + std::to_string(p));
  }
  full.push_back("1.5  variance");
  ASSERT_EQ(full.size(), 201u);
  ASSERT_TRUE(read_answer_file(full, model, error)) << static_cast<int>(error.fault);
  EXPECT_EQ(model.nPk, 98);
  EXPECT_EQ(model.answer[199], 0.5);

  // Past the variance line of a full table nothing more is taken.
  full.push_back("2.5  variance");
  // A second value behind the variance is one too many. The line is still read, though, so text in
  // its place is reported as a line without a number.
  EXPECT_FALSE(read_answer_file(full, model, error));
  EXPECT_EQ(error.fault, answer_file_fault::kTooManyValues);
  full.back() = "the end";
  EXPECT_FALSE(read_answer_file(full, model, error));
  EXPECT_EQ(error.fault, answer_file_fault::kLineWithoutNumber);
}

TEST(AnswerFile, WritingWhatWasReadGivesTheSameFile) {
  answer_file_model model;
  answer_file_error error;
  ASSERT_TRUE(read_answer_file(two_pulse_file(), model, error)) << static_cast<int>(error.fault);
  data_set_record record;
  // The layout is worked out from the record, so the model has to be stored there first. The
  // labels are then made anew from the layout, not carried over from the file, so the comparison
  // checks them as well.
  apply_answer_file_model(model, record);
  pulse_model_layout layout;
  ASSERT_TRUE(read_pulse_model_layout(record, layout));
  std::string letters;
  // Parameters count from 1 to 8 here and flags other than 1 are written as N. The variance is no
  // parameter and gets no letter; it goes in separately from answer[8].
  for (int k = 1; k <= layout.last_parameter(); ++k) letters += record.FIT_FLAG(k) == 1 ? 'Y' : 'N';
  EXPECT_EQ(answer_file_lines(record, pulse_model_labels(layout), letters, model.answer[8]), two_pulse_file());
}

// The layouts of the pulse programs' file and of the Pulse basal secretion
// estimate (the expected lines are gfortran's).
TEST(AnswerFile, TheProgramsAndTheBasalEstimateWriteTheirOwnLayouts) {
  EXPECT_EQ(program_answer_line(0.05, "BASAL SEC."), "   5.0000000E-02    BASAL SEC.");
  data_set_record record;
  // Two half-lives from parameter 4 and one pulse from parameter 7: the second half-life brings a
  // fraction with it, so 4, 5 and 6 are HL-1, Frac-2 and HL-2.
  pulse_model_view(record).set_layout({2, kFirstHalfLifeParameter, 1, first_pulse_parameter(2)});
  const double values[] = {0.05, 2, 5, 45, 0.3, 120, 40, 1};
  for (int k = 1; k <= 8; ++k) record.ANSWER(k) = values[k - 1];
  const std::vector<std::string> expected = {
      "   5.0000000E-02            basal secr", "    2.000000                Conc (T=0)",
      "    5.000000                  SEC. SD.", "    45.00000                      HL-1",
      "   0.3000000                    Frac-2", "    120.0000                      HL-2",
      "    40.00000               POSITION-001", "    1.000000              logHeight-001"};
  // One line for each parameter, with no letters and no variance, and labels set flush right so
  // that the lines end in the same column.
  EXPECT_EQ(basal_estimate_answer_lines(record), expected);
}

}  // namespace
}  // namespace tervalix
