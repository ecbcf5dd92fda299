// A session for the converter tests: the main menu, an empty data-set store,
// and a system folder holding the delimited-text converters and "probe", a
// test converter without questions that keeps its parameter file, its
// folder and its input in the system folder, copies probe_status.txt (when
// present) over its status file and probe_output.dat (when present) to its
// data file; "asker" is the same program with an integer and two real
// questions. For runs of the real program, a scratch root with the installed
// converters.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/converter_list.h"
#include "data/data_store.h"
#include "data/native_reader.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/main_window.h"
#include "platform/process.h"
#include "platform/questions.h"
#include "session/menu_ids.h"
#include "shell_fixture.h"
#include "session/folders.h"
#include "support/scratch_root.h"
#include "support/test_files.h"
#include "shell/command_files.h"
#include "shell/common_commands.h"
#include "shell/main_program.h"
#include "support/user_events.h"

namespace tervalix::testing_shell {

// Five samples as delimited text (time, concentration, uncertainty,
// replicates) and as the equivalent native mode file.
inline const char* const kSeriesText =
    "time,conc,sd,reps\n0,2.0,0.2,2\n10,2.3,0.215,2\n20,7.48,0.474,1\n30,6.48,0.424,2\n40,6.23,0.412,2\n";
inline const char* const kSeriesNative =
    "2.0 0.2 0 2 -1.E35 -1.E35 -1.E35\n2.3 0.215 10 2 -1.E35 -1.E35 -1.E35\n7.48 0.474 20 1 -1.E35 -1.E35 -1.E35\n6.48 "
    "0.424 30 2 -1.E35 -1.E35 -1.E35\n6.23 0.412 40 2 -1.E35 -1.E35 -1.E35\n";

// A scratch root whose system folder holds the installed converters and
// "Broken", whose status file says it failed; its data folder holds the
// series as delimited text and as a native file.
struct converter_root : testing_shell::program_root {
  converter_root() {
    std::filesystem::create_directories(root / "system");
    const std::filesystem::path installed = std::filesystem::path(TERVALIX_BIN_DIR) / "system";
    for (const char* name : {"text_import.cvt", "text_import.ini", "text_export.cvt", "text_export.ini"})
      std::filesystem::copy_file(installed / name, root / "system" / name);
    write_text(root / "system" / "tervalix.ini",
               read_text(installed / "tervalix.ini") + "import Broken broken.cvt cannot read anything\n");
    testing_support::write_script((root / "system" / "broken.cvt").string(),
                                  "printf 'ERROR: this converter cannot read anything\\n' > \"$(sed -n 3p \"$1\")\"\n");
    write_text(root / "system" / "broken.ini", "1 0 0 0\n");
    write_text(data("series.csv"), testing_shell::kSeriesText);
    write_text(data("series.dat"), testing_shell::kSeriesNative);
  }
  int run(const std::string& command_file) const {
    const ProcessResult result = run_program_file({"-@", data(command_file).string()});
    EXPECT_TRUE(result.started) << result.error;
    return result.exit_code;
  }
};

class ConverterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    load_main_menu(kMainMenu);
    INIT_DATA_SET_STORE();
    const std::filesystem::path installed = std::filesystem::path(TERVALIX_BIN_DIR) / "system";
    for (const char* name : {"text_import.cvt", "text_import.ini", "text_export.cvt", "text_export.ini"})
      std::filesystem::copy_file(installed / name, system_folder() + name);
    testing_support::write_script(system_folder() + "probe.cvt",
                                  "cp \"$1\" probe_parameters.txt\n"
                                  "pwd > probe_folder.txt\n"
                                  "status=$(sed -n 3p \"$1\")\n"
                                  "data=$(sed -n 6p \"$1\")\n"
                                  "if [ -f \"$data\" ]; then cp \"$data\" probe_input.dat; fi\n"
                                  "if [ -f probe_status.txt ]; then cp probe_status.txt \"$status\"; fi\n"
                                  "if [ -f probe_output.dat ]; then cp probe_output.dat \"$data\"; fi\n");
    write_text(system_folder() + "probe.ini", "1 0 0 0\n");
    std::filesystem::copy_file(system_folder() + "probe.cvt", system_folder() + "asker.cvt");
    write_text(system_folder() + "asker.ini",
               "0 0 1 2\n7 1 9\nAn integer\n2.5 0 10\nA real\n2.5E11 0 1E12\nA large real\n");
    write_text(system_folder() + "tervalix.ini",
               "import Text text_import.cvt Read delimited text columns\n"
               "export Text text_export.cvt Write delimited text columns\n"
               "import Probe probe.cvt\nexport Probe probe.cvt\n"
               "import ABC probe.cvt\nimport ABCD probe.cvt\nimport Asker asker.cvt\n");
    LOAD_CONVERTER_LIST();
    enter_session_folder(WORKING_FOLDER());
    command_lines_at_start = session.command_lines().size();
    log_lines_at_start = session.log_lines().size();
  }

  void TearDown() override {
    set_excel_present(0);
    enter_session_folder(start_folder);
  }

  static std::string system_folder() { return SYSTEM_FOLDER(); }
  std::string data_file(const std::string& name) const { return WORKING_FOLDER() + name; }

  // Offers a command line to the reader or writer with the following lines
  // in a command file; returns the handler's answer.
  int offer_command(int (*handler)(int&, Event&, std::string&), std::string command, const std::string& following) {
    read_out_command_files();  // a run that an earlier failed import ended is over
    write_text(session.file("following.bat"), following);
    EXPECT_TRUE(OPEN_COMMAND_FILE(session.file("following.bat").string()));
    ++command_lines_at_start;  // the "!cmd file = " line
    int type = kEventCommandLine;
    Event message;
    message.kind = kEventCommandLine;
    message.value1 = -1;
    return handler(type, message, command);
  }

  // Offers a menu item to the reader or writer.
  static int offer_item(int (*handler)(int&, Event&, std::string&), int item) {
    int type = kEventMenuSelect;
    Event message;
    message.kind = kEventMenuSelect;
    message.value1 = item;
    std::string command;
    return handler(type, message, command);
  }

  // Queues presses of a question dialog's buttons (1 OK, 2 Cancel).
  static void press(const std::vector<int>& buttons) {
    for (int button : buttons) post_event(testing_support::push_button_event(button, 102));
  }

  // Reads the series as a native file: the set the converters must give.
  void read_native_series() {
    write_text(data_file("series.dat"), kSeriesNative);
    int status = 1;
    READ_NATIVE_DATA_FILE(data_file("series.dat"), data_file("series.dat"), status, 1);
    ASSERT_EQ(status, 0);
  }

  static std::size_t files_in_temp() { return testing_support::file_names_in(TEMP_FOLDER()).size(); }

  // Lines written to the session command file and log since the test began.
  std::vector<std::string> new_command_lines() const { return since(session.command_lines(), command_lines_at_start); }
  std::vector<std::string> new_log_lines() const { return since(session.log_lines(), log_lines_at_start); }
  bool logged(const std::string& line) const { return contains(new_log_lines(), line); }

  static std::vector<std::string> since(const std::vector<std::string>& lines, std::size_t start) {
    return std::vector<std::string>(lines.begin() + static_cast<long>(std::min(start, lines.size())), lines.end());
  }

  std::string start_folder = session_folder();
  scratch_session session;
  std::size_t command_lines_at_start = 0;
  std::size_t log_lines_at_start = 0;
};

}  // namespace tervalix::testing_shell
