// Fuzz target of the converter list, system/<base name>.ini, and of the
// converters' description files: the input is the list, then, after a line
// "%%%%", the description file conv.ini of the converter program conv.cvt
// that stands in the system folder. Each run loads the list into a freshly
// loaded main menu and reads the description of every converter kept.
#include "data/converter_list.h"
#include "data/converter_runner.h"
#include "quiet_session.h"
#include "session/folders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tervalix;
  constexpr int kMainMenu = 30001;
  const std::vector<std::string> texts = fuzzing::split_input(data, size, "%%%%");
  fuzzing::write_file(SYSTEM_FOLDER() + PROGRAM_BASE_NAME() + ".ini", texts[0]);
  fuzzing::write_file(SYSTEM_FOLDER() + "conv.cvt", "");
  fuzzing::write_file(SYSTEM_FOLDER() + "conv.ini", texts.size() > 1 ? texts[1] : std::string());
  load_main_menu(kMainMenu);
  LOAD_CONVERTER_LIST();
  converter_description description;
  for (const auto* table : {&import_converters(), &export_converters()})
    for (const converter_entry& entry : *table) READ_CONVERTER_DESCRIPTION(entry.program, description);
  return 0;
}
