// Fuzz target of the line preprocessor, through the native mode read as the
// session runs it. The input is a data file, input.dat, in the working
// folder; a line "%%%%" ends it, and what follows becomes second.dat beside
// it, so that the file can include itself and a second file. Each run reads
// into an empty store.
#include <filesystem>

#include "data/data_store.h"
#include "data/native_reader.h"
#include "platform/questions.h"
#include "quiet_session.h"
#include "session/folders.h"
#include "session/session_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tervalix;
  const std::vector<std::string> texts = fuzzing::split_input(data, size, "%%%%");
  const std::string folder = WORKING_FOLDER();
  fuzzing::write_file(folder + "input.dat", texts[0]);
  fuzzing::write_file(folder + "second.dat", texts.size() > 1 ? texts[1] : std::string());
  clear_question_record();
  INIT_DATA_SET_STORE();
  std::error_code ignored;
  std::filesystem::resize_file(session_files().log_file, 0, ignored);
  int status = 0;
  READ_NATIVE_DATA_FILE(folder + "input.dat", folder + "input.dat", status, 1);
  return 0;
}
