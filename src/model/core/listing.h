// Appending report lines to an analysis listing that its caller created.
#pragma once

#include <fstream>
#include <string>

namespace tervalix {

// Opens the existing listing (trailing blanks of the name ignored) for
// appending. False when there is no such file or it cannot be opened.
bool open_listing_for_append(const std::string& name, std::ofstream& listing);

// Writes the formatter's records, each as one line.
void write_listing_lines(std::ostream& listing, const std::string& records);

}  // namespace tervalix
