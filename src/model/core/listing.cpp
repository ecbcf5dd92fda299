// Listing output shared by the fit reports: open an existing listing at its
// end and write formatted records to it.
#include "model/core/listing.h"

#include <filesystem>

#include "numeric_text/text_utils.h"

namespace tervalix {

bool open_listing_for_append(const std::string& name, std::ofstream& listing) {
  const std::string path = trim_right(name);
  std::error_code error;
  if (path.empty() || !std::filesystem::is_regular_file(path, error)) return false;
  listing.open(path, std::ios::out | std::ios::app);
  return listing.is_open();
}

void write_listing_lines(std::ostream& listing, const std::string& records) { listing << records << '\n'; }

}  // namespace tervalix
