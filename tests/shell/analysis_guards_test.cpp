// The program's main loop, run unattended in the test process, on what the
// analyses must refuse rather than answer wrongly: a series with a missing
// concentration, and Store Results when nothing was calculated or the
// calculation was refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <sstream>

#include "analyses_in_process.h"
#include "data/native_writer.h"
#include "numeric_text/random.h"
#include "session/termination.h"

namespace tervalix {
namespace {

using namespace testing_shell;
namespace fs = std::filesystem;

// The example series razevir_pulses: 145 points every 10 minutes, each line
// "Y DY X REPS FX1 FX2 FX3".
std::string example_series() {
  return read_text(fs::path(TERVALIX_SOURCE_DIR) / "examples" / "razevir_pulses.dat");
}

// The series with every data line's Y and DY multiplied by factor (or set
// to value and uncertainty when factor is 0); the other lines as they are.
std::string changed_series(double factor, double value = 0.0, double uncertainty = 0.0) {
  std::istringstream lines(example_series());
  std::string text, line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    double y = 0, dy = 0;
    std::string rest;
    if (line.empty() || line[0] == ';' || line[0] == '!' || !(words >> y >> dy)) {
      text += line + "\n";
      continue;
    }
    std::getline(words, rest);
    std::ostringstream changed;
    changed.precision(9);
    if (factor != 0.0) changed << y * factor << ' ' << dy * factor << rest;
    else changed << value << ' ' << uncertainty << rest;
    text += changed.str() + "\n";
  }
  return text;
}

// A scratch root holding razevir_pulses as clean.dat; as missing.dat with
// its sample at 700 minutes (point 71) missing: "NaN" as the value, an
// uncertainty above 1E30; with Y and DY scaled by 1E30 and 1E-30 as
// scaled_up.dat and scaled_down.dat; and as flat.dat, every concentration 2
// with uncertainty 0.1.
struct guarded_root : testing_shell::analyses_in_process {
  guarded_root() {
    const std::string clean = example_series();
    write_text(data("clean.dat"), clean);
    std::string missing = clean;
    const std::size_t line = missing.find("    700.0 ");
    const std::size_t start = missing.rfind('\n', line) + 1;
    missing.replace(start, missing.find('\n', line) - start, "NaN 2E30 700 1 0 0 0");
    write_text(data("missing.dat"), missing);
    write_text(data("scaled_up.dat"), changed_series(1.0E30));
    write_text(data("scaled_down.dat"), changed_series(1.0E-30));
    write_text(data("flat.dat"), changed_series(0.0, 2.0, 0.1));
  }

  // Runs the lines between reading the series (and writing the current set
  // as before.dat) and Store Results followed by after.dat; returns the
  // session log from the writing of before.dat on.
  std::vector<std::string> run_session(const std::string& reads, const std::string& lines) const {
    write_text(data("s.bat"), "SAVE_AS_LOG session.log\n" + reads + "WRITE_NATIVE before.dat\n" + lines +
                                  "STORE_RESULTS\nWRITE_NATIVE after.dat\nEXIT\n");
    seed_random(5);
    run_command_file("s.bat");
    const std::vector<std::string> log = read_lines(data("session.log"));
    const auto first = std::find(log.begin(), log.end(), "WRITE NATIVE MODE FILE before.dat");
    return {first, log.end()};
  }

  // The set is as it was read, and the run, which went on past the refusal,
  // failed: after.dat holds the set as read, not results.
  void expect_set_unchanged(const std::string& what) const {
    ASSERT_TRUE(WRITE_NATIVE_DATA_FILE(data("now.dat").string())) << what;
    EXPECT_EQ(read_text(data("now.dat")), read_text(data("before.dat"))) << what;
    EXPECT_TRUE(run_failed()) << what;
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

bool is_pair_analysis(const analysis_run& analysis) { return analysis.reads == kCleanThenMissing; }

// The log of the analysis on the series as clean.dat (read twice for an
// analysis of a pair), without the lines that name the scratch folder.
std::vector<std::string> analysis_log(const analysis_run& analysis, const std::string& series) {
  guarded_root program;
  write_text(program.data("clean.dat"), series);
  const std::string read = "READ_NATIVE clean.dat\n";
  std::vector<std::string> log =
      program.run_session((is_pair_analysis(analysis) ? read : "") + read, analysis.commands);
  std::erase_if(log, [&](const std::string& line) { return line.find(program.root.string()) != std::string::npos; });
  return log;
}

// A series whose concentrations are all equal leaves the analyses that
// measure the values against their spread nothing to compute: they refuse
// it with the reason, and no analysis answers NaN.
TEST(AnalysisGuards, NoAnalysisAnswersWithoutAMeaningOnASeriesWhoseConcentrationsAreAllEqual) {
  const std::string flat = changed_series(0.0, 2.0, 0.1);
  for (const analysis_run& analysis : kAnalyses) {
    const std::vector<std::string> log = analysis_log(analysis, flat);
    EXPECT_FALSE(has_text(log, "NaN")) << analysis.name;
    const std::string name = analysis.name;
    if (name == "ApEn" || name == "Cross-ApEn" || name == "Cross-Correlation") {
      EXPECT_TRUE(has_text(log, name + " cannot use the data set razevir_pulses:")) << name;
      EXPECT_TRUE(has_text(log, "(their SD is 0)")) << name;
    }
  }
}

// The numbers of a line, and the line with each number replaced by "#" and
// each run of blanks by one.
std::pair<std::string, std::vector<double>> split_numbers(const std::string& line) {
  static const std::regex number(R"([-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?)");
  std::vector<double> values;
  for (auto it = std::sregex_iterator(line.begin(), line.end(), number); it != std::sregex_iterator(); ++it)
    values.push_back(std::stod(it->str()));
  static const std::regex blanks(" +");
  return {std::regex_replace(std::regex_replace(line, number, "#"), blanks, " "), values};
}

bool close(double a, double b) { return std::fabs(a - b) <= 2.0E-3 * std::max(std::fabs(a), std::fabs(b)); }

// The scaled run's log says what the first one says, each number either the
// same or scaled by the factor or its square (a covariance), to the digits
// written.
void expect_same_results(const std::vector<std::string>& first, const std::vector<std::string>& scaled,
                         double factor, const std::string& what) {
  ASSERT_EQ(first.size(), scaled.size()) << what;
  for (std::size_t i = 0; i < first.size(); ++i) {
    // ApEn adds its noise, DY g, in the units of the data also to Z-scores:
    // the noise-added copies, and the ratio's SD taken from them, follow the
    // unit.
    if (first[i].find("Noise Added ApEn") != std::string::npos || first[i].find("Ratio ApEn") != std::string::npos)
      continue;
    const auto [text, values] = split_numbers(first[i]);
    const auto [scaled_text, scaled_values] = split_numbers(scaled[i]);
    ASSERT_EQ(text, scaled_text) << what << ": " << scaled[i];
    for (std::size_t k = 0; k < values.size(); ++k) {
      const double v = scaled_values[k], c = values[k];
      EXPECT_TRUE(close(v, c) || close(v, c * factor) || close(v, c * factor * factor))
          << what << ": " << first[i] << " | " << scaled[i];
    }
  }
}

// Y and DY in a unit 1E30 or 1E-30 times as large: an analysis gives the
// same results, scaled where they are concentrations, or (where it computes
// in single precision) refuses the series naming the range it computes in.
TEST(AnalysisGuards, EveryAnalysisAnswersAlikeInAnyUnitOrRefusesNamingItsRange) {
  for (const analysis_run& analysis : kAnalyses) {
    const std::string name = analysis.name;
    const bool single_precision = name == "Gantrelo" || name == "Deconv" || name == "Quillotan";
    // The analyses that refuse the scaled series need no run of the first.
    const std::vector<std::string> first =
        single_precision ? std::vector<std::string>{} : analysis_log(analysis, example_series());
    for (const double factor : {1.0E30, 1.0E-30}) {
      const std::string what = name + " x " + (factor > 1 ? "1E30" : "1E-30");
      const std::vector<std::string> scaled = analysis_log(analysis, changed_series(factor));
      if (single_precision) {
        EXPECT_TRUE(has_text(scaled, name + " cannot use the data set razevir_pulses: CONC(")) << what;
        EXPECT_TRUE(has_text(scaled, ", the largest magnitude of the concentrations, lies outside the magnitudes "
                                     "1.0E-15 to 1.0E+15")) << what;
        EXPECT_FALSE(has_text(scaled, "Current Results Stored")) << what;
      } else {
        expect_same_results(first, scaled, factor, what);
      }
    }
  }
}

// Results belong to the command that made them: a replayed Cosine fit
// refused after a fit that succeeded ends the run before its Store.
TEST(AnalysisGuards, ARefusedCommandLeavesTheEarlierResultsUnstored) {
  const std::string rows = "<default> <default>\n<default> <default>\n<default> <default>\n<default> <default>\n";
  guarded_root program;
  const std::vector<std::string> log = program.run_session(
      "READ_NATIVE clean.dat\n",
      "Algorithm Cosine\nCOSINE_CALCULATE\n700 T\n" + rows + "COSINE_CALCULATE\nabc T\n" + rows);
  EXPECT_TRUE(has_text(log, "COSINE_CALCULATE refused"));
  EXPECT_TRUE(has_text(log, "Command files ended: the run ended at line "));
  EXPECT_FALSE(has_text(log, "Current Results Stored"));
}

// The result lines of a written data file.
std::vector<std::string> result_lines(const std::string& text) {
  std::vector<std::string> kept;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("!ANSWERS") || line.starts_with("!REAL") || line.starts_with("!INTEGER")) kept.push_back(line);
  }
  return kept;
}

// Models, pulses and results stored with a series stay with it when the
// spreadsheet changes its samples, as the sheet stores the whole record: the
// log (and a box) says that they came from the data before the edit, and so
// does Concordance when it counts those pulses. A pulse model stored since
// the edit is one of the data as they are: nothing more is said of it. The
// session's history replays to the same files.
TEST(AnalysisGuards, StoredResultsOutliveASpreadsheetEditAndAreNamedAsFromTheDataBeforeIt) {
  const std::string store = "CLUSTER_CALCULATE\n2\n2\n2\n2\n0\n45\n4\nSTORE_RESULTS\n";
  const std::string edit =
      "SPREADSHEET\nSPREADSHEET_FUNCTION\nCONC(5) = CONC * 1.001\nSPREADSHEET_UPDATE\nSPREADSHEET_FINISH\n";
  const std::string session = "SAVE_AS_CMD history.bat\nSAVE_AS_LOG session.log\nREAD_NATIVE clean.dat\n"
                              "READ_NATIVE second.dat\nAlgorithm Gantrelo\n" + store + "WRITE_NATIVE stored.dat\n" +
                              edit + "WRITE_NATIVE edited.dat\nSELECT clean.dat\n" + store + edit + store +
                              "Algorithm Concordance\nConcord_CALCULATE\n1\n2\n-5\n5\n100\nEXIT\n";
  auto note = [](const std::string& handle) {
    return "The stored results of " + handle +
           " (models, pulses and the results of analyses) came from its data before an edit in the data spreadsheet.";
  };
  auto run = [&](guarded_root& program, const std::string& lines) {
    std::string second = example_series();
    second.replace(second.find("!HANDLE = razevir_pulses"), 24, "!HANDLE = second_pulses");
    write_text(program.data("second.dat"), second);
    write_text(program.data("s.bat"), lines);
    seed_random(5);
    program.run_command_file("s.bat");
  };
  guarded_root program;
  run(program, session);
  const std::vector<std::string> stored = result_lines(read_text(program.data("stored.dat")));
  EXPECT_FALSE(stored.empty());
  EXPECT_EQ(result_lines(read_text(program.data("edited.dat"))), stored);

  const std::vector<std::string> log = read_lines(program.data("session.log"));
  const auto last_edit = std::find(log.rbegin(), log.rend(), "SPREADSHEET_FINISH").base();
  const std::vector<std::string> edits(log.begin(), last_edit), after(last_edit, log.end());
  EXPECT_TRUE(has_text(edits, note("second_pulses")));
  EXPECT_TRUE(has_text(edits, note("razevir_pulses")));
  EXPECT_TRUE(has_text(after, note("second_pulses")));
  EXPECT_FALSE(has_text(after, note("razevir_pulses")));
  EXPECT_TRUE(has_text(after, "coincidence"));

  guarded_root replay;
  run(replay, read_text(program.data("history.bat")));
  for (const char* written : {"stored.dat", "edited.dat"})
    EXPECT_EQ(read_text(replay.data(written)), read_text(program.data(written))) << written;
}

// Store Results with more on its line is the Store command, and
// Concordance's Monte-Carlo cycles end at its spinner's 1E+06.
TEST(AnalysisGuards, StoreWithMoreOnItsLineAndTooManyCyclesAreRefused) {
  guarded_root program;
  write_text(program.data("s.bat"),
             "SAVE_AS_LOG session.log\nREAD_NATIVE clean.dat\nAlgorithm Gantrelo\n"
             "CLUSTER_CALCULATE\n2\n2\n2\n2\n0\n45\n4\nSTORE_RESULTS junk\nREAD_NATIVE clean.dat\n"
             "Algorithm Concordance\nConcord_CALCULATE\n1\n2\n0\n30\n1000001\nEXIT\n");
  program.run_command_file("s.bat");
  const std::vector<std::string> log = read_lines(program.data("session.log"));
  EXPECT_FALSE(has_text(log, "is no command and is skipped: STORE_RESULTS junk"));
  EXPECT_TRUE(has_text(log, "Current Results Stored"));
  EXPECT_TRUE(has_text(
      log, "Concord_CALCULATE refused: argument line 5, #MC Cycles \"1000001\" is not a number from 1 to 1E+06."));
}

// The analyses that store results: Store Results after a refused command is
// refused with a message, the log never says the results were stored, the
// set writes as it was read, and the run goes on as a failed one. With
// nothing calculated since the load, a store stores the copy as it was
// loaded, except Cosine's, which waits for a fit.
TEST(AnalysisGuards, StoreWithoutResultsIsRefusedAndChangesNothing) {
  const std::pair<const char*, const char*> refused[] = {
      {"Gantrelo, refused", "Algorithm Gantrelo\nCLUSTER_CALCULATE\n0\n2\n2\n2\n0\n45\n4\n"},
      {"Deconv, refused", "Algorithm Deconv\ndecon_CALCULATE\n0\n0\n0\n0\n0\n"},
      {"Quillotan, refused", "Algorithm Quillotan\nDECON_automatic\n5\n1\n0.02\n1\n5\n1\n1\n60\n"},
      {"Gold's method, refused", "Algorithm Gold_Method\nGOLD_PARAMETERS\n9\n<default>\n<default>\n<default>\n"},
      {"Cosine, nothing calculated", "Algorithm Cosine\n"},
  };
  for (const auto& [what, commands] : refused) {
    guarded_root program;
    const std::vector<std::string> log = program.run_session("READ_NATIVE clean.dat\n", commands);
    EXPECT_FALSE(has_text(log, "Current Results Stored")) << what;
    program.expect_set_unchanged(what);
  }
  for (const char* analysis : {"Gantrelo", "Pulse", "Pulse2", "Pulse4", "Deconv"}) {
    guarded_root program;
    const std::vector<std::string> log =
        program.run_session("READ_NATIVE clean.dat\n", "Algorithm " + std::string(analysis) + "\n");
    EXPECT_TRUE(has_text(log, "Current Results Stored")) << analysis;
    EXPECT_FALSE(run_failed()) << analysis;
  }
}

}  // namespace
}  // namespace tervalix
