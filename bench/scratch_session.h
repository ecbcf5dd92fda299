// A program session in a scratch folder, for the benchmarks that replay a
// command file through the main loop or a driver: the program's modules
// start fresh, as for the first session of a process, in a new folder whose
// data folder data/ is the working folder, with every analysis on its row.
// The folder goes with the session.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "analyses/analysis_table.h"
#include "data/data_store.h"
#include "graphics/grf_viewer.h"
#include "platform/files.h"
#include "platform/main_window.h"
#include "session/core/session.h"
#include "session/folders.h"
#include "session/menu_ids.h"
#include "session/session_setup.h"
#include "shell/command_files.h"
#include "shell/main_program.h"

namespace tervalix {

struct scratch_session {
  // The program's modules fresh: the benchmark runs in a session of its own.
  session running;
  session_scope in_running{running};
  std::filesystem::path root;

  scratch_session() {
    std::random_device device;
    root = std::filesystem::temp_directory_path() / ("tervalix_bench_" + std::to_string(device()));
    std::filesystem::create_directories(root / "data");
    start_session_in(root.string() + "/");
    install_analysis_rows();
    INIT_DATA_SET_STORE();
    INIT_GRAPHICS_VIEWER();
    load_main_menu(kMainMenu);
    enter_session_folder(WORKING_FOLDER());
  }
  ~scratch_session() {
    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
    std::filesystem::remove_all(root, ignored);
  }
  scratch_session(const scratch_session&) = delete;
  scratch_session& operator=(const scratch_session&) = delete;

  std::filesystem::path data(const std::string& name) const { return root / "data" / name; }

  // The lines as the only open command file: one read to its end would be
  // closed only when the next line is asked for, and the files open at once
  // are limited; the files left open are read out first. Each call has a
  // file of its own, since a session opens one file a bounded number of times.
  void open_commands(const std::string& lines) const {
    do NEXT_COMMAND_LINE();
    while (command_file_depth() > 0);
    const std::string file = (root / ("run" + std::to_string(++runs_) + ".bat")).string();
    std::ofstream(file) << lines;
    OPEN_COMMAND_FILE(file);
  }

 private:
  mutable long runs_ = 0;
};

}  // namespace tervalix
