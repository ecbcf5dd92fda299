// The series pair shared by the concordance, correlation and cross-ApEn
// drivers, its two menus, the series copies and the shared guards.
#include "irregularity/series_pair.h"

#include <algorithm>
#include <cmath>

#include "irregularity/series_graph.h"
#include "platform/dialogs.h"
#include "numeric_text/number_text.h"
#include "numeric_text/text_utils.h"

namespace tervalix {

// Carries what the two-series analyses do alike: fill the two menus, copy the chosen series,
// refuse unfit pairs and react to changed data sets. The set numbers live in a series_pair that
// outlasts a run; the menus are filled from it and read back into it. A calculation passes through
// load_menu_pair, which loads and tests both copies, while pair_driver_interface joins a driver's
// own steps to the loop. Kept numbers are clamped to 1 to max(count, 1), so B = 2 becomes 1 with
// one set loaded, and the bounds stay in order with none.
void fill_series_menus(analysis_context& context, const DialogHandle& dialog, series_pair& pair) {
  const int count = context.set_count();
  std::vector<std::string> handles;
  for (int set = 1; set <= count; ++set) handles.push_back(context.handle(set));
  pair.a = std::clamp(pair.a, 1, std::max(count, 1));
  pair.b = std::clamp(pair.b, 1, std::max(count, 1));
  dialog.put_choices(kSeriesMenuA, handles, pair.a);
  dialog.put_choices(kSeriesMenuB, handles, pair.b);
  dialog.set_field_colour(kSeriesMenuA, 0x80FFFF);
  dialog.set_field_colour(kSeriesMenuB, 0xFF8080);
}

// A selection below 1 is read as set 1, because set numbers start at 1.
int menu_series(const DialogHandle& dialog, int menu) { return std::max(dialog.get_choice_selected(menu), 1); }

void select_menu_series(const DialogHandle& dialog, int menu, int set) { dialog.put_choice_selected(menu, set); }

void series_copy::load(analysis_context& context, int set_number) {
  set = set_number;
  context.record(set, record);
  context.points(set, points);
}

void show_pair_data_graph(const series_copy& a, const series_copy& b) {
  show_session_graph([&](graph_lines& lines) { two_series_data_graph(lines, a.record, a.points, b.record, b.points); });
}

// True here means stop, unlike the guards below, which return true when the series may be used.
bool lacks_two_series(analysis_context& context, const std::string& analysis) {
  if (context.set_count() >= 2) return false;
  context.box(kButtonsOk, kIconInformation,
              analysis + " requires two data sets.\rTherefore, please read another data set.", "Please get more data.");
  return true;
}

void refuse_series(analysis_context& context, const std::string& first_part, const std::string& second_part) {
  context.fail(first_part + "\r" + second_part, "Please select new data sets.");
}

bool series_match(analysis_context& context, const series_copy& a, const series_copy& b, const std::string& analysis) {
  if (a.points.size() != b.points.size()) {
    refuse_series(context, analysis + " requires two data sets", "with equal numbers of data points.");
    return false;
  }
  // The lengths are equal by now, so one index serves both. Points are compared place by place: 10
  // against 10.04 passes, 10 against 10.1 ends the check with a refusal.
  for (std::size_t i = 0; i < a.points.size(); ++i) {
    if (std::fabs(a.points[i].X - b.points[i].X) > 0.05f) {
      refuse_series(context, analysis + " requires two data sets", "with identical time values!");
      return false;
    }
  }
  return true;
}

bool pair_analysable(const series_copy& a, const series_copy& b, const std::string& analysis) {
  const std::string title = "Please select new data sets.";
  // B is checked only after A has passed, so a refused A does not bring a second box for B.
  return analysable_series(a.record, a.points, analysis, title) &&
         analysable_series(b.record, b.points, analysis, title);
}

namespace {

// Both analyses of a pair measure each series against its spread (Z-scores,
// correlations): a series whose concentrations are all equal has none.
bool series_varies(analysis_context& context, const series_copy& series, const std::string& analysis) {
  const auto [lowest, highest] = std::minmax_element(
      series.points.begin(), series.points.end(), [](const data_point& p, const data_point& q) { return p.Y < q.Y; });
  // On an empty series both iterators are the end, so emptiness is tested before either is read.
  // Equality is exact: 5, 5, 5.1 counts as varying.
  if (series.points.empty() || lowest->Y != highest->Y) return true;
  refuse_series(context, analysis + " cannot use the data set " + trim(series.record.HANDLE) + ":",
                "its concentrations are all " + REAL_TO_TEXT(lowest->Y) +
                    " (their SD is 0), and the analysis measures them against their spread.");
  return false;
}

}  // namespace

bool load_menu_pair(analysis_context& context, const DialogHandle& dialog, series_pair& pair, series_copy& a,
                    series_copy& b, const std::string& analysis) {
  // The pair and the copies are changed before the guards run and stay changed after a refusal.
  // series_match comes last; once it has passed, callers can index both copies up to one length.
  pair.a = menu_series(dialog, kSeriesMenuA);
  a.load(context, pair.a);
  pair.b = menu_series(dialog, kSeriesMenuB);
  b.load(context, pair.b);
  return pair_analysable(a, b, analysis) && series_varies(context, a, analysis) &&
         series_varies(context, b, analysis) && series_match(context, a, b, analysis);
}

namespace {

// What one pass of the shell loop found: the reloads it calls for, or the
// event handed to the driver.
void take_pair_pass(const DialogHandle& dialog, series_pair& pair, int sets_in_menus, const pair_driver_steps& steps,
                    analysis_context& context, const driver_event& event, driver_pass pass) {
  if (pass == driver_pass::kSpreadsheetDone || pass == driver_pass::kDataSetChanged) {
    steps.show_dialog();
    // The pair is set before fill, which selects the menu entries from it, and reload comes last
    // because it takes its sets from the menus.
    pair.b = context.current_set();
    // A set read meanwhile must be in the menus before B can show it.
    if (context.set_count() != sets_in_menus) steps.fill(context);
    select_menu_series(dialog, kSeriesMenuB, pair.b);
    steps.reload(context);
    return;
  }
  if (pass != driver_pass::kOwnEvent) return;
  // The menus and series are brought up to date first; the event of this pass is then dropped, not
  // handed to the driver.
  if (context.set_count() != sets_in_menus) {
    steps.fill(context);
    steps.reload(context);
    return;
  }
  steps.own_event(context, event);
}

}  // namespace

// dialog, pair and sets_in_menus are held as addresses, so they must live as long as the returned
// interface. The handle cannot be copied here: start loads the dialog later, and a copy would miss
// it. The set count likewise has to be read afresh on each pass.
driver_interface pair_driver_interface(const DialogHandle& dialog, series_pair& pair,
                                       std::shared_ptr<working_copy> current, const int& sets_in_menus,
                                       pair_driver_steps steps) {
  auto shared = std::make_shared<const pair_driver_steps>(std::move(steps));
  return driver_of_steps(std::move(current),
                         {[shared](analysis_context& context) { return shared->start(context); },
                          [](analysis_context&) {},
                          [shared, dialog = &dialog, pair = &pair, sets = &sets_in_menus](
                              analysis_context& context, const driver_event& event, driver_pass pass) {
                            take_pair_pass(*dialog, *pair, *sets, *shared, context, event, pass);
                            return true;
                          },
                          [dialog = &dialog](analysis_context&) {
                            dialog->hide();
                            dialog->unload();
                            enable_field_change_events(false);
                          }});
}

}  // namespace tervalix
