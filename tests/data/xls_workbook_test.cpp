// The workbook converter on a workbook of the older binary kind (.xls), run
// as the import runs it: an argument file naming the result file, the
// workbook and the text file to write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/process.h"
#include "support/scratch_root.h"
#include "support/test_files.h"

namespace tervalix {
namespace {

using testing_support::read_lines;
using testing_support::write_text;

// razevir_samples.xls holds, on its first sheet, a heading row and two
// samples: whole times, a concentration of 2.5 and one of 3 (a whole number
// that the workbook keeps as a float), an empty uncertainty cell, and the
// time of drawing as a date cell (with and without a time of day). The
// converter writes whole numbers without a fraction, dates as ISO texts and
// an empty cell as an empty field. (The file was saved as "Excel 97" by
// LibreOffice from a workbook that openpyxl wrote with these cells.)
TEST(XlsWorkbook, DatesWholeNumbersAndEmptyCellsAreWrittenAsTheirTexts) {
  testing_support::scratch_root scratch;
  const std::string folder = scratch.folder();
  write_text(folder + "arguments.tmp", folder + "result.tmp\n" + std::string(TERVALIX_TEST_DIR) +
                                           "/workbooks/razevir_samples.xls\n" + folder + "samples.csv\n");
  ProcessRequest request;
  request.arguments = {"/usr/bin/python3", std::string(TERVALIX_BIN_DIR) + "/system/xls_csv.py", "arguments.tmp"};
  request.working_folder = folder;
  request.time_limit_seconds = 120;
  ASSERT_EQ(run_program(request).exit_code, 0);
  EXPECT_EQ(read_lines(folder + "result.tmp"), std::vector<std::string>{"OK"});
  EXPECT_EQ(read_lines(folder + "samples.csv"), (std::vector<std::string>{"time,conc,sd,drawn",
                                                                          "0,2.5,,2026-12-16T00:00:00",
                                                                          "10,3,0.25,2026-12-16T08:30:00"}));
}

}  // namespace
}  // namespace tervalix
