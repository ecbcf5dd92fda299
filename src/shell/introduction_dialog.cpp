// The introductory notice, kept loaded once shown and never made the current
// dialog for longer than it takes to show or hide it: the analysis drivers
// work on their own current dialog.
#include "shell/introduction_dialog.h"

#include "platform/dialogs.h"

namespace tervalix {

namespace {
constexpr int kIntroductionDialog = 101;
}  // namespace

void set_introduction_visible(bool visible, bool load) {
  const int previous = current_dialog();
  bool selected = dialog_loaded(kIntroductionDialog) && select_dialog(kIntroductionDialog);
  if (!selected && visible && load) selected = load_dialog(kIntroductionDialog);
  if (selected && visible != dialog_visible()) {
    if (visible) {
      show_dialog(DialogShowKind::kModeless, 0, 0);
    } else {
      hide_dialog();
    }
  }
  if (previous != 0 && previous != kIntroductionDialog) select_dialog(previous);
}

}  // namespace tervalix
