// Writing the current data set through export converters: the command form,
// the menu form's file question, the parameter file and the verdict of the
// status file.
#include <gtest/gtest.h>

#include "converter_fixture.h"
#include "data/native_writer.h"
#include "session/termination.h"

namespace tervalix {
namespace {

using namespace testing_shell;

constexpr int kTextExportItem = 25902;
constexpr int kProbeExportItem = 25904;

TEST_F(ConverterTest, CommandFormWritesTheFileAndRemovesItsScratchFiles) {
  read_native_series();
  const std::size_t temp_files = files_in_temp();
  EXPECT_EQ(offer_command(WRITE_DATA_FILE, "write_text", "out.csv\n2\n0\n<EOF>\nNEXT LINE\n"), 1);
  EXPECT_EQ(read_lines(data_file("out.csv")),
            (std::vector<std::string>{"0.00000000;2.00000000;0.200000003;2", "10.0000000;2.29999995;0.215000004;2",
                                      "20.0000000;7.48000002;0.474000007;1", "30.0000000;6.48000002;0.423999995;2",
                                      "40.0000000;6.23000002;0.412000000;2"}));
  EXPECT_EQ(new_command_lines(), (std::vector<std::string>{"WRITE_Text", "out.csv", "2", "0", "<EOF>"}));
  EXPECT_TRUE(logged("  text_export.cvt: Wrote 5 samples."));
  EXPECT_EQ(NEXT_COMMAND_LINE(), "NEXT LINE");
  EXPECT_EQ(files_in_temp(), temp_files);
}

TEST_F(ConverterTest, ParameterFileAndScratchDataOfAnExport) {
  read_native_series();
  write_text(system_folder() + "probe_status.txt", "written\n");
  EXPECT_EQ(offer_command(WRITE_DATA_FILE, "WRITE_Probe", "x <EOF>\n  12  \n<eof> ends\nNEXT LINE\n"), 1);
  const std::vector<std::string> parameters = read_lines(system_folder() + "probe_parameters.txt");
  ASSERT_EQ(parameters.size(), 8u);  // no "<EOF>" line in an export's parameter file
  EXPECT_EQ(parameters[0], ROOT_FOLDER());
  EXPECT_EQ(parameters[4], session_files().command_file);
  EXPECT_EQ(parameters[6], "x <EOF>");
  EXPECT_EQ(parameters[7], "12");
  EXPECT_EQ(NEXT_COMMAND_LINE(), "NEXT LINE");
  // The converter's input is the current set as a native mode file.
  ASSERT_TRUE(WRITE_NATIVE_DATA_FILE(data_file("expected.dat")));
  EXPECT_EQ(read_text(system_folder() + "probe_input.dat"), read_text(data_file("expected.dat")));
  EXPECT_FALSE(file_exists(parameters[5]));
  EXPECT_FALSE(file_exists(parameters[2]));
  EXPECT_FALSE(logged("WRITE FAILED"));
}

TEST_F(ConverterTest, FailedExportIsReported) {
  read_native_series();
  // Command form: the untouched status file, named in a box (which an
  // unattended run writes to the log and standard error); the run has failed.
  queue_box_answer(kAnswerYes);
  EXPECT_EQ(offer_command(WRITE_DATA_FILE, "WRITE_Probe", ""), 1);
  EXPECT_TRUE(logged("  probe.cvt: Unknown Error"));
  EXPECT_TRUE(logged("WRITE FAILED"));
  EXPECT_EQ(asked_questions(), (std::vector<std::string>{"Could Not Write The Data File", "WRITE_Probe\nUnknown Error"}));
  EXPECT_TRUE(run_failed());

  // Menu form: a box. Its parameter file is a ".bat" name.
  clear_question_record();
  write_text(system_folder() + "probe_status.txt", "ERROR: disk full\n");
  queue_box_answer(kAnswerYes);
  EXPECT_EQ(offer_item(WRITE_DATA_FILE, kProbeExportItem), 1);
  EXPECT_EQ(asked_questions(), (std::vector<std::string>{"Could Not Write The Data File", "WRITE_Probe\ndisk full"}));
  EXPECT_TRUE(logged("ERROR WRITING DATA FILE WRITE_Probe"));
  EXPECT_EQ(new_command_lines(), (std::vector<std::string>{"WRITE_Probe", "<EOF>", "WRITE_Probe", "<EOF>"}));
  const std::vector<std::string> kill = read_lines(session_files().kill_file);
  EXPECT_EQ(kill.at(kill.size() - 2).substr(kill.at(kill.size() - 2).size() - 4), ".bat");
}

TEST_F(ConverterTest, ExportWithoutDataTakesItsAnswersAndWritesNothing) {
  EXPECT_EQ(offer_command(WRITE_DATA_FILE, "WRITE_Text", "out.csv\n1\n<EOF>\nNEXT LINE\n"), 1);
  EXPECT_TRUE(logged("WRITE_Text IGNORED: NO DATA SET IS LOADED"));
  EXPECT_EQ(NEXT_COMMAND_LINE(), "NEXT LINE");
  EXPECT_TRUE(new_command_lines().empty());
  EXPECT_FALSE(file_exists(data_file("out.csv")));
}

TEST_F(ConverterTest, MenuFormOffersTheHandleAsDefaultName) {
  write_text(data_file("subj01.dat"), testing_shell::kSeriesNative);
  int status = 1;
  READ_NATIVE_DATA_FILE(data_file("subj01.dat"), data_file("subj01.dat"), status, 1);
  ASSERT_EQ(status, 0);

  queue_file_answer("");  // cancel: nothing is recorded or run
  EXPECT_EQ(offer_item(WRITE_DATA_FILE, kTextExportItem), 1);
  EXPECT_EQ(asked_questions(), (std::vector<std::string>{"Name of the delimited text output file", "subj01_.csv"}));
  EXPECT_TRUE(new_command_lines().empty());
  EXPECT_FALSE(logged("  text_export.cvt: Wrote 5 samples."));

  queue_file_answer(data_file("chosen.txt"));
  press({1, 1});
  EXPECT_EQ(offer_item(WRITE_DATA_FILE, kTextExportItem), 1);
  EXPECT_EQ(new_command_lines(), (std::vector<std::string>{"WRITE_Text", data_file("chosen.txt"), "1", "1", "<EOF>"}));
  EXPECT_EQ(read_lines(data_file("chosen.txt")).at(0), "Time,Concentration,Uncertainty,Replicates");
}

// A file chosen with a line break in its name would add lines to the
// converter's parameter file and to the history: it is refused before either
// is written and the converter does not run.
TEST_F(ConverterTest, AChosenNameWithALineBreakIsRefusedBeforeTheParameterFile) {
  write_text(data_file("subj01.dat"), testing_shell::kSeriesNative);
  int status = 1;
  READ_NATIVE_DATA_FILE(data_file("subj01.dat"), data_file("subj01.dat"), status, 1);
  ASSERT_EQ(status, 0);
  const std::size_t kill_before = read_lines(session_files().kill_file).size();

  queue_file_answer(data_file("out\nDOS touch M\n.txt"));
  queue_box_answer(kAnswerYes);
  EXPECT_EQ(offer_item(WRITE_DATA_FILE, kTextExportItem), 1);
  EXPECT_EQ(asked_questions().at(2), "Name Refused");
  EXPECT_TRUE(new_command_lines().empty());
  const std::vector<std::string> scratch = since(read_lines(session_files().kill_file), kill_before);
  int parameter_files = 0;
  for (const std::string& name : scratch) {
    if (name.size() < 4 || name.substr(name.size() - 4) != ".bat") continue;
    ++parameter_files;
    EXPECT_FALSE(file_exists(name)) << name;
  }
  EXPECT_EQ(parameter_files, 1);
  EXPECT_FALSE(file_exists(data_file("out\nDOS touch M\n.txt")));
}

// A converter drops the blanks that end an answer's line, so a chosen name
// that ends in one names the file without it: the session log chosen so is
// refused as the log is, and the log keeps what it holds.
TEST_F(ConverterTest, AChosenNameEndingInABlankIsJudgedAsTheConverterReadsIt) {
  write_text(data_file("subj01.dat"), testing_shell::kSeriesNative);
  int status = 1;
  READ_NATIVE_DATA_FILE(data_file("subj01.dat"), data_file("subj01.dat"), status, 1);
  ASSERT_EQ(status, 0);
  const std::string log = session_files().log_file;
  ASSERT_FALSE(log.empty());

  queue_file_answer(log + " ");
  press({1, 1});
  queue_box_answer(kAnswerYes);
  EXPECT_EQ(offer_item(WRITE_DATA_FILE, kTextExportItem), 1);
  EXPECT_TRUE(logged("WRITE_Text REFUSED: " + log + " IS IN USE BY THIS SESSION"));
  EXPECT_NE(read_lines(log).at(0), "Time,Concentration,Uncertainty,Replicates");
}

}  // namespace
}  // namespace tervalix
