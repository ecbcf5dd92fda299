// What the deconvolution analyses write into their listing and answer file
// besides the fit's own sections: the listing's heading, the lines of the
// pulses the triage removes, the reason the automatic cycle stopped at its
// parameter limit, and the answer file of a model as one text.
#pragma once

#include <string>
#include <vector>

#include "data/data_set.h"

namespace tervalix {

// The first line of a new listing: mode 0 is the Quillotan analysis.
std::string deconv_listing_heading(int mode);

// Pulse p removed because it lies outside the data's time range.
std::string pulse_outside_range_line(int p);

// Pulse removed combined into pulse kept, the two being nearly coincident.
std::string pulses_combined_line(int removed, int kept);

// The whole listing of an automatic cycle that added more fitted
// parameters than there are points in use.
std::string parameter_limit_listing();

// The answer file's lines (see answer_file_lines), each ended by '\n'.
std::string answer_file_text(const data_set_record& record, const std::vector<std::string>& labels,
                             const std::string& flag_letters, double variance);

}  // namespace tervalix
