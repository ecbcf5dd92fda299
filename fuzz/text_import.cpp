// Fuzz target of the delimited-text import converter: the answers after the
// text file's name, then the text file (see converter_support.h).
#include "converter_support.h"

int text_import_main(int argc, char** argv);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return tervalix::fuzzing::run_converter(text_import_main, data, size, true);
}
