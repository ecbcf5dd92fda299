// The data layer of the Tambrel analysis: the chosen series copied out of the
// data-set store, the model grid with the parameters in use listed in the
// parameter grid, and the evaluation of the model with its sums of squares,
// shown in dialog 139 and drawn. Each operation works on the state its caller
// holds, reads the data store and tells what it refuses in the boxes of the
// context handed, and sets its status to 1 when it fails and never back to 0.
#pragma once

#include "platform/questions.h"
#include "shell/analysis_context.h"
#include "sigresp/core/fit_engine.h"
#include "sigresp/core/sr_model.h"
#include "sigresp/core/sr_state.h"

namespace tervalix {

void GET_NEW_DATA(sr_state& s, analysis_context& context, int& status);
void CREATE_NEW_MODEL(sr_state& s, analysis_context& context, int& status);
void EVAL_THE_FUNCTION(sr_state& s, analysis_context& context, int& status);

// The title and text of the box that tells why the model could not be
// evaluated.
box_words words_of(const sr_model_failure& failure);

// The model of the state at the times X(1..N) into CALC; on a failed check a
// message box with its reason and ERROR = 1.
void SIGNAL_RESPONSE_MODEL(sr_state& s, analysis_context& context, int& ERROR, int N, const double* X, double* CALC);

// The fit of the response rows first_used..last_used of the state: the
// engine varies the constrained values of its parameter table in place; the
// problem's model callback maps them into the table and evaluates the model,
// and its progress callback shows them (FIT_PROGRESS), both on this state;
// the model's failures are told in the context's boxes.
fit_problem tambrel_fit_problem(sr_state& s, analysis_context& context, int batch);

}  // namespace tervalix
