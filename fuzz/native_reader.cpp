// Fuzz target of the native mode reader and the data conditioner alone, as
// the data core runs them: the input is a data file's text, read through the
// core's own line source (no preprocessor, no session, no GUI kit). The
// preprocessor's target reads the same kind of file as the session does.
#include "data/core/native_reader.h"

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tervalix;
  const std::string file = fuzzing::scratch_folder() + "input.dat";
  fuzzing::write_file(file, std::string_view(reinterpret_cast<const char*>(data), size));
  native_lines lines = plain_data_lines(file);
  const native_read read = read_native_lines(lines, file, {}, true);
  // An accepted set holds as many points as its record counts.
  if (read.accepted && static_cast<int>(read.points.size()) != read.record.NUMBER_OF_POINTS) std::abort();
  return 0;
}
