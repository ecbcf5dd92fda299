// Gold and the deconvolution model without the fit results' plot, which is
// the model's driver part: must not compile.
#include "model/fit_results_plot.h"
