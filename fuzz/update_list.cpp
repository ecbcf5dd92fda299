// Fuzz target of the update list, system/updates.txt: the transcript of the
// update server's listing, which comes from the network. The input is that
// list. The end of a session scans it for a newer installer (an offer is
// answered with its default, and no server is set, so nothing downloads); the
// help-files dialog takes the help files it offers, and each offered entry is
// chosen as the user would choose it.
#include <vector>

#include "platform/questions.h"
#include "quiet_session.h"
#include "session/folders.h"
#include "session/update_check.h"
#include "shell/help_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tervalix;
  const std::string_view list(reinterpret_cast<const char*>(data), size);
  clear_question_record();
  set_internet_connected(1);
  set_help_document_opener([](const std::string&) { return true; });
  fuzzing::write_file(update_list_path(), list);
  SCAN_UPDATE_LIST();
  fuzzing::write_file(update_list_path(), list);
  for (const std::string& entry : help_file_entries()) open_help_choice(entry);
  return 0;
}
