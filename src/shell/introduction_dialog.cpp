// The start screen. The introductory notice is kept loaded once shown and
// never made the current dialog for longer than it takes to show or hide it:
// the analysis drivers work on their own current dialog. The start picture
// is drawn afresh on each pass, so it follows the size of the graph area.
#include "shell/introduction_dialog.h"

#include "platform/dialogs.h"
#include "platform/main_window.h"
#include "platform/questions.h"
#include "session/core/session.h"
#include "session/folders.h"

namespace tervalix {

namespace {
// The start picture's own size: smaller areas get it scaled down.
constexpr int kStartPictureWidth = 796;
constexpr int kStartPictureHeight = 652;
// The notice is on show in the session (or was, until the user closed it):
// it is shown again only after it was hidden for data.
struct notice_presence {
  bool shown = false;
};
bool& notice_shown() { return session_part<notice_presence>().shown; }
}  // namespace

void set_introduction_visible(bool visible, bool load) {
  const int previous = current_dialog();
  bool selected = dialog_loaded(kIntroductionDialog) && select_dialog(kIntroductionDialog);
  // An unattended session, which nobody sees, leaves the notice unloaded.
  if (!selected && visible && load && question_mode() != QuestionMode::kUnattended) {
    selected = load_dialog(kIntroductionDialog).loaded();
    notice_shown() = false;
  }
  if (selected && visible != dialog_visible()) {
    if (!visible) {
      hide_dialog();
    } else if (!notice_shown()) {  // else the user closed it
      forget_closed_dialogs();
      show_dialog(DialogShowKind::kModeless, 0, 0);
    }
  }
  if (selected) notice_shown() = visible;
  if (previous != 0 && previous != kIntroductionDialog) select_dialog(previous);
}

void draw_start_picture() {
  int width = 0, height = 0;
  graph_area_size(width, height);
  const PicturePlacement placement = width < kStartPictureWidth || height < kStartPictureHeight
                                         ? PicturePlacement::kFitted
                                         : PicturePlacement::kCentred;
  show_picture_file(SYSTEM_FOLDER() + PROGRAM_BASE_NAME() + ".bmp", placement);
}

}  // namespace tervalix
