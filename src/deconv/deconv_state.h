// The state of the Deconv and Quillotan driver that its handlers share (the
// driver's owner keeps it and hands it to every handler), the ids of dialog
// 118, the points of the driver loop a handler returns to, and
// the handlers themselves (each in the module named beside it).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/core/answer_file.h"
#include "deconv/core/deconv_fit.h"
#include "deconv/core/deconv_model.h"
#include "deconv/core/peak_triage.h"
#include "deconv/core/quick_model.h"
#include "deconv/prelumen.h"
#include "model/fit_results_plot.h"
#include "platform/dialogs.h"
#include "resources/dialog_fields.h"
#include "shell/analysis_dialog_ids.h"
#include "shell/analysis_frame.h"

namespace tervalix {

// Fields of dialog 118 (those the analysis dialogs share are in
// shell/analysis_dialog_ids.h).
namespace deconv_field {
inline constexpr int kDialog = ui::deconv_analysis::kDialog;
inline constexpr int kFitStatus = ui::deconv_analysis::kStatus1;
inline constexpr int kFitCounts = ui::deconv_analysis::kStatus2;
inline constexpr int kPulseTestStatus = ui::deconv_analysis::kStatus3;
inline constexpr int kAutomaticStatus = ui::deconv_analysis::kStatus4;
inline constexpr int kHalfLives = ui::deconv_analysis::kHalfLives;
inline constexpr int kGrid = ui::deconv_analysis::kParameterGrid;
inline constexpr int kCancel = 2;
inline constexpr int kPlotAsYouFit = ui::deconv_analysis::kPlotAsYouFit;
inline constexpr int kUseDecon = ui::deconv_analysis::kUseDecon;
inline constexpr int kReadAnswerFile = ui::deconv_analysis::kReadAnswerFile;
inline constexpr int kUseGantrelo = ui::deconv_analysis::kUseGantrelo;
inline constexpr int kUsePulse = ui::deconv_analysis::kUsePulse;
inline constexpr int kUsePulse2 = ui::deconv_analysis::kUsePulse2;
inline constexpr int kUsePulse4 = ui::deconv_analysis::kUsePulse4;
inline constexpr int kBasalBar = ui::deconv_analysis::kBarBasal;
inline constexpr int kSdBar = ui::deconv_analysis::kBarSd;
inline constexpr int kC0Bar = ui::deconv_analysis::kBarC0;
inline constexpr int kHalfLife1Bar = ui::deconv_analysis::kBarHl1;
inline constexpr int kFraction2Bar = ui::deconv_analysis::kBarFr2;
inline constexpr int kHalfLife2Bar = ui::deconv_analysis::kBarHl2;
inline constexpr int kFraction2Caption = ui::deconv_analysis::kCaptionFr2;
inline constexpr int kHalfLife2Caption = ui::deconv_analysis::kCaptionHl2;
inline constexpr int kToggleHeights = ui::deconv_analysis::kToggleHeights;
inline constexpr int kTogglePositions = ui::deconv_analysis::kTogglePositions;
inline constexpr int kAutoTriage = ui::deconv_analysis::kAutoTriage;
inline constexpr int kTriageP = ui::deconv_analysis::kTriageP;
inline constexpr int kTriagePCaption = ui::deconv_analysis::kPCaption;
inline constexpr int kQuillotan = ui::deconv_analysis::kQuillotan;
inline constexpr int kClear = ui::deconv_analysis::kClear;
inline constexpr int kPrelumen = ui::deconv_analysis::kPrelumen;
}  // namespace deconv_field

inline constexpr const char* kGridFormat = "(1PG15.5)";

// Keywords of the driver's commands (matched in any case; Prelumen's is in
// prelumen.h, Calculate's in parameter_set.h).
inline constexpr std::string_view kReadAnswerFileKeyword = "DECON_BST_FROM_FILE";
inline constexpr std::string_view kDeconClearKeyword = "DECON_CLEAR";
inline constexpr std::string_view kDeconPrintKeyword = "decon_PRINT";
// The automatic analysis's: a replay reads its recorded spelling, the one
// the history has always held, as the same word.
inline constexpr std::string_view kAutomaticKeyword = "DECON_automatic";
inline constexpr std::string_view kAutomaticRecordedKeyword = "DECON_Automatic";

// Where the driver loop goes on after a handler.
enum class resume {
  kReload,     // copy the data set and load the dialog afresh, then refresh
  kRefresh,    // rebuild grid, bars and labels and evaluate the model, then loop head
  kLoopHead,   // field states and the results graph, then redisplay
  kRedisplay,  // check boxes and the P field, show the dialog, next event
  kLeave,
};

// Where a mouse press or release fell on the results graph: the data
// coordinates in the window under the pointer, and that window's panel.
struct gesture_point {
  float x = 0.0f;
  float y = 0.0f;
  results_panel panel = results_panel::kNone;
};

struct deconv_state {
  // The context of the session the run is in, handed to its first step.
  analysis_context* context = nullptr;
  DialogHandle dialog;         // dialog 118, loaded afresh at each reload
  int row = 0;
  int mode = 1;                // 1 Deconv, 0 Quillotan
  working_copy copy;           // the record (with the pulse model) and points worked on
  int refresh_set = 0;         // the current data set at the last refresh
  std::string listing;         // LIST_<20 letters>.lst in the temp folder
  std::string answer_file;     // the session answer file
  int plot_as_you_fit = 0;
  int auto_triage = 0;
  float triage_p = 0.05f;
  // The settings of the automatic analysis and Prelumen's two estimates.
  int auto_nhl = 0;
  int auto_fit_basal = 0;
  int auto_fit_sd = 0;
  int auto_fit_half_life = 0;
  double sd_estimate = 0.0;
  double half_life_estimate = 0.0;
  int model_error = 0;
  int results_listed = 0;      // the listing holds a fit's results
  // The repeat flags the last automatic analysis left, which the status
  // code shows.
  int auto_repeated = 0;
  int auto_ends_excluded = 0;
  int grid_rows = 0;           // np at the last refresh
  std::vector<std::string> labels;  // rows 1..200
  track_bars bars;
  double rms_weighted = 0.0;
  quick_arrays quick;
  int fit_abort = 0;
  int fit_evals = 0;
  // The counts and parameters of the model a Calculate left after a fit that
  // did not converge; empty when its last fit converged.
  std::vector<double> unconverged_model;
  // The counts and parameters of the model a Calculate or the automatic
  // analysis left when it made no results (refused, aborted or cancelled);
  // empty after one that made them, and at every load.
  std::vector<double> failed_model;
  gesture_point press;         // the last mouse press on the results graph
  gesture_point release;       // the last release that was not dropped
};

// "DECONV" or "QUILLOTAN" for the driver's mode.
std::string method_name(const deconv_state& s);

// deconv_display.cpp: the model steps of the refresh, and the display of a
// changed model.
void refresh_model(deconv_state& s);
void UPDATE_FIT_DISPLAY(deconv_state& s);
// Its steps up to the secretion rate: the curve, the goodness of fit in the
// status field, the variance of fit and the secretion rate at the points.
void evaluate_model(deconv_state& s);
// The probable-position lag, the results graph and its redraw: the last
// steps of UPDATE_FIT_DISPLAY.
void show_results_graph(deconv_state& s);
void REFRESH_PARAMETER_GRID(const deconv_state& s);
void put_parameter_values(const deconv_state& s);
void put_fit_flag_boxes(const deconv_state& s);
void show_row_labels(deconv_state& s);
// Column 1 of the grid into the parameters it shows.
void read_grid_values(deconv_state& s);
// The status field that shows a text of the given kind.
int status_field(fit_report kind);
// The words of the fit quality (its statistics, or that they are
// undefined), and of a state of a fit with the kind of text it shows as.
std::string words_of(const fit_quality& quality);
std::string words_of(const fit_status& status);
fit_report shown_as(const fit_status& status);
// The driver's working model and points as the fit takes them, and taken
// back changed; and the observer of a fit, which takes back the model at
// each notice and shows it in the dialog.
deconv_work working_state(const deconv_state& s);
void take_working_state(deconv_state& s, const deconv_work& work);
calculation_observer fit_display(deconv_state& s);

// parameter_editing.cpp: check boxes, toggles, grid cells and the number of
// half-lives. No value when the event is not theirs, or when it goes on to
// the driver's commands.
std::optional<resume> edit_parameters(deconv_state& s, const driver_event& event);

// deconv_commands.cpp
std::optional<resume> move_track_bar(deconv_state& s, const driver_event& event);
resume read_answer_file_command(deconv_state& s, const driver_event& event);
// The message (box and log line) of an answer file that makes no model; "" for none.
std::string answer_file_error_text(const answer_file_error& error);
resume clear_command(deconv_state& s);
resume prelumen_command(deconv_state& s, const driver_event& event);
// PRELUMEN_INIT on the working copy with the driver's answer file, listing,
// abort flag, evaluation count and triage switch; the two estimates go into
// sd_estimate and half_life_estimate.
prelumen_status run_prelumen(deconv_state& s, int mode, bool quiet);
// Results transfers: nullopt when the event is none of them.
std::optional<resume> transfer_command(deconv_state& s, const driver_event& event);
resume store_command(deconv_state& s, const driver_event& event);
resume recall_command();
resume print_command(const deconv_state& s);
resume view_command(const deconv_state& s);

// quillotan_checks.cpp: the questions before the automatic analysis starts
// from its button. No value when the start goes on to the automatic command;
// else where the driver goes on (the series cannot be fitted, a question was
// cancelled, or the Prelumen was cancelled or failed).
std::optional<resume> check_before_automatic_analysis(deconv_state& s);

// graph_interaction.cpp: the model edited with the mouse on the results
// graph. A press notes where it fell; its release edits the model, or is
// dropped when the press fell in the residuals or the inset.
resume press_on_graph(deconv_state& s, const driver_event& event);
resume release_on_graph(deconv_state& s, const driver_event& event);
enum class graph_edit { kNone, kDone, kRefused };
// The edit of the working model that a release makes after a press: a pulse
// deleted, added or moved, the basal secretion or the concentration at time
// 0 set, nothing, or a refused edit that leaves the model as it was (a moved
// pulse keeps its new position).
graph_edit edit_model_on_graph(deconv_state& s, const gesture_point& press, const gesture_point& release);

// A press of the button (the field the event concerns) or the keyword at
// the start of a command-file line.
bool button_or_keyword(const driver_event& event, int button, std::string_view keyword);
bool pressed(const driver_event& event, int button);

}  // namespace tervalix
