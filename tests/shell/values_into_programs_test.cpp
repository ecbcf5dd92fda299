// Names and values on their way into files and lines other programs read:
// converter parameter files, the workbook converter's argument file, batch
// job files, template lines of every kind, DOS lines. A name with a line end,
// NUL or other control character is refused there, naming the line, and the
// file that would hold it is never written; files with Windows line ends
// still read. Option-shaped values stay out of DOS lines while negative
// numbers go in. Workbook cells of another kind are refused by their cell.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "converter_fixture.h"
#include "data/converter_runner.h"
#include "data/converter_workbook.h"
#include "platform/process.h"
#include "numeric_text/bounded_lines.h"
#include "numeric_text/line_filler.h"
#include "session/session_start.h"
#include "shell/batch_queue.h"
#include "shell/batch_queue_handoff.h"
#include "shell/command_interpreter.h"
#include "shell/file_name_fields.h"
#include "shell/file_system_commands.h"

// Helpers in a namespace of this file's own: a unity build compiles the
// suite's files together.
namespace tervalix {
namespace values_into_programs_test {

using testing_shell::ConverterTest;
using testing_shell::kSeriesText;
using testing_shell::write_text;
namespace fs = std::filesystem;

constexpr int kTextImportItem = 25901;

// Whether any of the lines holds the text.
bool contains_text(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// The characters that end a line for some reader: each in a name.
struct line_end_row {
  const char* name;
  std::string text;
  const char* words;  // as the refusal names the first of them
};

const line_end_row kLineEnds[] = {
    {"CR", "\r", "a carriage return"},
    {"LF", "\n", "a line feed"},
    {"CR LF", "\r\n", "a carriage return"},
    {"NUL", std::string(1, '\0'), "a NUL"},
};

// The attack of the workbook name: a carriage return (or another line end)
// in it would give the converter's argument file more lines, of the name's
// choosing: the text file to write and the limit.
std::string hostile_workbook_name(const std::string& folder, const std::string& line_end) {
  return folder + "good.xlsx" + line_end + folder + "pwned.txt" + line_end + "100000" + line_end + "z.xlsx";
}

class ValuesIntoPrograms : public ConverterTest {
 protected:
  void install_workbook_converter() {
    fs::copy_file(std::string(TERVALIX_BIN_DIR) + "/system/xls_csv.py", system_folder() + "xls_csv.py",
                  fs::copy_options::overwrite_existing);
    DETECT_EXCEL();
    ASSERT_EQ(EXCEL_PRESENT(), 1);
  }

  // Writes a workbook with openpyxl: rows of Python values.
  void make_workbook(const std::string& path, const std::string& rows, const std::string& sheet = "Samples") {
    write_text(session.file("make_workbook.py"),
               "import sys, openpyxl\n"
               "book = openpyxl.Workbook()\n"
               "book.active.title = sys.argv[2]\n"
               "for row in " + rows + ":\n"
               "    book.active.append(row)\n"
               "book.save(sys.argv[1])\n");
    ProcessRequest request;
    request.arguments = {"/usr/bin/python3", session.file("make_workbook.py").string(), path, sheet};
    request.time_limit_seconds = 120;
    ASSERT_EQ(run_program(request).exit_code, 0);
  }

  // Imports through the menu form with the file chosen; true when a set was read.
  bool import_chosen(const std::string& name) {
    const int sets = DATA_SET_COUNT();
    queue_file_answer(name);
    press({1, 1, 1, 1, 1, 1, 1});
    queue_box_answer(kAnswerYes);
    offer_item(READ_DATA_FILE, kTextImportItem);
    return DATA_SET_COUNT() > sets;
  }
};

// A name holding a line end, NUL or other control character reaches neither
// the workbook converter's argument file nor a converter's parameter file:
// the filler refuses it with a message naming the line, no such file is
// written, nothing is recorded, no converter runs, and no file is made at the
// path the name would have chosen; a victim file stays as it was. (A name
// chosen in a file dialog is refused before, by the session's name gate.)
TEST_F(ValuesIntoPrograms, NamesWithLineEndsReachNoConverterFile) {
  install_workbook_converter();
  const std::string folder = WORKING_FOLDER();
  make_workbook(folder + "good.xlsx",
                "[('time', 'conc', 'sd'), (0, 2.0, 0.2), (10, 2.3, 0.2), (20, 7.5, 0.4), (30, 6.5, 0.4)]");
  write_text(folder + "pwned.txt", "the user's own file\n");
  write_text(data_file("series.csv"), kSeriesText);
  for (const line_end_row& row : kLineEnds) {
    SCOPED_TRACE(row.name);
    const std::size_t recorded = session.command_lines().size();
    const std::size_t temp_files = files_in_temp();
    // The workbook converter's argument file.
    std::string failure;
    EXPECT_EQ(CONVERT_WORKBOOK(hostile_workbook_name(folder, row.text), &failure), "");
    EXPECT_EQ(failure.rfind("line 2 (the workbook \"", 0), 0u) << failure;
    EXPECT_NE(failure.find(std::string("of the workbook converter's argument file ")), std::string::npos) << failure;
    EXPECT_NE(failure.find(std::string("would hold ") + row.words), std::string::npos) << failure;
    EXPECT_TRUE(contains_text(new_log_lines(), "WORKBOOK CONVERSION REFUSED: line 2 (the workbook \""));
    // A converter's parameter file: an answer, and a working folder.
    for (const std::size_t line : {std::size_t{7}, std::size_t{2}}) {
      converter_scratch scratch = PREPARE_CONVERTER_SCRATCH(".tmp");
      if (line == 7) scratch.parameter_lines.push_back("series.csv" + row.text + "pwned.txt");
      else scratch.parameter_lines[1] += row.text + "pwned.txt";
      std::string refusal;
      EXPECT_FALSE(WRITE_CONVERTER_PARAMETER_FILE(scratch, &refusal));
      EXPECT_EQ(refusal.rfind("line " + std::to_string(line) + (line == 7 ? " (an answer \"" : " (the working folder \""),
                              0),
                0u)
          << refusal;
      EXPECT_NE(refusal.find(std::string("would hold ") + row.words), std::string::npos) << refusal;
      EXPECT_FALSE(fs::exists(TEMP_FOLDER() + scratch.parameter_name));
      DELETE_CONVERTER_SCRATCH(scratch);
    }
    // Chosen in the dialog: the session's name gate refuses it first.
    EXPECT_FALSE(import_chosen(hostile_workbook_name(folder, row.text)));
    EXPECT_TRUE(testing_shell::contains(asked_questions(), "Name Refused"));
    EXPECT_EQ(session.command_lines().size(), recorded);
    EXPECT_EQ(testing_support::read_text(folder + "pwned.txt"), "the user's own file\n");
    EXPECT_FALSE(fs::exists(folder + "z.xlsx"));
    EXPECT_LE(files_in_temp(), temp_files + 3);  // the scratch names entered, no file written at them
  }
  // The same names from a command file (where only a line feed cannot
  // stand): the import is refused naming the line, and nothing is recorded.
  for (const line_end_row& row : kLineEnds) {
    if (row.text.find('\n') != std::string::npos) continue;
    SCOPED_TRACE(row.name);
    const std::size_t recorded = session.command_lines().size();
    queue_box_answer(kAnswerYes);  // the box that ends the run after a failed read
    EXPECT_EQ(offer_command(READ_DATA_FILE, "READ_Text", hostile_workbook_name(folder, row.text) + "\n0\n<EOF>\n"), 0);
    EXPECT_TRUE(contains_text(new_log_lines(), "WORKBOOK CONVERSION REFUSED: line 2 (the workbook \""));
    queue_box_answer(kAnswerYes);
    EXPECT_EQ(offer_command(READ_DATA_FILE, "READ_Text", "series.csv" + row.text + "X\n0\n<EOF>\n"), 0);
    EXPECT_TRUE(contains_text(new_log_lines(), "CONVERSION REFUSED: line 7 (an answer \"series.csv?X\")"));
    EXPECT_EQ(session.command_lines().size(), recorded + 2);  // the two "!cmd file = " lines
    EXPECT_EQ(testing_support::read_text(folder + "pwned.txt"), "the user's own file\n");
    // The messages show the name masked: the log and a box stay on their lines.
    for (const std::string& line : new_log_lines()) EXPECT_EQ(unsafe_line_character(line), std::string::npos) << line;
  }
  // With Windows line ends a command file's answers read as they are.
  EXPECT_EQ(offer_command(READ_DATA_FILE, "READ_Text", "series.csv\r\n0\r\n1\r\n1\r\n2\r\n3\r\n0\r\n<EOF>\r\n"), 1);
  EXPECT_EQ(offer_command(READ_DATA_FILE, "READ_Text", "good.xlsx\r\n0\r\n1\r\n1\r\n2\r\n3\r\n0\r\n<EOF>\r\n"), 1);
  EXPECT_EQ(DATA_SET_HANDLE(CURRENT_DATA_SET()), "good.xlsx");
}

// Every line of a batch job's files passes the filler: a value with a line
// end, NUL or other control character in a template line of any kind (a
// READ_Text answer, a DOS line, a data file name) makes no job, and the
// refusal names the job file's line and the template line it came from; the
// queue job file and the job list refuse such names too.
TEST_F(ValuesIntoPrograms, NamesWithLineEndsMakeNoJobFile) {
  const std::vector<std::string> templates[] = {
      {"READ_Text", "%1", "0", "<EOF>"}, {"DOS tar -cf out.tar %1 seed.txt"}, {"READ_NATIVE %~dpnx1"}, {"%1"},
  };
  for (const line_end_row& row : kLineEnds) {
    for (const auto& lines_of_template : templates) {
      SCOPED_TRACE(std::string(row.name) + " into " + lines_of_template.front());
      parameter_fields fields;
      fields[0] = "good.xlsx" + row.text + "/tmp/pwned.txt" + row.text + "100000";
      std::string job_log = "/r/temp/LOG.log";
      bool template_names_log = false;
      std::string refusal;
      EXPECT_TRUE(job_command_lines(lines_of_template, fields, true, job_log, template_names_log, &refusal).empty());
      const std::size_t place = lines_of_template.size() > 1 ? 2 : 1;
      EXPECT_EQ(refusal.rfind("line " + std::to_string(place) + " (filled from template line " + std::to_string(place),
                              0),
                0u)
          << refusal;
      EXPECT_NE(refusal.find(std::string("of the job command file would hold ") + row.words), std::string::npos)
          << refusal;
    }
    line_filler queue_job("the queue job file");
    EXPECT_FALSE(queue_job.add(queue_job_file_lines("BQ" + row.text + ".bat", "tervalix")));
    line_filler program("the queue job file");
    EXPECT_FALSE(program.add(queue_job_file_lines("BQ.bat", "tervalix" + row.text)));
    EXPECT_NE(line_refusal(job_list_line("BQ" + row.text + "_.bat"), 1, "a job", "the job list"), "");
  }
  // Plain values make their jobs.
  parameter_fields plain;
  plain[0] = "b c.xlsx";
  std::string job_log = "/r/temp/LOG.log";
  bool template_names_log = false;
  std::string refusal = "not cleared";
  EXPECT_EQ(job_command_lines({"READ_Text", "%1", "<EOF>"}, plain, true, job_log, template_names_log, &refusal),
            (std::vector<std::string>{"READ_Text", "b c.xlsx", "<EOF>", "SAVE_AS_LOG /r/temp/LOG.log", "EXIT",
                                      "EXIT", "EXIT", "EXIT", "EXIT"}));
  EXPECT_EQ(refusal, "");
}

// A DOS line is a line the shell reads: one holding a line end, NUL or other
// control character (from a command file someone else wrote) runs nothing,
// and the log names it.
TEST_F(ValuesIntoPrograms, ADosLineWithALineEndRunsNothing) {
  const std::string folder = session.file("dos").string() + "/";
  fs::create_directories(folder);
  for (const line_end_row& row : kLineEnds) {
    SCOPED_TRACE(row.name);
    std::string command = "DOS touch " + folder + "A" + row.text + "touch " + folder + "PAYLOAD";
    int type = kEventCommandLine;
    Event message;
    EXPECT_EQ(COPY_DELETE_COMMAND(type, message, command), 1);
    EXPECT_FALSE(fs::exists(folder + "PAYLOAD"));
    EXPECT_TRUE(contains_text(new_log_lines(), std::string("DOS: line 1 (the DOS command \"touch ")));
    EXPECT_TRUE(contains_text(new_log_lines(), std::string("would hold ") + row.words));
  }
}

// A value shaped as an option stays out of a DOS line whatever the template
// does with it (the tool would take it as an option even as one quoted
// word), and the log names it; a negative number is a value and goes in.
// The DOS lines that are made run without making the payload's file.
TEST_F(ValuesIntoPrograms, OptionShapedValuesStayOutOfDosLinesNegativeNumbersGoIn) {
  const std::string folder = session.file("run").string() + "/";
  fs::create_directories(folder);
  write_text(folder + "seed.txt", "seed\n");
  const char* templates[] = {
      "DOS tar -cf out.tar %1 seed.txt",
      "DOS git ls-remote %1 .",
      "DOS echo %1 > echoed.txt",
      "DOS sort \"%1\" seed.txt",
      "DOS ls '%~nx1'",
  };
  const char* options[] = {"--use-compress-program=touch PAYLOAD", "--upload-pack=touch PAYLOAD", "-x",
                           "--checkpoint-action=exec=touch PAYLOAD", "-e5", "--", "-oPAYLOAD"};
  const auto run_job = [&folder](const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      if (!starts_with_keyword(line, "DOS")) continue;
      ProcessRequest request;
      request.arguments = {"/bin/sh", "-c", line.substr(4)};
      request.working_folder = folder;
      request.time_limit_seconds = 20;
      run_program(request);
    }
  };
  for (const char* template_line : templates) {
    for (const char* value : options) {
      SCOPED_TRACE(std::string(template_line) + " with " + value);
      parameter_fields fields;
      fields[0] = value;
      std::string job_log = "/r/temp/LOG.log";
      bool template_names_log = false;
      const auto lines = job_command_lines({template_line}, fields, false, job_log, template_names_log);
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.front(), std::string("! left out: ") + template_line);
      EXPECT_TRUE(testing_shell::contains(
          session.log_lines(), "Queue: the value \"" + std::string(value) +
                                   "\" is shaped as an option (a '-' followed by a letter or by '-'), which the "
                                   "command would take as one; the line is left out: " + template_line));
      run_job(lines);
      EXPECT_FALSE(fs::exists(folder + "PAYLOAD"));
    }
    for (const char* number : {"-0.5", "-1.E35", "-.5", "-2"}) {
      SCOPED_TRACE(std::string(template_line) + " with " + number);
      parameter_fields fields;
      fields[0] = number;
      std::string job_log = "/r/temp/LOG.log";
      bool template_names_log = false;
      const auto lines = job_command_lines({template_line}, fields, false, job_log, template_names_log);
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.front().rfind("DOS ", 0), 0u) << lines.front();
      EXPECT_NE(lines.front().find(number), std::string::npos) << lines.front();
    }
  }
  parameter_fields negative;
  negative[0] = "-1.E35";
  std::string job_log = "/r/temp/LOG.log";
  bool template_names_log = false;
  run_job(job_command_lines({"DOS echo %1 > echoed.txt"}, negative, false, job_log, template_names_log));
  EXPECT_EQ(testing_support::read_text(folder + "echoed.txt"), "-1.E35\n");
}

// A script or job command file named as an option reaches the shell or the
// program instance as a file: the script runs, the instance gets "-@" and
// the file. A program path holding a line end reaches no environment entry.
TEST_F(ValuesIntoPrograms, ScriptsAndJobFilesNamedAsOptionsReachTheirProgramsAsFiles) {
  const std::string folder = session.file("named").string() + "/";
  fs::create_directories(folder);
  for (const std::string name : {"--help.bat", "-x.bat", "-", "--version"}) {
    SCOPED_TRACE(name);
    write_text(folder + name, "echo ran > ran.txt\n");
    fs::remove(folder + "ran.txt");
    EXPECT_EQ(run_command_script(name, folder, false).exit_code, 0);
    EXPECT_EQ(testing_support::read_text(folder + "ran.txt"), "ran\n");
  }
  testing_support::write_script(folder + "instance", "printf '%s\\n' \"$@\" > arguments.txt\n");
  for (const auto& [command_file, given] : {std::pair<std::string, std::string>{"--help.bat", "./--help.bat"},
                                            {"-oX.bat", "./-oX.bat"},
                                            {folder + "-x.bat", folder + "-x.bat"}}) {
    EXPECT_EQ(run_program_instance(folder + "instance", command_file, folder).exit_code, 0);
    EXPECT_EQ(testing_support::read_lines(folder + "arguments.txt"), (std::vector<std::string>{"-@", given}));
  }
  const ProcessResult refused = run_program_instance(folder + "a\nb/tervalix", folder + "job.bat", folder);
  EXPECT_FALSE(refused.started);
  EXPECT_EQ(refused.error, "the environment entry KZW_ARG0 would hold a line feed, which no environment entry may hold");
}

// A job's log ends the batch only with the program's own abort line as the
// program writes it; any other line that holds the words (a value the job
// logs, a comment of its data, a command it could not open) does not.
TEST_F(ValuesIntoPrograms, OnlyTheProgramsOwnAbortLineEndsTheBatch) {
  const struct {
    const char* line;
    bool aborted;
  } rows[] = {
      {"Aborted by the user", true},
      {"Aborted by the user   ", true},
      {"Aborted by the user\r", true},
      {" Aborted by the user", false},
      {"      Aborted by the user", false},
      {"Could not open command file = Aborted by the user", false},
      {"Line 3 of command file /d/job.bat is no command and is skipped: Aborted by the user", false},
      {"READ NATIVE MODE FILE /d/Aborted by the user.dat", false},
      {"Aborted by the user.", false},
      {"aborted by the user", false},
  };
  for (const auto& row : rows) {
    const std::string log = session.file("job.log").string();
    write_text(log, std::string("! LOG file created\nREAD_NATIVE a.dat\n") + row.line + "\nEXIT\n");
    const job_log_reading reading = READ_JOB_LOG(log);
    EXPECT_TRUE(reading.found);
    EXPECT_EQ(reading.aborted, row.aborted) << row.line;
  }
  EXPECT_FALSE(READ_JOB_LOG(session.file("missing.log").string()).found);
  // A log past its bound is refused, naming it and the bound, and unread.
  const std::string big = session.file("big.log").string();
  write_text(big, "Aborted by the user\n");
  fs::resize_file(big, kJobLogBound.most_bytes + 1);
  const job_log_reading past = READ_JOB_LOG(big);
  EXPECT_FALSE(past.aborted);
  EXPECT_EQ(past.refusal, "The job log " + big + " holds more than 67108864 bytes, the bound for job logs");
}

// Workbook cells of another kind where a number is wanted: a Boolean and an
// error cell are refused, the message naming the workbook, the sheet and the
// cell (never the scratch text file, which is gone once the session ends);
// an empty cell stays an empty field (a missing value) and a date stays its
// ISO text, as they were read before: where the import wants a number, the
// message names their cell in the same way.
TEST_F(ValuesIntoPrograms, WorkbookCellsOfAnotherKindAreRefusedByTheirCell) {
  install_workbook_converter();
  const std::string folder = WORKING_FOLDER();
  const struct {
    const char* name;
    const char* rows;
    const char* reason;  // after the workbook's name
  } cases[] = {
      {"boolean", "[('time', 'conc', 'sd'), (0, 2.0, 0.2), (10, True, 0.2)]",
       ", sheet 'Samples', cell B3 holds no concentration"},
      {"false", "[('time', 'conc', 'sd'), (0, False, 0.2), (10, 2.0, 0.2)]",
       ", sheet 'Samples', cell B2 holds no concentration"},
      {"error", "[('time', 'conc', 'sd'), (0, 2.0, 0.2), (10, '#DIV/0!', 0.2)]",
       ", sheet 'Samples', cell B3 holds no concentration"},
      {"error time", "[('time', 'conc', 'sd'), (0, 2.0, 0.2), ('#N/A', 2.1, 0.2)]",
       ", sheet 'Samples', cell A3 holds no sample time"},
      {"date", "[('time', 'conc', 'sd'), (0, 2.0, 0.2), (__import__('datetime').datetime(2026, 12, 16), 2.1, 0.2)]",
       ", sheet 'Samples', cell A3 holds no sample time"},
      {"empty", "[('time', 'conc', 'sd'), (0, 2.0, 0.2), (10, None, 0.2), (20, 2.2, 0.2)]",
       ", sheet 'Samples', cell B3 holds no concentration"},
      {"far cell", "[('time', 'conc', 'sd')] + [(i, 2.0, 0.2) for i in range(40)] + [(50, 2.0, 'x')]",
       ", sheet 'Samples', cell C42 holds no uncertainty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string workbook = folder + c.name + ".xlsx";
    make_workbook(workbook, c.rows);
    EXPECT_FALSE(import_chosen(workbook));
    const std::string reason = workbook + c.reason;
    EXPECT_TRUE(testing_shell::contains(new_log_lines(), "  text_import.cvt: ERROR: " + reason));
    EXPECT_NE(asked_questions().back().find("\n" + reason), std::string::npos) << asked_questions().back();
    for (const std::string& line : new_log_lines()) EXPECT_EQ(line.find(TEMP_FOLDER()), std::string::npos) << line;
  }
}

// The words of a converter's line about a converted workbook's text.
TEST(WorkbookWords, TheTextFileIsNamedAsTheWorkbookAndItsLinesAsCells) {
  const std::string text = "/r/temp/ABCDEFGH.csv";
  const struct {
    const char* line;
    const char* words;
  } rows[] = {
      {"ERROR: /r/temp/ABCDEFGH.csv, line 7: column 2 holds no concentration",
       "ERROR: /d/Book.xlsx, sheet 'Data', cell B7 holds no concentration"},
      {"ERROR: /r/temp/ABCDEFGH.csv, line 12: column 28 holds no uncertainty",
       "ERROR: /d/Book.xlsx, sheet 'Data', cell AB12 holds no uncertainty"},
      {"ERROR: cannot open /r/temp/ABCDEFGH.csv", "ERROR: cannot open /d/Book.xlsx"},
      {"ERROR: /r/temp/ABCDEFGH.csv, line 3 is longer than 1048576 characters",
       "ERROR: /d/Book.xlsx, line 3 is longer than 1048576 characters"},
      {"Converted 5 samples.", "Converted 5 samples."},
  };
  for (const auto& row : rows) EXPECT_EQ(workbook_words(row.line, text, "/d/Book.xlsx", "Data"), row.words);
  EXPECT_EQ(workbook_words("ERROR: /r/temp/ABCDEFGH.csv, line 7: column 1 holds no sample time", text, "/d/B.xlsx", ""),
            "ERROR: /d/B.xlsx, cell A7 holds no sample time");
}

}  // namespace values_into_programs_test
}  // namespace tervalix
