// Graph files made to exhaust memory: the program, loading and showing one,
// keeps its peak memory within its images and a few times the file, whatever
// the number of shapes the file draws. The peak is that of the program as a
// child, measured by GNU time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/measured_child.h"
#include "support/scratch_root.h"
#include "support/test_files.h"

namespace tervalix {
namespace {

using testing_support::read_text;
using testing_support::write_text;

const std::string kAxes = "ALLOCATE\n12.3 11\nAXIS X\n0 1000 10 0\nAXIS Y\n0 1000 10 0\n";

// n small ellipses "x a y b" drawn solid.
std::string ellipses(int n) {
  std::string graph = kAxes + "ELLIPSE\n" + std::to_string(n) + " 1\n";
  for (int i = 0; i < n; ++i) graph += std::to_string(i % 997) + " 0.5 " + std::to_string(i % 991) + " 0.5\n";
  return graph + "close\n";
}

// n Gaussian peaks "centre width amount k", each drawn, and their sum.
std::string gaussian_peaks(int n) {
  std::string graph = kAxes + "GAUSSIAN\n" + std::to_string(n) + " 1\n";
  for (int i = 0; i < n; ++i) graph += std::to_string(i % 997) + " 5 " + std::to_string(1 + i % 7) + " 1\n";
  return graph + "close\n";
}

class GraphMemory : public ::testing::Test {
 protected:
  testing_support::scratch_root scratch;

  // The peak resident memory, in bytes, of the program that loads the graph
  // (shown unattended, as a command file's LOAD_GRAF shows it) and ends.
  long peak_showing(const std::string& graph) {
    std::filesystem::create_directories(scratch.path / "data");
    write_text(scratch.file("data/hostile.grf"), graph);
    write_text(scratch.file("data/show.bat"), "SAVE_AS_LOG show.log\nLOAD_GRAF hostile.grf\nEXIT\n");
    // Memory the address sanitizer holds back from reuse is not the program's.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const testing_support::child_outcome run = testing_support::run_program_measured(
        {"/usr/bin/env", "KZW_ARG0=" + scratch.file("tervalix"), "QT_QPA_PLATFORM=offscreen",
         "ASAN_OPTIONS=" + std::string(sanitizer ? sanitizer : "") + ":quarantine_size_mb=0",
         std::string(TERVALIX_BIN_DIR) + "/tervalix", "-@", scratch.file("data/show.bat")},
        scratch.folder(), {0, 280});
    EXPECT_TRUE(run.exited && run.exit_code == 0) << run.signal;
    EXPECT_NE(read_text(scratch.file("data/show.log")).find("LOAD A GRAPHIC FILE"), std::string::npos);
    return 1024 * run.peak_growth_kb;
  }
};

TEST_F(GraphMemory, AGraphOfManyShapesCostsItsImagesAndAFewTimesItsFile) {
  const long baseline = peak_showing(ellipses(1));
  struct {
    const char* name;
    std::string graph;
  } cases[] = {{"3 000 ellipses", ellipses(3000)}, {"4 000 Gaussian peaks", gaussian_peaks(4000)}};
  for (const auto& c : cases) {
    // The baseline paints an image of the same size: the room is for ten
    // copies of the file and 4 MB of the allocator's own. A list of the
    // shapes (300 points an ellipse, 200 a peak) would take 300 times the file.
    const long allowed = 10 * static_cast<long>(c.graph.size()) + (4L << 20);
    const long grown = peak_showing(c.graph) - baseline;
    EXPECT_LT(grown, allowed) << c.name << ", " << c.graph.size() << " bytes";
  }
}

}  // namespace
}  // namespace tervalix
