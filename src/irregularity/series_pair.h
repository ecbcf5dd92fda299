// The series pair of the two-series analyses: the numbers of data sets A and
// B, one record the three drivers share for the whole run, the two menus that
// show them, the drivers' copies of both series, and the guards the analyses
// share.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/core/data_set.h"
#include "platform/dialogs.h"
#include "resources/dialog_fields.h"
#include "shell/analysis_command.h"
#include "shell/analysis_frame.h"

namespace tervalix {

// The pair as the drivers keep it between their calls: the entries of the
// analysis table hold one, and pass it to each driver they start.
struct series_pair {
  int a = 1;
  int b = 2;
};

inline constexpr int kSeriesMenuA = ui::cross_approximate_entropy::kASeries;
inline constexpr int kSeriesMenuB = ui::cross_approximate_entropy::kBSeries;
static_assert(ui::monte_carlo_concordance::kASeries == kSeriesMenuA && ui::cross_correlation::kASeries == kSeriesMenuA);
static_assert(ui::monte_carlo_concordance::kBSeries == kSeriesMenuB && ui::cross_correlation::kBSeries == kSeriesMenuB);

// Fills both menus with the handles of the loaded sets, selecting A and B; a
// kept number beyond the loaded sets becomes the last set first.
void fill_series_menus(analysis_context& context, const DialogHandle& dialog, series_pair& pair);
// The set chosen in a menu (A's or B's), and choosing one without refilling.
int menu_series(const DialogHandle& dialog, int menu);
void select_menu_series(const DialogHandle& dialog, int menu, int set);

// A driver's copy of one series.
struct series_copy {
  int set = 0;
  data_set_record record;
  std::vector<data_point> points;
  void load(analysis_context& context, int set_number);
};

// The data graph of both series, A above B, shown as the session graph.
void show_pair_data_graph(const series_copy& a, const series_copy& b);

// The entry guard: with fewer than two sets loaded, says so for the analysis
// ("Cross-Correlation" ...) and returns true.
bool lacks_two_series(analysis_context& context, const std::string& analysis);

// The calculate guards of the cross-correlation and cross-ApEn analyses: equal
// numbers of points, and times that agree within 0.05. False after the box.
bool series_match(analysis_context& context, const series_copy& a, const series_copy& b, const std::string& analysis);

// The shared data check on either series (a missing concentration, or what
// the reader refuses), refused with a box naming the point; false after the box.
bool pair_analysable(const series_copy& a, const series_copy& b, const std::string& analysis);

// A calculate's start in both pair analyses: sets A and B taken from the
// menus into the pair and loaded into the copies, then the two guards above
// (the data check first, so that a refusal names a fault of the data), and
// each series' concentrations must vary.
// False after a guard's box.
bool load_menu_pair(analysis_context& context, const DialogHandle& dialog, series_pair& pair, series_copy& a,
                    series_copy& b, const std::string& analysis);

// The arguments of a two-series calculate command: the numbers of series A
// and B (chosen in the menus, members a and b of P), then its own.
template <typename P>
std::vector<command_argument<P>> series_pair_arguments(const std::vector<command_argument<P>>& own) {
  std::vector<command_argument<P>> arguments{argument<&P::a>({"A Series"}).loaded_set().recorded_as("(I10)"),
                                             argument<&P::b>({"B Series"}).loaded_set().recorded_as("(I10)")};
  arguments.insert(arguments.end(), own.begin(), own.end());
  return arguments;
}

// A refusal box of the two-series analyses (exclamation icon).
void refuse_series(analysis_context& context, const std::string& first_part, const std::string& second_part);

// The driver interface of the correlation and cross-ApEn drivers, on the
// dialog, pair, copy and menu count of the run their steps keep. start loads
// and fills the dialog and both series (false when the analysis does not
// start); each event left to the driver goes to own_event until the user
// leaves; then the dialog is closed. After the spreadsheet or a change of the
// current set, that set becomes B and both series are reloaded; when the
// number of loaded sets differs from sets_in_menus (read on every pass, since
// fill updates it), the menus are filled again and reloaded.
struct pair_driver_steps {
  std::function<bool(analysis_context&)> start;
  std::function<void()> show_dialog;
  std::function<void(analysis_context&)> fill;
  std::function<void(analysis_context&)> reload;
  std::function<void(analysis_context&, const driver_event&)> own_event;
};
driver_interface pair_driver_interface(const DialogHandle& dialog, series_pair& pair,
                                       std::shared_ptr<working_copy> current, const int& sets_in_menus,
                                       pair_driver_steps steps);

}  // namespace tervalix
