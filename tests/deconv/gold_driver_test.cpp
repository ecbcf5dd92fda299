// The Gold's-method driver in the program's own loop over a command file and
// posted events: what a store writes into the data set, records and logs,
// that a replay stores the same deconvolution, that a store needs a finished
// computation and the store button itself, and the examination of the
// dialog's fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/gold_reference.h"
#include "data/core/data_conditioner.h"
#include "data/data_store.h"
#include "data/native_reader.h"
#include "data/native_writer.h"
#include "deconv/core/gold_method.h"
#include "deconv/gold/gold_driver.h"
#include "platform/dialogs.h"
#include "platform/questions.h"
#include "session/termination.h"
#include "shell/shell_fixture.h"

namespace tervalix {
namespace {

using testing_shell::contains;
using testing_shell::write_text;

Event store_button() {
  Event event;
  event.kind = kEventPushButton;
  event.window = 131;
  event.value1 = event.value2 = 1016;
  return event;
}

// The focus moving from the SD field to the store button.
Event focus_to_store_button() {
  Event event;
  event.kind = kEventFieldChanged;
  event.window = 131;
  event.value1 = 1005;
  event.value2 = 1016;
  return event;
}

// The razevir pulse train as a data file, REPS alternating 1 and 2.
std::string pulse_train_file() {
  std::string text = "!HANDLE = razevir pulse train\n!FILETYPE = CONCENTRATION\n";
  const std::vector<data_point> points = gold_testing::pulse_train();
  for (std::size_t i = 0; i < points.size(); ++i) {
    char line[128];
    std::snprintf(line, sizeof line, "%.9g %.9g %.9g %d -1.E35 -1.E35 -1.E35\n", points[i].Y, points[i].DY,
                  points[i].X, i % 2 == 0 ? 1 : 2);
    text += line;
  }
  return text;
}

class GoldDriver : public testing_shell::driver_test {
 protected:
  void SetUp() override {
    driver_test::SetUp();
    write_text(session.root / "data" / "razevir_train.dat", pulse_train_file());
    install_gold_driver();
  }
  void start() { driver_test::start("Gold_Method", "razevir_train.dat"); }
  void run(const std::string& lines, const std::vector<Event>& events = {}) {
    driver_test::run(GOLD_METHOD_ANALYSIS, algorithm_row_of("Gold_Method"), lines, events);
  }

  static data_set_record record() {
    data_set_record r;
    GET_DATA_SET_RECORD(r, 1);
    return r;
  }
  static std::vector<data_point> points() {
    std::vector<data_point> p;
    GET_DATA_SET_POINTS(1, p);
    return p;
  }

  // The first recorded GOLD_PARAMETERS block and the line after it.
  std::vector<std::string> recorded_store() const {
    const std::vector<std::string> history = session.command_lines();
    const auto first = std::find(history.begin(), history.end(), "GOLD_PARAMETERS");
    if (first == history.end() || history.end() - first < 6) return {};
    return std::vector<std::string>(first, first + 6);
  }
};

// The deconvolution the driver should have stored, made here from the data.
gold_state deconvolved(const std::vector<data_point>& data, int shape, float sd, float hl, float basal) {
  gold_state s;
  s.shape_choice = shape;
  s.sec_sd = sd;
  s.half_life = hl;
  s.basal_conc = basal;
  GOLD_LOAD_SERIES(s, data);
  BUILD_GOLD_KERNEL(s);
  GOLD_DECONVOLVE(s, nullptr);
  GOLD_DECONVOLVE_ERRORS(s, nullptr);
  return s;
}

TEST_F(GoldDriver, StoreReplacesTheSetByTheSecretionOfTheEntryValues) {
  start();
  const std::vector<data_point> data = points();
  run("STORE_RESULTS\n");
  // The entry values (shape 3, SD dt/3, half-life 5 dt, basal 0) come from
  // the record again in a replay: only the store is recorded.
  const std::vector<std::string> history = session.command_lines();
  EXPECT_FALSE(contains(history, "GOLD_PARAMETERS"));
  EXPECT_TRUE(contains(history, "STORE_RESULTS"));
  EXPECT_TRUE(contains(session.log_lines(), "Current Results Stored"));

  const gold_state expected = deconvolved(data, 3, 10.0f / 3.0f, 50.0f, 0.0f);
  const data_set_record r = record();
  EXPECT_EQ(r.HANDLE, "DEC:razevir pulse train");
  EXPECT_EQ(r.FILETYPE, "DEC:CONCENTRATION");
  EXPECT_EQ(r.FILESUBTYPE, "GOLD");
  EXPECT_TRUE(is_missing(r.ANSWER(1)));
  EXPECT_TRUE(is_missing(r.ANSWER(5)));
  EXPECT_EQ(r.ANSWER(3), 10.0f / 3.0f);
  EXPECT_EQ(r.ANSWER(4), 50.0f);
  EXPECT_EQ(r.INTEGER(1), 0);
  EXPECT_EQ(r.INTEGER(2), 4);
  EXPECT_EQ(r.INTEGER(3), 0);
  EXPECT_EQ(r.INTEGER(4), 5);
  const std::vector<data_point> stored = points();
  ASSERT_EQ(stored.size(), data.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    EXPECT_EQ(stored[i].X, data[i].X);
    EXPECT_EQ(stored[i].Y, static_cast<float>(expected.calc_sec[i])) << i;
    const float least = std::max(1.0e-7f, 2.0e-5f * std::fabs(stored[i].Y));
    EXPECT_EQ(stored[i].DY, std::max(static_cast<float>(expected.calc_dy[i]), least)) << i;
    EXPECT_EQ(stored[i].REPS, 2);  // mean REPS 1.5, plus 0.5
    EXPECT_TRUE(is_missing(stored[i].FX1));
    EXPECT_TRUE(is_missing(stored[i].FX3));
  }
}

// What a store leaves is a series the analyses take: the driver goes on
// with it without a refusal, the shared series check passes it, and a
// native file written from it reads back. The second store of the pulses
// example at the entry values stores values whose own uncertainty came out
// below a hundred-thousandth of them.
TEST_F(GoldDriver, TheStoredSeriesIsOneTheAnalysesAndTheReaderTake) {
  write_text(session.root / "data" / "razevir_pulses.dat",
             testing_shell::read_text(std::string(TERVALIX_SOURCE_DIR) + "/examples/razevir_pulses.dat"));
  driver_test::start("Gold_Method", "razevir_pulses.dat");
  run("STORE_RESULTS\nSTORE_RESULTS\n");
  EXPECT_TRUE(asked_questions().empty()) << asked_questions().front();
  const std::vector<data_point> stored = points();
  const auto unweighted = std::find_if(stored.begin(), stored.end(), [](const data_point& p) {
    return !(p.DY > 1.0e-5f * std::fabs(p.Y));
  });
  EXPECT_EQ(unweighted, stored.end()) << "point " << (unweighted - stored.begin()) + 1;
  EXPECT_EQ(first_series_fault(record(), stored).reason, "");
  const std::string written = (session.root / "data" / "deconvolved.dat").string();
  ASSERT_TRUE(WRITE_NATIVE_DATA_FILE(written));
  int status = 1;
  READ_NATIVE_DATA_FILE(written, "", status, 1);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(DATA_SET_COUNT(), 2);
  EXPECT_TRUE(asked_questions().empty()) << asked_questions().back();
}

// Each store deconvolves the series the dialog goes on with; the handle
// keeps 30 characters.
TEST_F(GoldDriver, SecondStoreDeconvolvesTheStoredSeriesAgain) {
  start();
  run("STORE_RESULTS\nSTORE_RESULTS\n");
  EXPECT_EQ(record().HANDLE, "DEC:DEC:razevir pulse train");
  const std::vector<std::string> history = session.command_lines();
  EXPECT_EQ(std::count(history.begin(), history.end(), "STORE_RESULTS"), 2);
}

TEST_F(GoldDriver, ReplayedParametersStoreTheSameDeconvolution) {
  start();
  const std::vector<data_point> data = points();
  run("GOLD_PARAMETERS\n1\n12\n<default>\n0.5\nSTORE_RESULTS\n");
  const std::vector<data_point> first = points();
  const gold_state expected = deconvolved(data, 1, 12.0f, 50.0f, 0.5f);
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].Y, static_cast<float>(expected.calc_sec[i])) << i;
  EXPECT_EQ(record().ANSWER(3), 12.0f);
  EXPECT_TRUE(is_missing(record().ANSWER(4)));

  // The recorded block, replayed on the data as read, stores the same again.
  std::string block;
  for (const std::string& line : recorded_store()) block += line + "\n";
  ASSERT_FALSE(block.empty());
  INIT_DATA_SET_STORE();
  start();
  run(block);
  const std::vector<data_point> again = points();
  for (std::size_t i = 0; i < again.size(); ++i) {
    EXPECT_EQ(again[i].Y, first[i].Y) << i;
    EXPECT_EQ(again[i].DY, first[i].DY) << i;
  }
}

TEST_F(GoldDriver, BadParameterLinesRejectTheCommand) {
  start();
  // The limit of SD and half-life is dt/3.001 = 3.33222: 3.332 is below it, 3.3334 above.
  // A refused command ends the run as failed: the store after it is never read.
  for (const char* lines : {"4\n<default>\n<default>\n<default>\n", "3\n3.332\n<default>\n<default>\n",
                            "3\n<default>\n3.332\n<default>\n", "3\n<default>\n<default>\n-0.1\n",
                            "3\nwide\n<default>\n<default>\n"}) {
    SCOPED_TRACE(lines);
    run(std::string("GOLD_PARAMETERS\n") + lines + "STORE_RESULTS\n");
    EXPECT_TRUE(run_failed());
    EXPECT_TRUE(recorded_store().empty());
    EXPECT_FALSE(contains(session.command_lines(), "STORE_RESULTS"));
    EXPECT_TRUE(asked_questions().empty());  // no Store Results box
    EXPECT_EQ(record().HANDLE, "razevir pulse train");
    EXPECT_FALSE(contains(session.command_lines(), "GOLD_PARAMETERS"));  // nothing computed from them
  }
  const auto log = session.log_lines();
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& l) { return l.rfind("GOLD_PARAMETERS refused: argument line ", 0) == 0; }),
            5);
  run("GOLD_PARAMETERS\n3\n3.3334\n<default>\n<default>\nSTORE_RESULTS\n");
  const std::vector<std::string> history = session.command_lines();
  const auto last = std::find(history.rbegin(), history.rend(), "GOLD_PARAMETERS");
  ASSERT_GT(last - history.rbegin(), 4);
  EXPECT_EQ(std::stof(*(last.base() + 1)), 3.3334f);  // the line after the shape
}

// The widths a replay takes are those the fields took at the load, also
// after a store has changed the record's widths: loaded with an SD of 12 the
// field reaches 12000, and after a store of an SD of 5 (which alone would
// give 10000) a replayed 11000 is taken and 12001 refused.
TEST_F(GoldDriver, ReplayedWidthsKeepTheRangesOfTheLoad) {
  start();
  const auto last_sd = [this] {
    const std::vector<std::string> history = session.command_lines();
    const auto last = std::find(history.rbegin(), history.rend(), "GOLD_PARAMETERS");
    EXPECT_GT(last - history.rbegin(), 1);
    return last - history.rbegin() > 1 ? std::stof(*(last.base() + 1)) : 0.0f;
  };
  const std::string store_12 = "GOLD_PARAMETERS\n1\n12\n<default>\n<default>\nSTORE_RESULTS\n";
  const std::string store_5 = "GOLD_PARAMETERS\n1\n5\n<default>\n<default>\nSTORE_RESULTS\n";
  run(store_12);
  ASSERT_EQ(record().ANSWER(3), 12.0);
  run(store_5 + "GOLD_PARAMETERS\n1\n11000\n<default>\n<default>\n");
  ASSERT_EQ(record().ANSWER(3), 5.0);
  EXPECT_EQ(last_sd(), 11000.0f);
  // The refused 12001 ends the run as failed, so it has a run of its own
  // (loaded with an SD of 12 again): the 11000 after it is not read.
  run(store_12);
  ASSERT_EQ(record().ANSWER(3), 12.0);
  run(store_5 + "GOLD_PARAMETERS\n1\n12001\n<default>\n<default>\nGOLD_PARAMETERS\n1\n11000\n<default>\n<default>\n");
  ASSERT_EQ(record().ANSWER(3), 5.0);
  EXPECT_TRUE(run_failed());
  EXPECT_TRUE(contains(session.log_lines(), "GOLD_PARAMETERS refused: argument line 2, SecretionSD \"12001\" is not a "
                                            "number from 3.33222 to 12000."));
  EXPECT_EQ(last_sd(), 5.0f);
}

// The values are recorded as the computation they start runs, before
// anything that follows it (a graph saved, a store), so that a replay
// computes the same at the same place.
TEST_F(GoldDriver, EachComputationRecordsItsValuesAsItRuns) {
  start();
  run("GOLD_PARAMETERS\n2\n<default>\n30\n0\nGOLD_PARAMETERS\n2\n<default>\n40\n0\n");
  const std::vector<std::string> history = session.command_lines();
  EXPECT_FALSE(contains(history, "STORE_RESULTS"));
  std::vector<float> half_lives;
  for (auto at = history.begin(); (at = std::find(at, history.end(), "GOLD_PARAMETERS")) != history.end(); ++at) {
    ASSERT_GE(history.end() - at, 5);
    EXPECT_EQ(at[1], "2");
    EXPECT_EQ(std::stof(at[2]), 10.0f / 3.0f);
    EXPECT_EQ(std::stof(at[4]), 0.0f);
    half_lives.push_back(std::stof(at[3]));
  }
  EXPECT_EQ(half_lives, (std::vector<float>{30.0f, 40.0f}));
}

// The elimination alone does not converge on this noise-free train within
// 2000 iterations: nothing to store.
TEST_F(GoldDriver, StoreIsRefusedWithoutAFinishedDeconvolution) {
  start();
  queue_box_answer(kAnswerYes);
  run("GOLD_PARAMETERS\n2\n<default>\n45\n<default>\nSTORE_RESULTS\n");
  ASSERT_EQ(asked_questions().size(), 2u);
  EXPECT_EQ(asked_questions()[0], "Gold's Method Deconvolution");
  EXPECT_NE(asked_questions()[1].find("has not converged"), std::string::npos);
  EXPECT_TRUE(contains(session.log_lines(),
                       "ERROR In GOLD_METHOD_ANALYSIS: no converged deconvolution to store; the data set is unchanged"));
  EXPECT_FALSE(contains(session.command_lines(), "STORE_RESULTS"));
  EXPECT_EQ(record().HANDLE, "razevir pulse train");
}

// Moving the focus onto the store button is no press.
TEST_F(GoldDriver, OnlyAPressOfTheButtonStores) {
  start();
  run("", {focus_to_store_button()});
  EXPECT_FALSE(contains(session.command_lines(), "STORE_RESULTS"));
  run("", {focus_to_store_button(), store_button()});
  const std::vector<std::string> history = session.command_lines();
  EXPECT_EQ(std::count(history.begin(), history.end(), "STORE_RESULTS"), 1);
  EXPECT_EQ(record().FILESUBTYPE, "GOLD");
}

class GoldFields : public ::testing::Test {
 protected:
  gold_state s;
  DialogHandle dialog;
  void SetUp() override {
    dialog = load_dialog(131);
    ASSERT_TRUE(dialog);
    GOLD_LOAD_SERIES(s, gold_testing::pulse_train());  // delta_t 10
    s.shape_choice = 3;
    s.sec_sd = 4.0f;
    s.half_life = 45.0f;
    s.basal_conc = 0.0f;
    put_choice_selected(1062, 3);
    put_field_real(1005, 4.0f);
    put_field_real(1087, 45.0f);
    put_field_real(1089, 0.0f);
  }
};

TEST_F(GoldFields, TakesTheFirstChangedFieldWithinItsLimits) {
  EXPECT_FALSE(take_changed_gold_field(dialog, s));
  put_choice_selected(1062, 3);  // the shape already chosen
  EXPECT_FALSE(take_changed_gold_field(dialog, s));
  put_choice_selected(1062, 1);
  EXPECT_TRUE(take_changed_gold_field(dialog, s));
  EXPECT_EQ(s.shape_choice, 1);

  // A relative change of 1.0E-4 of the sum does not count; just above it does.
  put_field_real(1087, 45.0f * (1.0f + 1.9e-4f));
  EXPECT_FALSE(take_changed_gold_field(dialog, s));
  put_field_real(1087, 45.0f * (1.0f + 2.1e-4f));
  EXPECT_TRUE(take_changed_gold_field(dialog, s));
  EXPECT_EQ(s.half_life, 45.0f * (1.0f + 2.1e-4f));

  put_field_real(1089, 0.5f);
  EXPECT_TRUE(take_changed_gold_field(dialog, s));
  EXPECT_EQ(s.basal_conc, 0.5f);
  put_field_real(1089, 0.0f);
  EXPECT_TRUE(take_changed_gold_field(dialog, s));
  EXPECT_EQ(s.basal_conc, 0.0f);
}

// The fields are read from the Gold dialog, also while another dialog is
// current.
TEST_F(GoldFields, ReadsItsOwnDialogWhileAnotherIsCurrent) {
  ASSERT_TRUE(load_dialog(118));
  dialog.put_choice_selected(1062, 1);
  EXPECT_TRUE(take_changed_gold_field(dialog, s));
  EXPECT_EQ(s.shape_choice, 1);
  dialog.put_field_real(1089, 0.5f);
  EXPECT_TRUE(take_changed_gold_field(dialog, s));
  EXPECT_EQ(s.basal_conc, 0.5f);
}

// An SD below delta_t/3.001 is ignored and stops the examination, so that a
// half-life typed meanwhile waits.
TEST_F(GoldFields, SdBelowItsLimitStopsTheExamination) {
  const float limit = 10.0f / 3.001f;
  put_field_real(1087, 60.0f);
  put_field_real(1005, limit * 0.9999f);
  EXPECT_FALSE(take_changed_gold_field(dialog, s));
  EXPECT_EQ(s.half_life, 45.0f);
  EXPECT_EQ(s.sec_sd, 4.0f);
  put_field_real(1005, limit);
  EXPECT_TRUE(take_changed_gold_field(dialog, s));
  EXPECT_EQ(s.sec_sd, limit);
  EXPECT_TRUE(take_changed_gold_field(dialog, s));
  EXPECT_EQ(s.half_life, 60.0f);
  put_field_real(1087, limit * 0.9999f);
  EXPECT_FALSE(take_changed_gold_field(dialog, s));
}

}  // namespace
}  // namespace tervalix
