// Fuzz target of the formatter: the first line of the input is a format,
// given one value of every kind (an integer, a long integer, a float, a
// double, a logical and a text) and then the same values once more at the
// edges of their ranges; formats that cannot be read are refused by an
// exception. The rest of the input goes through list-directed output.
#include <cmath>
#include <limits>
#include <stdexcept>

#include "numeric_text/edit_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tervalix;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t end = input.find('\n');
  const std::string_view format = input.substr(0, end);
  const std::vector<FormatValue> values = {
      42, -7LL, 3.25f, -1234.5678, true, std::string("razevir"),
      std::numeric_limits<int>::min(), std::numeric_limits<long long>::max(), std::numeric_limits<float>::denorm_min(),
      -std::numeric_limits<double>::max(), false, std::string(),
      std::nan(""), -std::numeric_limits<double>::infinity()};
  try {
    edit_format(format, values);
    edit_format(format, {});
  } catch (const std::invalid_argument&) {
  }
  if (end != std::string_view::npos) list_directed({std::string(input.substr(end + 1)), 0.1f, 1e-300, -3});
  return 0;
}
