// A session's own history replays it: every declared analysis command, run
// with its arguments at either end of their ranges (given as argument lines,
// or for a command that keeps a field's value on "<default>", taken from its
// defaults file; a repeated group with as many rows as its count at that end,
// each row's values at the same end of the range the row has), records the
// values of the lines it was given (a value its data bound lowered as its log
// says), and a history whose replay refuses nothing and records the same
// history again.
// A command whose ranges follow its data runs on subject01 as loaded, and a
// value just past either end of a range is refused. Every value replays as
// the very value the session held.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "analyses_in_process.h"
#include "numeric_text/number_reader.h"
#include "numeric_text/text_utils.h"
#include "shell/algorithm_table.h"
#include "shell/analysis_command.h"

namespace tervalix {
namespace {

using testing_shell::read_lines;
using testing_shell::write_text;
namespace fs = std::filesystem;

enum class range_end { kLowest, kHighest };

// A value at the end of the argument's range; an end the range leaves out is
// approached as closely as the recorded text can tell (a half-life above 0).
// The two loaded series are taken in turn.
double end_value(const argument_declaration& argument, range_end end, int& series) {
  if (argument.loaded_set) return series++ % 2 + 1;
  const field_range range = effective_range(argument);
  if (end == range_end::kHighest) return range.highest;
  if (!range.above_lowest) return range.lowest;
  return argument.kind == argument_kind::kInteger ? range.lowest + 1 : range.lowest + 1.0E-6;
}

struct session_run {
  std::vector<std::string> history;
  std::vector<std::string> log;
};

// Runs the lines with both example series in the data folder, recording the
// session; with defaults, do_<name>.ini holds them first.
session_run run_session(const std::string& lines, const command_declaration* defaults = nullptr,
                        range_end end = range_end::kLowest) {
  testing_shell::analyses_in_process program;
  for (const char* name : {"subject01.dat", "subject02.dat"}) {
    fs::copy_file(fs::path(TERVALIX_SOURCE_DIR) / "examples" / name, program.data(name));
  }
  if (defaults != nullptr) {
    std::vector<std::pair<int, std::string>> saved;
    int series = 0;
    for (const argument_declaration& argument : defaults->arguments) {
      if (argument.defaults_place == 0) continue;
      saved.emplace_back(argument.defaults_place, recorded_text(argument, end_value(argument, end, series)));
    }
    std::sort(saved.begin(), saved.end());
    // A header line stands first where the values share one line (it names
    // another series: only the values the file keeps for any series are used).
    std::string text = defaults->heading.defaults_on_one_line ? "0 0\n" : "";
    for (const auto& [place, value] : saved) text += value + "\n";
    write_text(defaults_file_name(std::string(defaults->heading.defaults_name)), text);
  }
  write_text(program.data("run.bat"), "SAVE_AS_CMD history.bat\nSAVE_AS_LOG session.log\n" + lines + "EXIT\n");
  program.run_command_file("run.bat");
  return {read_lines(program.data("history.bat")), read_lines(program.data("session.log"))};
}

// The history's commands, without its notes (the date, the command file)
// and the lines that only replaying it adds (its own SAVE_AS lines).
std::string replayable(const std::vector<std::string>& history) {
  std::string text;
  for (const std::string& line : history) {
    if (line.rfind("!", 0) == 0 || line.rfind("SAVE_AS_", 0) == 0 || trim(line) == "EXIT") continue;
    text += line + "\n";
  }
  return text;
}

// Some line holds the text, in any case.
bool mentions(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
    return index_no_case(line, text) != 0;
  });
}

// Both example series with the pulses Gantrelo finds stored (Concordance
// counts their coincidences), subject01 current.
const std::string kStoredPulses =
    "Algorithm Gantrelo\nREAD_NATIVE subject02.dat\nCLUSTER_CALCULATE\n2\n2\n2\n2\n0\n50\n4\nSTORE_RESULTS\n"
    "READ_NATIVE subject01.dat\nCLUSTER_CALCULATE\n2\n2\n2\n2\n0\n50\n4\nSTORE_RESULTS\n";

std::vector<command_declaration> declared_commands() {
  install_analysis_rows();
  return declared_analysis_commands();
}

void expect_history_replays(const std::string& keyword, const session_run& first) {
  EXPECT_TRUE(mentions(first.history, keyword)) << "not recorded";
  for (const std::string& line : first.log) EXPECT_EQ(line.find(" refused"), std::string::npos) << line;
  const std::string history = replayable(first.history);
  const session_run replay = run_session(history);
  EXPECT_EQ(replayable(replay.history), history);
  for (const std::string& line : replay.log) EXPECT_EQ(line.find(" refused"), std::string::npos) << line;
}

// The words of an argument line before its comment.
std::vector<std::string> words_of(const std::string& line) {
  std::string text = line.substr(0, line.find('!'));
  std::vector<std::string> words;
  for (std::string word; next_word(text, word);) words.push_back(word);
  return words;
}

// Two words of argument lines that give the same value: numbers alike to
// single precision (a command may hold its value as a float, or record it
// in its own format), other words alike.
bool same_value(const std::string& recorded, const std::string& given) {
  double a = 0.0, b = 0.0;
  if (!written_double_from_word(recorded, a) || !written_double_from_word(given, b)) return recorded == given;
  return std::fabs(a - b) <= 1.0E-6 * std::max(std::fabs(a), std::fabs(b));
}

// The last recording of the command holds the values of the argument lines
// it was given: none was read and then left out of what the analysis holds,
// which the history records.
void expect_recorded_as_given(const std::string& keyword, const session_run& run,
                              const std::vector<std::string>& given) {
  const std::vector<std::string>& history = run.history;
  // A value the data bound is lowered to what they allow, as the log says.
  const auto lowered = [&](const std::string& recorded, const std::string& given_word) {
    return same_value(recorded, given_word) || mentions(run.log, given_word + " lowered to " + recorded);
  };
  // A keyword is a keyword in any case (DECON_automatic is recorded as
  // DECON_Automatic).
  const auto last = std::find_if(history.rbegin(), history.rend(),
                                 [&](const std::string& line) { return equal_no_case(trim(line), keyword); });
  ASSERT_NE(last, history.rend()) << "not recorded";
  const auto first_argument = last.base();
  ASSERT_LE(given.size(), static_cast<std::size_t>(history.end() - first_argument)) << "argument lines missing";
  for (std::size_t k = 0; k < given.size(); ++k) {
    const std::string& recorded = *(first_argument + static_cast<long>(k));
    const std::vector<std::string> recorded_words = words_of(recorded), given_words = words_of(given[k]);
    EXPECT_TRUE(std::equal(recorded_words.begin(), recorded_words.end(), given_words.begin(), given_words.end(),
                           lowered))
        << "argument line " << k + 1 << " given as \"" << given[k] << "\" is recorded as \"" << recorded << "\"";
  }
}

// The counts of a pulse model follow from its numbers of parameters and of
// half-lives: at the upper ends, 200 parameters with three half-lives leave
// room for 96 pulses (98 with one), from row 9.
void join_pulse_model_counts(const command_declaration& command, std::vector<double>& values) {
  if (command.heading.keyword != "decon_CALCULATE") return;
  const double np = values[0], nHL = values[1], kHL = values[2];
  values[4] = kHL + 2 * nHL - 1;
  values[3] = (np - values[4] + 1) / 2;
}

// The arguments a command runs with (a repeated group's rows as many as the
// values before them give) and their values, each at the end of its range.
struct walked_arguments {
  std::vector<argument_declaration> arguments;
  std::vector<double> values;
};
walked_arguments arguments_at(const command_declaration& command, const std::vector<argument_declaration>& declared,
                              range_end end) {
  walked_arguments walked{declared, {}};
  int series = 0;
  for (const argument_declaration& argument : declared) walked.values.push_back(end_value(argument, end, series));
  join_pulse_model_counts(command, walked.values);
  if (!command.repeated_rows) return walked;
  for (const argument_declaration& row : command.repeated_rows(walked.values)) {
    walked.arguments.push_back(row);
    walked.values.push_back(end_value(row, end, series));
  }
  return walked;
}

std::string start_lines(const command_declaration& command) {
  return (command.loaded_arguments ? "READ_NATIVE subject01.dat\n" : kStoredPulses) + "Algorithm " +
         ALGORITHM_ROW(command.algorithm_row).key + "\n";
}

TEST(RecordedHistory, ArgumentsAtTheEndsOfTheirRangesReplayAsRecorded) {
  const std::vector<command_declaration> commands = declared_commands();
  ASSERT_FALSE(commands.empty());
  for (const command_declaration& command : commands) {
    const std::string keyword(command.heading.keyword);
    const std::string start = start_lines(command);
    const std::vector<argument_declaration> declared = testing_shell::arguments_on_series(command, "subject01.dat");
    for (range_end end : {range_end::kLowest, range_end::kHighest}) {
      SCOPED_TRACE(keyword + (end == range_end::kLowest ? " at the lower ends" : " at the upper ends"));
      const walked_arguments walked = arguments_at(command, declared, end);
      const std::vector<std::string> given = argument_lines(command.heading, walked.arguments, walked.values);
      std::string lines = start + keyword + "\n";
      for (const std::string& line : given) lines += line + "\n";
      const session_run run = run_session(lines);
      expect_recorded_as_given(keyword, run, given);
      expect_history_replays(keyword, run);

      if (command.heading.defaults_name.empty() || !command.heading.accepts_default) continue;
      SCOPED_TRACE("from the defaults file");
      std::string kept = start + keyword + "\n";
      for (const argument_declaration& argument : command.arguments) kept += argument.same_line ? "" : "<default>\n";
      expect_history_replays(keyword, run_session(kept, &command, end));
    }
  }
}

// The value a replay reads from a recorded text, as the argument holds it.
double replayed_value(const argument_declaration& argument, std::string text) {
  if (argument.kind == argument_kind::kReal) {
    float value = 0.0f;
    return next_real(text, value) ? value : NAN;
  }
  double value = 0.0;
  return next_written_double(text, value) ? value : NAN;
}

// Every real and double argument of every command records a value with more
// digits than its format shows, and a whole one, so that its replay reads that
// very value: a session and its replay start from the same values.
TEST(RecordedHistory, EveryValueReplaysAsTheValueTheSessionHeld) {
  for (const command_declaration& command : declared_commands()) {
    const std::vector<argument_declaration> declared = testing_shell::arguments_on_series(command, "subject01.dat");
    for (std::size_t k = 0; k < declared.size(); ++k) {
      const argument_declaration& argument = declared[k];
      if (argument.kind != argument_kind::kReal && argument.kind != argument_kind::kDouble) continue;
      SCOPED_TRACE(std::string(command.heading.keyword) + ", argument line " + std::to_string(k + 1));
      const field_range range = effective_range(argument);
      const double span = std::min(range.highest, 1.0E30) - range.lowest;
      const double many_digits = range.lowest + span / 3.0;
      const double held = argument.kind == argument_kind::kReal ? static_cast<float>(many_digits) : many_digits;
      const std::string text = recorded_text(argument, held);
      EXPECT_EQ(replayed_value(argument, text), held) << text;
      const double whole = range.holds(std::ceil(range.lowest + 0.5)) ? std::ceil(range.lowest + 0.5) : range.highest;
      const std::string whole_text = recorded_text(argument, whole);
      EXPECT_EQ(replayed_value(argument, whole_text), static_cast<double>(argument.kind == argument_kind::kReal
                                                                             ? static_cast<float>(whole)
                                                                             : whole))
          << whole_text;
    }
  }
}

// The value next to the end of the range, outside it (none past an end at the
// largest value; 1E-6 past an end at 0).
double past_end(const argument_declaration& argument, range_end end) {
  const field_range range = effective_range(argument);
  const double bound = end == range_end::kLowest ? range.lowest : range.highest;
  const double direction = end == range_end::kLowest ? -INFINITY : INFINITY;
  if (argument.kind == argument_kind::kInteger) return bound + (end == range_end::kLowest ? -1 : 1);
  if (bound == 0.0) return end == range_end::kLowest ? -1.0E-6 : 1.0E-6;
  if (argument.kind == argument_kind::kReal) return std::nextafter(static_cast<float>(bound), static_cast<float>(direction));
  return std::nextafter(bound, direction);
}

TEST(RecordedHistory, AValueJustPastTheRangeTheDataGiveIsRefused) {
  for (const command_declaration& command : declared_commands()) {
    if (!command.loaded_arguments) continue;
    const std::string keyword(command.heading.keyword);
    const std::vector<argument_declaration> declared = testing_shell::arguments_on_series(command, "subject01.dat");
    for (std::size_t k = 0; k < declared.size(); ++k) {
      for (range_end end : {range_end::kLowest, range_end::kHighest}) {
        const double past = past_end(declared[k], end);
        if (!std::isfinite(past)) continue;
        SCOPED_TRACE(keyword + ", argument line " + std::to_string(k + 1) + " at " + recorded_text(declared[k], past));
        std::string lines = "READ_NATIVE subject01.dat\nAlgorithm " +
                            std::string(ALGORITHM_ROW(command.algorithm_row).key) + "\n" + keyword + "\n";
        for (std::size_t j = 0; j < declared.size(); ++j) lines += (j == k ? recorded_text(declared[k], past) : "<default>") + "\n";
        const session_run run = run_session(lines);
        EXPECT_TRUE(mentions(run.log, keyword + " refused: argument line " + std::to_string(k + 1) + ","));
      }
    }
  }
}

}  // namespace
}  // namespace tervalix
