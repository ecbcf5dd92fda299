// The deconvolution listing's heading, triage and stop lines, and the answer
// file as one text, formed through the formatter.
#include "deconv/deconv_report.h"

#include "deconv/answer_file.h"
#include "session/edit_format.h"

namespace tervalix {

// Any mode other than 0 gets the Deconv heading, and the text already ends its own line.
std::string deconv_listing_heading(int mode) { return mode == 0 ? " Quillotan Output\n" : " Deconv Output\n"; }

// I4 right-justifies the number in four columns, so p = 7 gives " Peak    7 removed"; unlike the
// heading, no newline is added here.
std::string pulse_outside_range_line(int p) {
  return format_values("(' Peak ',I4,' removed because it was outside the range of the data.')", p);
}

// Both arguments are plain ints, so swapping them would still compile but name the wrong pulse as
// removed.
std::string pulses_combined_line(int removed, int kept) {
  return format_values("(' Peak ',I4,' removed because it was to close to peak ',I4)", removed, kept);
}

std::string parameter_limit_listing() {
  return "\n The number of parameters exceeds the number of valid data points.\n"
         " The analysis was aborted! \n\n";
}

std::string answer_file_text(const data_set_record& record, const std::vector<std::string>& labels,
                             const std::string& flag_letters, double variance) {
  std::string text;
  // The last line gets its '\n' too, and an empty list of lines gives an empty text.
  for (const std::string& line : answer_file_lines(record, labels, flag_letters, variance)) text += line + '\n';
  return text;
}

}  // namespace tervalix
