// The Pulse4 driver (algorithm row 12, dialog 114 "PULSE4 ANALYSIS"): the
// Pulse4 program finds the secretion pulses of the driver's copy (its
// inserted points left out) from seven dialog values and four question
// values that stand in no dialog; its listing becomes the driver's.
#include "pulsedetect/pulse4/pulse4_driver.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "model/core/pulse_model.h"
#include "platform/dialogs.h"
#include "platform/questions.h"
#include "pulsedetect/program_driver.h"
#include "pulsedetect/pulse4/pulse4_program.h"
#include "resources/dialog_fields.h"
#include "numeric_text/number_reader.h"
#include "numeric_text/number_text.h"
#include "session/session_files.h"
#include "shell/analysis_command.h"
#include "shell/analysis_dialog_ids.h"
#include "shell/main_program.h"

namespace tervalix {

namespace {

// The results slot of a record that keeps the pulse model.
constexpr int kPulse4Slot = 5;

namespace fields = ui::pulse4_analysis;

constexpr int kLevelGrid = ui::pulse4_analysis::kClusterGrid;    // Initial Basal Concentration, Min Secretion Event SD
constexpr int kCountGrid = ui::pulse4_analysis::kThresholdGrid;    // Min and Max # Presumed Peaks
constexpr int kTestGrid = ui::pulse4_analysis::kOutlierGrid;     // Runs Z, P for Peak Addition, P for Peak Removal
constexpr const char* kRealFormat = "(1PG15.5)";
constexpr float kSavedSdTolerance = 0.01f;
constexpr int kMostPresumedPeaks = 100000;

// The eleven arguments of pulse4_CALCULATE, as the dialog, do_pulse4a.ini and
// the history hold them. The four answers of the program's questions have no
// field: the program records their lines after the seven recorded here.
const command_table<pulse4_parameters>& pulse4_command() {
  using P = pulse4_parameters;
  static const command_table<P> table{
      {"pulse4_CALCULATE", true, "pulse4a", true},
      {argument<&P::real, 0>({"Initial Basal Concentration", 0.0, kLargestConcentration})
           .in(grid_cell(kLevelGrid, 1))
           .shown(kRealFormat),
       argument<&P::real, 1>({"Min Secretion Event SD", 0.0, kLongestTime, true})
           .in(grid_cell(kLevelGrid, 2))
           .shown(kRealFormat),
       argument<&P::integer, 0>({"Min # Presumed Peaks", 1, kMostPresumedPeaks}).in(grid_cell(kCountGrid, 1)).saved(1),
       argument<&P::integer, 1>({"Max # Presumed Peaks", 1, kMostPresumedPeaks}).in(grid_cell(kCountGrid, 2)).saved(2),
       argument<&P::real, 2>({"Runs Z for Presumed Peaks", 0.0, kLargestScore})
           .in(grid_cell(kTestGrid, 1))
           .shown(kRealFormat)
           .saved(3),
       argument<&P::real, 3>({"P for Peak Addition", 0.0, 1.0}).in(grid_cell(kTestGrid, 2)).shown(kRealFormat).saved(4),
       argument<&P::real, 4>({"P for Peak Removal", 0.0, 1.0}).in(grid_cell(kTestGrid, 3)).shown(kRealFormat).saved(5),
       argument<&P::question_int>({"elimination components", 1, 2}).saved(6).recorded_elsewhere(),
       argument<&P::question_real, 0>({"Half-Life-1", 0.0, kLongestTime, true}).saved(7).recorded_elsewhere(),
       argument<&P::question_real, 1>({"Fraction Half-Life-2", 0.0, 1.0}).saved(8).recorded_elsewhere(),
       argument<&P::question_real, 2>({"Half-Life-2", 0.0, kLongestTime}).saved(9).recorded_elsewhere()}};
  return table;
}

class pulse4_driver final : public program_driver {
 public:
  pulse4_driver()
      : program_driver({fields::kDialog, "pulse4", "pulse4a", kPulse4Slot,
                        {"Position Markers", "Mark Missing Values", true}, true}) {}

 private:
  pulse4_parameters par_;

  void name_scratch_files() override { name_pul2_scratch_files(); }
  std::vector<std::string> result_files() const override { return pul2_result_files(); }

  pulse4_parameters built_in_defaults() const {
    const int n = static_cast<int>(copy_.points.size());
    float smallest = 1.0E30f;
    // A missing concentration is no level to start from.
    for (const data_point& p : copy_.points) {
      if (!is_missing(p.Y)) smallest = std::min(smallest, p.Y);
    }
    pulse4_parameters p;
    p.real = {0.75f * smallest, half_first_interval(copy_), 2.0f, 0.95f, 0.95f};
    p.integer = {std::max(1, n / 20), std::max(2, n / 2)};
    return p;
  }

  // Built-in defaults; a defaults file saved for this point count and first
  // interval gives all nine saved values, one saved for another gives the
  // question values only.
  void set_parameters() override {
    par_ = built_in_defaults();
    std::string first;
    int saved_n = 0;
    float saved_sd = 0;
    pulse4_parameters read = par_;
    if (!read_command_defaults(pulse4_command(), read, &first) || !next_integer(first, saved_n) ||
        !next_real(first, saved_sd))
      return;
    const bool fits = saved_n == static_cast<int>(copy_.points.size()) &&
                      std::fabs(saved_sd - half_first_interval(copy_)) <= kSavedSdTolerance;
    if (fits) {
      par_ = read;
    } else {
      par_.question_int = read.question_int;
      par_.question_real = read.question_real;
    }
  }

  const command_declaration& declaration() const override {
    static const command_declaration declared = pulse4_command().declaration();
    return declared;
  }

  void put_parameters() override { show_arguments(pulse4_command(), par_); }

  void get_parameters() override { take_arguments(pulse4_command(), par_); }

  // The file's first line tells the point count and first interval it was
  // saved for.
  void save_parameters() override {
    const std::string header =
        " " + INTEGER_TO_TEXT(static_cast<int>(copy_.points.size())) + " " + REAL_TO_TEXT(par_.real[1]);
    if (!write_command_defaults(pulse4_command(), par_, header)) {
      context().fail("Could not write " + defaults_file_name(texts_.defaults_name), "ERROR In pulse4");
    }
  }

  bool calculate_event(const driver_event& event) override {
    if (!event.is(kCalculateButton, pulse4_command().heading.keyword)) return false;
    if (event.from_command_file()) {
      if (!replay_arguments(pulse4_command(), par_)) return true;
    } else {
      get_parameters();
    }
    put_parameters();
    if (!arguments_accepted(pulse4_command(), par_) || !start_run()) return true;
    record_arguments(pulse4_command(), par_);
    results_ = true;
    const pulse4_files files{data_file_, listing_, o1_file_, session_files().answer_file, command_file_};
    int pulses = 0;
    std::vector<double> left_out;
    const int error = write_lines_file(command_file_, pulse4_command_lines(files, par_, event.from_command_file()))
                          ? RUN_PULSE4_PROGRAM(context(), files, pulses, copy_.points, copy_.record, par_, left_out)
                          : 1;
    if (error != 0) {
      fail_calculate(error);
      return true;
    }
    show_half_lives(pulses);
    report_left_out(pulses, left_out);
    show_results();
    return true;
  }

  void show_half_lives(int pulses) {
    const const_pulse_model_view model(copy_.record);
    auto text = [](double value) { return REAL_TO_TEXT(static_cast<float>(value)); };
    dialog_.put_field_text(fields::kStatusPeaks, " " + INTEGER_TO_TEXT(pulses) + " Peaks");
    if (model.nHL() == 1) {
      dialog_.put_field_text(fields::kStatusNadirs, " HL=" + text(model.half_life(1)));
    } else {
      dialog_.put_field_text(fields::kStatusNadirs, " HL(1)=" + text(model.half_life(1)));
      dialog_.put_field_text(fields::kStatusProbable, " FR(2)=" + text(model.fraction(2)));
      dialog_.put_field_text(fields::kStatusQuestionable, " HL(2)=" + text(model.half_life(2)));
    }
  }
};

}  // namespace

namespace {

driver_interface make_pulse4_driver(int /*row*/) { return program_driver::interface_of(std::make_shared<pulse4_driver>()); }

}  // namespace

void PULSE4_ANALYSIS(int row) { run_driver(row, make_pulse4_driver); }

analysis_entry pulse4_analysis() {
  return {.key = "Pulse4",
          .title = "Pulse4 Algorithm",
          .result_slot = kPulse4Slot,
          .guide_page = "14_pulse4.md",
          .driver = make_pulse4_driver,
          .commands = {pulse4_command().declaration()}};
}

void install_pulse4_driver() { install_analysis(pulse4_analysis()); }

}  // namespace tervalix
