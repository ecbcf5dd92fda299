// Files someone else hands a user, run through the real program: included
// files whose lines must not reach an error line, templates and parameter
// files past their bounds or with Windows line ends, a parameter file whose
// value would re-aim the workbook converter, and the test settings that the
// program must not have.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "converter_fixture.h"
#include "platform/process.h"
#include "shell_fixture.h"

// Helpers in a namespace of this file's own: a unity build compiles the
// suite's files together.
namespace tervalix {
namespace outside_files_test {

using namespace testing_shell;
namespace fs = std::filesystem;

const std::string kMarker = "SECRET_MARKER_7Q";

// A scratch root whose program file is a link to the built program, with the
// installed converters, so that batch jobs start from the root as the program
// does.
struct outside_root : converter_root {
  outside_root() { fs::create_symlink(std::string(TERVALIX_BIN_DIR) + "/tervalix", root / "tervalix"); }
  // Runs the data folder's command file; the log (saved as session.log) and
  // standard error come back as lines.
  ProcessResult run_saving(const std::string& command_file) const {
    const ProcessResult result = run_program_file(
        {"-c", "exec \"$0\" -@ \"$1\" 2>\"$2\"", (root / "tervalix").string(), data(command_file).string(),
         data("stderr.txt").string()},
        {"TERVALIX_SEED=1"}, "/bin/sh");
    EXPECT_TRUE(result.started) << result.error;
    EXPECT_FALSE(result.timed_out);
    return result;
  }
  std::vector<std::string> log() const { return read_lines(data("session.log")); }
  std::vector<std::string> errors() const { return read_lines(data("stderr.txt")); }
};

// Included files that begin as data files do (a shell's settings beginning
// with '#', a key=value file beginning with a ';' comment, a CSV of names
// and secrets beginning with a number) are read, and every line of theirs
// that is refused (a directive error, a data line that is no number) is
// named by its file and line in the log and on standard error, quoting
// nothing: the marker in their lines reaches neither. (Their comment lines
// are copied into the log as the original does: the marker is kept out of
// them.)
TEST(OutsideFiles, NoErrorLineQuotesALineOfAnIncludedFile) {
  outside_root program;
  const std::string data = program.data("").string();
  const struct {
    const char* name;
    std::string text;
  } included[] = {
      {"bashrc", "# ~/.bashrc: executed by bash\nexport TOKEN=" + kMarker + "\nalias ll='ls -l " + kMarker + "'\n"},
      {"settings.ini", "; settings\npassword=" + kMarker + "\nuser = alice\n"},
      {"accounts.csv", "12," + kMarker + ",alice\n13,bob," + kMarker + "\n"},
      {"directive.txt", "#" + kMarker + "\n1 2 3\n"},
  };
  for (const auto& file : included) {
    SCOPED_TRACE(file.name);
    write_text(program.data(file.name), file.text);
    write_text(program.data("main.dat"),
               "; a series\n2.0 0.2 0 1 -1.E35 -1.E35 -1.E35\n#include " + std::string(file.name) +
                   "\n3.0 0.2 10 1 -1.E35 -1.E35 -1.E35\n4.0 0.2 20 1 -1.E35 -1.E35 -1.E35\n");
    write_text(program.data("run.bat"), "SAVE_AS_LOG " + data + "session.log\nREAD_NATIVE " + data +
                                            "main.dat\nEXIT\n");
    program.run_saving("run.bat");
    const std::vector<std::string> log = program.log();
    const std::vector<std::string> errors = program.errors();
    ASSERT_FALSE(log.empty());
    bool named = false;
    for (const auto* lines : {&log, &errors}) {
      for (const std::string& line : *lines) {
        EXPECT_EQ(line.find(kMarker), std::string::npos) << line;
        named = named || line.find("line 2 of " + std::string(file.name)) != std::string::npos ||
                line.find("line 1 of " + std::string(file.name)) != std::string::npos;
      }
    }
    EXPECT_TRUE(named) << "no error line names the included file's line";
  }
}

// A template and a parameter file past their bounds are refused before any
// job is made, naming the file and the bound; with Windows line ends they run.
TEST(OutsideFiles, TemplatesAndParameterFilesAreBoundedAndReadWithWindowsLineEnds) {
  outside_root program;
  const std::string data = program.data("").string();
  write_text(program.data("to_csv.tpl"), "READ_NATIVE " + data + "%1\r\nWRITE_CSV " + data + "%~n1.csv\r\n");
  write_text(program.data("crlf.par"), "series.dat\r\n");
  write_text(program.data("run.bat"), "SAVE_AS_LOG " + data + "session.log\r\nQueue\r\n" + data + "to_csv.tpl\r\n" +
                                          data + "crlf.par\r\nEXIT\r\n");
  EXPECT_EQ(program.run_saving("run.bat").exit_code, 0);
  EXPECT_TRUE(fs::exists(program.data("series.csv")));

  {
    std::ofstream blank(program.data("blank.par"), std::ios::binary);
    blank << std::string(100001, '\n');
  }
  // Queues the template with the parameter file; the run fails, naming the
  // file past its bound and the bound.
  const auto expect_refused = [&](const std::string& parameters, const std::string& kind, const std::string& file) {
    write_text(program.data("run.bat"), "SAVE_AS_LOG " + data + "session.log\nQueue\n" + data + "to_csv.tpl\n" +
                                            data + parameters + "\nEXIT\n");
    EXPECT_EQ(program.run_saving("run.bat").exit_code, 1);
    EXPECT_TRUE(contains(program.log(), "The " + kind + " file " + data + file +
                                            " holds more than 8388608 bytes or 100000 lines, the bound for " + kind +
                                            " files"));
  };
  expect_refused("blank.par", "parameter", "blank.par");
  fs::resize_file(program.data("to_csv.tpl"), (8 << 20) + 1);
  expect_refused("crlf.par", "template", "to_csv.tpl");
}

// The attack of the issue: a parameter file places a workbook name holding
// carriage returns into a template's READ_Text line. The job file would hand
// the program that runs it the name, and the workbook converter's argument
// file lines of the name's choosing; the job is not made, the log names the
// line, and the user's file that the name aims at stays as it was.
TEST(OutsideFiles, AParameterValueCannotReAimTheWorkbookConverter) {
  outside_root program;
  const std::string data = program.data("").string();
  write_text(program.data("victim.txt"), "the user's own file\n");
  write_text(program.data("read.tpl"), "READ_Text\n%1\n0\n<EOF>\n");
  write_text(program.data("values.par"),
             "\"good.xlsx\r" + data + "victim.txt\r100000\rz.xlsx\"\n\"a\x1b[2Jb.xlsx\"\nseries.csv\n");
  write_text(program.data("run.bat"), "SAVE_AS_LOG " + data + "session.log\nQueue\n" + data + "read.tpl\n" + data +
                                          "values.par\nEXIT\n");
  program.run_saving("run.bat");
  EXPECT_EQ(read_text(program.data("victim.txt")), "the user's own file\n");
  const std::vector<std::string> log = program.log();
  int refused = 0;
  for (const std::string& line : log) {
    if (line.rfind("   The job of parameter line ", 0) != 0) continue;
    ++refused;
    EXPECT_NE(line.find("is not run: line 2 (filled from template line 2 \""), std::string::npos) << line;
    EXPECT_NE(line.find("of the job command file would hold"), std::string::npos) << line;
  }
  EXPECT_EQ(refused, 2);
}

// The tests' stand-in for a full disk is no part of the program: with its
// setting in the environment, the program writes into that folder as ever.
TEST(OutsideFiles, TheProgramHasNoTestSettingForFailingWrites) {
  outside_root program;
  const std::string data = program.data("").string();
  write_text(program.data("run.bat"), "READ_NATIVE " + data + "series.dat\nWRITE_CSV " + data + "written.csv\nEXIT\n");
  const ProcessResult result = program.run_program_file(
      {"-@", program.data("run.bat").string()}, {"TERVALIX_SEED=1", "TERVALIX_TEST_WRITE_FAILURE=28 " + data});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(fs::exists(program.data("written.csv")));
  // Nor does the program's file hold the setting's name anywhere.
  std::ifstream binary(std::string(TERVALIX_BIN_DIR) + "/tervalix", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(binary)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.find("TERVALIX_TEST_WRITE_FAILURE"), std::string::npos);
}

}  // namespace outside_files_test
}  // namespace tervalix
