// The outputs of a deconvolution Calculate held as texts, and the fit that
// forms its listing and answer file on any outputs.
#include "deconv/core/fit_outputs.h"

#include "numeric_text/text_utils.h"

namespace tervalix {

namespace {

constexpr std::size_t kListingLineLength = 1024;

}  // namespace

// The four functions capture this object's address, so a copy of the fit_texts does not redirect
// them: they go on writing to the original. The two names stay empty.
fit_outputs fit_texts::outputs() {
  fit_outputs o;
  o.rewrite_listing = [this](const std::string& text) {
    listing = text;
    return true;
  };
  o.add_to_listing = [this](const std::string& text) {
    listing += text;
    return true;
  };
  o.rewrite_answers = [this](const std::string& text) {
    answers = text;
    return true;
  };
  // Split anew at each call, so lines added since the last call are included.
  o.listing_lines = [this] { return text_file_lines(listing); };
  return o;
}

// A line of blanks only still yields its line end, so "ab  " gives "ab\n" and "  " gives "\n".
std::string listing_line(const std::string& line) { return trim_right(line) + "\n"; }

std::vector<std::string> text_file_lines(const std::string& text) {
  std::vector<std::string> lines;
  text_lines reader{text};
  // Each view is copied into a string of its own, so the result does not depend on text's
  // lifetime.
  for (std::string_view line; reader.next(line, kListingLineLength);) lines.emplace_back(line);
  return lines;
}

deconv_fit_outcome finish_deconv_fit(deconv_fit& fit, deconv_work& work, const fit_observer& observer,
                                     const fit_outputs& files) {
  std::string listing;
  // Must come first: it fills the listing and the flag characters that the answer text needs.
  deconv_fit_outcome outcome = conclude_deconv_fit(fit, work, observer, listing);
  outcome.files_written = files.rewrite_listing(listing);
  // The rewrite stands left of && so that it runs even when the listing could not be kept.
  outcome.files_written = files.rewrite_answers(deconv_answer_text(work, outcome.flag_chars)) && outcome.files_written;
  return outcome;
}

deconv_fit_outcome fit_deconvolution(deconv_work& work, const fit_observer& observer, const fit_outputs& files,
                                     int& abort, int& evaluations, fit_depth depth, std::span<const char> scope,
                                     random_generator& random) {
  if (observer.busy) observer.busy(true);
  // A failure here does not stop the fit; it only makes files_written false at the end.
  const bool started = files.rewrite_answers(deconv_answer_text(work, std::string(kAnswerRows, 'N')));
  deconv_fit fit = prepare_deconv_fit(work, random, depth, scope);
  // Set after the preparation, which returns a whole new fit; the caller's variables get the final
  // values back below.
  fit.abort = abort;
  fit.evaluations = evaluations;
  run_deconv_fit(fit, work, observer);
  deconv_fit_outcome outcome = finish_deconv_fit(fit, work, observer, files);
  outcome.files_written = outcome.files_written && started;
  abort = fit.abort;
  evaluations = fit.evaluations;
  if (observer.busy) observer.busy(false);
  return outcome;
}

}  // namespace tervalix
