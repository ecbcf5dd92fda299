// The Pulse2 driver (algorithm row 11, dialog 111 "PULSE2 ANALYSIS"): the
// Pulse2 program finds the secretion pulses of the driver's copy from six
// parameters and the "Baseline is Variable" box, and reports the basal
// concentration it used.
#include "pulsedetect/pulse2/pulse2_driver.h"

#include <memory>

#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/questions.h"
#include "pulsedetect/program_driver.h"
#include "pulsedetect/pulse2/pulse2_program.h"
#include "resources/dialog_fields.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/number_text.h"
#include "session/session_files.h"
#include "shell/analysis_command.h"
#include "shell/analysis_dialog_ids.h"
#include "shell/main_program.h"

namespace tervalix {

namespace {

// The results slot of a record that keeps the pulse model.
constexpr int kPulse2Slot = 4;

namespace fields = ui::pulse2_analysis;

constexpr int kParameterGrid = ui::pulse2_analysis::kParameterGrid;
constexpr int kVariableBaselineBox = ui::pulse2_analysis::kVariableBaseline;
constexpr const char* kRealFormat = "(1PG15.5)";
constexpr std::size_t kFilterRow = 3;  // index of Filter S.D.

// The seven arguments of pulse2_CALCULATE, as the dialog, do_pulse2.ini and
// the history hold them.
const command_table<pulse2_parameters>& pulse2_command() {
  using P = pulse2_parameters;
  // The row is the index in P plus one, for the grid cell and the defaults file alike: P[3], the
  // filter SD, is row 4.
  const auto real = [](auto argument, int row) {
    return argument.in(grid_cell(kParameterGrid, row)).shown(kRealFormat).saved(row, "(1P,G15.5)");
  };
  // The first six arguments are grid cells holding reals. The seventh is a check box limited to 0
  // or 1, and is saved as a whole number in row 7.
  static const command_table<P> table{
      {"pulse2_CALCULATE", true, "pulse2"},
      {real(argument<&P::P, 0>({"Half-Life-1", 0.0, kLongestTime, true}), 1),
       real(argument<&P::P, 1>({"Fraction Half-Life-2", 0.0, 1.0}), 2),
       real(argument<&P::P, 2>({"Half-Life-2", 0.0, kLongestTime}), 3),
       real(argument<&P::P, 3>({"Filter S.D.", 0.0, kLongestTime, true}), 4),
       real(argument<&P::P, 4>({"Probability Cut-Off", 0.0, 1.0}), 5),
       real(argument<&P::P, 5>({"Basal Concentration", 0.0, kLargestConcentration}), 6),
       argument<&P::variable_baseline>({"Baseline is Variable", 0, 1})
           .in(check_box(kVariableBaselineBox))
           .saved(7, "(1X,I10)")}};
  return table;
}

class pulse2_driver final : public program_driver {
 public:
  pulse2_driver()
      : program_driver({fields::kDialog, "pulse2", "pulse2", kPulse2Slot,
                        {"Position Markers", "Show Missing Values", true}, false}) {}

 private:
  // Both input and output of a run: the program's reported Basal Concentration comes back in it.
  pulse2_parameters par_;

  // The shared scratch names are enough here, as this program is given no o8 file.
  void name_scratch_files() override { name_pul2_scratch_files(); }
  std::vector<std::string> result_files() const override { return pul2_result_files(); }

  // Built-in defaults; with a defaults file its seven values and the stored
  // model's half-lives; the filter SD always half the first interval.
  void set_parameters() override {
    // Half-Life-1 starts at 50, the probability cut-off at 0.8 and the baseline box ticked. The
    // filter SD given here is replaced at the end of this method.
    par_ = pulse2_parameters{{50.0f, 0.0f, 0.0f, 0.0f, 0.8f, 0.0f}, 1};
    if (file_exists(defaults_file_name(texts_.defaults_name))) {
      read_command_defaults(pulse2_command(), par_);
      // Read after the defaults file so that the stored half-lives win over the saved ones. A file
      // must exist for this step to happen at all.
      const stored_elimination e = stored_half_lives(copy_.record);
      // With one component the second fraction and half-life arrive as 0 and clear what the file
      // held. There are no s.e. values to clear with them.
      if (e.nHL != 0) {
        par_.P[0] = e.half_life1;
        par_.P[1] = e.fraction2;
        par_.P[2] = e.half_life2;
      }
    }
    // Placed last because the defaults file also sets this element. First samples at 0 and 20 give
    // an SD of 10.
    par_.P[kFilterRow] = half_first_interval(copy_);
  }

  const command_declaration& declaration() const override {
    static const command_declaration declared = pulse2_command().declaration();
    return declared;
  }

  void put_parameters() override { show_arguments(pulse2_command(), par_); }

  void get_parameters() override { take_arguments(pulse2_command(), par_); }

  void save_parameters() override {
    // A failed write is reported, and par_ keeps its values for the session.
    if (!write_command_defaults(pulse2_command(), par_)) {
      context().fail("Could not write " + defaults_file_name(texts_.defaults_name), "ERROR In pulse2");
    }
  }

  bool calculate_event(const driver_event& event) override {
    // False tells the caller that the event was no Calculate. Every later exit returns true, even
    // when the arguments are refused or the run fails.
    if (!event.is(kCalculateButton, pulse2_command().heading.keyword)) return false;
    if (event.from_command_file()) {
      // Arguments that cannot be replayed end the Calculate before the dialog or the earlier
      // results are touched.
      if (!replay_arguments(pulse2_command(), par_)) return true;
    } else {
      get_parameters();
    }
    put_parameters();
    // The arguments are checked first, so a refused value does not blank the status lines;
    // start_run then refuses a series with a missing concentration.
    if (!arguments_accepted(pulse2_command(), par_) || !start_run()) return true;
    // Must stay before the run: the history then holds the Basal Concentration that was entered,
    // not the one the program reports into par_. A replay thus starts from the same input.
    record_arguments(pulse2_command(), par_);
    results_ = true;
    const pulse2_files files{data_file_, listing_, o1_file_, session_files().answer_file, command_file_};
    int pulses = 0;
    std::vector<double> left_out;
    // Error 1 also covers a command file that could not be written, in which case the program is
    // not started.
    const int error = write_lines_file(command_file_, pulse2_command_lines(files, par_))
                          ? RUN_PULSE2_PROGRAM(context(), files, pulses, copy_.points, copy_.record, par_, left_out)
                          : 1;
    if (error != 0) {
      fail_calculate(error);
      return true;
    }
    // The dialog now holds the reported value, so the next Calculate from the button takes it as
    // input unless the user changes it.
    put_parameters();  // Basal Concentration as the program reported it
    dialog_.put_field_text(fields::kStatusPeaks, " " + INTEGER_TO_TEXT(pulses) + " Peaks");
    // No step after the run removes pulses, so the count shown is also the number held in the
    // model.
    report_left_out(pulses, left_out);
    show_results();
    return true;
  }
};

}  // namespace

namespace {

// A new driver for each call, with its own par_ and scratch names; the row plays no part.
driver_interface make_pulse2_driver(int /*row*/) { return program_driver::interface_of(std::make_shared<pulse2_driver>()); }

}  // namespace

void PULSE2_ANALYSIS(int row) { run_driver(row, make_pulse2_driver); }

analysis_entry pulse2_analysis() {
  // One Calculate button, hence one command; its declaration comes from the same table that the
  // dialog and the defaults file use.
  return {.key = "Pulse2",
          .title = "Pulse2 Algorithm",
          .result_slot = kPulse2Slot,
          .guide_page = "13_pulse2.md",
          .driver = make_pulse2_driver,
          .commands = {pulse2_command().declaration()}};
}

void install_pulse2_driver() { install_analysis(pulse2_analysis()); }

}  // namespace tervalix
