// The Pulse driver (algorithm row 10, dialog 110 "PULSE ANALYSIS"): the pulse
// program finds the secretion events of the driver's copy from ten
// parameters; "Calculate" follows its run with the basal secretion estimate,
// "Calculate, Basal=0" keeps the model as the program returns it.
#include "pulsedetect/pulse/pulse_driver.h"

#include <memory>

#include "data/core/data_set.h"
#include "model/core/pulse_model.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/questions.h"
#include "pulsedetect/program_driver.h"
#include "pulsedetect/pulse/pulse_program.h"
#include "resources/dialog_fields.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/number_text.h"
#include "numeric_text/text_utils.h"
#include "session/session_files.h"
#include "shell/analysis_dialog_ids.h"
#include "shell/main_program.h"

namespace tervalix {

namespace {

// The results slot of a record that keeps the pulse model.
constexpr int kPulseSlot = 3;

namespace fields = ui::pulse_analysis;

constexpr int kParameterGrid = ui::pulse_analysis::kParameterGrid;
// "Calculate" (kCalculateButton is "Calculate, Basal=0" here)
constexpr int kCalculateBasalButton = ui::pulse_analysis::kCalculateBasal;
constexpr const char* kRealFormat = "(1PG15.5)";
// In grid order: Half-Life-1 starts at 50, the second component and the s.e. values at 0, the
// window at 3 and both Z-scores at 1.645. The seventh value does not last, since set_parameters
// overwrites it from the sampling times.
constexpr pulse_parameters kBuiltInDefaults{50.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 3.0f, 1.645f, 1.645f};
// Counted from 1, for use with P(), so it means element 6 of the array.
constexpr std::size_t kFilterRow = 7;

// The ten arguments of pulse_CALCULATE and pulse_basal, as the dialog,
// do_pulse.ini and the history hold them.
command_table<pulse_parameters> pulse_command(std::string_view keyword) {
  using P = pulse_parameters;
  // One row number serves both the grid cell and the place in the defaults file. It is the element
  // index plus one: element 6, the filter SD, goes to row 7.
  const auto real = [](auto argument, int row) {
    return argument.in(grid_cell(kParameterGrid, row)).shown(kRealFormat).saved(row, "(1P,G15.5)");
  };
  // Both keywords get the same ten arguments and limits, so a change here reaches both Calculate
  // buttons.
  return {{keyword, true, "pulse"},
          {real(element_argument<P, 0>({"Half-Life-1", 0.0, kLongestTime, true}), 1),
           real(element_argument<P, 1>({"s.e. Half-Life-1", 0.0, kLongestTime}), 2),
           real(element_argument<P, 2>({"Fraction Half-Life-2", 0.0, 1.0}), 3),
           real(element_argument<P, 3>({"s,e, Frac, Half-Life-2", 0.0, 1.0}), 4),
           real(element_argument<P, 4>({"Half-Life-2", 0.0, kLongestTime}), 5),
           real(element_argument<P, 5>({"s.e. Half-Life-2", 0.0, kLongestTime}), 6),
           real(element_argument<P, 6>({"Bandpass Filter S.D.", 0.0, kLongestTime, true}), 7),
           real(element_argument<P, 7>({"Derivative Window Size", 1.0, 1000.0}), 8),
           real(element_argument<P, 8>({"Derivative Z-Score", 0.0, kLargestScore}), 9),
           real(element_argument<P, 9>({"Secretion Z-Score", 0.0, kLargestScore}), 10)}};
}

const command_table<pulse_parameters>& calculate_command() {
  static const command_table<pulse_parameters> table = pulse_command("pulse_CALCULATE");
  return table;
}

// Recorded in capitals, and read in any case.
const command_table<pulse_parameters>& basal_command() {
  static const command_table<pulse_parameters> table = pulse_command("PULSE_BASAL");
  return table;
}

class pulse_driver final : public program_driver {
 public:
  // The closing false keeps points whose REPS is 0 in the pulse data file.
  pulse_driver()
      : program_driver({fields::kDialog, "pulse", "pulse", kPulseSlot,
                        {"Position Crosshairs", "Show Missing Values", true}, false}) {}

 private:
  // The values in use: set_parameters fills them, then the dialog or a command file replaces them
  // before each run.
  pulse_parameters P_{};
  // The base class has no member for this fifth file of the program, so it is named here and
  // listed in result_files here.
  std::string o8_file_;

  // Takes i from 1 to 10, the numbering of the grid rows; P(1) is element 0. There is no range
  // check, and P(0) would wrap to a huge index.
  float& P(int i) { return P_[static_cast<std::size_t>(i - 1)]; }

  void name_scratch_files() override {
    data_file_ = NEW_SCRATCH_FILE("pul_FIX_", ".fix");
    listing_ = NEW_SCRATCH_FILE("LIST_", ".lst");
    o1_file_ = NEW_SCRATCH_FILE("o1_", ".o1");
    o8_file_ = NEW_SCRATCH_FILE("o8_", ".o8");
    command_file_ = NEW_SCRATCH_FILE("pul_cmd_", ".cmd");
  }

  std::vector<std::string> result_files() const override { return {data_file_, listing_, o1_file_, o8_file_}; }

  // Built-in defaults; with a defaults file its values and the half-lives of
  // the stored model; the filter SD always half the first interval.
  void set_parameters() override {
    // The order decides which value wins: the defaults file replaces the built-in values, and the
    // stored model's half-lives replace those of the file. Without a defaults file the stored
    // model is not consulted.
    P_ = kBuiltInDefaults;
    if (file_exists(defaults_file_name(texts_.defaults_name))) {
      read_command_defaults(calculate_command(), P_);
      take_stored_half_lives();
    }
    // Must follow the reading of the file, whose own row 7 would otherwise stand. With first
    // samples at 0 and 10 the SD becomes 5.
    P(kFilterRow) = half_first_interval(copy_);
  }

  // Half-life 1, the second fraction and half-life; one component clears
  // the s.e. values of the second too.
  void take_stored_half_lives() {
    const stored_elimination e = stored_half_lives(copy_.record);
    // No usable stored model: the half-lives already in P_ stay.
    if (e.nHL == 0) return;
    P(1) = e.half_life1;
    P(3) = e.fraction2;
    P(5) = e.half_life2;
    // P(2), the s.e. of the first half-life, is kept in either case.
    if (e.nHL == 1) P(4) = P(6) = 0.0f;
  }

  const command_declaration& declaration() const override {
    // One declaration is enough for the dialog's ranges because both commands share their
    // arguments.
    static const command_declaration declared = calculate_command().declaration();
    return declared;
  }

  void put_parameters() override { show_arguments(calculate_command(), P_); }

  void get_parameters() override { take_arguments(calculate_command(), P_); }

  void save_parameters() override {
    if (!write_command_defaults(calculate_command(), P_)) {
      context().fail("Could not write " + defaults_file_name(texts_.defaults_name), "ERROR In pulse");
    }
  }

  bool calculate_event(const driver_event& event) override {
    // True means that the event asked for a Calculate, not that the run succeeded: refused
    // arguments or a failed program also end in true.
    if (event.is(kCalculateBasalButton, basal_command().heading.keyword)) {
      calculate(event, true);
      return true;
    }
    if (event.is(kCalculateButton, calculate_command().heading.keyword)) {
      calculate(event, false);
      return true;
    }
    return false;
  }

  void calculate(const driver_event& event, bool basal_option) {
    // The table chosen here also supplies the recorded keyword, so a replay repeats the same basal
    // option.
    const command_table<pulse_parameters>& command = basal_option ? basal_command() : calculate_command();
    if (event.from_command_file()) {
      if (!replay_arguments(command, P_)) return;
    } else {
      get_parameters();
    }
    // Shows the values that will be used, which matters after a replay, where they did not come
    // from the dialog.
    put_parameters();
    // start_run comes second so that refused arguments leave the earlier status lines and results
    // alone.
    if (!arguments_accepted(command, P_) || !start_run()) return;
    results_ = true;
    // Recorded before the program runs, so a Calculate that then fails is in the history too.
    record_arguments(command, P_);
    // Filled by position from six strings, so a swapped pair would still compile. The answer file
    // comes before the o8 file, as in pulse_files.
    const pulse_files files{data_file_, listing_, o1_file_, session_files().answer_file, o8_file_, command_file_};
    int peaks = 0, nadirs = 0;
    std::vector<double> left_out;
    // If the command file cannot be written, the program is not started and the error is 1.
    const int error =
        write_lines_file(command_file_, pulse_command_lines(files, P_))
            ? RUN_PULSE_PROGRAM(context(), files, peaks, nadirs, copy_.points, copy_.record, P_, basal_option, left_out)
            : 1;
    if (error != 0) return fail_calculate(error);
    dialog_.put_field_text(fields::kStatusPeaks, "With Basal = 0.0");
    dialog_.put_field_text(fields::kStatusNadirs, " " + INTEGER_TO_TEXT(peaks) + " Peaks");
    dialog_.put_field_text(fields::kStatusProbable, " " + INTEGER_TO_TEXT(nadirs) + " Nadirs");
    // The estimate below overwrites peaks with the number that remain. If 12 pulses are held and 3
    // removed, peaks becomes 9, while report_left_out still needs 12.
    const int held = peaks;
    if (basal_option) {
      // Needs the FX2 and FX3 that the run has just put into the points. With a fitted basal of
      // 0.2 and a mean excess of 0.3, the basal becomes 0.5 and a pulse of amplitude 1.0 drops to
      // 0.7.
      if (ESTIMATE_BASAL_SECRETION(context(), copy_.points, copy_.record, o1_file_, listing_, files.answer_file, peaks,
                                   P(10)) != 0) {
        return fail_calculate(1);
      }
      const double basal = const_pulse_model_view(copy_.record).basal();
      const std::string basal_text = REAL_TO_TEXT(static_cast<float>(basal));
      // The first three status lines keep the result before the estimate, so the user can compare
      // both peak counts.
      dialog_.put_field_text(fields::kStatusQuestionable, "With Basal = " + basal_text);
      dialog_.put_field_text(fields::kStatusLast, " " + INTEGER_TO_TEXT(peaks) + " Peaks");
    }
    report_left_out(held, left_out);
    show_results();
  }
};

}  // namespace

namespace {

// Each call makes a new driver, so parameters and scratch names are not carried over from an
// earlier one.
driver_interface make_pulse_driver(int /*row*/) { return program_driver::interface_of(std::make_shared<pulse_driver>()); }

}  // namespace

void PULSE_ANALYSIS(int row) { run_driver(row, make_pulse_driver); }

analysis_entry pulse_analysis() {
  // Both commands are declared, since each Calculate button has its own keyword.
  return {.key = "Pulse",
          .title = "Pulse Algorithm",
          .result_slot = kPulseSlot,
          .guide_page = "12_pulse.md",
          .driver = make_pulse_driver,
          .commands = {calculate_command().declaration(), basal_command().declaration()}};
}

void install_pulse_driver() { install_analysis(pulse_analysis()); }

}  // namespace tervalix
