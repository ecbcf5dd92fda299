// The demonstration command file of examples/ runs in a scratch root: every
// analysis it names writes its result lines to the session log and its graph
// to a graphics file, so the demonstration cannot rot unnoticed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "shell/shell_fixture.h"

namespace tervalix {
namespace {

using testing_shell::read_lines;
using testing_shell::read_text;
using testing_shell::write_text;
namespace fs = std::filesystem;

const fs::path kExamples = fs::path(TERVALIX_SOURCE_DIR) / "examples";

// The example series and the demonstration in the root's data folder, the
// pulse programs in its system folder; the demonstration's first command,
// which moves to scripts/run.sh's results folder, is left out.
struct demo_root : testing_shell::program_root {
  demo_root() {
    fs::create_directories(root / "system");
    for (const char* program : {"pulse", "pulse2"})
      fs::copy_file(fs::path(TERVALIX_BIN_DIR) / "system" / program, root / "system" / program);
    for (const auto& entry : fs::directory_iterator(kExamples))
      if (entry.path().extension() == ".dat") fs::copy_file(entry.path(), data(entry.path().filename().string()));
    std::string commands;
    for (const std::string& line : read_lines(kExamples / "demo.bat"))
      if (line.rfind("cd ", 0) != 0) commands += line + "\n";
    write_text(data("demo.bat"), commands);
  }
};

bool has_line_starting(const std::vector<std::string>& log, const std::string& start) {
  return std::any_of(log.begin(), log.end(), [&](const std::string& line) { return line.rfind(start, 0) == 0; });
}

TEST(Demonstration, EveryAnalysisWritesItsResultsAndItsGraph) {
  demo_root root;
  const ProcessResult result = root.run_program_file({"-@", root.data("demo.bat").string()});
  ASSERT_TRUE(result.started) << result.error;
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);

  const std::vector<std::string> log = read_lines(root.data("demo.log"));
  struct expected_result {
    const char* analysis;
    const char* line_start;
  };
  for (const auto& expected : {expected_result{"Gantrelo", "GANTRELO < razevir_pulses.dat"},
                               expected_result{"Gantrelo", " MEAN INTERVAL BETWEEN PEAKS ="},
                               expected_result{"ApEn", "ApEn(2,0.2,145) = "},
                               expected_result{"X_ApEn", " XApEn(2,0.2,145) = "},
                               expected_result{"Concordance", "               yielded "},
                               expected_result{"Correlation", "  Lag   CrossCovar"},
                               expected_result{"Tambrel", "Estimated Parameters"},
                               expected_result{"Pulse", "Located "},
                               expected_result{"Pulse2", "BASE-CONC. "},
                               expected_result{"Deconv", " Results of the Deconvolution Parameter Estimation"},
                               expected_result{"Cosine", " Amplitude  = "},
                               expected_result{"Periodic", "razevir_rhythm:  Period = "}}) {
    EXPECT_TRUE(has_line_starting(log, expected.line_start)) << expected.analysis << ": " << expected.line_start;
  }
  EXPECT_EQ(std::count(log.begin(), log.end(), "Current Results Stored"), 6);
  for (const char* graph : {"gantrelo.grf", "concordance.grf", "correlation.grf", "tambrel.grf", "pulse.grf",
                            "pulse2.grf", "deconv.grf", "cosine.grf", "periodic.grf"}) {
    EXPECT_NE(read_text(root.data(graph)).find("\nWINDOW"), std::string::npos) << graph;
  }
}

}  // namespace
}  // namespace tervalix
