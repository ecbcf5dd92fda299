// Reading data through import converters: the command form with its answers
// from the command file, the menu form with its question dialogs, the
// verdicts of the status file, and workbooks converted on the way.
#include <gtest/gtest.h>

#include "converter_fixture.h"
#include "platform/process.h"
#include "session/session_start.h"
#include "support/points.h"

namespace tervalix {
namespace {

using testing_shell::ConverterTest;
using testing_support::expect_same_points;
using testing_shell::kSeriesText;
using testing_shell::read_lines;
using testing_shell::write_text;

constexpr int kTextImportItem = 25901;
constexpr int kProbeImportItem = 25903;
constexpr int kAskerImportItem = 25907;

std::vector<data_point> points_of(int n) {
  std::vector<data_point> points;
  GET_DATA_SET_POINTS(n, points);
  return points;
}

TEST_F(ConverterTest, CommandFormReadsTheSetNamedAfterTheForeignFile) {
  read_native_series();
  write_text(data_file("series.csv"), kSeriesText);
  const std::size_t temp_files = files_in_temp();
  // The workbook check starts a process: a text file never asks it.
  int workbook_checks = 0;
  set_excel_check([&workbook_checks] { return ++workbook_checks > 0; });
  EXPECT_EQ(offer_command(READ_DATA_FILE, "read_text and the rest is ignored",
                          "series.csv\n  0\n1\n1\n2\n3\n4\n<EOF>\nNEXT LINE\n"),
            1);
  ASSERT_EQ(DATA_SET_COUNT(), 2);
  EXPECT_EQ(CURRENT_DATA_SET(), 2);
  expect_same_points(points_of(2), points_of(1));
  EXPECT_EQ(DATA_SET_FILE_NAME(2), "series.csv");
  EXPECT_EQ(DATA_SET_HANDLE(2), "series.csv");
  EXPECT_EQ(new_command_lines(),
            (std::vector<std::string>{"READ_Text", "series.csv", "0", "1", "1", "2", "3", "4", "<EOF>"}));
  EXPECT_TRUE(logged("  text_import.cvt: Converted 5 samples."));
  EXPECT_EQ(NEXT_COMMAND_LINE(), "NEXT LINE");
  EXPECT_EQ(files_in_temp(), temp_files);  // the scratch files are gone
  EXPECT_EQ(workbook_checks, 0);
}

TEST_F(ConverterTest, ParameterFileOfAnImport) {
  write_text(system_folder() + "probe_status.txt", "fine\n");
  queue_box_answer(kAnswerYes);
  EXPECT_EQ(offer_command(READ_DATA_FILE, "READ_Probe", "a b  \n  7\nx <eof> y\nnot an answer\n"), 0);
  std::vector<std::string> parameters = read_lines(system_folder() + "probe_parameters.txt");
  ASSERT_EQ(parameters.size(), 9u);
  EXPECT_EQ(parameters[0], ROOT_FOLDER());
  EXPECT_EQ(parameters[1], WORKING_FOLDER());
  EXPECT_EQ(parameters[3], session_files().log_file);
  EXPECT_EQ(parameters[4], session_files().command_file);
  EXPECT_EQ(parameters[5].substr(0, TEMP_FOLDER().size()), TEMP_FOLDER());
  EXPECT_EQ(std::vector<std::string>(parameters.begin() + 6, parameters.end()),
            (std::vector<std::string>{"a b", "7", "<EOF>"}));
  EXPECT_EQ(read_lines(system_folder() + "probe_folder.txt"),
            std::vector<std::string>{system_folder().substr(0, system_folder().size() - 1)});
  // The converter wrote no output: the import failed after running, and the
  // run of the command file ended there.
  EXPECT_TRUE(logged("READ FAILED"));
  EXPECT_EQ(NEXT_COMMAND_LINE(), "");

  // A command file that ends right after the command: no answers.
  queue_box_answer(kAnswerYes);
  EXPECT_EQ(offer_command(READ_DATA_FILE, "READ_Probe", ""), 0);
  parameters = read_lines(system_folder() + "probe_parameters.txt");
  ASSERT_EQ(parameters.size(), 7u);
  EXPECT_EQ(parameters[6], "<EOF>");
}

TEST_F(ConverterTest, StatusFileDecidesTheImport) {
  struct verdict_case {
    const char* status;  // nullptr: the converter leaves the status file alone
    bool output;
    bool menu;
    int answer;
    const char* log_line;  // "<output>" stands for the output file's name
    const char* box;       // the failure box's text, nullptr for none
  };
  // The probe asks for no file: its failures are named by the import's command,
  // never by the program's scratch file, with the converter's reason. In the
  // command form a failure ends the run of the command file.
  const verdict_case cases[] = {
      {nullptr, true, false, 0, "  probe.cvt: Unknown Error",
       "READ_Probe: Unknown Error, so the command file ends here rather than run on the data set read before."},
      {nullptr, true, true, 0, "ERROR READING DATA FILE READ_Probe", "READ_Probe\nUnknown Error"},
      {"done\n", false, false, 0, "READ FAILED",
       "READ_Probe: the conversion gave no data set, so the command file ends here rather than run on the data set "
       "read before."},
      {"the user ABORTED it\n", true, true, 0, "USER ABORTED READING DATA FILE <output>", nullptr},
      {"the user ABORTED it\n", true, false, 1, "  probe.cvt: the user ABORTED it", nullptr},
      {"aborted\nand an error\n", true, true, 0, "ERROR READING DATA FILE READ_Probe", "READ_Probe\nand an error"},
      {"ERROR: series.csv, line 1: column 1 holds no sample time\n", true, true, 0,
       "ERROR READING DATA FILE READ_Probe", "READ_Probe\nseries.csv, line 1: column 1 holds no sample time"},
      {"done\n", true, true, 1, "  probe.cvt: done", nullptr},
  };
  write_text(system_folder() + "probe_output.dat", testing_shell::kSeriesNative);
  for (const verdict_case& c : cases) {
    SCOPED_TRACE(std::string(c.status ? c.status : "untouched") + (c.menu ? " menu" : " command"));
    std::filesystem::remove(system_folder() + "probe_status.txt");
    if (c.status) write_text(system_folder() + "probe_status.txt", c.status);
    if (!c.output) std::filesystem::remove(system_folder() + "probe_output.dat");
    clear_question_record();
    if (c.box) queue_box_answer(kAnswerYes);
    const int sets = DATA_SET_COUNT();
    const int answer =
        c.menu ? offer_item(READ_DATA_FILE, kProbeImportItem) : offer_command(READ_DATA_FILE, "READ_Probe", "");
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(DATA_SET_COUNT(), sets + c.answer);
    const std::string output = read_lines(system_folder() + "probe_parameters.txt").at(5);
    std::string line = c.log_line;
    if (line.find("<output>") != std::string::npos) line.replace(line.find("<output>"), 8, output);
    EXPECT_TRUE(logged(line)) << line;
    EXPECT_EQ(asked_questions().size(), c.box ? 2u : 0u);
    if (c.box) {
      EXPECT_EQ(asked_questions(), (std::vector<std::string>{"Could Not Read The Data File", c.box}));
    }
    if (c.answer == 1) {
      EXPECT_EQ(DATA_SET_FILE_NAME(DATA_SET_COUNT()), output);  // no file question: the output names the set
      EXPECT_FALSE(file_exists(output));
    }
    if (!c.output) write_text(system_folder() + "probe_output.dat", testing_shell::kSeriesNative);
  }
}

TEST_F(ConverterTest, MenuFormAsksInDialogsAndRecordsTheAnswers) {
  write_text(data_file("series.csv"), kSeriesText);
  queue_file_answer(data_file("series.csv"));
  Event idle;
  idle.kind = kEventTimer;
  idle.value1 = 1;
  post_event(idle);  // passed over: only the dialog's buttons answer
  press({1, 1, 1, 1, 1, 1, 1});
  EXPECT_EQ(offer_item(READ_DATA_FILE, kTextImportItem), 1);
  EXPECT_EQ(asked_questions(), (std::vector<std::string>{"Select a delimited text file (comma, semicolon or TAB)",
                                                         WORKING_FOLDER() + "*.csv"}));
  EXPECT_EQ(new_command_lines(), (std::vector<std::string>{"READ_Text", data_file("series.csv"), "0", "1", "1", "2",
                                                           "3", "0", "1.000000000", "<EOF>"}));
  ASSERT_EQ(DATA_SET_COUNT(), 1);
  EXPECT_EQ(DATA_SET_HANDLE(1), "series.csv");
  EXPECT_EQ(points_of(1)[2].DY, 0.474f);
  EXPECT_EQ(points_of(1)[2].REPS, 1);
  EXPECT_FALSE(dialog_loaded(102));
}

TEST_F(ConverterTest, NumberAnswersAreRecordedAsWholeNumbersAndTenDigitReals) {
  press({1, 1, 1});
  queue_box_answer(kAnswerYes);  // the probe leaves its status file alone: the import fails
  EXPECT_EQ(offer_item(READ_DATA_FILE, kAskerImportItem), 0);
  EXPECT_EQ(new_command_lines(),
            (std::vector<std::string>{"READ_Asker", "7", "2.500000000", "2.5000000000E+11", "<EOF>"}));
  const std::vector<std::string> parameters = read_lines(system_folder() + "probe_parameters.txt");
  EXPECT_EQ(std::vector<std::string>(parameters.begin() + 6, parameters.end()),
            (std::vector<std::string>{"7", "2.500000000", "2.5000000000E+11", "<EOF>"}));
}

TEST_F(ConverterTest, CancelInTheSecondIntegerDialogRunsNothingAndRecordsNothing) {
  write_text(data_file("series.csv"), kSeriesText);
  queue_file_answer(data_file("series.csv"));
  press({1, 2});
  int type = kEventMenuSelect;
  Event message;
  message.kind = kEventMenuSelect;
  message.value1 = kTextImportItem;
  std::string no_command;
  EXPECT_EQ(READ_DATA_FILE(type, message, no_command), 0);
  // The handlers after the reader see the menu item, not the dialog's Cancel button.
  EXPECT_EQ(type, kEventMenuSelect);
  EXPECT_EQ(message.value1, kTextImportItem);
  EXPECT_TRUE(new_command_lines().empty());
  EXPECT_EQ(new_log_lines(), std::vector<std::string>{"READ_Text"});
  EXPECT_EQ(DATA_SET_COUNT(), 0);
  EXPECT_FALSE(dialog_loaded(102));

  // Cancel in the file dialog.
  queue_file_answer("");
  EXPECT_EQ(offer_item(READ_DATA_FILE, kTextImportItem), 0);
  EXPECT_TRUE(new_command_lines().empty());
}

TEST_F(ConverterTest, WholeWordsChooseTheConverter) {
  const std::pair<const char*, const char*> cases[] = {
      {"READ_ABCD", "READ_ABCD"}, {"read_abc", "READ_ABC"}, {"READ_ABC x", "READ_ABC"}, {"Read_Abcd\tx", "READ_ABCD"}};
  for (const auto& [command, logged_command] : cases) {
    const std::size_t before = session.log_lines().size();
    queue_box_answer(kAnswerYes);  // the probe converter writes nothing: the import fails
    offer_command(READ_DATA_FILE, command, "");
    EXPECT_EQ(session.log_lines().at(before), logged_command) << command;
  }
  std::string longer = "READ_ABCDE";
  int type = kEventCommandLine;
  Event message;
  EXPECT_EQ(READ_DATA_FILE(type, message, longer), 0);
}

// A workbook that openpyxl writes, chosen in the file question, is read
// through the workbook converter, and so is its replay.
TEST_F(ConverterTest, WorkbookIsConvertedBeforeTheConverterRuns) {
  std::filesystem::copy_file(std::string(TERVALIX_BIN_DIR) + "/system/xls_csv.py", system_folder() + "xls_csv.py");
  DETECT_EXCEL();
  ASSERT_EQ(EXCEL_PRESENT(), 1);
  const std::string workbook = data_file("Series One.XLSX");
  write_text(session.file("make_workbook.py"),
             "import sys, openpyxl\n"
             "book = openpyxl.Workbook()\n"
             "rows = [('time', 'conc', 'sd'), (0, 2.0, 0.2), (10, 2.3, 0.215), (20, 7.48, 0.474), (30, 6.48, 0.424),\n"
             "        (40, 6.23, 0.412)]\n"
             "for row in rows:\n"
             "    book.active.append(row)\n"
             "book.save(sys.argv[1])\n");
  ProcessRequest request;
  request.arguments = {"/usr/bin/python3", session.file("make_workbook.py").string(), workbook};
  ASSERT_EQ(run_program(request).exit_code, 0);

  queue_file_answer(workbook);
  press({1, 1, 1, 1, 1, 1, 1});
  EXPECT_EQ(offer_item(READ_DATA_FILE, kTextImportItem), 1);
  ASSERT_EQ(DATA_SET_COUNT(), 1);
  EXPECT_EQ(DATA_SET_FILE_NAME(1), workbook);
  EXPECT_EQ(DATA_SET_HANDLE(1), "Series One.XLSX");
  ASSERT_EQ(points_of(1).size(), 5u);
  EXPECT_EQ(points_of(1)[1].Y, 2.3f);
  // The history names the workbook itself, and its replay converts it again.
  const std::vector<std::string> recorded = new_command_lines();
  EXPECT_EQ(recorded,
            (std::vector<std::string>{"READ_Text", workbook, "0", "1", "1", "2", "3", "0", "1.000000000", "<EOF>"}));
  EXPECT_EQ(offer_command(READ_DATA_FILE, "READ_Text", "Series One.XLSX\n0\n1\n1\n2\n3\n0\n1.000000000\n<EOF>\n"), 1);
  ASSERT_EQ(DATA_SET_COUNT(), 2);
  EXPECT_EQ(DATA_SET_HANDLE(2), "Series One.XLSX");
  expect_same_points(points_of(2), points_of(1));

  // A workbook that cannot be converted ends the import before the converter runs.
  write_text(data_file("broken.xlsx"), "not a workbook");
  queue_file_answer(data_file("broken.xlsx"));
  queue_box_answer(kAnswerYes);
  const std::size_t recorded_before = session.command_lines().size();
  EXPECT_EQ(offer_item(READ_DATA_FILE, kTextImportItem), 0);
  EXPECT_EQ(session.command_lines().size(), recorded_before);
  EXPECT_EQ(DATA_SET_COUNT(), 2);
  EXPECT_EQ(asked_questions().at(asked_questions().size() - 2), "Could Not Read The Data File");
  EXPECT_EQ(session_folder(), WORKING_FOLDER());
}

}  // namespace
}  // namespace tervalix
