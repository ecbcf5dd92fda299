// Fuzz target of the shell's command-line splitting: the input is a command
// file, read line by line as the shell reads it; every line is cut into its
// quoted words and matched against keywords of each form the dispatchers use
// (word keywords, keywords that end in a blank, and "@" and "cd", after which
// a name may follow directly).
#include <filesystem>

#include "platform/questions.h"
#include "session/core/session.h"
#include "quiet_session.h"
#include "numeric_text/text_utils.h"
#include "session/session_files.h"
#include "shell/command_files.h"

namespace {

const char* const kKeywords[] = {"exit", "READ_NATIVE", "SPREADSHEET", "SPREADSHEET_FUNCTION", "DEL ", "COPY_LOG ",
                                 "DOS", "DOSE-RESPONSE-OPTIMIZE", "cd", "@", "Queue", "pulse2_CALCULATE"};

void split_line(const std::string& line) {
  for (const char* keyword : kKeywords) tervalix::starts_with_keyword(line, keyword);
  std::string rest = line;
  std::string word;
  for (int words = 0; rest.find_first_not_of(' ') != std::string::npos && words <= static_cast<int>(line.size());
       ++words) {
    rest.erase(0, rest.find_first_not_of(' '));
    tervalix::CUT_QUOTED_WORD(rest, word);
  }
  rest = line;
  tervalix::CUT_QUOTED_WORD(rest, word, 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tervalix;
  const std::string path = fuzzing::scratch_folder() + "commands.bat";
  fuzzing::write_file(path, std::string_view(reinterpret_cast<const char*>(data), size));
  std::error_code ignored;
  std::filesystem::resize_file(session_files().command_file, 0, ignored);
  // The command files of each input in a session of their own, which may
  // open the file as often as any session.
  tervalix::session input;
  session_scope in_input(input);
  if (!OPEN_COMMAND_FILE(path)) return 0;
  while (command_file_depth() > 0) split_line(NEXT_COMMAND_LINE());
  return 0;
}
