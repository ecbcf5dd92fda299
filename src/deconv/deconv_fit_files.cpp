// The deconvolution fit's files: the listing and the answer file, written as
// durably as the session's listing and answer file (a refit's answer file
// may take the place of the session's).
#include "deconv/deconv_fit_files.h"

#include "platform/files.h"
#include "session/session_files.h"
#include "session/text_utils.h"

namespace tervalix {

namespace {

bool write_answer_file(const deconv_work& work, const std::string& name, const std::string& letters) {
  return write_file_atomically(trim_right(name), deconv_answer_text(work, letters), answer_file_durability());
}

}  // namespace

deconv_fit_outcome finish_deconv_fit(deconv_fit& fit, deconv_work& work, const deconv_display& display,
                                     const std::string& answer_file_name, const std::string& listing_name) {
  std::string listing;
  deconv_fit_outcome outcome = conclude_deconv_fit(fit, work, display, listing);
  outcome.files_written = write_file_atomically(trim_right(listing_name), listing, kListingDurability);
  outcome.files_written = write_answer_file(work, answer_file_name, outcome.flag_chars) && outcome.files_written;
  return outcome;
}

deconv_fit_outcome FIT_DECONVOLUTION(deconv_work& work, const deconv_display& display,
                                     const std::string& answer_file_name, const std::string& listing_name,
                                     int& abort, int& evaluations, fit_depth depth, std::span<const char> scope) {
  if (display.busy) display.busy(true);
  const bool started = write_answer_file(work, answer_file_name, std::string(kAnswerRows, 'N'));
  deconv_fit fit = prepare_deconv_fit(work, depth, scope);
  fit.abort = abort;
  fit.evaluations = evaluations;
  run_deconv_fit(fit, work, display);
  deconv_fit_outcome outcome = finish_deconv_fit(fit, work, display, answer_file_name, listing_name);
  outcome.files_written = outcome.files_written && started;
  abort = fit.abort;
  evaluations = fit.evaluations;
  if (display.busy) display.busy(false);
  return outcome;
}

}  // namespace tervalix
