// The program's main loop, run unattended in the test process, on what the
// analyses must refuse rather than answer wrongly: a series with a missing
// concentration, and Store Results when nothing was calculated or the
// calculation was refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "analyses_in_process.h"

namespace tervalix {
namespace {

using namespace testing_shell;
namespace fs = std::filesystem;

// A scratch root holding the example series razevir_pulses (145 points every
// 10 minutes) as clean.dat, and as missing.dat with its sample at 700
// minutes (point 71) missing: "NaN" as the value, an uncertainty above 1E30.
struct guarded_root : testing_shell::analyses_in_process {
  guarded_root() {
    const std::string clean = read_text(fs::path(TERVALIX_SOURCE_DIR) / "examples" / "razevir_pulses.dat");
    write_text(data("clean.dat"), clean);
    std::string missing = clean;
    const std::size_t line = missing.find("    700.0 ");
    const std::size_t start = missing.rfind('\n', line) + 1;
    missing.replace(start, missing.find('\n', line) - start, "NaN 2E30 700 1 0 0 0");
    write_text(data("missing.dat"), missing);
  }

  // Runs the lines between reading the series (and writing the current set
  // as before.dat) and Store Results followed by after.dat; returns the
  // session log from the first algorithm selection on.
  std::vector<std::string> run_session(const std::string& reads, const std::string& lines) const {
    write_text(data("s.bat"), "SAVE_AS_LOG session.log\n" + reads + "WRITE_NATIVE before.dat\n" + lines +
                                  "STORE_RESULTS\nWRITE_NATIVE after.dat\nEXIT\n");
    run_command_file("s.bat");
    const std::vector<std::string> log = read_lines(data("session.log"));
    const auto first = std::find_if(log.begin(), log.end(),
                                    [](const std::string& line) { return line.rfind("Algorithm = ", 0) == 0; });
    return {first, log.end()};
  }

  void expect_set_unchanged(const std::string& what) const {
    ASSERT_TRUE(fs::exists(data("after.dat"))) << what;
    EXPECT_EQ(read_text(data("after.dat")), read_text(data("before.dat"))) << what;
  }
};

bool has_text(const std::vector<std::string>& log, const std::string& text) {
  return std::any_of(log.begin(), log.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

struct analysis_run {
  const char* name;       // as the refusal names the analysis
  const char* reads;      // the series read; the last one is current
  const char* commands;   // the algorithm and its commands
};

const char* const kMissingOnly = "READ_NATIVE missing.dat\n";
const char* const kCleanThenMissing = "READ_NATIVE clean.dat\nREAD_NATIVE missing.dat\n";

// Every analysis that computes with the concentrations, through its
// command form (the demonstration's arguments).
const analysis_run kAnalyses[] = {
    {"ApEn", kMissingOnly, "Algorithm ApEn\nAPEN_CALCULATE\n0\n1\n0.2\n100\n"},
    {"Cross-ApEn", kCleanThenMissing, "Algorithm X_ApEn\nXAPEN_CALCULATE\n1\n2\n0.2\n20\n"},
    {"Cross-Correlation", kCleanThenMissing, "Algorithm Correlation\nCORR_CALCULATE\n1\n2\n12\n"},
    {"Cosine", kMissingOnly,
     "Algorithm Cosine\nCOSINE_CALCULATE\n24 T\n<default> <default>\n<default> <default>\n<default> <default>\n"
     "<default> <default>\n"},
    {"Periodic", kMissingOnly, "Algorithm Periodic\n"},
    {"Gantrelo", kMissingOnly, "Algorithm Gantrelo\nCLUSTER_CALCULATE\n2\n2\n2\n2\n0\n45\n4\n"},
    {"pulse", kMissingOnly, "Algorithm Pulse\npulse_CALCULATE\n45\n0\n0\n0\n0\n0\n<default>\n3\n1.645\n1.645\n"},
    {"pulse2", kMissingOnly, "Algorithm Pulse2\npulse2_CALCULATE\n45\n0\n0\n<default>\n0.95\n0\n1\n"},
    {"pulse4", kMissingOnly,
     "Algorithm Pulse4\npulse4_CALCULATE\n<default>\n<default>\n8\n14\n2\n0.999\n0.95\n1\n45\n0\n90\n"},
    {"Deconv", kMissingOnly,
     "Algorithm Deconv\ndecon_CALCULATE\n6\n1\n4\n1\n5\n0.02 1\n1.2 1\n5 1\n45 1\n103 0\n-0.5 1\n"},
    {"Quillotan", kMissingOnly, "Algorithm Quillotan\nDECON_automatic\n0.05\n1\n0.02\n1\n5\n1\n1\n60\n"},
    {"Prelumen", kMissingOnly, "Algorithm Quillotan\nDECON_Prelumen\n"},
    {"Gold's method", kMissingOnly, "Algorithm Gold_Method\nGOLD_PARAMETERS\n2\n<default>\n30\n0\n"},
};

// Each analysis refuses the series, naming the missing point, computes
// nothing from it (no listing number near the missing value) and leaves
// nothing to store.
TEST(AnalysisGuards, EveryAnalysisRefusesASeriesWithAMissingConcentration) {
  const std::regex missing_sized_number(R"([0-9]E\+3[0-9])");
  for (const analysis_run& analysis : kAnalyses) {
    guarded_root program;
    const std::vector<std::string> log = program.run_session(analysis.reads, analysis.commands);
    EXPECT_TRUE(has_text(log, std::string(analysis.name) +
                                  " cannot use missing values: point 71 of razevir_pulses is missing."))
        << analysis.name;
    for (const std::string& line : log) {
      EXPECT_FALSE(std::regex_search(line, missing_sized_number)) << analysis.name << ": " << line;
    }
    EXPECT_FALSE(has_text(log, "Current Results Stored")) << analysis.name;
    program.expect_set_unchanged(analysis.name);
  }
}

// The analyses that store results: Store Results after a refused command,
// or with nothing calculated since the set was loaded, is refused with a
// message, the log never says the results were stored, and the set writes
// as it was read.
TEST(AnalysisGuards, StoreWithoutResultsIsRefusedAndChangesNothing) {
  const std::pair<const char*, const char*> runs[] = {
      {"Gantrelo, refused", "Algorithm Gantrelo\nCLUSTER_CALCULATE\n0\n2\n2\n2\n0\n45\n4\n"},
      {"Gantrelo, nothing calculated", "Algorithm Gantrelo\n"},
      {"Pulse, nothing calculated", "Algorithm Pulse\n"},
      {"Pulse2, nothing calculated", "Algorithm Pulse2\n"},
      {"Pulse4, nothing calculated", "Algorithm Pulse4\n"},
      {"Deconv, refused", "Algorithm Deconv\ndecon_CALCULATE\n0\n0\n0\n0\n0\n"},
      {"Deconv, nothing calculated", "Algorithm Deconv\n"},
      {"Quillotan, refused", "Algorithm Quillotan\nDECON_automatic\n5\n1\n0.02\n1\n5\n1\n1\n60\n"},
      {"Gold's method, refused", "Algorithm Gold_Method\nGOLD_PARAMETERS\n9\n<default>\n<default>\n<default>\n"},
      {"Cosine, nothing calculated", "Algorithm Cosine\n"},
  };
  for (const auto& [what, commands] : runs) {
    guarded_root program;
    const std::vector<std::string> log = program.run_session("READ_NATIVE clean.dat\n", commands);
    EXPECT_TRUE(has_text(log, "Store Results: There are no results to store")) << what;
    EXPECT_FALSE(has_text(log, "Current Results Stored")) << what;
    program.expect_set_unchanged(what);
  }
}

}  // namespace
}  // namespace tervalix
