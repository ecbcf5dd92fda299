// The workbook converter on a workbook of the older binary kind (.xls) and on
// .xlsx workbooks of both date systems and with formula cells, run as the
// import runs it: an argument file naming the result file, the workbook and
// the text file to write.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/scratch_root.h"
#include "support/test_files.h"

namespace tervalix {
namespace {

using testing_support::read_lines;
using testing_support::write_text;

// Runs Python with the arguments in the folder (a script making workbooks
// with openpyxl, the converter); returns its exit status.
int python_status(const std::string& folder, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "/usr/bin/python3");
  ProcessRequest request;
  request.arguments = arguments;
  request.working_folder = folder;
  request.time_limit_seconds = 120;
  return run_program(request).exit_code;
}

// The lines of the text file the converter writes of the workbook, in the
// folder; none when it fails.
std::vector<std::string> converted(const std::string& folder, const std::string& workbook) {
  write_text(folder + "arguments.tmp", folder + "result.tmp\n" + workbook + "\n" + folder + "converted.csv\n");
  if (python_status(folder, {std::string(TERVALIX_BIN_DIR) + "/system/xls_csv.py", "arguments.tmp"}) != 0) return {};
  EXPECT_EQ(read_lines(folder + "result.tmp").at(0), "OK") << workbook;
  return read_lines(folder + "converted.csv");
}

// razevir_samples.xls holds, on its first sheet, a heading row and two
// samples: whole times, a concentration of 2.5 and one of 3 (a whole number
// that the workbook keeps as a float), an empty uncertainty cell, and the
// time of drawing as a date cell (with and without a time of day). The
// converter writes whole numbers without a fraction, dates as ISO texts and
// an empty cell as an empty field. (The file was saved as "Excel 97" by
// LibreOffice from a workbook that openpyxl wrote with these cells.)
TEST(XlsWorkbook, DatesWholeNumbersAndEmptyCellsAreWrittenAsTheirTexts) {
  testing_support::scratch_root scratch;
  EXPECT_EQ(converted(scratch.folder(), std::string(TERVALIX_TEST_DIR) + "/workbooks/razevir_samples.xls"),
            (std::vector<std::string>{"time,conc,sd,drawn", "0,2.5,,2026-12-16T00:00:00",
                                      "10,3,0.25,2026-12-16T08:30:00"}));
}

// A date cell of an .xlsx workbook counts its days from the workbook's own
// epoch: 2026-12-16 06:00 is day 46372.25 in the 1900 date system and day
// 44910.25 in the 1904 one (the workbook says date1904). openpyxl writes each
// workbook with the day number in a date-formatted cell.
TEST(XlsWorkbook, XlsxDatesCountFromTheWorkbooksOwnEpoch) {
  const struct {
    const char* epoch;  // openpyxl's name of the date system
    const char* day;
  } rows[] = {{"CALENDAR_WINDOWS_1900", "46372.25"}, {"CALENDAR_MAC_1904", "44910.25"}};
  for (const auto& row : rows) {
    testing_support::scratch_root scratch;
    const std::string folder = scratch.folder();
    write_text(folder + "make_workbook.py",
               "import sys, openpyxl\n"
               "from openpyxl.utils import datetime as dates\n"
               "book = openpyxl.Workbook()\n"
               "book.epoch = getattr(dates, sys.argv[1])\n"
               "book.active.append(('time', 'drawn'))\n"
               "book.active.append((0, float(sys.argv[2])))\n"
               "book.active['B2'].number_format = 'yyyy-mm-dd hh:mm'\n"
               "book.save('samples.xlsx')\n");
    ProcessRequest make;
    make.arguments = {"/usr/bin/python3", folder + "make_workbook.py", row.epoch, row.day};
    make.working_folder = folder;
    make.time_limit_seconds = 120;
    ASSERT_EQ(run_program(make).exit_code, 0) << row.epoch;
    EXPECT_EQ(converted(folder, folder + "samples.xlsx"), (std::vector<std::string>{"time,drawn", "0,2026-12-16T06:00:00"}))
        << row.epoch;
  }
}

// A formula cell of an .xlsx workbook: the converter writes the value the
// workbook stores for it; a formula whose value the workbook does not store
// (openpyxl writes none) is refused, naming the sheet and the cell, rather
// than stopping on the empty text, and leaves no text file behind.
TEST(XlsWorkbook, AFormulaCellGivesItsStoredValueOrIsRefusedByName) {
  testing_support::scratch_root scratch;
  const std::string folder = scratch.folder();
  write_text(folder + "make.py",
             "import sys, zipfile, openpyxl\n"
             "book = openpyxl.Workbook()\n"
             "book.active.title = 'Samples'\n"
             "for row in [('time', 'conc'), (0, 2.0), (10, '=B2*2')]:\n"
             "    book.active.append(row)\n"
             "book.save('uncalculated.xlsx')\n"
             "with zipfile.ZipFile('uncalculated.xlsx') as old, zipfile.ZipFile('calculated.xlsx', 'w') as new:\n"
             "    for item in old.infolist():\n"
             "        part = old.read(item.filename)\n"
             "        if item.filename.endswith('sheet1.xml'):\n"
             "            part = part.replace(b'<f>B2*2</f><v></v>', b'<f>B2*2</f><v>4</v>')\n"
             "            part = part.replace(b'<f>B2*2</f><v />', b'<f>B2*2</f><v>4</v>')\n"
             "        new.writestr(item, part)\n");
  ASSERT_EQ(python_status(folder, {"make.py"}), 0);
  const struct {
    const char* workbook;
    std::vector<std::string> result, text;
  } cases[] = {
      {"calculated.xlsx", {"OK", "sheet: Samples"}, {"time,conc", "0,2", "10,4"}},
      {"uncalculated.xlsx",
       {"ERROR: sheet 'Samples', cell B3 holds a formula whose value the workbook does not store: open the workbook "
        "in a spreadsheet program and save it, so that it stores the values",
        "sheet: Samples"},
       {}},
  };
  for (const auto& c : cases) {
    write_text(folder + "arguments.tmp", folder + "result.tmp\n" + folder + c.workbook + "\n" + folder + "out.csv\n");
    // The converter creates its files anew: those of the run before go first.
    std::filesystem::remove(folder + "result.tmp");
    std::filesystem::remove(folder + "out.csv");
    ASSERT_EQ(python_status(folder, {std::string(TERVALIX_BIN_DIR) + "/system/xls_csv.py", "arguments.tmp"}), 0)
        << c.workbook;
    EXPECT_EQ(read_lines(folder + "result.tmp"), c.result) << c.workbook;
    EXPECT_EQ(read_lines(folder + "out.csv"), c.text) << c.workbook;
  }
}

// The converter reads its argument file's lines to a line feed alone: a
// carriage return inside a line (a workbook named with one) is part of the
// name, so the lines after it cannot be chosen by the name. It creates its
// result and text files as new files: a file or a link that has their name
// is left as it was, whatever becomes of the conversion, and the converter
// removes no file but the text file it created itself.
TEST(XlsWorkbook, TheConverterWritesOnlyFilesItCreatesAndReadsLinesToLineFeeds) {
  testing_support::scratch_root scratch;
  const std::string folder = scratch.folder();
  const std::string workbook = std::string(TERVALIX_TEST_DIR) + "/workbooks/razevir_samples.xls";
  const std::string converter = std::string(TERVALIX_BIN_DIR) + "/system/xls_csv.py";
  const auto run = [&folder, &converter](const std::string& arguments) {
    write_text(folder + "arguments.tmp", arguments);
    ProcessRequest request;
    request.arguments = {"/usr/bin/python3", converter, "arguments.tmp"};
    request.working_folder = folder;
    request.time_limit_seconds = 120;
    return run_program(request).exit_code;
  };
  write_text(folder + "victim.txt", "the user's own file\n");
  // The name's carriage returns stay in the name: no such workbook.
  EXPECT_EQ(run(folder + "result.tmp\r\n" + workbook + "\r" + folder + "victim.txt\r100\rz.xls\r\n" + folder +
                "out.csv\r\n"),
            0);
  ASSERT_FALSE(read_lines(folder + "result.tmp").empty());
  EXPECT_EQ(read_lines(folder + "result.tmp").front().rfind("ERROR: ", 0), 0u);
  EXPECT_EQ(testing_support::read_text(folder + "victim.txt"), "the user's own file\n");
  EXPECT_FALSE(std::filesystem::exists(folder + "out.csv"));
  // Windows line ends end the lines as line feeds do.
  std::filesystem::remove(folder + "result.tmp");
  EXPECT_EQ(run(folder + "result.tmp\r\n" + workbook + "\r\n" + folder + "out.csv\r\n"), 0);
  EXPECT_EQ(read_lines(folder + "result.tmp").at(0), "OK");
  EXPECT_EQ(read_lines(folder + "out.csv").size(), 3u);
  // A text file or a link at its name is never written through nor removed,
  // whether the workbook converts or fails.
  std::filesystem::create_symlink(folder + "victim.txt", folder + "link.csv");
  for (const std::string& text_file : {folder + "victim.txt", folder + "link.csv"}) {
    for (const std::string& book : {workbook, folder + "missing.xlsx"}) {
      std::filesystem::remove(folder + "result.tmp");
      EXPECT_EQ(run(folder + "result.tmp\n" + book + "\n" + text_file + "\n"), 0);
      EXPECT_EQ(read_lines(folder + "result.tmp").at(0).rfind("ERROR: ", 0), 0u) << text_file << " " << book;
      EXPECT_EQ(testing_support::read_text(folder + "victim.txt"), "the user's own file\n");
      EXPECT_TRUE(std::filesystem::is_symlink(folder + "link.csv"));
    }
  }
  // A result file or a link at its name: the converter stops, writing nothing.
  for (const std::string& result_file : {folder + "victim.txt", folder + "link.csv"}) {
    std::filesystem::remove(folder + "fresh.csv");
    EXPECT_EQ(run(result_file + "\n" + workbook + "\n" + folder + "fresh.csv\n"), 1);
    EXPECT_EQ(testing_support::read_text(folder + "victim.txt"), "the user's own file\n");
    EXPECT_FALSE(std::filesystem::exists(folder + "fresh.csv"));
  }
}

// Cells of another kind where the program wants numbers: a Boolean cell is
// written as TRUE or FALSE and an error cell as its error, which the
// program's reader refuses by their cell; the result file names the sheet.
TEST(XlsWorkbook, BooleanAndErrorCellsAreWrittenAsTheirWords) {
  testing_support::scratch_root scratch;
  const std::string folder = scratch.folder();
  write_text(folder + "make.py",
             "import openpyxl\n"
             "book = openpyxl.Workbook()\n"
             "book.active.title = 'Data\\nsheet'\n"
             "for row in [('time', 'conc'), (0, True), (10, False), (20, '#DIV/0!'), (30, '#N/A')]:\n"
             "    book.active.append(row)\n"
             "book.save('kinds.xlsx')\n");
  ASSERT_EQ(python_status(folder, {"make.py"}), 0);
  EXPECT_EQ(converted(folder, folder + "kinds.xlsx"),
            (std::vector<std::string>{"time,conc", "0,TRUE", "10,FALSE", "20,#DIV/0!", "30,#N/A"}));
  EXPECT_EQ(read_lines(folder + "result.tmp"), (std::vector<std::string>{"OK", "sheet: Data?sheet"}));
}

}  // namespace
}  // namespace tervalix
