// The Pulse4 driver (algorithm row 12, dialog 114 "PULSE4 ANALYSIS"): the
// Pulse4 program finds the secretion pulses of the driver's copy (its
// inserted points left out) from seven dialog values and four question
// values that stand in no dialog; its listing becomes the driver's.
#include "pulsedetect/pulse4_driver.h"

#include <algorithm>
#include <cmath>

#include "platform/dialogs.h"
#include "platform/questions.h"
#include "pulsedetect/program_driver.h"
#include "pulsedetect/pulse4_program.h"
#include "session/number_reader.h"
#include "session/number_text.h"
#include "session/session_files.h"
#include "shell/analysis_dialog_ids.h"
#include "shell/main_program.h"

namespace tervalix {

namespace {

// Runs the Pulse4 dialog: it fills the parameters from defaults, a dialog or a replayed command,
// starts the program on the driver's copy and shows the peak count and half-lives. All paths meet
// in par_, which calculate_event fills, shows again, records and writes to the command file. The
// order of the values in the defaults file and in the replayed command is fixed by position, so
// each writer and its reader must change together.
constexpr int kLevelGrid = 1007;    // Initial Basal Concentration, Min Secretion Event SD
constexpr int kCountGrid = 1009;    // Min and Max # Presumed Peaks
constexpr int kTestGrid = 1010;     // Runs Z, P for Peak Addition, P for Peak Removal
constexpr const char* kRealFormat = "(1PG15.5)";
// Allows for a number that went through text: against a current value of 5.0, a saved 5.005 fits
// and 5.02 does not.
constexpr float kSavedSdTolerance = 0.01f;
// Upper limit for both peak counts when a command is replayed.
constexpr int kMostPresumedPeaks = 100000;

class pulse4_driver final : public program_driver {
 public:
  pulse4_driver()
      : program_driver({114, "pulse4", "pulse4a", kPulse4Slot, {"Position Markers", "Mark Missing Values", true},
                        true}) {}

 private:
  // The dialog shows seven of these values. The four question values live only here between runs,
  // and get_parameters leaves them alone.
  pulse4_parameters par_;

  void name_scratch_files() override { name_pul2_scratch_files(); }
  std::vector<std::string> result_files() const override { return pul2_result_files(); }

  // Derives the starting values from the copy, so they change with the data set: a smallest
  // concentration of 4.0 gives a basal level of 3.0.
  pulse4_parameters built_in_defaults() const {
    const int n = static_cast<int>(copy_.points.size());
    float smallest = 1.0E30f;
    // A missing concentration is no level to start from.
    for (const data_point& p : copy_.points) {
      if (!is_missing_concentration(p.Y)) smallest = std::min(smallest, p.Y);
    }
    pulse4_parameters p;
    p.real = {0.75f * smallest, half_first_interval(copy_), 2.0f, 0.95f, 0.95f};
    // Integer division with floors: 144 points give 7 and 72, while 3 points give 1 and 2 instead
    // of 0 and 1. The minimum therefore stays below the maximum.
    p.integer = {std::max(1, n / 20), std::max(2, n / 2)};
    return p;
  }

  // Built-in defaults; a defaults file saved for this point count and first
  // interval gives all nine saved values, one saved for another gives the
  // question values only.
  void set_parameters() override {
    // Set first, so that the early return below leaves usable values when the file is absent or
    // its first line cannot be read.
    par_ = built_in_defaults();
    std::string first;
    std::vector<double> v;
    int saved_n = 0;
    float saved_sd = 0;
    // The two reads work through the same first line in turn: the point count, then the SD.
    if (!read_defaults_file(texts_.defaults_name, 9, v, &first) || !next_integer(first, saved_n) ||
        !next_real(first, saved_sd))
      return;
    // Starts from the built-in values because the nine saved ones include neither the basal
    // concentration nor the SD; those two stay derived from the data.
    pulse4_parameters read = par_;
    read.integer = {static_cast<int>(v[0]), static_cast<int>(v[1])};
    read.real[2] = static_cast<float>(v[2]);
    read.real[3] = static_cast<float>(v[3]);
    read.real[4] = static_cast<float>(v[4]);
    read.question_int = static_cast<int>(v[5]);
    read.question_real = {static_cast<float>(v[6]), static_cast<float>(v[7]), static_cast<float>(v[8])};
    const bool fits = saved_n == static_cast<int>(copy_.points.size()) &&
                      std::fabs(saved_sd - half_first_interval(copy_)) <= kSavedSdTolerance;
    if (fits) {
      par_ = read;
    } else {
      // The peak counts and tests belong to another data set here, while the question values do
      // not depend on the point count or interval.
      par_.question_int = read.question_int;
      par_.question_real = read.question_real;
    }
  }

  void put_parameters() override {
    put_grid_cell_real(kLevelGrid, 1, 1, par_.real[0], kRealFormat);
    put_grid_cell_real(kLevelGrid, 1, 2, par_.real[1], kRealFormat);
    put_grid_cell_integer(kCountGrid, 1, 1, par_.integer[0]);
    put_grid_cell_integer(kCountGrid, 1, 2, par_.integer[1]);
    // Cells 1 to 3 hold real[2] to real[4]; get_parameters uses the same shift and must keep
    // matching it.
    for (int i = 0; i < 3; ++i) put_grid_cell_real(kTestGrid, 1, i + 1, par_.real[static_cast<std::size_t>(2 + i)], kRealFormat);
  }

  void get_parameters() override {
    par_.real[0] = get_grid_cell_real(kLevelGrid, 1, 1);
    par_.real[1] = get_grid_cell_real(kLevelGrid, 1, 2);
    par_.integer[0] = get_grid_cell_integer(kCountGrid, 1, 1);
    par_.integer[1] = get_grid_cell_integer(kCountGrid, 1, 2);
    for (int i = 0; i < 3; ++i) par_.real[static_cast<std::size_t>(2 + i)] = get_grid_cell_real(kTestGrid, 1, i + 1);
  }

  void save_parameters() override {
    const pulse4_parameters& p = par_;
    // One header line, then nine values on one line. Their order must match v[0] to v[8] in
    // set_parameters, which picks them by index.
    const std::vector<std::string> lines{
        " " + INTEGER_TO_TEXT(static_cast<int>(copy_.points.size())) + " " + REAL_TO_TEXT(p.real[1]),
        " " + INTEGER_TO_TEXT(p.integer[0]) + " " + INTEGER_TO_TEXT(p.integer[1]) + " " + REAL_TO_TEXT(p.real[2]) +
            " " + REAL_TO_TEXT(p.real[3]) + " " + REAL_TO_TEXT(p.real[4]) + " " + INTEGER_TO_TEXT(p.question_int) +
            " " + REAL_TO_TEXT(p.question_real[0]) + " " + REAL_TO_TEXT(p.question_real[1]) + " " +
            REAL_TO_TEXT(p.question_real[2])};
    if (!write_defaults_file(texts_.defaults_name, lines)) {
      message_box(kButtonsOk, kIconExclamation, "Could not write " + defaults_file_name(texts_.defaults_name),
                  "ERROR In pulse4");
    }
  }

  // The eleven argument lines of a replayed pulse4_CALCULATE; false, with
  // nothing changed, when one is refused.
  bool replay_parameters() {
    pulse4_parameters& p = par_;
    // The takes must follow the order of the recorded lines, as nothing in a line names its
    // argument. The values count only once accept has agreed to all of them.
    replayed_arguments lines("pulse4_CALCULATE");
    lines.take(p.real[0], {"Initial Basal Concentration", 0.0, kLargestConcentration});
    lines.take(p.real[1], {"Min Secretion Event SD", 0.0, kLongestTime, true});
    lines.take(p.integer[0], {"Min # Presumed Peaks", 1, kMostPresumedPeaks});
    lines.take(p.integer[1], {"Max # Presumed Peaks", 1, kMostPresumedPeaks});
    lines.take(p.real[2], {"Runs Z for Presumed Peaks", 0.0, kLargestScore});
    lines.take(p.real[3], {"P for Peak Addition", 0.0, 1.0});
    lines.take(p.real[4], {"P for Peak Removal", 0.0, 1.0});
    // Lines eight to eleven are the question values, which the record_command call in
    // calculate_event does not write.
    lines.take(p.question_int, {"elimination components", 1, 2});
    lines.take(p.question_real[0], {"Half-Life-1", 0.0, kLongestTime, true});
    lines.take(p.question_real[1], {"Fraction Half-Life-2", 0.0, 1.0});
    lines.take(p.question_real[2], {"Half-Life-2", 0.0, kLongestTime});
    return lines.accept();
  }

  // False means only that the event is not a Calculate; a refused replay, a run that does not
  // start and a failed run all return true because the event was dealt with.
  bool calculate_event(const driver_event& event) override {
    if (!event.is(kCalculateButton, "pulse4_CALCULATE")) return false;
    if (event.from_command_file()) {
      if (!replay_parameters()) return true;
    } else {
      get_parameters();
    }
    // Shows replayed values in the dialog, and rewrites typed ones in the display format.
    put_parameters();
    // Stands before the recording, so a run that does not start leaves no command in the history.
    if (!start_run()) return true;
    const pulse4_parameters& p = par_;
    record_command("pulse4_CALCULATE", {REAL_TO_TEXT(p.real[0]), REAL_TO_TEXT(p.real[1]), INTEGER_TO_TEXT(p.integer[0]),
                                        INTEGER_TO_TEXT(p.integer[1]), REAL_TO_TEXT(p.real[2]), REAL_TO_TEXT(p.real[3]),
                                        REAL_TO_TEXT(p.real[4])});
    results_ = true;
    // Filled by position from five strings, so a swapped pair would still compile; the order is
    // that of the fields of pulse4_files.
    const pulse4_files files{data_file_, listing_, o1_file_, session_files().answer_file, command_file_};
    int pulses = 0;
    // A replay passes its question values in the command file; a run from the dialog leaves those
    // lines out. If the file cannot be written, the program is not started and the error is 1.
    const int error = write_lines_file(command_file_, pulse4_command_lines(files, par_, event.from_command_file()))
                          ? RUN_PULSE4_PROGRAM(files, pulses, copy_.points, copy_.record, par_)
                          : 1;
    if (error != 0) {
      fail_calculate(error);
      return true;
    }
    show_half_lives(pulses);
    show_results();
    return true;
  }

  void show_half_lives(int pulses) {
    const data_set_record& r = copy_.record;
    // INTEGER(2) is the place of the first half-life in ANSWER, with the fraction and second
    // half-life right after it: a place of 4 means ANSWER(4), ANSWER(5) and ANSWER(6).
    const int kHL = r.INTEGER(2);
    auto value = [&](int k) { return REAL_TO_TEXT(static_cast<float>(r.ANSWER(k))); };
    put_field_text(1003, " " + INTEGER_TO_TEXT(pulses) + " Peaks");
    // With a single half-life the two places after it are not read as a fraction and half-life.
    if (r.INTEGER(1) == 1) {
      put_field_text(1004, " HL=" + value(kHL));
    } else {
      put_field_text(1004, " HL(1)=" + value(kHL));
      put_field_text(1017, " FR(2)=" + value(kHL + 1));
      put_field_text(1020, " HL(2)=" + value(kHL + 2));
    }
  }
};

}  // namespace

// The driver lives only for this call, so par_ is gone when run returns; what was saved in the
// defaults file is what a later driver can pick up.
void PULSE4_ANALYSIS(int row) {
  pulse4_driver driver;
  driver.run(row);
}

void install_pulse4_driver() { install_analysis_driver(kPulse4Row, PULSE4_ANALYSIS); }

}  // namespace tervalix
