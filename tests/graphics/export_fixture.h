// Export tests: a scratch session holding a graph with a boxed
// plot window and both axes, and helpers that answer the options dialog and
// run the independent readers (ghostscript, libwmf, poppler, Pillow).
#pragma once

#include <string>
#include <vector>

#include "graphics/graph_export.h"
#include "graphics_fixture.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/raster_export.h"

namespace tervalix::testing_graphics {

// The fixture graph; words are added to its ALLOCATE line.
inline std::string export_graph(const std::string& allocate_words = "", const std::string& page = "12.3 11") {
  return "ALLOCATE " + allocate_words + "\n" + page +
         "\nWINDOW BOX\n2 11 2 10\nAXIS X\n0 100 5 4\nAXIS Y\n0 80 4 0\nclose\n";
}

class ExportTest : public GraphicsTest {
 protected:
  // The graph printer's PDF file is the process's, not the session's: no
  // test leaves one named for the next.
  void TearDown() override { set_graph_print_pdf_file(""); }

  // Answers the next options dialogs with OK, after putting the file name
  // into it (kept when empty) and choosing an orientation (0 portrait,
  // 1 landscape, -1 as proposed). The proposed name is kept in proposed.
  void answer_dialog(const std::string& file_name = "", int orientation = -1) {
    set_hardcopy_dialog_answer([this, file_name, orientation] {
      proposed = get_field_text(kHardcopyFileField);
      proposed_landscape = get_check_box(kHardcopyLandscapeField);
      if (!file_name.empty()) put_field_text(kHardcopyFileField, file_name);
      if (orientation >= 0) {
        put_check_box(kHardcopyPortraitField, orientation == 0);
        put_check_box(kHardcopyLandscapeField, orientation == 1);
      }
      return true;
    });
  }

  static bool run(const std::vector<std::string>& arguments) {
    ProcessRequest request;
    request.arguments = arguments;
    request.time_limit_seconds = 120;
    const ProcessResult result = run_program(request);
    return result.started && !result.timed_out && result.exit_code == 0;
  }

  // Runs a reference script of tests/reference and returns the lines it wrote.
  std::vector<std::string> reference_lines(const std::string& script, const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"/usr/bin/python3",
                                        std::string(TERVALIX_SOURCE_DIR) + "/tests/reference/" + script,
                                        file("reference_out.txt")};
    command.insert(command.end(), arguments.begin(), arguments.end());
    EXPECT_TRUE(run(command)) << script;
    return read_lines(file("reference_out.txt"));
  }

  std::string picture_size(const std::string& path) {
    const std::vector<std::string> lines = reference_lines("export_pictures.py", {"size", path});
    return lines.empty() ? "" : lines[0];
  }

  std::string log_text() const { return read_text(session_files().log_file); }

  std::string proposed;
  bool proposed_landscape = false;
};

}  // namespace tervalix::testing_graphics
