// Runs a delimited-text converter in-process as the program runs it: a
// parameter file (root, working folder, status file, log, command history,
// data file, then the answers) named by its one argument. The first answer,
// a file name, is the scratch folder's own (an export writes to it); the fuzz
// input gives the further answers, one a line, up to a line "%%%%", and the
// rest is the file the converter reads (the text file of the import, the
// native data file of the export).
#pragma once

#include <filesystem>

#include "fuzz_support.h"

namespace tervalix::fuzzing {

inline int run_converter(int (*converter_main)(int, char**), const std::uint8_t* data, std::size_t size,
                         bool import) {
  const std::string& folder = scratch_folder();
  const std::vector<std::string> texts = split_input(data, size, "%%%%");
  const std::string input = folder + (import ? "input.txt" : "data.tmp");
  std::string parameters = folder + "\n" + folder + "\n" + folder + "status.tmp\n" + folder + "log\n" + folder +
                           "cmd\n" + folder + "data.tmp\n";
  parameters += (import ? input : folder + "output.txt") + "\n";
  parameters += texts[0];
  write_file(folder + "parameters.tmp", parameters);
  write_file(input, texts.size() > 1 ? texts[1] : std::string());
  std::string program = "converter";
  std::string parameter_file = folder + "parameters.tmp";
  char* arguments[] = {program.data(), parameter_file.data(), nullptr};
  converter_main(2, arguments);
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
    if (entry.path().filename() != "parameters.tmp") std::filesystem::remove_all(entry.path(), ignored);
  return 0;
}

}  // namespace tervalix::fuzzing
