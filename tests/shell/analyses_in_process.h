// Every analysis installed on its row, and the summary books, as the
// program's start installs them, in a scratch root whose command files run in
// the test process; going away it leaves the summary books uninstalled too.
#pragma once

#include <string>
#include <vector>

#include "analyses/analysis_table.h"
#include "data/data_store.h"
#include "shell/analysis_command.h"
#include "shell/analysis_frame.h"
#include "shell_fixture.h"

namespace tervalix::testing_shell {

struct analyses_in_process : program_in_process {
  analyses_in_process() { install_analyses(); }
  ~analyses_in_process() { install_summary_books_handler(nullptr); }
};

// The command's arguments with the ranges a load of the example series gives
// them, where its ranges follow the data (else as declared).
inline std::vector<argument_declaration> arguments_on_series(const command_declaration& command,
                                                            const std::string& name) {
  if (!command.loaded_arguments) return command.arguments;
  analyses_in_process program;
  std::filesystem::copy_file(std::filesystem::path(TERVALIX_SOURCE_DIR) / "examples" / name, program.data(name));
  write_text(program.data("load.bat"), "READ_NATIVE " + name + "\n");
  program.run_command_file("load.bat");
  data_set_record record;
  std::vector<data_point> points;
  EXPECT_TRUE(GET_DATA_SET_RECORD(record, CURRENT_DATA_SET()) && GET_DATA_SET_POINTS(CURRENT_DATA_SET(), points));
  return command.loaded_arguments(record, points);
}

}  // namespace tervalix::testing_shell
