// Printing and export of the current graph: the hard-copy page sized from
// the graph's page, the options dialog, and one drawing of the graph onto the
// printer, a PostScript file, a PCX, BMP or PNG image, a Windows metafile or
// the clipboard.
//
// The shell calls PRINT_PLOT() for its Print Graph items and PRINT_GRAF, and
// HC_PLOT(2, 0) for Save As PostScript, HC_PLOT(6, 0) for PCX/BMP/PNG,
// HC_PLOT(11, 0) for Save As WMF and HC_PLOT(11, 1) for To Clipboard and
// SAVE_GRF_CLIP. Both do nothing while no graph is loaded, and hand back what
// went wrong for the shell to show.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "graphics/hardcopy_drivers.h"
#include "platform/question_records.h"
#include "resources/dialog_fields.h"

namespace tervalix {

// The options dialog and its fields.
inline constexpr int kHardcopyDialog = ui::hard_copy_options::kDialog;
inline constexpr int kHardcopyOk = ui::hard_copy_options::kOkButton;
inline constexpr int kHardcopyCancel = ui::hard_copy_options::kCancelButton;
inline constexpr int kHardcopyFileField = ui::hard_copy_options::kFileName;
inline constexpr int kHardcopyPortraitField = ui::hard_copy_options::kPortraitButton;
inline constexpr int kHardcopyLandscapeField = ui::hard_copy_options::kLandscapeButton;
inline constexpr int kHardcopyBrowseButton = ui::hard_copy_options::kBrowseButton;
inline constexpr int kHardcopyFormatNote = ui::hard_copy_options::kFormatNote;

// The hard-copy page of a graph page (page units, 72 points each).
struct hardcopy_page {
  float desired_width = 0.0f, desired_height = 0.0f;  // W, H in points
  float max_width = 0.0f, max_height = 0.0f;          // the largest page allowed
  float scale = 1.0f;                                  // shrink factor, never below 1
  int width = 0, height = 0;                           // requested points Wp, Hp
};
hardcopy_page hardcopy_page_of(float page_width, float page_height, bool landscape);

// Lower left corner of a PostScript page of width x height points on the
// Letter sheet: centred on it. A landscape page lies on the turned sheet
// (792 points across, 612 up), so that all of it is on paper.
void postscript_offsets(int width, int height, bool landscape, int& x_offset, int& y_offset);

// The file proposed for a driver: the working folder, the program's base
// name and ".ps", ".pcx" or ".wmf" (the working folder alone for another).
std::string default_hardcopy_file(int driver);

// What went wrong in a print or an export: a box for the caller to show. A
// file that could not be written is reported as every failed write is.
struct graph_export_problem {
  BoxIcon icon = kIconStop;
  box_words words;
};
// A file the printer's dialog chose to print into passes the name gate handed
// in as the file of HC_PLOT does.
std::optional<graph_export_problem> PRINT_PLOT(const std::function<bool(const std::string&)>& refused = nullptr);
// The file named in the options dialog passes the name gate handed in
// (refused: true once it refused the name and told why), and nothing is
// written when it refuses.
std::optional<graph_export_problem> HC_PLOT(int driver, int clipboard,
                                            const std::function<bool(const std::string&)>& refused = nullptr);

// Scripted questions: answers the options dialog in place of a user. It is
// called with the dialog loaded and current, its fields holding the proposed
// file name and orientation; it may change them and returns true for OK.
// Without one, a queued box answer decides (1 OK, 0 Cancel).
void set_hardcopy_dialog_answer(std::function<bool()> answer);

}  // namespace tervalix
