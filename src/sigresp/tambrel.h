// The Tambrel signal-response analysis, row 13 of the algorithm table: its
// driver with dialog 139 and the estimate command DOSE-RESPONSE-OPTIMIZE.
#pragma once

#include <string>

#include "shell/analysis_entry.h"
#include "shell/analysis_frame.h"

namespace tervalix {

inline constexpr const char* kEstimateKeyword = "DOSE-RESPONSE-OPTIMIZE";
inline constexpr const char* kPrintKeyword = "Dose_Response_PRINT";

struct sr_state;

// One run of the analysis on its state, which outlives the run; it does not
// start with fewer than two data sets loaded.
driver_interface tambrel_driver(sr_state& s);
// That run on the row in the shell loop: returns when the analysis is left.
void TAMBREL_ANALYSIS(int row, sr_state& s);
// Its entry of the analysis table, which holds the state from one entry into
// the analysis to the next.
analysis_entry tambrel_analysis();
// Hands row 13 of the algorithm table to the driver.
void install_tambrel_driver();

// Shows the engine's options as the driver holds them in their fields, from
// where the engine reads them.
void show_engine_options(const sr_state& s);

// Switches the change reports of the dialog's fields.
void SET_CHANGE_REPORTS(int flag);

// One step of the model's chain, with the words that report its failure: a
// box after a change in the dialog, a result label after an estimate.
enum class tambrel_chain { kRecopy, kRebuild, kEvaluate };
struct tambrel_step {
  tambrel_chain chain;
  void (*operation)(sr_state&, analysis_context&, int&);
  const char* name;
  const char* title;
  const char* estimate_label;
};
// GET_NEW_DATA, CREATE_NEW_MODEL and EVAL_THE_FUNCTION from the first, in
// the context's data store and boxes; the step that failed (the model error
// flag is reset), or nullptr.
const tambrel_step* rebuild_tambrel_model(sr_state& s, analysis_context& context, tambrel_chain from);

// The estimate command: from the dialog, or replayed from the argument
// lines after the command-word line when the event is that line.
void tambrel_estimate(sr_state& s, analysis_context& context, const driver_event& event);
// Its declaration: the dialog's ranges and the tests take it.
struct command_declaration;
command_declaration estimate_command_declaration();

}  // namespace tervalix
