// The deconvolution fit's files: the listing and the answer file, written as
// durably as the session's listing and answer file (a refit's answer file
// may take the place of the session's).
#include "deconv/deconv_fit_files.h"

#include "platform/files.h"
#include "numeric_text/text_utils.h"
#include "session/session_files.h"

namespace tervalix {

fit_outputs file_outputs(const std::string& listing_name, const std::string& answer_file_name) {
  fit_outputs o;
  o.listing_name = trim_right(listing_name);
  o.answers_name = trim_right(answer_file_name);
  o.rewrite_listing = [path = o.listing_name](const std::string& text) {
    return write_file_atomically(path, text, kListingDurability);
  };
  o.add_to_listing = [path = o.listing_name](const std::string& text) {
    return append_to_existing_file(path, text);
  };
  o.rewrite_answers = [path = o.answers_name](const std::string& text) {
    const bool written = write_file_atomically(path, text, answer_file_durability());
    if (!written) note_failed_write(path);
    return written;
  };
  o.listing_lines = [path = o.listing_name] {
    std::vector<std::string> lines;
    read_file_lines(path, lines);
    return lines;
  };
  return o;
}

deconv_fit_outcome FIT_DECONVOLUTION(deconv_work& work, const fit_observer& display,
                                     const std::string& answer_file_name, const std::string& listing_name, int& abort,
                                     int& evaluations, random_generator& random, fit_depth depth,
                                     std::span<const char> scope) {
  return fit_deconvolution(work, display, file_outputs(listing_name, answer_file_name), abort, evaluations, depth,
                           scope, random);
}

}  // namespace tervalix
