// The frame the analysis drivers share: argument lines of a replayed command,
// the defaults files, results slots, Store Results and scratch file names.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "data/data_store.h"
#include "data/native_reader.h"
#include "platform/files.h"
#include "platform/busy_wait.h"
#include "platform/main_window.h"
#include "numeric_text/text_utils.h"
#include "session/folders.h"
#include "session/menu_ids.h"
#include "shell/analysis_command.h"
#include "shell/analysis_frame.h"
#include "shell/command_files.h"
#include "shell_fixture.h"

namespace tervalix {
namespace {

using testing_shell::contains;
using testing_shell::read_lines;
using testing_shell::read_out_command_files;
using testing_shell::scratch_session;
using testing_shell::write_text;

// Opens the lines as the command file that the next argument lines come from.
void replay_lines(const scratch_session& session, const std::string& lines) {
  read_out_command_files();  // an earlier replay's lines are over
  write_text(session.file("arguments.bat"), lines);
  ASSERT_TRUE(OPEN_COMMAND_FILE(session.file("arguments.bat").string()));
}

TEST(AnalysisFrame, ArgumentLinesKeepTheValueOnDefaultGiveZeroWhenBlankAndRefuseWords) {
  scratch_session session;
  struct row {
    const char* line;
    bool accepts_default;
    bool read;
    float value;  // the value starts at 7.5
  };
  const row rows[] = {
      {"<default>", true, true, 7.5f},       {"  <DEFAULT> keep", true, true, 7.5f},
      {"", true, true, 0.0f},                {"2.5 and a comment", true, true, 2.5f},
      {"-1.25E1", true, true, -12.5f},       {"abc", true, false, 7.5f},
      {"<default>", false, false, 7.5f},
  };
  std::string lines;
  for (const row& r : rows) lines += std::string(r.line) + "\n";
  replay_lines(session, "ARGUMENTS\n" + lines);
  ASSERT_EQ(NEXT_COMMAND_LINE(), "ARGUMENTS");
  for (const row& r : rows) {
    float value = 7.5f;
    EXPECT_EQ(replay_argument(value, r.accepts_default), r.read) << r.line;
    EXPECT_EQ(value, r.value) << r.line;
  }
  // No line left: a blank argument.
  int count = 9;
  EXPECT_TRUE(replay_argument(count));
  EXPECT_EQ(count, 0);
}

TEST(AnalysisFrame, FieldsOfAnArgumentLineKeepTheValueOnDefaultGiveZeroWhenGoneAndRefuseWords) {
  scratch_session session;
  replay_lines(session, "  1 <DEFAULT>   -2.5E1 x\n");
  replayed_arguments lines("TEST_CALCULATE");
  const field_range any{"field", -100.0, 100.0};
  int on = 9, word = 3, gone = 4;
  double kept = 7.5, read = 7.5;
  lines.next_line();
  EXPECT_EQ(lines.take_field(on, any), 1);
  EXPECT_EQ(lines.take_field(kept, any), 7.5);
  EXPECT_EQ(lines.take_field(read, any), -25.0);
  EXPECT_EQ(lines.take_field(word, any), 3);
  EXPECT_TRUE(lines.refused());
  EXPECT_EQ(lines.take_field(gone, any), 0);
  EXPECT_FALSE(lines.accept());
  EXPECT_EQ(std::vector<double>({static_cast<double>(on), kept, read}), std::vector<double>({9, 7.5, 7.5}));
  replay_lines(session, "  1 <DEFAULT>   -2.5E1\n");
  replayed_arguments accepted("TEST_CALCULATE");
  accepted.next_line();
  accepted.take_field(on, any);
  accepted.take_field(kept, any);
  accepted.take_field(read, any);
  accepted.take_field(gone, any);
  EXPECT_TRUE(accepted.accept());
  EXPECT_EQ(std::vector<double>({static_cast<double>(on), kept, read, static_cast<double>(gone)}),
            std::vector<double>({1, 7.5, -25, 0}));
}

// A real's exponent begins with its letter: "2-1" is refused, not read as
// 0.2. Only a double argument, as the history records one, may carry a
// three-digit exponent by its sign alone; a real too small to hold is refused.
TEST(AnalysisFrame, ArgumentLinesRefuseAnExponentWithoutItsLetter) {
  scratch_session session;
  replay_lines(session, "ARGUMENTS\n2-1\n1+2\n1E-400\n2.5000000000000000-120\n2.5000000000000000-120\n"
                        "1-335\n1.0-400\n");
  ASSERT_EQ(NEXT_COMMAND_LINE(), "ARGUMENTS");
  for (int i = 0; i < 3; ++i) {
    float score = 7.5f;
    EXPECT_FALSE(replay_argument(score)) << i;
  }
  float single = 7.5f;
  EXPECT_FALSE(replay_argument(single));
  double wide = 7.5;
  EXPECT_TRUE(replay_argument(wide));
  EXPECT_EQ(wide, 2.5e-120);
  EXPECT_FALSE(replay_argument(wide));
  EXPECT_FALSE(replay_argument(wide));
}

TEST(AnalysisFrame, ArgumentLinesAreTrimmedAndReadAsTheirType) {
  scratch_session session;
  replay_lines(session, "ARGUMENTS\n" + std::string(79, ' ') + "x 5\n" + std::string(78, 'a') + "<default>\n12\n");
  ASSERT_EQ(NEXT_COMMAND_LINE(), "ARGUMENTS");
  EXPECT_EQ(next_argument_line(), "x 5");
  EXPECT_EQ(next_argument_line(), std::string(78, 'a') + "<default>");
  double value = 0;
  EXPECT_TRUE(replay_argument(value));
  EXPECT_EQ(value, 12.0);
}

// The field holds 80 characters of values: a line of 80 is read, one of 81
// is refused, and a note after "!" may run past the field.
TEST(AnalysisFrame, AnArgumentLineLongerThanItsFieldIsRefused) {
  const std::string eighty = "5" + std::string(78, ' ') + "1";
  const std::pair<std::string, bool> rows[] = {
      {eighty, true},
      {eighty + "0", false},
      {"5" + std::string(79, ' ') + "1", false},
      {"5 1" + std::string(70, ' ') + "! a note that runs well past the eightieth character", true},
  };
  for (const auto& [line, accepted] : rows) {
    scratch_session session;
    replay_lines(session, line + "\n");
    replayed_arguments lines("decon_CALCULATE", false);
    double value = 0.0;
    int flag = 0;
    lines.next_line();
    lines.take_field(value, {"value", 0.0, 10.0});
    lines.take_field(flag, {"fit flag", 0, 1});
    EXPECT_EQ(lines.accept(), accepted) << line;
    const std::string refusal =
        accepted ? "" : "decon_CALCULATE refused: argument line 1, the line is longer than its field of 80 characters.";
    EXPECT_EQ(lines.refusal(), refusal) << line;
    EXPECT_EQ(value, accepted ? 5.0 : 0.0) << line;
  }
}

TEST(AnalysisFrame, DefaultsFilesAreReadInFreeFormOrNotAtAll) {
  scratch_session session;
  struct row {
    const char* text;
    bool read;
  };
  const row rows[] = {
      {"    1\n    0\n    0.50000    \n 2000\n", true},
      {"1 0 0.5 2000\n", true},
      {"1, 0, 0.5\n2000 and more\n", true},
      {"1 0 0.5\n", false},
      {"1 0 half 2000\n", false},
      {"", false},
  };
  for (const row& r : rows) {
    write_text(defaults_file_name("apen"), r.text);
    std::vector<double> values;
    ASSERT_EQ(read_defaults_file("apen", 4, values), r.read) << r.text;
    if (r.read) {
      EXPECT_EQ(values, (std::vector<double>{1, 0, 0.5, 2000})) << r.text;
    }
  }
  delete_file(defaults_file_name("apen"));
  std::vector<double> values;
  EXPECT_FALSE(read_defaults_file("apen", 4, values));
}

TEST(AnalysisFrame, DefaultsFilesWithAValueNoSettingCanTakeAreNotRead) {
  scratch_session session;
  struct row {
    const char* text;
    bool read;
  };
  const row rows[] = {
      {"2147483647 -2147483647 0.5 1\n", true},
      {"2147483648 0 0.5 1\n", false},
      {"1 -2147483648 0.5 1\n", false},
      {"1 0 1e300 1\n", false},
      {"1 0 -1e300 1\n", false},
      {"1 0 0.5 1 1e300\n", true},  // beyond the values asked for
  };
  for (const row& r : rows) {
    write_text(defaults_file_name("apen"), r.text);
    std::vector<double> values;
    EXPECT_EQ(read_defaults_file("apen", 4, values), r.read) << r.text;
  }
  delete_file(defaults_file_name("apen"));
}

TEST(AnalysisFrame, ADefaultsFileWithAHeaderHandsOverItsFirstLine) {
  scratch_session session;
  write_text(defaults_file_name("pulse4"), "  144  5.0\n1 2 3\n4 5 6 7 8 9\n");
  std::vector<double> values;
  std::string header;
  ASSERT_TRUE(read_defaults_file("pulse4", 9, values, &header));
  EXPECT_EQ(header, "  144  5.0");
  EXPECT_EQ(values, (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  write_text(defaults_file_name("pulse4"), "1 2 3 4 5 6 7 8 9\n");  // the header takes the only line
  EXPECT_FALSE(read_defaults_file("pulse4", 9, values, &header));
  write_text(defaults_file_name("pulse4"), "");
  EXPECT_FALSE(read_defaults_file("pulse4", 0, values, &header));
  delete_file(defaults_file_name("pulse4"));
}

TEST(AnalysisFrame, DefaultsFilesAreWrittenWholeAndReadBack) {
  scratch_session session;
  ASSERT_TRUE(write_defaults_file("cluster", {"    2", "    2", "    4.0000    "}));
  EXPECT_EQ(read_lines(defaults_file_name("cluster")), (std::vector<std::string>{"    2", "    2", "    4.0000    "}));
  std::vector<double> values;
  ASSERT_TRUE(read_defaults_file("cluster", 3, values));
  EXPECT_EQ(values, (std::vector<double>{2, 2, 4}));
  // A folder that cannot take the file leaves nothing behind.
  EXPECT_FALSE(write_defaults_file("missing/cluster", {"1"}));
}

// A command's defaults stand in the order of their places in the file, not
// in the order the command declares its arguments, a line each or after a
// header on one line; they are read back into the same variables.
TEST(AnalysisFrame, CommandDefaultsAreWrittenInTheOrderOfTheirPlaces) {
  scratch_session session;
  int count = 7;
  float level = 0.25f;
  double width = 1500.0;
  int unsaved = 3;
  auto argument = [](argument_kind kind, int place) {
    argument_declaration d;
    d.kind = kind;
    d.range = {"value", -1.0E6, 1.0E6};
    d.defaults_place = place;
    return d;
  };
  const std::vector<bound_argument> arguments = {{argument(argument_kind::kInteger, 2), &count, ""},
                                                 {argument(argument_kind::kInteger, 0), &unsaved, ""},
                                                 {argument(argument_kind::kDouble, 3), &width, ""},
                                                 {argument(argument_kind::kReal, 1), &level, ""}};
  for (const bool one_line : {false, true}) {
    SCOPED_TRACE(one_line ? "on one line" : "a line each");
    command_heading heading{"ORDERED", true, "ordered", one_line};
    ASSERT_TRUE(write_command_defaults(heading, arguments, one_line ? "  72  2.0" : ""));
    const std::vector<std::string> lines = read_lines(defaults_file_name("ordered"));
    std::vector<double> values;
    for (const std::string& line : std::vector<std::string>(lines.begin() + (one_line ? 1 : 0), lines.end())) {
      std::istringstream words(line);
      for (double v; words >> v;) values.push_back(v);
    }
    EXPECT_EQ(values, (std::vector<double>{0.25, 7, 1500})) << ::testing::PrintToString(lines);
    int read_count = 0;
    float read_level = 0.0f;
    double read_width = 0.0;
    std::string header;
    ASSERT_TRUE(read_command_defaults(heading,
                                      {{argument(argument_kind::kReal, 1), &read_level, ""},
                                       {argument(argument_kind::kDouble, 3), &read_width, ""},
                                       {argument(argument_kind::kInteger, 2), &read_count, ""}},
                                      one_line ? &header : nullptr));
    EXPECT_EQ(read_level, 0.25f);
    EXPECT_EQ(read_count, 7);
    EXPECT_EQ(read_width, 1500.0);
    EXPECT_EQ(header, one_line ? "  72  2.0" : "");
  }
}

TEST(AnalysisFrame, CommandsMatchAsWholeWordsFromCommandFilesAndControlsOnlyFromTheWindow) {
  driver_event line;
  line.type = kEventCommandLine;
  line.message.kind = kEventCommandLine;
  line.message.value1 = -1;
  line.command_text = "store_results";
  EXPECT_TRUE(line.is_command("STORE_RESULTS"));
  EXPECT_TRUE(line.is(1016, "STORE_RESULTS"));
  line.command_text = "STORE_RESULTS_NOW";
  EXPECT_FALSE(line.is_command("STORE_RESULTS"));
  line.command_text = "XAPEN_CALCULATE";
  EXPECT_FALSE(line.is_command("APEN_CALCULATE"));
  EXPECT_FALSE(line.is_control(-1));

  driver_event button;
  button.type = kEventPushButton;
  button.message.kind = kEventPushButton;
  button.message.value1 = 1016;
  button.command_text = "STORE_RESULTS";  // left over: a button is no command
  EXPECT_TRUE(button.is_control(1016));
  EXPECT_FALSE(button.is_command("STORE_RESULTS"));
  EXPECT_FALSE(button.is(1018, "RECALL_RESULTS"));
}

// Loads one set of five points, "razevir A", into a new store.
void load_five_point_set(const scratch_session& session) {
  load_main_menu(kMainMenu);
  INIT_DATA_SET_STORE();
  write_text(session.file("set.dat"), "!HANDLE = razevir A\n"
             "1 0.1 0 2 -1.E35 -1.E35 -1.E35\n2 0.1 10 2 -1.E35 -1.E35 -1.E35\n3 0.1 20 2 -1.E35 -1.E35 -1.E35\n"
             "4 0.1 30 2 -1.E35 -1.E35 -1.E35\n5 0.1 40 2 -1.E35 -1.E35 -1.E35\n");
  int status = 0;
  READ_NATIVE_DATA_FILE(session.file("set.dat").string(), "", status, 1);
}

TEST(AnalysisFrame, StoreResultsWritesTheCopyBackAndSlotsHoldTheModel) {
  scratch_session session;
  load_five_point_set(session);
  ASSERT_EQ(DATA_SET_COUNT(), 1);
  const int deconv_slot = result_slot_of("Deconv");
  const int gantrelo_slot = result_slot_of("Gantrelo");

  working_copy copy;
  copy.load();
  EXPECT_TRUE(copy.has_results);  // a loaded copy may be stored as it is
  EXPECT_FALSE(copy.stale());
  EXPECT_FALSE(slot_holds_model(copy.record, deconv_slot));
  copy.record.INTEGER(1) = 1;
  copy.record.ANSWER(1) = 0.05;
  copy.record.ANSWER(200) = 3.0;
  copy_model_to_slot(copy.record, deconv_slot);
  EXPECT_TRUE(slot_holds_model(copy.record, deconv_slot));
  EXPECT_EQ(copy.record.ANSWER(1, deconv_slot), 0.05);
  EXPECT_EQ(copy.record.ANSWER(200, deconv_slot), 3.0);
  EXPECT_FALSE(slot_holds_model(copy.record, gantrelo_slot));
  copy.points[2].FX1 = 2.5f;

  // A copy that a failed calculation left half-written: the store is refused
  // with a box, and the step fails.
  copy.has_results = false;
  set_status_text(3, "");
  queue_box_answer(kAnswerYes);
  EXPECT_FALSE(store_results(copy));
  EXPECT_TRUE(run_failed());
  EXPECT_EQ(status_text(3), "");
  ASSERT_GE(asked_questions().size(), 2u);
  EXPECT_EQ(asked_questions().end()[-2], "Store Results");
  EXPECT_FALSE(contains(session.log_lines(), "Current Results Stored"));
  EXPECT_FALSE(contains(session.command_lines(), "STORE_RESULTS"));
  data_set_record unchanged;
  ASSERT_TRUE(GET_DATA_SET_RECORD(unchanged, 1));
  EXPECT_FALSE(slot_holds_model(unchanged, deconv_slot));

  copy.has_results = true;
  ASSERT_TRUE(store_results(copy));
  data_set_record stored;
  ASSERT_TRUE(GET_DATA_SET_RECORD(stored, 1));
  EXPECT_EQ(stored.ANSWER(200, deconv_slot), 3.0);
  std::vector<data_point> points;
  ASSERT_TRUE(GET_DATA_SET_POINTS(1, points));
  EXPECT_EQ(points[2].FX1, 2.5f);
  EXPECT_TRUE(contains(session.log_lines(), "Current Results Stored"));
  EXPECT_TRUE(contains(session.command_lines(), "STORE_RESULTS"));
  EXPECT_EQ(status_text(3), "Current results stored in razevir A");  // the sign in the window
  working_copy other;
  set_status_text(1, "      12.500    ");  // a crosshair readout of the graph before
  set_status_text(2, "      3.2500    ");
  other.load();  // another analysis or another set
  EXPECT_EQ(status_text(3), "");
  EXPECT_EQ(trim(status_text(1)), "");
  EXPECT_EQ(trim(status_text(2)), "");
  set_status_text(3, "a notice of another kind");
  other.load();
  EXPECT_EQ(status_text(3), "a notice of another kind");

  note_results_recalled(false);
  EXPECT_TRUE(contains(session.log_lines(), "Current Results Recalled"));
  EXPECT_FALSE(contains(session.command_lines(), "RECALL_RESULTS"));
  note_results_recalled(true);
  EXPECT_TRUE(contains(session.command_lines(), "RECALL_RESULTS"));

  copy.set = 2;  // a set that is not in the store
  queue_box_answer(kAnswerYes);
  EXPECT_FALSE(store_results(copy));
  EXPECT_EQ(asked_questions().end()[-1], "The results could not be stored: the data set has changed.");
  const std::vector<std::string> log = session.log_lines();
  EXPECT_EQ(std::count(log.begin(), log.end(), "Current Results Stored"), 1);
}

// A computation stopped by the user says so in the status bar until another
// analysis or another set is loaded.
TEST(AnalysisFrame, TheNoticeOfAStoppedComputationGoesWithTheNextLoad) {
  scratch_session session;
  load_five_point_set(session);
  working_copy copy;
  copy.load();
  EXPECT_FALSE(computed_unless_stopped("ApEn", [](const between_steps&) { throw work_cancelled{}; }));
  EXPECT_EQ(status_text(3), "ApEn cancelled by the user");
  EXPECT_TRUE(contains(session.log_lines(), "ApEn CANCELLED BY THE USER"));
  working_copy other;
  other.load();
  EXPECT_EQ(status_text(3), "");
}

// A store that replaces the points (a deconvolved series, the residuals of a
// fit) with a series the analyses would refuse still stores, and says so at
// once; one they take says nothing more.
TEST(AnalysisFrame, AStoreThatLeavesASeriesTheAnalysesRefuseSaysSo) {
  scratch_session session;
  load_five_point_set(session);
  ASSERT_EQ(DATA_SET_COUNT(), 1);
  working_copy copy;
  copy.load();
  copy.has_results = true;
  for (std::size_t i = 0; i < 3; ++i) copy.points[i].Y -= 3.0f;  // residuals: two values above 0 are left
  const std::size_t before = asked_questions().size();
  queue_box_answer(kAnswerYes);
  ASSERT_TRUE(store_results(copy));
  std::vector<data_point> points;
  ASSERT_TRUE(GET_DATA_SET_POINTS(1, points));
  EXPECT_EQ(points[0].Y, -2.0f);
  ASSERT_EQ(asked_questions().size(), before + 2);
  EXPECT_EQ(asked_questions()[before], "Store Results");
  const std::string said = asked_questions()[before + 1];
  EXPECT_EQ(said.rfind("The results are stored, but the analyses cannot use razevir A as it now stands: it holds 2 valid "
                       "points", 0), 0u) << said;
  EXPECT_TRUE(contains(session.log_lines(), said));

  copy.load();
  copy.has_results = true;
  for (std::size_t i = 0; i < 3; ++i) copy.points[i].Y += 3.0f;
  ASSERT_TRUE(store_results(copy));
  EXPECT_EQ(asked_questions().size(), before + 2);
}

TEST(AnalysisFrame, ScratchFilesAreNamedInTheTempFolderAndRegisteredForDeletion) {
  scratch_session session;
  const std::string listing = NEW_SCRATCH_FILE("LIST2_", ".lst");
  ASSERT_EQ(listing.size(), TEMP_FOLDER().size() + 6 + 20 + 4);
  EXPECT_EQ(listing.rfind(TEMP_FOLDER() + "LIST2_", 0), 0u);
  EXPECT_EQ(listing.substr(listing.size() - 4), ".lst");
  EXPECT_TRUE(contains(read_lines(session_files().kill_file), listing));
}

TEST(AnalysisFrame, RecordedCommandsReplayTheirArgumentLines) {
  scratch_session session;
  record_command("pulse2_CALCULATE", {"50.0000", "<default>", "1"});
  const std::vector<std::string> lines = session.command_lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
            (std::vector<std::string>{"pulse2_CALCULATE", "50.0000", "<default>", "1"}));
}

// Each line is held to its field's range, on both sides of each limit; a
// blank line is 0 and checked like any value.
TEST(AnalysisFrame, ReplayedValuesAreCheckedAgainstTheirFieldsRange) {
  scratch_session session;
  const field_range step{"step size", 0.025, 2.0};
  const field_range half_life{"Half-Life", 0.0, 1000.0, true};
  struct row {
    const char* line;
    const field_range& range;
    bool accepted;
    double value;  // the value starts at 7.5
  };
  const row rows[] = {
      {"0.024", step, false, 7.5},      {"0.025", step, true, 0.025},     {"2", step, true, 2.0},
      {"2.001", step, false, 7.5},      {"0", half_life, false, 7.5},     {"1E-30", half_life, true, 1e-30},
      {"1000", half_life, true, 1000},  {"1000.01", half_life, false, 7.5}, {"", half_life, false, 7.5},
      {"", step, false, 7.5},           {"<default>", half_life, true, 7.5}, {"12 more words", half_life, true, 12},
      {"NaN", half_life, false, 7.5},   {"inf", half_life, false, 7.5},   {"1e308", half_life, false, 7.5},
      {"abc", half_life, false, 7.5},
  };
  for (const row& r : rows) {
    replay_lines(session, std::string(r.line) + "\n");
    replayed_arguments lines("TEST_CALCULATE");
    double value = 7.5;
    lines.take(value, r.range);
    EXPECT_EQ(lines.accept(), r.accepted) << r.line;
    EXPECT_EQ(value, r.value) << r.line;
  }
  const field_range count{"count", 0, 10};
  replay_lines(session, "\n");
  replayed_arguments blank("TEST_CALCULATE");
  int zero = 4;
  blank.take(zero, count);
  EXPECT_TRUE(blank.accept());
  EXPECT_EQ(zero, 0);
  // A command that knows no "<default>" reads a line without a number as 0,
  // which its field's range then judges.
  for (const std::string line : {"<default>", "abc", "<DEFAULT>"}) {
    replay_lines(session, line + "\n" + line + "\n");
    replayed_arguments lines("TEST_CALCULATE", false);
    int kept = 4;
    double positive = 7.5;
    lines.take(kept, count);
    lines.take(positive, half_life);
    EXPECT_EQ(lines.refusal(),
              "TEST_CALCULATE refused: argument line 2, Half-Life \"" + line + "\" is not a number above 0 up to 1000.");
    EXPECT_FALSE(lines.accept()) << line;
    replay_lines(session, line + "\n");
    replayed_arguments alone("TEST_CALCULATE", false);
    alone.take(kept, count);
    EXPECT_TRUE(alone.accept()) << line;
    EXPECT_EQ(kept, 0) << line;
  }
}

// The first refused line refuses the command: every line is still read,
// none of the values is taken, the log names the line, the field and its
// range, and the run of the command files ends there.
TEST(AnalysisFrame, ARefusedLineRefusesTheWholeCommandAndIsLoggedByNumber) {
  scratch_session session;
  replay_lines(session, "0.5\n" + std::string(100000, '9') + "\n<default>\n3 <default> x\nNEXT_COMMAND\n");
  replayed_arguments lines("pulse2_CALCULATE", false);
  float first = 1.0f, second = 2.0f, third = 3.0f;
  int fourth = 4;
  double fifth = 5.0;
  lines.take(first, {"Half-Life-1", 0.0, 10.0, true});
  lines.take(second, {"Filter S.D.", 0.0, 10.0, true});
  lines.take(third, {"Probability Cut-Off", 0.0, 1.0});
  lines.next_line();
  EXPECT_EQ(lines.take_field(fourth, {"count", 0, 9}), 3);
  EXPECT_EQ(lines.take_field(fifth, {"fraction", 0.0, 1.0}), 5.0);
  EXPECT_EQ(trim(lines.rest_of_line()), "x");
  EXPECT_FALSE(lines.accept());
  EXPECT_EQ(NEXT_COMMAND_LINE(), "");
  EXPECT_EQ(std::vector<double>({first, second, third, static_cast<double>(fourth), fifth}),
            std::vector<double>({1, 2, 3, 4, 5}));
  const std::string refusal =
      "pulse2_CALCULATE refused: argument line 2, the line is longer than its field of 80 characters.";
  EXPECT_EQ(lines.refusal(), refusal);
  EXPECT_TRUE(contains(session.log_lines(), refusal));
}

}  // namespace
}  // namespace tervalix
