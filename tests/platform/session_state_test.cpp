// What the platform keeps for a session: its events and their switches, its
// questions, its dialogs and its main window are its own; a session made
// part-way starts without them, the one before finds them again, and the
// windows of a session go with it.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QPointer>
#include <QWidget>
#include <ostream>
#include <string>

#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/main_window.h"
#include "platform/qt_internal.h"
#include "platform/questions.h"
#include "session/core/session.h"

namespace tervalix {
namespace {

constexpr int kTestDialog = 9001;

// What a session has put into the platform, as the test reads it.
struct platform_state {
  std::size_t queued_events = 0;
  bool mouse_moves_reported = false;
  std::size_t questions_asked = 0;
  bool dialog_loaded = false;
  std::string window_title;
  bool operator==(const platform_state&) const = default;
};

std::ostream& operator<<(std::ostream& out, const platform_state& s) {
  return out << "events " << s.queued_events << ", mouse moves " << s.mouse_moves_reported << ", questions "
             << s.questions_asked << ", dialog " << s.dialog_loaded << ", title \"" << s.window_title << '"';
}

platform_state read_platform_state() {
  return {queued_event_count(), mouse_move_events_enabled(), asked_questions().size(), dialog_loaded(kTestDialog),
          main_window_title()};
}

void fill_platform_state() {
  Event key;
  key.kind = kEventKey;
  post_event(key);
  enable_mouse_move_events(true);
  queue_box_answer(kAnswerYes);
  message_box(kButtonsYesNo, kIconQuestion, "razevir series kept?", "Question");
  ASSERT_TRUE(load_dialog(kTestDialog).loaded());
  set_main_window_title("razevir");
}

TEST(SessionState, EachSessionHasItsOwnEventsQuestionsDialogsAndWindow) {
  fill_platform_state();
  const platform_state filled = read_platform_state();
  EXPECT_EQ(filled, (platform_state{1, true, 2, true, "razevir"}));
  QMainWindow* const first_window = main_window_widget();
  QPointer<QMainWindow> second_window;
  QPointer<QWidget> second_dialog;
  {
    session second;
    session_scope in_second(second);
    EXPECT_EQ(read_platform_state(), platform_state{});
    EXPECT_NE(main_window_widget(), first_window);
    fill_platform_state();
    second_window = main_window_widget();
    second_dialog = current_dialog_widget();
    ASSERT_FALSE(second_window.isNull());
    ASSERT_FALSE(second_dialog.isNull());
  }
  // The second session's windows went with it; the first finds its own.
  EXPECT_TRUE(second_window.isNull());
  EXPECT_TRUE(second_dialog.isNull());
  EXPECT_EQ(read_platform_state(), filled);
  EXPECT_EQ(main_window_widget(), first_window);
}

}  // namespace
}  // namespace tervalix
