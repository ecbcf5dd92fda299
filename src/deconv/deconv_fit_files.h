// The deconvolution fit with its files: the listing and the answer file of
// the fit written as the fit (deconv_fit.h) forms them.
#pragma once

#include <string>

#include "deconv/core/fit_outputs.h"
#include "numeric_text/random.h"

namespace tervalix {

// The outputs that write the named listing and answer file (trailing blanks
// of both names ignored), as durably as the session's: a rewrite replaces
// the file, an addition goes to the end of the file as it exists.
fit_outputs file_outputs(const std::string& listing_name, const std::string& answer_file_name);

// FIT_DECONVOLUTION: fits the working model (prepare_deconv_fit,
// run_deconv_fit, finish_deconv_fit), rewriting the listing and the answer
// file (trailing blanks of both names ignored) from their first line. abort
// is set by a cancel; evaluations receives the evaluation count of the
// minimiser's last search (a refused fit leaves both as they were). scope
// is prepare_deconv_fit's. The start is drawn from the generator given (the
// session's).
deconv_fit_outcome FIT_DECONVOLUTION(deconv_work& work, const fit_observer& display,
                                     const std::string& answer_file_name, const std::string& listing_name, int& abort,
                                     int& evaluations, random_generator& random, fit_depth depth = fit_depth::kCycle,
                                     std::span<const char> scope = {});

}  // namespace tervalix
