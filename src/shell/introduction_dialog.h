// Dialog 101 "Initial Program Information": the notice shown to a user who
// has neither data nor a graph.
#pragma once

namespace tervalix {

// Shows or hides the notice without changing which dialog is current. A
// notice not yet loaded is loaded to be shown only when load is true.
void set_introduction_visible(bool visible, bool load);

}  // namespace tervalix
