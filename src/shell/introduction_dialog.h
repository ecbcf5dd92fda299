// What a user with neither data nor a graph sees: the start picture in the
// graph area and dialog 101 "Initial Program Information".
#pragma once

#include "resources/dialog_fields.h"

namespace tervalix {

inline constexpr int kIntroductionDialog = ui::initial_program_information::kDialog;

// Shows or hides the notice without changing which dialog is current. A
// notice not yet loaded is loaded to be shown only when load is true, and
// never in an unattended session (nobody would see it: its start is then
// spared the dialog loader).
void set_introduction_visible(bool visible, bool load);

// Draws the start picture, the system folder's <program base name>.bmp, into
// the graph area: fitted into an area smaller than 796 x 652 pixels, at its
// own size in the middle of a larger one. A missing picture draws nothing.
void draw_start_picture();

}  // namespace tervalix
