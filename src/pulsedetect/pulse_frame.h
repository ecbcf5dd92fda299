// What the four pulse-detection drivers share beyond the analysis frame: the
// pulse data file they hand to their detectors, the plot of the data they
// show on entry (ending in "TEMP_CLOSE", after which a Calculate adds its
// results block), the results controls of their dialogs and their loop.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "data/core/data_set.h"
#include "platform/dialogs.h"
#include "resources/dialog_fields.h"
#include "shell/analysis_frame.h"

namespace tervalix {

// The labels in which the drivers' entry plots differ.
struct entry_plot_style {
  std::string marker_option;    // "Position Markers" or "Position Crosshairs"
  std::string missing_option;   // "Mark Missing Values" or "Show Missing Values"
  bool coloured_curve = true;   // the connecting curve in blue
};

// The y range of the entry plot: from the smallest of Y(1) and every Y - DY
// to the largest of Y(1) and every Y + DY plus 5 % of the span.
struct plot_range {
  float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};
plot_range entry_plot_range(std::span<const data_point> points);

// The entry plot's lines, "ALLOCATE" to "TEMP_CLOSE".
std::vector<std::string> entry_plot_lines(const data_set_record& record, std::span<const data_point> points,
                                          const entry_plot_style& style);

// The pulse data file: " @$ ", then Y, DY, X and REPS of each point in
// "(1P,4G15.5)"; points whose REPS is 0 are left out when asked.
std::vector<std::string> pulse_data_lines(std::span<const data_point> points, bool skip_inserted_points);

// The lines of a graphics file up to and including its first "TEMP_CLOSE"
// line, followed by the block; the whole block alone when there is none.
std::vector<std::string> replace_results_block(const std::vector<std::string>& graph_lines,
                                               const std::vector<std::string>& block);

// Writes the lines as a whole file through a scratch file renamed over it;
// false when that fails (the old file is then intact, and the log names the
// file and the cause).
bool write_lines_file(const std::string& path, const std::vector<std::string>& lines);

// The five status lines, under the same ids in the four dialogs.
namespace status_line = ui::pulse_analysis;
inline constexpr int kStatusLines[] = {status_line::kStatusPeaks, status_line::kStatusNadirs,
                                       status_line::kStatusProbable, status_line::kStatusQuestionable,
                                       status_line::kStatusLast};
static_assert(ui::pulse2_analysis::kStatusPeaks == status_line::kStatusPeaks &&
              ui::pulse4_analysis::kStatusPeaks == status_line::kStatusPeaks &&
              ui::cluster_analysis::kStatusPeaks == status_line::kStatusPeaks);
static_assert(ui::pulse2_analysis::kStatusLast == status_line::kStatusLast &&
              ui::pulse4_analysis::kStatusLast == status_line::kStatusLast &&
              ui::cluster_analysis::kStatusLast == status_line::kStatusLast);

// The results controls of the four dialogs: shown while results stand,
// hidden otherwise.
void show_results_controls(const DialogHandle& dialog, bool shown);
void clear_status_line(const DialogHandle& dialog, int field);

// The pulses a model whose first pulse stands at kPk holds in the answer
// table: 98 with one half-life, 97 with two.
int model_pulse_room(int kPk);

// What an analysis that found more pulses than its model holds says: how
// many it found and how many the model keeps (the first ones), then the
// positions of those left out. The first two lines are the box's text.
std::vector<std::string> pulses_left_out_lines(int found, std::span<const double> left_out);

// Says it: the lines appended to the listing (which the analysis copies into
// the session log) and a box under the analysis's name, which an unattended
// run answers with its default and logs.
void report_pulses_left_out(analysis_context& context, const std::string& analysis, int found,
                            std::span<const double> left_out, std::vector<std::string>& listing);

// The steps a pulse-detection driver takes on entry and on what each pass of
// the shell loop finds.
struct driver_loop_steps {
  using step = std::function<void(analysis_context&)>;
  step start;            // entry: scratch names, the first load
  step load;             // another set became current
  step prepare;          // the data spreadsheet may have changed the copy
  step refresh;          // field states and the graph
  step read_parameters;  // a GUI event: the dialog's values
  std::function<void(analysis_context&, const driver_event&)> act_on;
  step leave;
};

// The driver interface the four drivers share: their dialog shown before
// every event, each pass's finding handed to its step, until the driver is
// left. The steps keep the driver's state, which holds the dialog and copy.
driver_interface pulse_driver_interface(const DialogHandle& dialog, std::shared_ptr<working_copy> copy,
                                        driver_loop_steps steps);

}  // namespace tervalix
