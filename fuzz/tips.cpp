// Fuzz target of the tips file, system/crumbs.cfs: the input is the file.
// Each run draws a tip with a seed taken from the input's size, so that a
// finding repeats, shows it and closes it again.
#include "quiet_session.h"
#include "numeric_text/random.h"
#include "shell/tips.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tervalix;
  fuzzing::write_file(tips_file_path(), std::string_view(reinterpret_cast<const char*>(data), size));
  seed_random(size);
  SHOW_RANDOM_TIP();
  CLOSE_TIP();
  return 0;
}
