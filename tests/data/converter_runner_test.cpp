// The exchange with converter programs: description files, scratch files,
// the run in the system folder, the verdict of the status file, and the
// workbook conversion with its result file.
#include "data/converter_runner.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "data/converter_workbook.h"
#include "data_test_support.h"
#include "platform/files.h"
#include "platform/process.h"
#include "session/session_start.h"
#include "support/measured_child.h"

namespace tervalix {
namespace {

using data_testing::DataTest;
using testing_support::write_script;

// Each test sets up a small system folder under the fixture's root, calls one step of the
// converter exchange and reads back the files and log lines it leaves. Shell and Python scripts
// stand in for converter programs, so a test can choose the exit code, the status text or the
// result file. The last tests run the real xls_csv.py, first on an ordinary workbook and then on
// oversized ones under memory and processor limits. The fixture adds nothing of its own to
// DataTest.
class ConverterRunnerTest : public DataTest {};

TEST_F(ConverterRunnerTest, DescriptionRecordsMayRunOverLines) {
  // The first record holds four counts, here spread over two lines: the no-questions switch 0,
  // then 2 file questions, 1 integer question and 1 real question. Numbers may be parted by
  // commas, blanks or line ends, while a pattern, title or prompt takes a line of its own.
  write_file("system/conv.ini",
             "0, 2\n 1 1\n"
             "*.abc   \nFirst title\n"
             "*.def\nSecond title\n"
             "7 1\n 20\nHow many?  \n"
             "2.5, 0.5 1e3\nHow much?\n");
  converter_description description;
  // The caller names the program, conv.cvt, and the reader takes the description from conv.ini
  // beside it in the system folder.
  ASSERT_TRUE(READ_CONVERTER_DESCRIPTION("conv.cvt", description));
  EXPECT_EQ(description.file_questions, 2);
  // The questions keep the order of the file: two file questions, then the integer, then the real.
  // The count is asserted because the indexes below would otherwise run past the end.
  ASSERT_EQ(description.questions.size(), 4u);
  EXPECT_EQ(description.questions[0].pattern, "*.abc");
  EXPECT_EQ(description.questions[1].title, "Second title");
  const converter_question& integer = description.questions[2];
  EXPECT_EQ(integer.kind, converter_question::kInteger);
  // The record "7 1 20" gives the default first and then the lowest and highest values, though its
  // last number stands on the next line.
  EXPECT_EQ(integer.value_default, 7);
  EXPECT_EQ(integer.lowest, 1);
  EXPECT_EQ(integer.highest, 20);
  // The prompt has two trailing blanks in the file, which must not reach the question.
  EXPECT_EQ(integer.prompt, "How many?");
  const converter_question& real = description.questions[3];
  EXPECT_EQ(real.kind, converter_question::kReal);
  EXPECT_EQ(real.value_default, 2.5);
  EXPECT_EQ(real.highest, 1000.0);
  EXPECT_EQ(real.prompt, "How much?");
}

TEST_F(ConverterRunnerTest, DescriptionSwitchAndBrokenFiles) {
  // With the switch at 1 the other counts ask for nothing: three times 3 questions are announced,
  // no record follows, and the file still counts as complete.
  write_file("system/quiet.ini", "1 3 3 3\n");
  converter_description description;
  ASSERT_TRUE(READ_CONVERTER_DESCRIPTION("quiet.cvt", description));
  EXPECT_EQ(description.no_questions, 1);
  EXPECT_TRUE(description.questions.empty());

  const std::pair<const char*, const char*> broken[] = {
      {"short.ini", "0 1 1 0\n*.txt\nTitle\n5 1\n"},  // the integer record ends early
      {"word.ini", "0 0 1 0\n5 one 9\nPrompt\n"},     // a word where a number belongs
      {"counts.ini", "0 1\n"},                        // fewer than four counts
  };
  for (const auto& [name, text] : broken) {
    write_file(std::string("system/") + name, text);
    // Dropping the last three characters keeps the dot, so "short.ini" becomes "short." and then
    // "short.cvt".
    const std::string program = std::string(name).substr(0, std::string(name).size() - 3) + "cvt";
    EXPECT_FALSE(READ_CONVERTER_DESCRIPTION(program, description)) << name;
    EXPECT_TRUE(
        log_has("CONVERTER DESCRIPTION FILE " + root() + "system/" + name + " IS MISSING, INCOMPLETE OR NOT READABLE"))
        << name;
  }
  // A description file that does not exist gives the same false as a broken one.
  EXPECT_FALSE(READ_CONVERTER_DESCRIPTION("absent.cvt", description));
}

TEST_F(ConverterRunnerTest, ScratchFilesAreNamedKilledAndListed) {
  const converter_scratch scratch = PREPARE_CONVERTER_SCRATCH(".bat");
  // The status file is filled before any converter runs. A converter that dies without writing its
  // own status therefore leaves "Unknown Error", which COPY_STATUS_TO_LOG judges as an error.
  EXPECT_EQ(testing_support::read_lines(scratch.status_file), std::vector<std::string>{"Unknown Error"});
  // Eight characters of name and the four of ".bat" make 12. The name carries no folder, so
  // TEMP_FOLDER() is put before it wherever the file is opened.
  EXPECT_EQ(scratch.parameter_name.size(), 12u);
  EXPECT_EQ(scratch.parameter_name.substr(8), ".bat");
  // The data file is only named here; nothing has created it yet.
  EXPECT_FALSE(file_exists(scratch.data_file));
  // A converter knows these lines by their position alone, so their order is part of the exchange
  // and may not change without the converters.
  const std::vector<std::string> expected = {
      root(),           WORKING_FOLDER(), scratch.status_file, session_files().log_file, session_files().command_file,
      scratch.data_file};
  EXPECT_EQ(scratch.parameter_lines, expected);
  // The kill file must name all three scratch files as soon as they are prepared, even the
  // parameter file and the data file, which do not exist yet.
  const std::vector<std::string> kill = testing_support::read_lines(session_files().kill_file);
  for (const std::string& name : {scratch.status_file, TEMP_FOLDER() + scratch.parameter_name, scratch.data_file})
    EXPECT_NE(std::find(kill.begin(), kill.end(), name), kill.end()) << name;

  ASSERT_TRUE(WRITE_CONVERTER_PARAMETER_FILE(scratch));
  EXPECT_EQ(testing_support::read_lines(TEMP_FOLDER() + scratch.parameter_name), expected);
  DELETE_CONVERTER_SCRATCH(scratch);
  EXPECT_FALSE(file_exists(scratch.status_file));
  EXPECT_FALSE(file_exists(TEMP_FOLDER() + scratch.parameter_name));
}

TEST_F(ConverterRunnerTest, ConverterRunsInTheSystemFolderWithItsParameterFile) {
  // The script writes to relative names, so its output lands in the system folder only if it was
  // started there. It prints each argument on its own line, so the one-line result below also
  // proves that there was a single argument.
  write_script(root() + "system/echo.cvt", "pwd > ran_in.txt\nprintf '%s\\n' \"$@\" > arguments.txt\n");
  EXPECT_TRUE(RUN_CONVERTER("echo.cvt", "ABCDEFGH.tmp"));
  EXPECT_EQ(testing_support::read_lines(root() + "system/ran_in.txt"), std::vector<std::string>{root() + "system"});
  // The parameter file is given relative to the system folder, hence the step up and down into
  // temp.
  EXPECT_EQ(testing_support::read_lines(root() + "system/arguments.txt"),
            std::vector<std::string>{"../temp/ABCDEFGH.tmp"});

  // A converter that starts but ends with a code other than 0 has failed, and the log gives its
  // full path and the code.
  write_script(root() + "system/fails.cvt", "exit 3\n");
  EXPECT_FALSE(RUN_CONVERTER("fails.cvt", "ABCDEFGH.tmp"));
  EXPECT_TRUE(log_has(root() + "system/fails.cvt ENDED WITH EXIT CODE 3"));
  // A program that is not there is reported by the return value as well.
  EXPECT_FALSE(RUN_CONVERTER("absent.cvt", "ABCDEFGH.tmp"));
}

TEST_F(ConverterRunnerTest, StatusLinesGoToTheLogAndDecide) {
  struct status_case {
    const char* text;
    bool error, aborted;
  };
  // The words are found in any case and on any line, and the two flags are independent: "ABORTED"
  // on one line and "error" on the next set both. Text with neither word is a success.
  const status_case cases[] = {
      {"Unknown Error\n", true, false},       {"Converted 5 samples.\n", false, false},
      {"user aborted it\n", false, true},     {"ABORTED\nsome error here\n", true, true},
      {"first\r\nsecond   \n", false, false},
  };
  for (const status_case& c : cases) {
    const std::string status_file = write_file("temp/status.tmp", c.text);
    const converter_verdict verdict = COPY_STATUS_TO_LOG("conv.cvt", status_file);
    EXPECT_EQ(verdict.error, c.error) << c.text;
    EXPECT_EQ(verdict.aborted, c.aborted) << c.text;
  }
  EXPECT_TRUE(log_has("  conv.cvt: Unknown Error"));
  // This is the second line of the last case, so the copying does not stop after the first line.
  // That line also ends in blanks, and the one before it in a carriage return.
  EXPECT_TRUE(log_has("  conv.cvt: second"));
  // A status file that has vanished counts as an error, never as a quiet success.
  EXPECT_TRUE(COPY_STATUS_TO_LOG("conv.cvt", root() + "temp/missing.tmp").error);
}

TEST(WorkbookName, TheWorkbookExtensionMustEndTheName) {
  // Case and trailing blanks do not matter, but the dot does: "/d/xls" has no extension, and in
  // "b.xls.txt" the workbook extension is not the last one.
  const std::pair<const char*, bool> cases[] = {
      {"/d/Book.XLSX", true},  {"/d/b.xls", true},  {"/d/b.xlsm", true}, {"/d/b.xlsb", true},  {"/d/b.XmL", true},
      {"/d/b.xls.txt", false}, {"/d/b.csv", false}, {"/d/xls", false},   {"/d/b.xls  ", true},
  };
  for (const auto& [name, workbook] : cases) EXPECT_EQ(is_workbook_name(name), workbook) << name;
}

// A stand-in for the workbook converter that writes a given result file.
TEST_F(ConverterRunnerTest, WorkbookResultMustBeginWithOk) {
  // Only the first line decides, after leading blanks and without regard to case. "\nOK\n" fails
  // because its first line is empty, and "NOT OK" because OK does not begin it.
  const std::pair<const char*, bool> cases[] = {
      {"ok\n", true}, {"  OK done\n", true},        {"\nOK\n", false},
      {"", false},    {"ERROR: no sheet\n", false}, {"NOT OK\n", false},
  };
  // The blank in the name checks that the path reaches the converter whole, as one line of its
  // argument file.
  const std::string workbook = write_file("data/Book One.xlsx", "not really a workbook");
  for (const auto& [result, success] : cases) {
    // The wanted result goes through a file of its own, so the script below stays the same for
    // each case and needs no quoting of the text.
    write_file("system/result.txt", result);
    // The argument file's lines are the result file, the workbook and the text file, in that
    // order. The script writes the text file in all cases, so a failure below can come only from
    // the result line.
    write_file("system/xls_csv.py",
               "import sys\n"
               "lines = open(sys.argv[1]).read().split('\\n')\n"
               "assert lines[1].endswith('/data/Book One.xlsx'), lines\n"
               "open(lines[2], 'w').write('1,2\\n')\n"
               "open(lines[0], 'w').write(open('../system/result.txt').read())\n");
    // The return value is the path of the text file, or an empty string when the conversion
    // failed.
    const std::string converted = CONVERT_WORKBOOK(workbook);
    EXPECT_EQ(!converted.empty(), success) << result;
    if (success) {
      EXPECT_EQ(converted.substr(0, TEMP_FOLDER().size()), TEMP_FOLDER());
      EXPECT_EQ(converted.size(), TEMP_FOLDER().size() + 24);  // 20 letters and ".csv"
    }
  }
  EXPECT_TRUE(log_has("WORKBOOK CONVERSION FAILED: " + workbook + " (ERROR: no sheet)"));
}

// The converter's check finds the workbook libraries without importing them
// (an import loads numpy and lxml on every start): a library that cannot be
// imported is still found.
TEST_F(ConverterRunnerTest, WorkbookConverterCheckDoesNotImportTheLibraries) {
  const std::string libraries = root() + "libraries/";
  // Each package raises as soon as its code runs, so a check that imported it would fail.
  for (const char* library : {"openpyxl", "xlrd"})
    write_file(std::string("libraries/") + library + "/__init__.py", "raise ImportError('imported')\n");
  ProcessRequest request;
  request.arguments = {"/usr/bin/python3", std::string(TERVALIX_BIN_DIR) + "/system/xls_csv.py", "--check"};
  // Python searches PYTHONPATH before its installed packages, so these two hide real copies of
  // openpyxl and xlrd on the machine.
  request.environment = {"PYTHONPATH=" + libraries};
  EXPECT_EQ(run_program(request).exit_code, 0);
}

// The real workbook converter on a workbook that openpyxl writes.
TEST_F(ConverterRunnerTest, WorkbookConverterReadsTheFirstSheet) {
  // CONVERT_WORKBOOK runs the converter out of the system folder under the test's root, so the
  // real script has to be copied there before the detection.
  std::filesystem::copy_file(std::string(TERVALIX_BIN_DIR) + "/system/xls_csv.py", root() + "system/xls_csv.py");
  DETECT_EXCEL();
  ASSERT_EQ(EXCEL_PRESENT(), 1);
  const std::string workbook = root() + "data/series.xlsx";
  // The last row has an empty cell between two filled ones, and the second sheet holds text that
  // must not turn up in the result.
  const std::string script = write_file("make_workbook.py",
                                        "import sys, openpyxl\n"
                                        "book = openpyxl.Workbook()\n"
                                        "sheet = book.active\n"
                                        "for row in [('time', 'conc'), (0, 2.5), (10, 3), (20.25, None, 'note')]:\n"
                                        "    sheet.append(row)\n"
                                        "book.create_sheet('second').append(('not', 'read'))\n"
                                        "book.save(sys.argv[1])\n");
  ProcessRequest request;
  request.arguments = {"/usr/bin/python3", script, workbook};
  ASSERT_EQ(run_program(request).exit_code, 0);

  const std::string converted = CONVERT_WORKBOOK(workbook);
  ASSERT_FALSE(converted.empty());
  // The empty cell stays as an empty field, "20.25,,note", while shorter rows are not padded to
  // three fields. Whole numbers are written without a decimal point.
  EXPECT_EQ(testing_support::read_lines(converted),
            (std::vector<std::string>{"time,conc", "0,2.5", "10,3", "20.25,,note"}));

  write_file("data/broken.xlsx", "not a zip file");
  EXPECT_TRUE(CONVERT_WORKBOOK(root() + "data/broken.xlsx").empty());
}

// Workbooks made to exhaust the machine, each converted by the real
// converter under a limit of its address space and its processor time: a
// sheet that declares the largest size a sheet may have, and has an empty
// cell there, but holds three values; values just within and just past the
// rows and columns a sheet may fill; sheets whose XML expands a
// thousandfold; a shared string of a million characters named by a thousand
// cells, in a thousand rows or in one, which would write a gigabyte; and an
// inline string of 400 000 pieces, each written once. Each ends with its
// verdict, none grows past a small peak, and a refused conversion leaves no
// text file. The text a conversion writes is bounded on both sides of its
// limit.
TEST_F(ConverterRunnerTest, HostileWorkbooksAreReadWithinBoundedMemory) {
  // openpyxl makes one plain workbook, and each case copies its parts with the first sheet's XML
  // replaced and a shared string table added. Index 1 names the long string. "shared_row" names it
  // 250 times, within the 256 columns, so that the text limit refuses it: 250 million characters
  // against 33554432. The fixed seed gives the same inline pieces on each run, and their joined
  // text is saved for the comparison below.
  const std::string script = write_file("make_workbooks.py",
                                        "import zipfile, openpyxl\n"
                                        "import random\n"
                                        "book = openpyxl.Workbook()\n"
                                        "book.active.title = 'razevir'\n"
                                                                                "book.save('base.xlsx')\n"
                                        "head = ('<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">'\n"
                                        "        '<dimension ref=\"A1:XFD1048576\"/><sheetData>')\n"
                                        "def row(number, *cells):\n"
                                        "    return '<row r=\"%d\">%s</row>' % (number, ''.join(cells))\n"
                                        "def cell(reference, value):\n"
                                        "    return '<c r=\"%s\"><v>%s</v></c>' % (reference, value)\n"
                                        "random.seed(7)\n"
                                        "pieces = [''.join(random.choice('abcdefgh') for _ in range(4)) for _ in range(400000)]\n"
                                        "sheets = {\n"
                                        "    'declared': row(1, cell('A1', 1), cell('C1', 2.5)) + row(3, cell('B3', 7))\n"
                                        "                + row(1048576, '<c r=\"XFD1048576\" s=\"0\"/>'),\n"
                                        "    'within': row(1, cell('A1', 1)) + row(200000, cell('IV200000', 2)),\n"
                                        "    'past_rows': row(1, cell('A1', 1)) + row(200001, cell('A200001', 2)),\n"
                                        "    'past_columns': row(1, cell('IW1', 1)),\n"
                                        "    'repeated': '<row><c><v>1</v></c></row>' * 2000000,\n"
                                        "    'blank': ' ' * (100 << 20) + row(1, cell('A1', 1)),\n"
                                        "    'shared_rows': ''.join(row(r, '<c t=\"s\"><v>1</v></c>') for r in range(1, 1001)),\n"
                                        "    'shared_row': row(1, '<c t=\"s\"><v>1</v></c>' * 250),\n"
                                        "    'inline': row(1, '<c t=\"inlineStr\"><is>%s</is></c>'\n"
                                        "                  % ''.join('<r><t>%s</t></r>' % p for p in pieces)),\n"
                                        "}\n"
                                        "strings = ('<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">'\n"
                                        "           '<si><t>razevir</t></si><si><t>' + 'r' * 1000000 + '</t></si></sst>')\n"
                                        "relationship = (b'<Relationship Id=\"rId9\" Target=\"sharedStrings.xml\" Type=\"http://schemas.'\n"
                                        "                b'openxmlformats.org/officeDocument/2006/relationships/sharedStrings\"/></Relationships>')\n"
                                        "parts = zipfile.ZipFile('base.xlsx')\n"
                                        "for name, cells in sheets.items():\n"
                                        "    with zipfile.ZipFile(name + '.xlsx', 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as out:\n"
                                        "        for part in parts.namelist():\n"
                                        "            sheet = head + cells + '</sheetData></worksheet>' if part.endswith('sheet1.xml') else None\n"
                                        "            text = parts.read(part)\n"
                                        "            if part == 'xl/_rels/workbook.xml.rels':\n"
                                        "                text = text.replace(b'</Relationships>', relationship)\n"
                                        "            out.writestr(part, sheet or text)\n"
                                        "        out.writestr('xl/sharedStrings.xml', strings)\n"
                                        "open('inline.expected', 'w').write(''.join(pieces) + '\\n')\n");
  const std::string data = root() + "data/";
  testing_support::child_limits limits;
  limits.address_space_bytes = 2L << 30;
  // The script writes to relative names, so it must run in the data folder. The processor limit is
  // set only afterwards and so does not count the time spent on making the workbooks.
  ASSERT_EQ(testing_support::run_program_measured({"/usr/bin/python3", script}, data, limits).exit_code, 0);
  // Joined piece by piece, the inline string takes some 40 s; joined once, a second.
  limits.cpu_seconds = 20;
  const std::string converter = std::string(TERVALIX_BIN_DIR) + "/system/xls_csv.py";

  struct hostile_case {
    const char* workbook;
    const char* verdict;  // the result file's one line
  };
  // "within" puts its last value in IV200000, which is column 256 of row 200000 and on both limits
  // at once. "past_rows" goes one row further, and "past_columns" uses IW, column 257. An @ stands
  // for the workbook's path, which is known only at run time.
  const hostile_case cases[] = {
      {"declared", "OK"},
      {"within", "OK"},
      {"past_rows", "ERROR: sheet 'razevir' has a value beyond 200000 rows or 256 columns (row 200001, column 1)"},
      {"past_columns", "ERROR: sheet 'razevir' has a value beyond 200000 rows or 256 columns (row 1, column 257)"},
      {"repeated", "ERROR: the workbook's part 'xl/worksheets/sheet1.xml' expands more than 100-fold"},
      {"blank", "ERROR: the workbook's part 'xl/worksheets/sheet1.xml' expands more than 100-fold"},
      {"shared_rows", "ERROR: the workbook @ converts to more than 33554432 bytes of text"},
      {"shared_row", "ERROR: the workbook @ converts to more than 33554432 bytes of text"},
      {"inline", "OK"},
  };
  for (const hostile_case& c : cases) {
    const std::string name = c.workbook;
    write_file("data/" + name + ".txt", data + name + ".result\n" + data + name + ".xlsx\n" + data + name + ".csv\n");
    const testing_support::child_outcome outcome =
        testing_support::run_program_measured({"/usr/bin/python3", converter, name + ".txt"}, data, limits);
    // A refusal is a regular end too: the converter exits with 0 and tells the outcome in the
    // result file alone.
    EXPECT_EQ(outcome.exit_code, 0) << name;
    // The bound is 122880 KB, or 120 MB.
    EXPECT_LT(outcome.peak_growth_kb, 120 * 1024) << name;
    std::string verdict = c.verdict;
    if (const auto at = verdict.find('@'); at != std::string::npos) verdict.replace(at, 1, data + name + ".xlsx");
    const std::vector<std::string> result = testing_support::read_lines(data + name + ".result");
    ASSERT_FALSE(result.empty()) << name;
    EXPECT_EQ(result.front(), verdict) << name;
    // The text file must exist after OK and be absent after a refusal, so a partly written one may
    // not stay behind.
    EXPECT_EQ(std::filesystem::exists(data + name + ".csv"), verdict == "OK") << name;
  }
  // Comparing the whole text shows that no piece was lost, doubled or moved.
  EXPECT_EQ(testing_support::read_text(data + "inline.csv"), testing_support::read_text(data + "inline.expected"));
  // The bound, given on the argument file's fourth line: "declared" writes 11 bytes.
  for (const auto& [limit, verdict] :
       {std::pair<const char*, std::string>{
            "10", "ERROR: the workbook " + data + "declared.xlsx converts to more than 10 bytes of text"},
        {"11", "OK"}}) {
    write_file("data/declared.txt",
               data + "declared.result\n" + data + "declared.xlsx\n" + data + "declared.csv\n" + limit + "\n");
    // The converter creates its files anew: those of the run before go first.
    std::filesystem::remove(data + "declared.result");
    // After the refusal at 10 bytes there is no text file to remove; remove then just returns
    // false.
    std::filesystem::remove(data + "declared.csv");
    testing_support::run_program_measured({"/usr/bin/python3", converter, "declared.txt"}, data, limits);
    EXPECT_EQ(testing_support::read_lines(data + "declared.result").at(0), verdict) << limit;
  }
  // This reads the file of the last run, so the limit that passes has to come second in the list
  // above. The missing row 2 becomes an empty line, and the empty cell in row 1048576 writes
  // nothing. With line ends the rows take 7, 1 and 3 bytes, 11 in all.
  EXPECT_EQ(testing_support::read_lines(data + "declared.csv"), (std::vector<std::string>{"1,,2.5", "", ",7"}));
  const std::vector<std::string> within = testing_support::read_lines(data + "within.csv");
  // Only rows 1 and 200000 hold values; the 199998 between them are written as empty lines, so a
  // line's number stays the row's number.
  ASSERT_EQ(within.size(), 200000u);
  // Column 256 has 255 empty fields before it, hence 255 commas and then the value.
  EXPECT_EQ(within.back(), std::string(255, ',') + "2");
}

}  // namespace
}  // namespace tervalix
