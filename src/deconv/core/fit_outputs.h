// Where a deconvolution Calculate's listing and answer file go. The fit, the
// pulse tests and the automatic cycle form their texts and hand them here:
// the driver writes them to its files (deconv_fit_files.h), a caller
// without files holds them as texts (fit_texts).
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "deconv/core/deconv_fit.h"
#include "numeric_text/random.h"

namespace tervalix {

struct fit_outputs {
  std::string listing_name;  // the names that messages give them
  std::string answers_name;
  // Each returns false when its text could not be kept.
  std::function<bool(const std::string& text)> rewrite_listing;
  // Text (lines with their ends) added at the end of the listing as it stands.
  std::function<bool(const std::string& text)> add_to_listing;
  std::function<bool(const std::string& text)> rewrite_answers;
  // The listing's lines as they stand (none when it cannot be read).
  std::function<std::vector<std::string>()> listing_lines;
};

// The listing and the answer file held as texts: both empty until a fit
// forms them.
struct fit_texts {
  std::string listing;
  std::string answers;
  // The outputs that keep their texts here, valid while it lives.
  fit_outputs outputs();
};

// A line as the listing takes it: without trailing blanks, with its end.
std::string listing_line(const std::string& line);

// The lines of a text as a listing file of it reads back: without their
// ends, each cut to 1024 characters.
std::vector<std::string> text_file_lines(const std::string& text);

// The last step of a fit: conclude_deconv_fit, then the listing and the
// answer file rewritten; files_written says whether both were kept.
deconv_fit_outcome finish_deconv_fit(deconv_fit& fit, deconv_work& work, const fit_observer& observer,
                                     const fit_outputs& files);

// FIT_DECONVOLUTION on outputs: the answer file rewritten with no parameter
// fitted, then the fit prepared (its start drawn from random), run and
// finished.
deconv_fit_outcome fit_deconvolution(deconv_work& work, const fit_observer& observer, const fit_outputs& files,
                                     int& abort, int& evaluations, fit_depth depth, std::span<const char> scope,
                                     random_generator& random);

}  // namespace tervalix
