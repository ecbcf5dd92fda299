// Fuzz target of the delimited-text export converter: the answers after the
// output file's name, then the native data file it reads (see
// converter_support.h).
#include "converter_support.h"

int text_export_main(int argc, char** argv);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return tervalix::fuzzing::run_converter(text_export_main, data, size, false);
}
