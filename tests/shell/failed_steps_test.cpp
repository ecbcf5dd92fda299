// The real program, run unattended on command files in which one step fails.
// Every failing step names its cause (on standard error or in the log) and
// makes the exit status 1. A step after which going on would act on other
// data, in another folder or on lines read out of place (a failed read,
// import or conversion, a SELECT of nothing, a failed CD, an analysis whose
// argument lines are refused) ends the run there: nothing is written under
// the name the file gives next. Every other failure is counted while the run
// goes on; a Store after a failed fit stores nothing and the batch goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"
#include "shell_fixture.h"

namespace tervalix {
namespace {

using namespace testing_shell;
using namespace std::string_view_literals;
namespace fs = std::filesystem;

// A scratch root with the example series, the program's converters and
// pulse programs, and files that no reader takes.
struct failing_root : program_root {
  failing_root() {
    const fs::path examples = fs::path(TERVALIX_SOURCE_DIR) / "examples";
    for (const char* name : {"razevir_pulses.dat", "razevir_rhythm.dat", "razevir_response.dat"})
      fs::copy_file(examples / name, data(name));
    fs::copy(fs::path(TERVALIX_BIN_DIR) / "system", root / "system", fs::copy_options::recursive);
    // The root starts as installed: a run of the program from the build's own
    // folder (a benchmark's, a demonstration's) leaves its user's settings there.
    fs::remove(root / "system" / "registry.ini");
    write_text(data("bad.dat"), "2.0 0.2 0 2 0 0 0\n2.1 0.2 ten 2 0 0 0\n2.2 0.2 20 2 0 0 0\n");
    write_text(data("bad.csv"), "0,2.0,0.2,2\n10,x,0.2,2\n20,2.2,0.2,2\n");
  }

  // A workbook whose cell B3 holds a formula without a stored value.
  void write_formula_workbook() const {
    write_text(data("make.py"), "import openpyxl\nbook = openpyxl.Workbook()\n"
                                "for row in [(0, 2.0, 0.2, 2), (10, '=B1*2', 0.2, 2), (20, 2.2, 0.2, 2)]:\n"
                                "    book.active.append(row)\nbook.save('formula.xlsx')\n");
    ProcessRequest request;
    request.arguments = {"/usr/bin/python3", "make.py"};
    request.working_folder = data("").string();
    ASSERT_EQ(run_program(request).exit_code, 0);
  }

  // A pulse program in place of the real one: a shell script.
  void replace_program(const std::string& name, const std::string& script) const {
    const fs::path program = root / "system" / name;
    fs::remove(program);
    write_text(program, "#!/bin/sh\n" + script + "\n");
    fs::permissions(program, fs::perms::owner_all);
  }
};

// How a failed step leaves the run.
enum class run_after { kEnds, kGoesOn };

struct failed_step {
  const char* what;
  std::string_view lines;  // after razevir_pulses is read: the failing step and what it needs
  const char* cause;  // on standard error or in the log
  run_after after;
  void (*prepare)(const failing_root&) = nullptr;
};

// Eleven command files, each calling the next: the eleventh is one too deep.
void write_nested_files(const failing_root& r) {
  for (int level = 1; level <= 11; ++level)
    write_text(r.data("nest" + std::to_string(level) + ".bat"), "@nest" + std::to_string(level + 1) + ".bat\n");
}

// Six razevir samples: too few for runs of four points on each side, and,
// all at one concentration, nothing an entropy or a fit can measure.
void write_short_series(const failing_root& r) {
  std::string rising = "!HANDLE = razevir_six\n";
  std::string flat = "!HANDLE = razevir_flat\n";
  for (int k = 0; k < 6; ++k) {
    const std::string rest = " 0.2 " + std::to_string(10 * k) + " 2 -1.E35 -1.E35 -1.E35\n";
    rising += std::to_string(2.0 + 0.3 * (k % 3)) + rest;
    flat += "2.0" + rest;
  }
  write_text(r.data("razevir_six.dat"), rising);
  write_text(r.data("razevir_flat.dat"), flat);
}

const failed_step kSteps[] = {
    {"a read of a missing file", "READ_NATIVE missing.dat", "The data file missing.dat does not exist.",
     run_after::kEnds},
    {"a read of a bad line", "READ_NATIVE bad.dat", "(line 2 of bad.dat)", run_after::kEnds},
    {"a read that names no file", "READ_NATIVE", "READ_NATIVE: the line names no file", run_after::kEnds},
    {"a read of a name with a control character", "READ_NATIVE razevir\tpulses.dat", "holds a line break or another",
     run_after::kEnds},
    {"a text import", "READ_Text\nbad.csv\n0\n1\n1\n2\n3\n4\n<EOF>", "READ_Text bad.csv: ", run_after::kEnds},
    {"a workbook", "READ_Text\nformula.xlsx\n0\n1\n1\n2\n3\n4\n<EOF>",
     "READ_Text formula.xlsx: ERROR: sheet 'Sheet', cell B2 holds a formula", run_after::kEnds,
     [](const failing_root& r) { r.write_formula_workbook(); }},
    {"a SELECT of no set", "SELECT razevir_morning.dat", "no loaded data set was read from this file",
     run_after::kEnds},
    {"a CD to a missing folder", "CD nowhere", "CD nowhere: the working folder could not be changed",
     run_after::kEnds},
    {"Gantrelo refused", "Algorithm Gantrelo\nCLUSTER_CALCULATE\n0\n2\n2\n2\n0\n45\n4", "# Points for Peak",
     run_after::kEnds},
    {"Deconv refused", "Algorithm Deconv\ndecon_CALCULATE\n0\n0\n0\n0\n0", "decon_CALCULATE refused",
     run_after::kEnds},
    {"Quillotan refused", "Algorithm Quillotan\nDECON_automatic\n5\n1\n0.02\n1\n5\n1\n1\n60", "triage P",
     run_after::kEnds},
    {"Cosine refused",
     "SELECT razevir_rhythm.dat\nAlgorithm Cosine\nCOSINE_CALCULATE\nabc T\n<default> <default>\n"
     "<default> <default>\n<default> <default>\n<default> <default>",
     "COSINE_CALCULATE refused", run_after::kEnds},
    {"Gold's method refused", "Algorithm Gold_Method\nGOLD_PARAMETERS\n9\n<default>\n<default>\n<default>",
     "GOLD_PARAMETERS", run_after::kEnds},
    {"Pulse that cannot start", "Algorithm Pulse\npulse_CALCULATE\n45\n0\n0\n0\n0\n0\n<default>\n3\n1.645\n1.645",
     "COULD NOT START", run_after::kGoesOn, [](const failing_root& r) { fs::remove(r.root / "system" / "pulse"); }},
    {"Pulse2 that crashes", "Algorithm Pulse2\npulse2_CALCULATE\n45\n0\n0\n<default>\n0.95\n0\n1",
     "ENDED WITH EXIT CODE", run_after::kGoesOn,
     [](const failing_root& r) { r.replace_program("pulse2", "kill -SEGV $$"); }},
    {"Pulse4 that writes nothing",
     "Algorithm Pulse4\npulse4_CALCULATE\n<default>\n<default>\n8\n14\n2\n0.999\n0.95\n1\n45\n0\n90",
     "ended without writing its output", run_after::kGoesOn,
     [](const failing_root& r) { r.replace_program("pulse4", "exit 0"); }},
    {"a command file that is missing", "@missing.bat", "Could not open command file = missing.bat",
     run_after::kGoesOn},
    {"command files nested too deep", "@nest1.bat", "command files nest at most 10 deep", run_after::kGoesOn,
     write_nested_files},
    {"a print of a missing file", "print missing.txt", "print missing.txt: the file could not be read",
     run_after::kGoesOn},
    {"LOAD_GRAF of a missing file", "LOAD_GRAF missing.grf", "LOAD_GRAF missing.grf", run_after::kGoesOn},
    {"a bare LOAD_GRAF", "LOAD_GRAF", "LOAD_GRAF names no file", run_after::kGoesOn},
    {"COPY of a missing file", "COPY missing.dat copied.dat", "The file missing.dat does not exist.",
     run_after::kGoesOn},
    {"DEL of a missing file", "DEL missing.dat", "No file matches missing.dat", run_after::kGoesOn},
    {"a spreadsheet refusal", "SPREADSHEET\nSPREADSHEET_AVERAGE\n0\nSPREADSHEET_FINISH",
     "Bin Size Must Be At Least 1", run_after::kGoesOn},
    {"a bare SAVE_GRF_ASCII", "SAVE_GRF_ASCII", "SAVE_GRF_ASCII names no file", run_after::kGoesOn},
    {"a bare SAVE_AS_CMD", "SAVE_AS_CMD", "SAVE_AS_CMD names no file", run_after::kGoesOn},
    {"a bare SAVE_AS_BST", "SAVE_AS_BST", "SAVE_AS_BST names no file", run_after::kGoesOn},
    {"BOOKS without data",
     "RESET\nBOOKS\nb1.csv\nb2.csv\nb3.csv\nb4.csv\n0\nREAD_NATIVE razevir_pulses.dat",
     "BOOKS: no data set is loaded", run_after::kGoesOn},
    {"WRITE_NATIVE of a name with a NUL", "WRITE_NATIVE nul\0name.dat"sv,
     "holds a line break or another", run_after::kGoesOn},
    {"a Gantrelo run that finds no runs",
     "READ_NATIVE razevir_six.dat\nAlgorithm Gantrelo\nCLUSTER_CALCULATE\n4\n4\n2\n2\n0\n45\n4",
     "Gantrelo failed: The series has fewer points", run_after::kGoesOn, write_short_series},
    {"ApEn of a flat series", "READ_NATIVE razevir_flat.dat\nAlgorithm ApEn\nAPEN_CALCULATE\n0\n1\n0.2\n100",
     "ApEn cannot use the data set razevir_flat", run_after::kGoesOn, write_short_series},
    {"Quillotan of a flat series",
     "READ_NATIVE razevir_flat.dat\nAlgorithm Quillotan\nDECON_automatic\n0.05\n1\n0.02\n1\n5\n1\n1\n60",
     "Every point in use has the same concentration", run_after::kGoesOn, write_short_series},
    {"an answer file that is missing", "Algorithm Deconv\nDECON_BST_FROM_FILE\nmissing.bst",
     "Read Answer File: The answer file \"missing.bst\" cannot be read.", run_after::kGoesOn},
    {"an answer file named with a control character", "Algorithm Deconv\nDECON_BST_FROM_FILE\nrazevir\tmodel.bst",
     "DECON_BST_FROM_FILE refused: the name holds a line break or another", run_after::kGoesOn},
    {"a PRINT of a name with a control character", "PRINT razevir\tpulses.dat",
     "PRINT refused: the name holds a line break or another", run_after::kGoesOn},
    {"a Queue of a template named with a control character", "Queue YES\nrazevir\tjobs.tpl\nrazevir.par",
     "Queue refused: the name holds a line break or another", run_after::kGoesOn},
    {"an algorithm of no such key", "Algorithm Razevirometry", "Algorithm Razevirometry: no analysis has this key",
     run_after::kGoesOn},
};

TEST(FailedSteps, EveryFailingStepIsNamedAndCountedAndEndsTheRunOnlyWhereGoingOnWouldMislead) {
  for (const failed_step& step : kSteps) {
    SCOPED_TRACE(step.what);
    failing_root program;
    if (step.prepare) step.prepare(program);
    const std::string lines(step.lines);
    write_text(program.data("run.bat"),
               "READ_NATIVE razevir_pulses.dat\nREAD_NATIVE razevir_rhythm.dat\nSELECT razevir_pulses.dat\n" +
                   lines + "\nWRITE_NATIVE after.dat\nSAVE_AS_LOG run.log\nEXIT\n");
    const ProcessResult result = program.run_keeping_errors("run.bat");
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_EQ(result.exit_code, 1);
    // The log, saved by the line after the failed step that still runs, and
    // standard error: one of them names the cause.
    const std::string log = read_text(program.data("run.log"));
    ASSERT_FALSE(log.empty());
    const std::string errors = read_text(program.data("stderr.txt"));
    EXPECT_TRUE(errors.find(step.cause) != std::string::npos || log.find(step.cause) != std::string::npos) << log;
    EXPECT_NE(log.find("Step failed at line "), std::string::npos) << log;
    const bool ended = log.find("Command files ended: the run ended at line ") != std::string::npos;
    EXPECT_EQ(ended, step.after == run_after::kEnds) << log;
    EXPECT_EQ(fs::exists(program.data("after.dat")), step.after == run_after::kGoesOn);
    EXPECT_FALSE(fs::exists(program.data("nul")));
  }
}

// Three series, the first of which Gantrelo refuses (its values lie beyond
// single precision): its Store stores nothing, and the other two are fitted
// and stored all the same; the run's exit status tells of the failure.
TEST(FailedSteps, ABatchGoesOnPastAFailedFitAndStoresTheOthers) {
  failing_root program;
  std::string big = "!HANDLE = razevir_big\n";
  for (const std::string& line : read_lines(program.data("razevir_pulses.dat"))) {
    if (line.empty() || line[0] == ';' || line[0] == '!') continue;
    double y = 0, dy = 0, x = 0;
    int reps = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf %lf %d", &y, &dy, &x, &reps), 4) << line;
    big += std::to_string(y * 1e16) + " " + std::to_string(dy * 1e16) + " " + std::to_string(x) + " " +
           std::to_string(reps) + " -1.E35 -1.E35 -1.E35\n";
  }
  write_text(program.data("razevir_big.dat"), big);
  fs::copy_file(program.data("razevir_pulses.dat"), program.data("razevir_again.dat"));
  const std::string fit = "CLUSTER_CALCULATE\n2\n2\n2\n2\n0\n45\n4\nSTORE_RESULTS\n";
  write_text(program.data("run.bat"),
             "SAVE_AS_LOG run.log\nREAD_NATIVE razevir_big.dat\nREAD_NATIVE razevir_pulses.dat\n"
             "READ_NATIVE razevir_again.dat\nAlgorithm Gantrelo\nSELECT razevir_big.dat\n" +
                 fit + "SELECT razevir_pulses.dat\n" + fit + "SELECT razevir_again.dat\n" + fit +
                 "WRITE_NATIVE last.dat\nEXIT\n");
  const ProcessResult result = program.run_keeping_errors("run.bat");
  ASSERT_TRUE(result.started) << result.error;
  EXPECT_EQ(result.exit_code, 1);
  const std::vector<std::string> log = read_lines(program.data("run.log"));
  EXPECT_EQ(std::count(log.begin(), log.end(), "Current Results Stored"), 2);
  const std::string text = read_text(program.data("run.log"));
  EXPECT_NE(text.find("Gantrelo cannot use the data set razevir_big"), std::string::npos) << text;
  EXPECT_NE(text.find("STORE_RESULTS: There are no results to store"), std::string::npos) << text;
  EXPECT_EQ(text.find("Command files ended"), std::string::npos) << text;
  EXPECT_TRUE(fs::exists(program.data("last.dat")));
}

// Store Results stores the copy as it is after a load or a Recall (the
// record's current model, here one without pulses), and a Store followed by
// other words is the Store command.
TEST(FailedSteps, RecallThenStoreStoresTheRecordsCurrentModel) {
  failing_root program;
  write_text(program.data("run.bat"),
             "SAVE_AS_LOG run.log\nREAD_NATIVE razevir_pulses.dat\nAlgorithm Deconv\n"
             "RECALL_RESULTS\nSTORE_RESULTS\nSTORE_RESULTS now\nWRITE_NATIVE stored.dat\nEXIT\n");
  const ProcessResult result = program.run_keeping_errors("run.bat");
  ASSERT_TRUE(result.started) << result.error;
  EXPECT_EQ(result.exit_code, 0) << read_text(program.data("stderr.txt"));
  const std::vector<std::string> log = read_lines(program.data("run.log"));
  EXPECT_EQ(std::count(log.begin(), log.end(), "Current Results Recalled"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "Current Results Stored"), 2);
  EXPECT_TRUE(fs::exists(program.data("stored.dat")));
}

// Every spreadsheet operation that fails is named in the log and counted;
// the rows a failed formula evaluated before it stopped stay in the working
// sheet, and an UPDATE after it stores them.
TEST(FailedSteps, EveryFailedSpreadsheetOperationIsNamedAndCounted) {
  struct sheet_case {
    const char* lines;
    const char* named;
  };
  const sheet_case kCases[] = {
      {"SPREADSHEET_FUNCTION\nconc(3:5) = 1/(n-4)", "Division by zero N=4"},
      {"SPREADSHEET_FUNCTION\nconc 2", "No Equal Sign"},
      {"SPREADSHEET_FUNCTION\nnothing = 2", "Unknown Variable NOTHING"},
      {"SPREADSHEET_FUNCTION\nn = 2", "N Cannot Be On Left Of Equal Sign"},
      {"SPREADSHEET_FUNCTION\nconc = 2 +", ""},
      {"SPREADSHEET_AVERAGE\n0", "Bin Size Must Be At Least 1"},
      {"SPREADSHEET_SELECT\n0 1", "Step Must Be At Least 1"},
      {"SPREADSHEET_SELECT\n1 0", "First Row Must Be At Least 1"},
      {"SPREADSHEET_CORRUPT\n101", "Percentage Must Be 0 To 100"},
      {"SPREADSHEET_CROP\n5 6", "Fewer Than 2 Rows Would Remain"},
      {"SPREADSHEET_FUNCTION\ntime = 1\nSPREADSHEET_UPDATE", "The changes are not stored"},
  };
  for (const sheet_case& c : kCases) {
    SCOPED_TRACE(c.lines);
    failing_root program;
    write_text(program.data("run.bat"), "SAVE_AS_LOG run.log\nREAD_NATIVE razevir_pulses.dat\nSPREADSHEET\n" +
                                            std::string(c.lines) +
                                            "\nSPREADSHEET_UPDATE\nSPREADSHEET_FINISH\nWRITE_NATIVE sheet.dat\nEXIT\n");
    const ProcessResult result = program.run_keeping_errors("run.bat");
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_EQ(result.exit_code, 1);
    const std::string log = read_text(program.data("run.log"));
    EXPECT_NE(log.find("Step failed at line "), std::string::npos) << log;
    EXPECT_NE(log.find(c.named), std::string::npos) << log;
    EXPECT_TRUE(fs::exists(program.data("sheet.dat")));
  }
  // Row 3 was set before row 4 stopped the formula: it is stored and written.
  failing_root program;
  write_text(program.data("run.bat"), "READ_NATIVE razevir_pulses.dat\nSPREADSHEET\nSPREADSHEET_FUNCTION\n"
                                      "conc(3:5) = 1/(n-4)\nSPREADSHEET_UPDATE\nSPREADSHEET_FINISH\n"
                                      "WRITE_NATIVE sheet.dat\nEXIT\n");
  EXPECT_EQ(program.run_keeping_errors("run.bat").exit_code, 1);
  const std::string written = read_text(program.data("sheet.dat"));
  EXPECT_EQ(written.find("1.335"), std::string::npos) << written;
  EXPECT_NE(written.find("1.508"), std::string::npos) << written;
}

}  // namespace
}  // namespace tervalix
