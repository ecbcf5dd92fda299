// The real program fits the synthetic razevir response through a command
// file: DOSE-RESPONSE-OPTIMIZE with its argument lines recovers the model's
// parameters, the recorded session replays to the same listing with the same
// seed, and a replayed value out of its range is refused without a box. The
// refusals that need no process of their own run in the test process.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "numeric_text/edit_format.h"
#include "shell/shell_fixture.h"
#include "sigresp/tambrel.h"
#include "sigresp_fixture.h"

namespace tervalix {
namespace {

using testing_shell::read_lines;
using testing_shell::write_text;
namespace fs = std::filesystem;

// The input and response series in a scratch root, on the real program
// (testing_shell::program_root) or on the main loop in the test process.
template <class session_root>
struct tambrel_root_on : session_root {
  tambrel_root_on() {
    const auto ref = sigresp_testing::reference();
    const auto X = sigresp_testing::column(ref.at("input"), 0), A = sigresp_testing::column(ref.at("input"), 1);
    const auto F = sigresp_testing::column(ref.at("clean"), 0);
    write_series("razevir_a.dat", "razevir_input", X, A, 0.2);
    write_series("razevir_f.dat", "razevir_response", X, F, 0.5);
  }

  void write_series(const std::string& name, const std::string& handle, const std::vector<double>& X,
                    const std::vector<double>& Y, double DY) const {
    std::string text = "!HANDLE = " + handle + "\n";
    for (std::size_t i = 0; i < X.size(); ++i)
      text += format_values("(F14.8,F8.3,F8.1,' 1 -1.E35 -1.E35 -1.E35')", Y[i], DY, X[i]) + "\n";
    write_text(this->data(name), text);
  }

  std::vector<std::string> run_commands(const std::string& file) const {
    this->run_command_file(file);
    return read_lines(this->data("tambrel_session.log"));
  }
};

using tambrel_root = tambrel_root_on<testing_shell::program_root>;

struct tambrel_in_process : testing_shell::program_in_process {
  tambrel_in_process() { install_tambrel_driver(); }
};
using tambrel_root_in_process = tambrel_root_on<tambrel_in_process>;

// The fit of slope, C(0), basal and half-life from (1, 10, 1, 30).
std::string estimate_command(int transform_a, const std::string& step_line = "0.2 2000 5E-6",
                             const std::string& input_set = "1", const std::string& response_set = "2",
                             double half_life = 30.0) {
  std::string lines = "DOSE-RESPONSE-OPTIMIZE\n";
  lines += "1 " + input_set + " " + std::to_string(transform_a) + "\n";
  for (int i = 0; i < 4; ++i) lines += "0 <default> 1\n";
  lines += response_set + " 2 1\n0 0 1\n" + step_line + "\n1.0 1E7 2 3 2 2\n47\n";
  SR_PARAMETERS table;
  set_sr_parameter_defaults(table);
  table.value[kSrInputOffset[1] + kSrSlope] = 1.0;
  table.value[kSrC0] = 10.0;
  table.value[kSrBasal] = 1.0;
  table.value[kSrHalfLife] = half_life;
  for (int k : {kSrInputOffset[1] + kSrSlope, kSrC0, kSrBasal, kSrHalfLife}) table.fit_flag[k] = 1;
  for (int k = 1; k <= kSrUsedSlots; ++k)
    lines += format_values("(1P,G24.17,I3)", table.value[k], table.fit_flag[k]) + "\n";
  return lines;
}

const std::string kSessionStart =
    "SAVE_AS_CMD tambrel_session.bat\nSAVE_AS_LOG tambrel_session.log\n"
    "READ_NATIVE razevir_a.dat\nREAD_NATIVE razevir_f.dat\nAlgorithm Tambrel\n";

// The lines of the estimate from the listing's title to the end of the
// residual tests, as the log holds them.
std::vector<std::string> estimate_lines(const std::vector<std::string>& log) {
  const auto from = std::find(log.begin(), log.end(), "Dose_Response Modeller");
  const auto to = std::find_if(from, log.end(), [](const std::string& l) { return l.find("% of first") != std::string::npos; });
  return {from, to == log.end() ? to : to + 1};
}

double estimated(const std::vector<std::string>& lines, const std::string& name) {
  const auto block = std::find(lines.begin(), lines.end(), "Estimated Parameters");
  for (auto line = block; line != lines.end(); ++line)
    if (line->size() > 40 && line->substr(4, name.size() + 1) == name + " ") return std::stod(line->substr(24, 15));
  ADD_FAILURE() << "no estimate of " << name;
  return 0.0;
}

TEST(TambrelEndToEnd, EstimateRecoversTheTruthAndItsRecordReplaysTheSameListing) {
  tambrel_root first;
  write_text(first.data("run.bat"), kSessionStart + estimate_command(1) + "EXIT\n");
  const auto fit = estimate_lines(first.run_commands("run.bat"));
  ASSERT_FALSE(fit.empty());
  EXPECT_EQ(fit[1], " Batch Mode Parameter Optimization Started");
  EXPECT_NEAR(estimated(fit, "A_Slope"), 2.0, 1e-3);
  EXPECT_NEAR(estimated(fit, "C(0)"), 20.0, 1e-3);
  EXPECT_NEAR(estimated(fit, "Basal Sec"), 1.5, 1e-3);
  EXPECT_NEAR(estimated(fit, "Half_Life"), 45.0, 1e-3);

  tambrel_root second;
  fs::copy_file(first.data("tambrel_session.bat"), second.data("replay.bat"));
  const auto replayed = estimate_lines(second.run_commands("replay.bat"));
  EXPECT_EQ(replayed, fit);
}

TEST(TambrelEndToEnd, ValueOutOfRangeIsRefusedWithoutABox) {
  tambrel_root root;
  write_text(root.data("run.bat"), kSessionStart + estimate_command(7) + "EXIT\n");
  // A refused argument line is a failed step: the run ends there, exit status 1.
  EXPECT_EQ(root.run_program_file({"-@", root.data("run.bat").string()}).exit_code, 1);
  const auto log = read_lines(root.data("tambrel_session.log"));
  EXPECT_NE(std::find(log.begin(), log.end(), "DOSE-RESPONSE-OPTIMIZE refused: argument line 1, input A transform \"7\" is not a number from 1 to 4."),
            log.end());
  EXPECT_EQ(std::find(log.begin(), log.end(), "Estimated Parameters"), log.end());
  const auto commands = read_lines(root.data("tambrel_session.bat"));
  EXPECT_EQ(std::find(commands.begin(), commands.end(), "DOSE-RESPONSE-OPTIMIZE"), commands.end());
}

// A parameter value is held to its grid cell's range: a negative half-life
// is refused at its own line (10 lines come before the values).
TEST(TambrelEndToEnd, ANegativeHalfLifeIsRefusedAtItsLine) {
  tambrel_root root;
  write_text(root.data("run.bat"), kSessionStart + estimate_command(1, "0.2 2000 5E-6", "1", "2", -5.0) + "EXIT\n");
  // A refused argument line is a failed step: the run ends there, exit status 1.
  EXPECT_EQ(root.run_program_file({"-@", root.data("run.bat").string()}).exit_code, 1);
  const auto log = read_lines(root.data("tambrel_session.log"));
  const std::string refusal = "DOSE-RESPONSE-OPTIMIZE refused: argument line " + std::to_string(10 + kSrHalfLife) +
                              ", parameter value \"-5.0000000000000000\" is not a number from 0 to 1E+300.";
  EXPECT_NE(std::find(log.begin(), log.end(), refusal), log.end()) << refusal;
  EXPECT_EQ(std::find(log.begin(), log.end(), "Estimated Parameters"), log.end());
}

// The estimate with one argument line changed, as a replay reads it.
std::string estimate_with_maxima(const std::string& maxima) {
  std::string lines = estimate_command(1);
  lines.replace(lines.find("\n0 0 1\n") + 1, 5, maxima);
  return lines;
}

// Each replayed argument just past its limit is refused at its line, naming
// the field; a value at a limit passes its field, so the refusal names the
// field after it (the values at the limits replay whole in the recorded
// history test). Line 8: the step size from 0.025 to 2, the iteration count
// from 5 to 2147483647, the convergence limit from 1E-8 to 2. Line 7: the
// maximum delay and spread reach 0.179E309. Lines 1 and 6: the data sets
// must be among those read (here 1 and 2); 1 and 2 pass to the refusal of
// 4 iterations.
TEST(TambrelEndToEnd, ReplayedArgumentsPastTheirLimitsAreRefusedAtTheirLine) {
  const struct {
    std::string commands;
    int line;
    std::string refusal;  // what the refusal after "argument line N, " holds
  } rows[] = {
      {estimate_command(1, "0.0249 2000 5E-6"), 8, "step size"},
      {estimate_command(1, "2.0001 2000 5E-6"), 8, "step size"},
      {estimate_command(1, "0.025 4 5E-6"), 8, "maximum iterations"},
      {estimate_command(1, "0.2 2147483648 5E-6"), 8, "maximum iterations"},
      {estimate_command(1, "2 2147483647 9.9E-9"), 8, "convergence limit"},
      {estimate_command(1, "0.2 2000 2.0000001"), 8, "convergence limit"},
      {estimate_with_maxima("1.7900001+308 0 1"), 7, "maximum delay \"1.7900001+308\" is not a number from 0 to 1.79E+308."},
      {estimate_with_maxima("0 1.7900001E308 1"), 7, "maximum spread \"1.7900001E308\" is not a number from 0 to 1.79E+308."},
      {estimate_command(1, "0.2 4 5E-6", "0", "2"), 1, "input A data set"},
      {estimate_command(1, "0.2 4 5E-6", "3", "2"), 1, "input A data set"},
      {estimate_command(1, "0.2 4 5E-6", "1", "0"), 6, "response data set"},
      {estimate_command(1, "0.2 4 5E-6", "1", "3"), 6, "response data set"},
      {estimate_command(1, "0.2 4 5E-6", "2", "1"), 8, "maximum iterations"},
      {estimate_command(1, "0.2 4 5E-6", "1", "2"), 8, "maximum iterations"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.refusal + " at line " + std::to_string(r.line));
    tambrel_root_in_process root;
    write_text(root.data("run.bat"), kSessionStart + r.commands + "EXIT\n");
    const auto log = root.run_commands("run.bat");
    const std::string start = "DOSE-RESPONSE-OPTIMIZE refused: argument line " + std::to_string(r.line) + ", ";
    const auto refusal = std::find_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
    ASSERT_NE(refusal, log.end());
    EXPECT_NE(refusal->find(r.refusal), std::string::npos) << *refusal;
    EXPECT_EQ(std::find(log.begin(), log.end(), "Estimated Parameters"), log.end());
  }
}

// The estimate with every parameter held: nothing to fit.
std::string without_fit_flags(const std::string& command) {
  const std::size_t values = command.find("\n47\n") + 4;
  std::string lines = command.substr(0, values);
  for (std::size_t from = values; from < command.size();) {
    const std::size_t end = command.find('\n', from);
    std::string line = command.substr(from, end - from);
    line.back() = '0';
    lines += line + "\n";
    from = end + 1;
  }
  return lines;
}

// A fit that cannot start, or that fails, is a failed step: the log names it,
// the lines after it run, and the run's exit status tells.
TEST(TambrelEndToEnd, AFitThatCannotBeMadeIsAFailedStep) {
  struct fit_case {
    const char* what;
    std::string command;
    const char* cause;
  };
  const fit_case kCases[] = {
      {"a half-life of 0", estimate_command(1, "0.2 2000 5E-6", "1", "2", 0.0),
       "Tambrel: Error Evaluating Model, nothing was fitted"},
      {"a half-life too small to fit", estimate_command(1, "0.2 2000 5E-6", "1", "2", 1.0E-6),
       "Cannot fit to Half_Life: Half_Life must be greater than 0.00001"},
      {"nothing to fit", without_fit_flags(estimate_command(1)), "Tambrel: Error in Fit"},
  };
  for (const fit_case& c : kCases) {
    SCOPED_TRACE(c.what);
    tambrel_root root;
    write_text(root.data("run.bat"), kSessionStart + c.command + "WRITE_NATIVE after.dat\nEXIT\n");
    EXPECT_EQ(root.run_program_file({"-@", root.data("run.bat").string()}).exit_code, 1);
    std::vector<std::string> failed;
    for (const std::string& line : read_lines(root.data("tambrel_session.log")))
      if (line.starts_with("Step failed at line ")) failed.push_back(line);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_TRUE(failed[0].ends_with(c.cause)) << failed[0];
    EXPECT_TRUE(fs::exists(root.data("after.dat")));
  }
}

// With one data set the driver only says so; the main loop hands the next
// command to the shell before it calls the driver again.
TEST(TambrelEndToEnd, OneDataSetIsToldOnceAndTheSessionGoesOn) {
  tambrel_root root;
  write_text(root.data("run.bat"), "SAVE_AS_LOG tambrel_session.log\nREAD_NATIVE razevir_a.dat\n"
                                   "Algorithm Tambrel\nREAD_NATIVE razevir_f.dat\nEXIT\n");
  const auto log = root.run_commands("run.bat");
  const auto told = std::count_if(log.begin(), log.end(), [](const std::string& line) {
    return line.find("Dose-Response requires at least two data sets.") != std::string::npos;
  });
  EXPECT_EQ(told, 1);
}

}  // namespace
}  // namespace tervalix
