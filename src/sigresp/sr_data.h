// The data layer of the Tambrel analysis: the chosen series copied out of the
// data-set store, the model grid with the parameters in use listed in the
// parameter grid, and the evaluation of the model with its sums of squares,
// shown in dialog 139 and drawn. Each operation sets its status to 1 when it
// fails and never back to 0.
#pragma once

#include "sigresp/fit_engine.h"
#include "sigresp/sr_state.h"

namespace tervalix {

void GET_NEW_DATA(int& status);
void CREATE_NEW_MODEL(int& status);
void EVAL_THE_FUNCTION(int& status);

// The model at the times X(1..N) into CALC; on a failed check a message box
// with its reason and ERROR = 1.
void SIGNAL_RESPONSE_MODEL(int& ERROR, int N, const double* X, double* CALC);

// The engine's model callback: maps the fitted constrained values into the
// parameter table, then evaluates the model.
void FIT_MODEL_FUNCTION(int NPAR, double* PARAMS, int N, const double* X, const double* EXTRA, double* CALC,
                        int& ERROR);

// The fit of the response rows first_used..last_used of the state: the
// engine varies the constrained values of its parameter table in place, the
// model callback maps them as FIT_MODEL_FUNCTION does and FIT_PROGRESS shows
// them.
fit_problem tambrel_fit_problem(sr_state& s, int batch);

}  // namespace tervalix
