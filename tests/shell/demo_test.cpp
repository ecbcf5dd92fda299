// The demonstration command file of examples/ runs in a scratch root: every
// analysis it names writes its result lines to the session log and its graph
// to a graphics file, and the summary books gather what was stored, so the
// demonstration cannot rot unnoticed. It runs once (ctest runs each test case
// in a process of its own), and the checks read what it wrote; then the
// session's history replays it, and must write the same again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "books/books_fixture.h"
#include "shell/shell_fixture.h"

namespace tervalix {
namespace {

using books_testing::column_index;
using books_testing::fields_of;
using namespace testing_shell;
namespace fs = std::filesystem;

const fs::path kExamples = fs::path(TERVALIX_SOURCE_DIR) / "examples";

// The example series and the demonstration in the root's data folder, the
// pulse programs in its system folder; the demonstration's first command,
// which moves to scripts/run.sh's results folder, is left out.
struct demo_root : testing_shell::program_root {
  demo_root() {
    fs::create_directories(root / "system");
    for (const char* program : {"pulse", "pulse2", "pulse4"})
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

// The lines from the first one equal to first, count of them.
std::vector<std::string> block_from(const std::vector<std::string>& lines, const std::string& first, long count) {
  const auto at = std::find(lines.begin(), lines.end(), first);
  if (lines.end() - at < count) return {};
  return std::vector<std::string>(at, at + count);
}

void expect_results_and_graphs(const demo_root& demo) {
  const std::vector<std::string> log = read_lines(demo.data("demo.log"));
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
                               expected_result{"Pulse4", " Located "},
                               expected_result{"Pulse4", " Weighted residual variance "},
                               expected_result{"Deconv", " Results of the Deconvolution Parameter Estimation"},
                               expected_result{"Quillotan", "Quillotan Command Executed"},
                               expected_result{"Quillotan", "Autocorrelation Analysis for Weighted Residuals"},
                               expected_result{"Cosine", " Amplitude  = "},
                               expected_result{"Periodic", "razevir_rhythm:  Period = "}}) {
    EXPECT_TRUE(has_line_starting(log, expected.line_start)) << expected.analysis << ": " << expected.line_start;
  }
  EXPECT_EQ(std::count(log.begin(), log.end(), "Current Results Stored"), 9);
  for (const char* graph : {"gantrelo.grf", "apen.grf", "xapen.grf", "concordance.grf", "correlation.grf", "tambrel.grf", "gold.grf",
                            "pulse.grf", "pulse2.grf", "pulse4.grf", "deconv.grf", "quillotan.grf", "cosine.grf",
                            "periodic.grf"}) {
    EXPECT_NE(read_text(demo.data(graph)).find("\nWINDOW"), std::string::npos) << graph;
  }
}

// Gold's method records its values as it computes, before the graph saved
// after it; Deconv records its fit with the model it starts from; Pulse4 and
// Quillotan's automatic analysis record the values they used before the
// store: the session's history replays them all.
void expect_stored_values_recorded(const demo_root& demo) {
  const std::vector<std::string> history = read_lines(demo.data("demo_history.bat"));
  const std::vector<std::string> gold = block_from(history, "GOLD_PARAMETERS", 7);
  ASSERT_EQ(gold.size(), 7u);
  EXPECT_EQ(gold[1], "2");
  EXPECT_EQ(std::stof(gold[3]), 30.0f);
  EXPECT_EQ(std::stof(gold[4]), 0.0f);
  EXPECT_EQ(gold[5], "SAVE_GRF_ASCII gold.grf");
  EXPECT_EQ(gold[6], "STORE_RESULTS");
  const std::vector<std::string> deconv = block_from(history, "decon_CALCULATE", 39);
  ASSERT_EQ(deconv.size(), 39u);
  EXPECT_EQ(std::vector<std::string>(deconv.begin() + 1, deconv.begin() + 6),
            (std::vector<std::string>{"32", "1", "4", "14", "5"}));
  EXPECT_EQ(std::stod(deconv[6]), 0.0210285);
  EXPECT_EQ(std::stod(deconv[37]), -0.774062);
  EXPECT_EQ(deconv[38], "STORE_RESULTS");
  const std::vector<std::string> pulse4 = block_from(history, "pulse4_CALCULATE", 13);
  ASSERT_EQ(pulse4.size(), 13u);
  EXPECT_EQ(std::vector<std::string>(pulse4.begin() + 3, pulse4.begin() + 5), (std::vector<std::string>{"8", "14"}));
  EXPECT_EQ(pulse4[8], "1");
  EXPECT_EQ(std::stof(pulse4[9]), 45.0f);
  EXPECT_EQ(pulse4[12], "STORE_RESULTS");
  const std::vector<std::string> automatic = block_from(history, "DECON_Automatic", 10);
  ASSERT_EQ(automatic.size(), 10u);
  EXPECT_EQ(std::stof(automatic[1]), 0.05f);
  EXPECT_EQ(std::stof(automatic[8]), 60.0f);
  EXPECT_EQ(automatic[9], "STORE_RESULTS");
}

// The books hold a row per series with the results stored last: Deconv's
// model and the approximate entropy of razevir_pulses, Gold's secretion in
// place of razevir_response, the cosine of razevir_rhythm, the pulses
// Quillotan found in razevir_morning; and a row per secretion event and per
// interval of the pulse models after the first.
void expect_books_of_stored_results(const demo_root& demo) {
  std::vector<std::vector<std::string>> most;
  for (const std::string& row : read_lines(demo.data("RAZEVIR_1.csv"))) most.push_back(fields_of(row));
  ASSERT_EQ(most.size(), 4u);
  for (const auto& row : most) ASSERT_EQ(row.size(), 59u) << row[0];
  const auto field = [&](int row, const char* column) { return most[row][column_index(column)]; };
  EXPECT_EQ(field(0, "A"), "razevir_pulses");
  EXPECT_EQ(field(0, "H"), "14");  // secretion events
  EXPECT_NEAR(std::stof(field(0, "E")), 45.0f, 5.0f);  // half-life
  EXPECT_EQ(std::stof(field(0, "Q")), 100.0f);  // ApEn Monte-Carlo cycles
  EXPECT_EQ(std::stof(field(0, "R")), 0.2f);
  EXPECT_EQ(field(1, "A"), "DEC:razevir_response");
  EXPECT_EQ(std::stof(field(1, "E")), 30.0f);
  EXPECT_EQ(field(1, "H"), "0");
  EXPECT_EQ(field(2, "A"), "razevir_rhythm");
  EXPECT_NEAR(std::stof(field(2, "AK")), 24.0f, 1.0f);  // cosine period, hours
  EXPECT_NEAR(std::stof(field(2, "AL")), 3.0f, 0.5f);  // amplitude
  EXPECT_EQ(field(3, "A"), "razevir_morning");
  EXPECT_EQ(field(3, "H"), "4");  // the four pulses made
  EXPECT_NEAR(std::stof(field(3, "E")), 45.0f, 5.0f);

  // 14 and 4 events: 13 and 3 event rows, 12 and 2 interval rows.
  struct book_rows {
    const char* book;
    long pulses_rows;
    long morning_rows;
  };
  for (const book_rows& expected : {book_rows{"RAZEVIR_2.csv", 13, 3}, book_rows{"RAZEVIR_3.csv", 12, 2}}) {
    std::vector<std::string> handles;
    for (const std::string& line : read_lines(demo.data(expected.book))) handles.push_back(fields_of(line)[0]);
    EXPECT_EQ(std::count(handles.begin(), handles.end(), "razevir_pulses"), expected.pulses_rows) << expected.book;
    EXPECT_EQ(std::count(handles.begin(), handles.end(), "razevir_morning"), expected.morning_rows) << expected.book;
    EXPECT_EQ(static_cast<long>(handles.size()), expected.pulses_rows + expected.morning_rows) << expected.book;
  }
  const std::vector<std::string> labels = read_lines(demo.data("RAZEVIR_4.csv"));
  ASSERT_FALSE(labels.empty());
  EXPECT_EQ(labels[0], "In " + demo.data("RAZEVIR_1.csv").string() + ",,");
}

// What the demonstration writes that a replay must write again.
const char* const kReplayedOutputs[] = {
    "gantrelo.grf",  "concordance.grf",  "correlation.grf", "tambrel.grf",   "gold.grf",      "pulse.grf",
    "pulse2.grf",    "pulse4.grf",       "deconv.grf",      "quillotan.grf", "cosine.grf",    "periodic.grf",
    "RAZEVIR_1.csv", "RAZEVIR_2.csv",    "RAZEVIR_3.csv",   "RAZEVIR_4.csv", "demo_answers.bst"};

// The log's lines from the first data file read, without the ones that tell
// the clock or name a scratch file: every listing and result line. (The
// start's algorithm line comes before: a replay logs it twice, once for its
// own start and once as the history's first command.)
std::vector<std::string> log_without_clock(const fs::path& log) {
  const std::vector<std::string> lines = read_lines(log);
  const auto first_read = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind("READ NATIVE MODE FILE ", 0) == 0;
  });
  std::vector<std::string> kept;
  for (const std::string& line : std::vector<std::string>(first_read, lines.end())) {
    const bool clock = line.find(" created by ") != std::string::npos || line.find("sec. required") != std::string::npos;
    const bool scratch = line.find("/temp/") != std::string::npos || line.find("!cmd file") != std::string::npos;
    if (!clock && !scratch) kept.push_back(line);
  }
  return kept;
}

// The session's history, replayed where the demonstration ran, writes every
// graph, book and the answer file again as they were, and a log with the
// same listings and numbers.
void expect_history_replays_the_session(const demo_root& demo) {
  const fs::path first = demo.data("first run");
  fs::create_directories(first);
  for (const char* output : kReplayedOutputs) fs::rename(demo.data(output), first / output);
  fs::rename(demo.data("demo.log"), first / "demo.log");
  fs::copy_file(demo.data("demo_history.bat"), demo.data("replay.bat"));
  const ProcessResult replay = demo.run_program_file({"-@", demo.data("replay.bat").string()}, {"TERVALIX_SEED=1"},
                                                     std::string(TERVALIX_BIN_DIR) + "/tervalix", 600);
  ASSERT_TRUE(replay.started) << replay.error;
  ASSERT_FALSE(replay.timed_out);
  EXPECT_EQ(replay.exit_code, 0);
  for (const char* output : kReplayedOutputs) {
    EXPECT_EQ(read_text(demo.data(output)), read_text(first / output)) << output;
  }
  const std::vector<std::string> replayed = log_without_clock(demo.data("demo.log"));
  const std::vector<std::string> original = log_without_clock(first / "demo.log");
  EXPECT_EQ(replayed.size(), original.size());
  const auto differ = std::mismatch(original.begin(), original.end(), replayed.begin(), replayed.end());
  EXPECT_TRUE(differ.first == original.end() && differ.second == replayed.end())
      << "first difference at log line " << (differ.first - original.begin()) << ":\n"
      << (differ.first == original.end() ? "" : *differ.first) << "\n"
      << (differ.second == replayed.end() ? "" : *differ.second);
}

TEST(Demonstration, EveryAnalysisWritesItsResultsItsGraphAndItsBookRow) {
  demo_root demo;
  // The limit is generous: the sanitizer build on a loaded machine runs the
  // pulse programs' fits several times slower than a Release build.
  const ProcessResult result = demo.run_program_file({"-@", demo.data("demo.bat").string()}, {"TERVALIX_SEED=1"},
                                                     std::string(TERVALIX_BIN_DIR) + "/tervalix", 600);
  ASSERT_TRUE(result.started) << result.error;
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);
  expect_results_and_graphs(demo);
  expect_stored_values_recorded(demo);
  expect_books_of_stored_results(demo);
  expect_history_replays_the_session(demo);
}

}  // namespace
}  // namespace tervalix
