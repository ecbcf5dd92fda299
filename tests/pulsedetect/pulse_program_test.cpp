// The Pulse analysis's reading back of its pulse program's files (model
// shape, answer values, nadir count, method label, o1 series), the run's
// checks on the program, and the basal secretion estimate.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "platform/events.h"
#include "platform/questions.h"
#include "session/core/session.h"
#include "pulsedetect/pulse/pulse_program.h"
#include "pulsedetect/pulse_readback.h"
#include "shell/analysis_context.h"
#include "support/scratch_root.h"
#include "support/test_files.h"
#include "support/user_events.h"

namespace tervalix {
namespace {

using testing_support::key_event;
using testing_support::push_button_event;
using testing_support::read_lines;
using testing_support::write_text;

constexpr pulse_parameters kDefaults{50, 0, 0, 0, 0, 0, 5, 3, 1.645f, 1.645f};

std::vector<data_point> series(int n, float step = 10) {
  std::vector<data_point> points(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    points[static_cast<std::size_t>(i)].X = step * static_cast<float>(i);
    points[static_cast<std::size_t>(i)].Y = 5;
    points[static_cast<std::size_t>(i)].DY = 0.5f;
    points[static_cast<std::size_t>(i)].REPS = 2;
  }
  return points;
}

data_set_record record_of(int n) {
  data_set_record r;
  r.NUMBER_OF_POINTS = n;
  return r;
}

std::string o1_text(int n, double value = 1.0, double sd = 0.1) {
  std::string text = " SECRETION ESTIMATE AND SD\n";
  for (int i = 0; i < n; ++i) text += " " + std::to_string(value) + " " + std::to_string(sd) + "\n";
  return text;
}

struct run_files {
  testing_support::scratch_root scratch;
  pulse_files files{scratch.file("p.fix"), scratch.file("l.lst"), scratch.file("o.o1"),
                    scratch.file("a.bst"), scratch.file("o.o8"),  scratch.file("c.cmd")};

  run_files(const std::string& answers, const std::string& listing, const std::string& o1) {
    write_text(files.answer_file, answers);
    write_text(files.listing, listing);
    write_text(files.o1_file, o1);
  }
};

// One-half-life model: basal, C0, SD, HL and two pulses.
const char* kTwoPulses = "0.1 BASAL\n2.0\n5.0\n50\n\n100 POSITION-1\n0.5\n300\n0.3\n";

// The fixed part of a model's values, then pulses at 10, 20, ... of log
// height 0.5.
std::string pulse_values(const std::string& fixed_part, int pulses) {
  std::string values = fixed_part;
  for (int p = 1; p <= pulses; ++p) values += std::to_string(10 * p) + "\n0.5\n";
  return values;
}

TEST(PulseReadback, ModelShapeAndPulseCountFollowTheFractionAndTheValues) {
  struct row {
    const char* name;
    float fraction;
    std::string answers;
    int nHL, kPk, nPk;
    std::vector<double> left_out;  // positions of the pulses beyond the table
  };
  const std::vector<row> rows = {
      {"one half-life, two pulses", 0.0f, kTwoPulses, 1, 5, 2, {}},
      {"an extra value leaves the count", 0.0f, std::string(kTwoPulses) + "7\n", 1, 5, 2, {}},
      {"fraction 0.001 gives two half-lives", 0.001f, "0.1\n2\n5\n50\n0.3\n20\n100\n0.5\n", 2, 7, 1, {}},
      {"fraction 0.0009 gives one", 0.0009f, "0.1\n2\n5\n50\n0.3\n20\n100\n0.5\n", 1, 5, 2, {}},
      {"kPk - 1 values: no pulse", 0.0f, "0.1\n2\n5\n50\n", 1, 5, 0, {}},
      {"98 pulses fill the table", 0.0f, pulse_values("0.1\n2\n5\n50\n", 98), 1, 5, 98, {}},
      {"the 99th and 100th are left out", 0.0f, pulse_values("0.1\n2\n5\n50\n", 100), 1, 5, 98, {990, 1000}},
      {"with two half-lives the table holds 97", 0.001f, pulse_values("0.1\n2\n5\n50\n0.3\n90\n", 98), 2, 7,
       97, {980}},
      {"a last position without its height is no pulse", 0.0f, pulse_values("0.1\n2\n5\n50\n", 99) + "1000\n", 1,
       5, 98, {990}},
  };
  analysis_context context;
  for (const row& r : rows) {
    run_files run(r.answers, "Found     4 Valleys\n", o1_text(6));
    std::vector<data_point> points = series(6);
    data_set_record record = record_of(6);
    pulse_parameters P = kDefaults;
    P[2] = r.fraction;
    int peaks = -1, nadirs = -1;
    std::vector<double> left_out{-1};
    EXPECT_EQ(READ_PULSE_RESULTS(context, run.files, peaks, nadirs, points, record, P, false, left_out), 0) << r.name;
    EXPECT_EQ(left_out, r.left_out) << r.name;
    EXPECT_EQ(record.INTEGER(1), r.nHL) << r.name;
    EXPECT_EQ(record.INTEGER(2), 4) << r.name;
    EXPECT_EQ(record.INTEGER(4), r.kPk) << r.name;
    EXPECT_EQ(record.INTEGER(3), r.nPk) << r.name;
    EXPECT_EQ(peaks, r.nPk) << r.name;
    EXPECT_EQ(nadirs, 4) << r.name;
  }
}

TEST(PulseReadback, CurvesComeFromTheModelAndTheO1File) {
  run_files run(kTwoPulses, " header\nFound     2 Valleys\n", o1_text(40, 0.75));
  std::vector<data_point> points = series(40);
  data_set_record record = record_of(40);
  int peaks = 0, nadirs = 0;
  std::vector<double> left_out;
  analysis_context context;
  ASSERT_EQ(READ_PULSE_RESULTS(context, run.files, peaks, nadirs, points, record, kDefaults, true, left_out), 0);
  EXPECT_EQ(record.ANSWER(5), 100.0);
  EXPECT_EQ(record.ANSWER(9), kMissingValue);
  // FX2: basal plus each pulse's Gaussian of SD 5; at 100 the first pulse
  // gives its whole height, 300 lies 40 SD away from it.
  EXPECT_NEAR(points[10].FX2, 0.1 + std::pow(10.0, 0.5), 1e-5);
  EXPECT_NEAR(points[30].FX2, 0.1 + std::pow(10.0, 0.3), 1e-5);
  EXPECT_NEAR(points[20].FX2, 0.1, 1e-6);
  EXPECT_FLOAT_EQ(points[7].FX3, 0.75f);
  EXPECT_GT(points[12].FX1, points[9].FX1);  // the concentration rises after the first pulse
  EXPECT_EQ(record.FILESUBTYPE, "PULSE+ 50.00 0.000 0.000 0.000 0.000 0.000 5.000 3 1.645 1.645");
}

TEST(PulseReadback, FaultyFilesFailTheRun) {
  struct row {
    const char* name;
    std::string answers, listing, o1;
  };
  const std::vector<row> rows = {
      {"a line without a number", "0.1\n2\nSD 5\n50\n", "Found 1 Valleys\n", o1_text(6)},
      {"less than a model", "0.1\n2\n", "Found 1 Valleys\n", o1_text(6)},
      {"no half-life: the model cannot be evaluated", "0.1\n2\n5\n", "Found 1 Valleys\n", o1_text(6)},
      {"Found without Valleys", kTwoPulses, "Found 3 peaks\n", o1_text(6)},
      {"Valleys beyond column 30", kTwoPulses, "Found 3                       Valleys\n", o1_text(6)},
      {"an o1 file one line short", kTwoPulses, "Found 1 Valleys\n", o1_text(5)},
      {"an o1 file without a header", kTwoPulses, "Found 1 Valleys\n", ""},
      {"an o1 line without a number", kTwoPulses, "Found 1 Valleys\n", o1_text(5) + " x\n"},
  };
  analysis_context context;
  for (const row& r : rows) {
    run_files run(r.answers, r.listing, r.o1);
    std::vector<data_point> points = series(6);
    data_set_record record = record_of(6);
    int peaks = 0, nadirs = 0;
    std::vector<double> left_out;
    EXPECT_EQ(READ_PULSE_RESULTS(context, run.files, peaks, nadirs, points, record, kDefaults, false, left_out), 1)
        << r.name;
  }
}

TEST(PulseReadback, TheNadirCountIsTheFirstLineWithFoundAndValleys) {
  testing_support::scratch_root scratch;
  const std::string listing = scratch.file("l.lst");
  write_text(listing, "Found 3 rises\nFound     7 Valleys\nFound 9 Valleys\n");
  int nadirs = 0;
  EXPECT_TRUE(read_nadir_count(listing, nadirs));
  EXPECT_EQ(nadirs, 7);
  EXPECT_FALSE(read_nadir_count(scratch.file("missing.lst"), nadirs));
}

TEST(PulseReadback, MethodLabelWritesTheWindowAsAWholeNumberAndStopsAt80) {
  pulse_parameters P = kDefaults;
  P[7] = 2.95f;
  EXPECT_EQ(pulse_method_label(P, false), "PULSE 50.00 0.000 0.000 0.000 0.000 0.000 5.000 3 1.645 1.645");
  for (float& value : P) value = -123456.0f;
  const std::string label = pulse_method_label(P, true);
  EXPECT_EQ(label.size(), 80u);
  EXPECT_EQ(label.substr(0, 18), "PULSE+ -1.2346E+05");
}

TEST(PulseReadback, TheCommandFileHoldsTheNamesAndTheParameters) {
  const pulse_files files{"/t/p.fix", "/t/l.lst", "/t/o.o1", "/t/a.bst", "/t/o.o8", "/t/c.cmd"};
  const std::vector<std::string> lines = pulse_command_lines(files, kDefaults);
  ASSERT_EQ(lines.size(), 15u);
  EXPECT_EQ(lines[0], "/t/p.fix");
  EXPECT_EQ(lines[4], "/t/o.o8");
  EXPECT_EQ(lines[5], "     50.000    ");
  EXPECT_EQ(lines[6], "     0.0000    ");
  EXPECT_EQ(lines[14], "     1.6450    ");
}

TEST(PulseRun, StaleOutputsAreDeletedAndAFailingOrStuckProgramFails) {
  testing_support::scratch_root scratch;
  const std::string out = scratch.file("out.o8");
  struct row {
    const char* name;
    std::string body;  // "" for no program at all
    int result;
    std::string told;  // in the failure's box
  };
  // A failure is told in a box that names it.
  const std::vector<row> rows = {
      {"writes its output", "echo done > \"" + out + "\"\n", 0, ""},
      {"writes nothing: the stale output does not count", "exit 0\n", 1, " ended without writing its output "},
      {"exit status 1", "echo done > \"" + out + "\"\nexit 1\n", 1, " ENDED WITH EXIT CODE 1"},
      {"hangs", "sleep 30\n", 1, " DID NOT END WITHIN 2 SECONDS AND WAS STOPPED"},
      {"cannot start", "", 1, "COULD NOT START "},
  };
  analysis_context context;
  for (const row& r : rows) {
    write_text(out, "stale\n");
    std::filesystem::remove(scratch.file("fake"));
    if (!r.body.empty()) testing_support::write_script(scratch.file("fake"), r.body);
    clear_question_record();
    if (!r.told.empty()) queue_box_answer(kAnswerYes);
    EXPECT_EQ(run_pulse_program(context, scratch.file("fake"), "c.cmd", "", {out}, 2), r.result) << r.name;
    const std::vector<std::string>& asked = asked_questions();
    ASSERT_EQ(asked.size(), r.told.empty() ? 0u : 2u) << r.name;
    if (!r.told.empty()) {
      EXPECT_NE(asked[1].find(r.told), std::string::npos) << asked[1];
    }
  }
}

// Escape in the main window or the dialog (its Cancel) ends the program long
// before its limit; the wait keeps every other event for the driver, in
// order.
TEST(PulseRun, EscapeEndsTheProgramAndOtherEventsWaitTheirTurn) {
  testing_support::scratch_root scratch;
  const std::string out = scratch.file("out.o8");
  testing_support::write_script(scratch.file("fake"), "sleep 300\n");
  for (const Event& cancel : {key_event(27), push_button_event(2)}) {
    // Each cancel in a session of its own: no timer an earlier run left
    // comes due during the wait as one more event.
    tervalix::session fresh;
    session_scope in_fresh(fresh);
    analysis_context context;
    post_event(key_event('a'));
    post_event(push_button_event(1028));
    post_event(cancel);
    post_event(key_event('b'));
    EXPECT_EQ(run_pulse_program(context, scratch.file("fake"), "c.cmd", "", {out}), kPulseProgramCancelled);
    std::vector<int> left;
    while (const std::optional<Event> event = poll_event()) left.push_back(event->value1);
    EXPECT_EQ(left, (std::vector<int>{'a', 1028, 'b'}));
  }
}

// ---- The basal secretion estimate -------------------------------------------

struct basal_case {
  testing_support::scratch_root scratch;
  std::string o1 = scratch.file("o.o1"), listing = scratch.file("l.lst"), answers = scratch.file("a.bst");
  std::vector<data_point> points = series(60);
  data_set_record record = record_of(60);

  // One half-life; pulses at the given positions with the given log heights,
  // the program's basal secretion, and the estimate exceeding the model's
  // secretion rate by the excess everywhere.
  basal_case(const std::vector<std::pair<double, double>>& pulses, double excess, double program_basal = 0.0) {
    record.INTEGER(1) = 1;
    record.INTEGER(2) = 4;
    record.INTEGER(4) = 5;
    record.INTEGER(3) = static_cast<int>(pulses.size());
    for (int k = 1; k <= kAnswerRows; ++k) record.ANSWER(k) = kMissingValue;
    record.ANSWER(1) = program_basal;
    record.ANSWER(2) = 2;
    record.ANSWER(3) = 5;
    record.ANSWER(4) = 50;
    for (std::size_t p = 0; p < pulses.size(); ++p) {
      record.ANSWER(5 + 2 * static_cast<int>(p)) = pulses[p].first;
      record.ANSWER(6 + 2 * static_cast<int>(p)) = pulses[p].second;
    }
    for (data_point& point : points) {
      point.FX2 = 1.0f;
      point.FX3 = static_cast<float>(1.0 + excess);
    }
    write_text(listing, " PULSE LISTING\n");
  }
  int estimate(float z, int& peaks) {
    peaks = record.INTEGER(3);
    analysis_context context;
    return ESTIMATE_BASAL_SECRETION(context, points, record, o1, listing, answers, peaks, z);
  }
};

TEST(BasalSecretion, LowersAmplitudesRemovesWhatNoLongerQualifiesAndRewritesTheAnswers) {
  // B = 0.5: pulse 2 (height 10^-0.5 < B) goes by its amplitude, pulse 4 by
  // the significance test (its nearest sample's estimate is low).
  basal_case c({{50, 1}, {100, -0.5}, {150, 1}, {200, 1}, {250, 1}}, 0.5);
  std::string o1 = " HEADER\n";
  for (int i = 0; i < 60; ++i) o1 += (i == 20 ? " 0.6 0.1\n" : " 5.0 0.1\n");
  write_text(c.o1, o1);
  int peaks = 0;
  ASSERT_EQ(c.estimate(1.645f, peaks), 0);
  EXPECT_EQ(peaks, 3);
  EXPECT_EQ(c.record.INTEGER(3), 3);
  EXPECT_DOUBLE_EQ(c.record.ANSWER(1), 0.5);
  EXPECT_EQ(c.record.ANSWER(5), 50);
  EXPECT_EQ(c.record.ANSWER(7), 150);
  EXPECT_EQ(c.record.ANSWER(9), 250);
  EXPECT_NEAR(c.record.ANSWER(6), std::log10(9.5), 1e-6);
  EXPECT_EQ(c.record.ANSWER(11), kMissingValue);
  const std::vector<std::string> listing = read_lines(c.listing);
  const std::vector<std::string> expected_head = {
      " PULSE LISTING", "", " Basal Secretion Estimated at     0.50000    ",
      " All Peak Amplitudes Decreased by This Amount", " Secretion Event   2 removed.",
      " Secretion Event   4 removed.", "   3 Remaining Secretion Events"};
  ASSERT_GE(listing.size(), expected_head.size());
  EXPECT_EQ(std::vector<std::string>(listing.begin(), listing.begin() + 7), expected_head);
  const std::vector<std::string> answers = read_lines(c.answers);
  ASSERT_EQ(answers.size(), 10u);
  EXPECT_EQ(answers[0], "   0.5000000                basal secr");
  EXPECT_EQ(answers[3], "    50.00000                      HL-1");
  EXPECT_EQ(answers[8], "    250.0000               POSITION-003");
  EXPECT_EQ(answers[9].substr(25), " logHeight-003");
  // The listing ends with the same lines as the answer file.
  EXPECT_EQ(std::vector<std::string>(listing.end() - 10, listing.end()), answers);
  EXPECT_NEAR(c.points[5].FX2, 0.5 + 9.5, 1e-4);  // pulse 1 at 50 with its lowered height
}

TEST(BasalSecretion, EdgeCasesOfTheEstimateAndTheTest) {
  {
    // No excess: B = 0, the amplitudes stay, only the test removes; the
    // event halfway between samples 2 and 3 is tested at the earlier one.
    basal_case c({{15, 1}, {100, 1}}, 0.0);
    std::string o1 = " HEADER\n";
    for (int i = 0; i < 60; ++i) o1 += (i == 1 ? " 0.0 1.0\n" : " 5.0 0.1\n");
    write_text(c.o1, o1);
    int peaks = 0;
    ASSERT_EQ(c.estimate(1.645f, peaks), 0);
    EXPECT_EQ(peaks, 1);
    EXPECT_EQ(c.record.ANSWER(5), 100);
    EXPECT_DOUBLE_EQ(c.record.ANSWER(6), 1.0);
  }
  {
    // A negative B raises the amplitudes; a missing o1 file skips the test.
    basal_case c({{100, 0}}, -1.0);
    int peaks = 0;
    ASSERT_EQ(c.estimate(1.645f, peaks), 0);
    EXPECT_EQ(peaks, 1);
    EXPECT_DOUBLE_EQ(c.record.ANSWER(1), -1.0);
    EXPECT_NEAR(c.record.ANSWER(6), std::log10(2.0), 1e-6);
  }
  {
    // Nothing left: four model lines and 0 remaining events.
    basal_case c({{100, 0}}, 2.0);
    int peaks = 0;
    ASSERT_EQ(c.estimate(1.645f, peaks), 0);
    EXPECT_EQ(peaks, 0);
    EXPECT_EQ(read_lines(c.answers).size(), 4u);
    EXPECT_TRUE(testing_support::contains(read_lines(c.listing), "   0 Remaining Secretion Events"));
  }
  {
    // A model with a basal secretion of its own keeps it and adds the
    // excess; the amplitudes are lowered by the excess alone.
    basal_case c({{100, 1}}, 0.5, 0.1);
    int peaks = 0;
    ASSERT_EQ(c.estimate(1.645f, peaks), 0);
    EXPECT_EQ(peaks, 1);
    EXPECT_NEAR(c.record.ANSWER(1), 0.6, 1e-12);
    EXPECT_NEAR(c.record.ANSWER(6), std::log10(9.5), 1e-6);
    const std::vector<std::string> listing = read_lines(c.listing);
    ASSERT_GE(listing.size(), 4u);
    EXPECT_EQ(listing[2], " Basal Secretion Estimated at     0.60000    ");
    EXPECT_EQ(listing[3], " All Peak Amplitudes Decreased by     0.50000    , the Excess over the Fitted Basal Secretion");
  }
  {
    // A listing that cannot be opened changes nothing and fails.
    basal_case c({{100, 0}}, 2.0, 0.1);
    std::filesystem::remove(c.listing);
    int peaks = 0;
    EXPECT_EQ(c.estimate(1.645f, peaks), 1);
    EXPECT_DOUBLE_EQ(c.record.ANSWER(1), 0.1);
    EXPECT_EQ(c.record.INTEGER(3), 1);
  }
}

}  // namespace
}  // namespace tervalix
