// The real program, run unattended on command files in which one step fails:
// a read, a text import or workbook conversion that reads nothing, a SELECT
// of no set, an analysis whose Calculate is refused, aborted or stopped.
// Whatever the step, the run ends there as a failed one: nothing is stored,
// nothing is written under the name the file gives next, standard error names
// (or the log, for a replayed command's refusal) the cause and the exit
// status is 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.h"
#include "shell_fixture.h"

namespace tervalix {
namespace {

using namespace testing_shell;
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

struct failed_step {
  const char* what;
  const char* lines;  // after razevir_pulses is read: the failing step and what it needs
  const char* cause;  // on standard error
  void (*prepare)(const failing_root&) = nullptr;
};

const failed_step kSteps[] = {
    {"a read of a missing file", "READ_NATIVE missing.dat", "The data file missing.dat does not exist."},
    {"a read of a bad line", "READ_NATIVE bad.dat", "(line 2 of bad.dat)"},
    {"a read that names no file", "READ_NATIVE", "READ_NATIVE: the line names no file"},
    {"a text import", "READ_Text\nbad.csv\n0\n1\n1\n2\n3\n4\n<EOF>", "READ_Text bad.csv: "},
    {"a workbook", "READ_Text\nformula.xlsx\n0\n1\n1\n2\n3\n4\n<EOF>",
     "READ_Text formula.xlsx: ERROR: sheet 'Sheet', cell B2 holds a formula",
     [](const failing_root& r) { r.write_formula_workbook(); }},
    {"a SELECT of no set", "SELECT razevir_morning.dat", "no loaded data set was read from this file"},
    {"Gantrelo refused", "Algorithm Gantrelo\nCLUSTER_CALCULATE\n0\n2\n2\n2\n0\n45\n4", "# Points for Peak"},
    {"Pulse that cannot start", "Algorithm Pulse\npulse_CALCULATE\n45\n0\n0\n0\n0\n0\n<default>\n3\n1.645\n1.645",
     "COULD NOT START", [](const failing_root& r) { fs::remove(r.root / "system" / "pulse"); }},
    {"Pulse2 that crashes", "Algorithm Pulse2\npulse2_CALCULATE\n45\n0\n0\n<default>\n0.95\n0\n1",
     "ENDED WITH EXIT CODE", [](const failing_root& r) { r.replace_program("pulse2", "kill -SEGV $$"); }},
    {"Pulse4 that writes nothing",
     "Algorithm Pulse4\npulse4_CALCULATE\n<default>\n<default>\n8\n14\n2\n0.999\n0.95\n1\n45\n0\n90",
     "ended without writing its output", [](const failing_root& r) { r.replace_program("pulse4", "exit 0"); }},
    {"Deconv refused", "Algorithm Deconv\ndecon_CALCULATE\n0\n0\n0\n0\n0", "decon_CALCULATE refused"},
    {"Quillotan refused", "Algorithm Quillotan\nDECON_automatic\n5\n1\n0.02\n1\n5\n1\n1\n60", "triage P"},
    {"Quillotan whose held fits are refused",
     "READ_NATIVE rising.dat\nAlgorithm Quillotan\nDECON_automatic\n0.05\n1\n0.02\n1\n5\n1\n1\n60",
     "the model stands beyond those limits", [](const failing_root& r) {
       fs::copy_file(fs::path(TERVALIX_SOURCE_DIR) / "tests" / "deconv" / "reference" / "pulse_free_rising_day.dat",
                     r.data("rising.dat"));
     }},
    {"Cosine refused",
     "SELECT razevir_rhythm.dat\nAlgorithm Cosine\nCOSINE_CALCULATE\nabc T\n<default> <default>\n<default> <default>\n"
     "<default> <default>\n<default> <default>",
     "COSINE_CALCULATE refused"},
    {"Gold's method refused", "Algorithm Gold_Method\nGOLD_PARAMETERS\n9\n<default>\n<default>\n<default>",
     "There are no results to store"},
};

TEST(FailedSteps, EveryFailingStepEndsTheRunStoringAndWritingNothing) {
  for (const failed_step& step : kSteps) {
    SCOPED_TRACE(step.what);
    failing_root program;
    if (step.prepare) step.prepare(program);
    write_text(program.data("run.bat"),
               std::string("READ_NATIVE razevir_pulses.dat\nREAD_NATIVE razevir_rhythm.dat\nSELECT razevir_pulses.dat\n") +
                   step.lines + "\nSTORE_RESULTS\nWRITE_NATIVE renamed.dat\nSAVE_AS_LOG run.log\nEXIT\n");
    const ProcessResult result = program.run_keeping_errors("run.bat");
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_FALSE(fs::exists(program.data("renamed.dat")));
    // The log, saved by the line after the failed step that still runs, and
    // standard error: one of them names the cause (a replayed command's
    // refusal is logged), standard error names the end of the run.
    const std::vector<std::string> log = read_lines(program.data("run.log"));
    ASSERT_FALSE(log.empty());
    const std::string errors = read_text(program.data("stderr.txt"));
    EXPECT_TRUE(errors.find(step.cause) != std::string::npos || read_text(program.data("run.log")).find(step.cause) !=
                                                                    std::string::npos)
        << errors;
    EXPECT_TRUE(errors.find("so the command file ends here") != std::string::npos ||
                errors.find("The command file ends here") != std::string::npos)
        << errors;
    EXPECT_FALSE(contains(log, "Current Results Stored"));
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
      return line.rfind("Command files ended: the run ended at line ", 0) == 0;
    }));
  }
}

}  // namespace
}  // namespace tervalix
