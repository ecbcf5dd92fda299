// Fuzz target of the analyses' defaults files, system/do_<name>.ini: the
// input is the file, read as each analysis reads its own (four, seven, nine
// after a header line, ten values). Every value read must be one the
// analyses can take as a whole number or a single-precision real.
#include <cmath>
#include <cstdlib>

#include "quiet_session.h"
#include "shell/analysis_frame.h"

namespace {

void check_values(bool read, int count, const std::vector<double>& values) {
  if (!read) return;
  if (values.size() != static_cast<std::size_t>(count)) std::abort();
  for (double value : values)
    if (!std::isfinite(value) || std::fabs(value) > tervalix::kLargestDefaultValue) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tervalix;
  fuzzing::write_file(defaults_file_name("fuzz"), std::string_view(reinterpret_cast<const char*>(data), size));
  std::vector<double> values;
  for (int count : {4, 7, 10}) check_values(read_defaults_file("fuzz", count, values), count, values);
  std::string header;
  check_values(read_defaults_file("fuzz", 9, values, &header), 9, values);
  return 0;
}
