// Tips: which tip a draw shows and how it is assembled from the tips file, and
// the cycle of the idle and tip timers through the dispatcher.
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "data/data_store.h"
#include "platform/dialogs.h"
#include "platform/main_window.h"
#include "numeric_text/random.h"
#include "session/menu_ids.h"
#include "shell/command_files.h"
#include "shell/common_dispatcher.h"
#include "shell/main_program.h"
#include "shell/tips.h"
#include "shell_fixture.h"

namespace tervalix {
namespace {

using testing_shell::scratch_session;
using testing_shell::session_ended;
using testing_shell::write_text;

class Tips : public ::testing::Test {
 protected:
  void SetUp() override {
    INIT_DATA_SET_STORE();
    load_main_menu(kMainMenu);
  }

  void write_tips(const std::string& text) { write_text(tips_file_path(), text); }

  // The text of the tip window, or nothing when no tip is shown.
  std::optional<std::string> shown_tip() {
    if (!tip_open()) return std::nullopt;
    const int remembered = current_dialog();
    EXPECT_TRUE(select_dialog(kTipDialog));
    std::string text = get_field_text(kTipField);
    if (remembered != 0) select_dialog(remembered);
    return text;
  }

  static Event key_a() {
    Event key;
    key.kind = kEventKey;
    key.value1 = 'A';
    return key;
  }

  static Event timer_event(int id) {
    Event event;
    event.kind = kEventTimer;
    event.value1 = id;
    return event;
  }

  scratch_session session;
};

TEST_F(Tips, ATipIsShownOnlyWhenCompleteWithItsLinesTrimmed) {
  // Twelve lines joined by eleven line breaks (two characters each in the tip
  // text): 128 + 10 * 130 + 2 + 70 = 1500 characters, the most a tip may hold.
  const std::string line128(128, 'x');
  std::string at_limit = "1\n%%\n", at_limit_shown;
  for (int i = 0; i < 11; ++i) {
    at_limit += line128 + "\n";
    at_limit_shown += line128 + "\n";
  }
  const std::string over_limit = at_limit + std::string(71, 'y') + "\n%%\n";
  at_limit += std::string(70, 'y') + "\n%%\n";
  at_limit_shown += std::string(70, 'y');
  struct tips_case {
    std::string file;
    std::optional<std::string> shown;
  };
  const tips_case cases[] = {
      {"1\n%%\nfirst   \n\n  second\n%%\n", "first\n \n  second"},
      {"1 tip\r\n%% separator text\r\ncrlf tip\r\n%%\r\n", "crlf tip"},
      {"1\n%%\nunfinished\n", std::nullopt},
      {"0\nshown when there are no tips\n%%\nnever\n%%\n", "shown when there are no tips"},
      {"no count\nintroduction\n%%\n", "introduction"},
      {"1\n%%\n" + std::string(200, 'z') + "\n%%\n", std::string(128, 'z')},
      {at_limit, at_limit_shown},
      {over_limit, std::nullopt},
  };
  for (const tips_case& c : cases) {
    write_tips(c.file);
    SHOW_RANDOM_TIP();
    EXPECT_EQ(shown_tip(), c.shown) << c.file.substr(0, 60);
    CLOSE_TIP();
  }
  std::filesystem::remove(tips_file_path());
  SHOW_RANDOM_TIP();
  EXPECT_FALSE(tip_open());
}

TEST_F(Tips, AFixedSeedChoosesTheExpectedTipAndEveryTipIsDrawn) {
  write_tips("3\n%%\ntip one\n%%\ntip two\n%%\ntip three\n%%\n");
  const char* const names[] = {"tip one", "tip two", "tip three"};
  for (std::uint64_t seed : {1u, 7u, 12345u}) {
    seed_random(seed);
    const int k = static_cast<int>(3 * UNIFORM_RANDOM() + 1);
    seed_random(seed);
    SHOW_RANDOM_TIP();
    EXPECT_EQ(shown_tip(), names[k - 1]) << seed;
    CLOSE_TIP();
  }
  std::set<std::string> seen;
  for (int draw = 0; draw < 200; ++draw) {
    SHOW_RANDOM_TIP();
    seen.insert(shown_tip().value_or("nothing shown"));
    CLOSE_TIP();
  }
  EXPECT_EQ(seen, (std::set<std::string>{"tip one", "tip two", "tip three"}));
}

TEST_F(Tips, TheTimersShowAndCloseTheTipAndKeepTheCurrentDialog) {
  write_tips("1\n%%\na tip\n%%\n");
  ASSERT_TRUE(load_dialog(125));
  int type = kEventTimer;
  std::string text;
  Event other_timer = timer_event(3);
  EXPECT_EQ(HANDLE_IDLE_TIMER(type, other_timer, text), 0);
  EXPECT_EQ(HANDLE_TIP_TIMER(type, other_timer, text), 0);

  set_spreadsheet_open(true);
  Event idle = timer_event(kIdleTimer);
  EXPECT_EQ(HANDLE_IDLE_TIMER(type, idle, text), 1);
  EXPECT_FALSE(tip_open());
  set_spreadsheet_open(false);
  EXPECT_EQ(HANDLE_IDLE_TIMER(type, idle, text), 1);
  EXPECT_EQ(shown_tip(), "a tip");
  EXPECT_EQ(current_dialog(), 125);

  Event tip_timer = timer_event(kTipTimer);
  EXPECT_EQ(HANDLE_TIP_TIMER(type, tip_timer, text), 1);
  EXPECT_FALSE(tip_open());
  EXPECT_FALSE(dialog_loaded(kTipDialog));
  EXPECT_EQ(current_dialog(), 125);
  EXPECT_EQ(HANDLE_TIP_TIMER(type, tip_timer, text), 1);  // after the close: handled, nothing changes
  EXPECT_FALSE(tip_open());
}

TEST_F(Tips, TheNextEventClosesTheTipBeforeTheCallerSeesIt) {
  write_tips("1\n%%\na tip\n%%\n");
  write_text(session.file("run.bat"), "FOREIGN_COMMAND\n");
  const Event key = key_a();
  int type = 0;
  Event message;
  std::string text;
  // A key, then a command line from a command file, each close a shown tip.
  for (bool from_command_file : {false, true}) {
    int timer_type = kEventTimer;
    Event idle = timer_event(kIdleTimer);
    ASSERT_EQ(HANDLE_IDLE_TIMER(timer_type, idle, text), 1);
    ASSERT_TRUE(tip_open());
    if (from_command_file)
      ASSERT_TRUE(OPEN_COMMAND_FILE(session.file("run.bat").string()));
    else
      post_event(key);
    HANDLE_COMMON_EVENT(type, message, text);
    EXPECT_EQ(type, from_command_file ? kEventCommandLine : kEventKey);
    EXPECT_FALSE(tip_open());
    EXPECT_FALSE(dialog_loaded(kTipDialog));
  }
  // The dispatcher takes the idle timer's event itself: the caller gets the key.
  post_event(timer_event(kIdleTimer));
  post_event(key);
  HANDLE_COMMON_EVENT(type, message, text);
  EXPECT_EQ(type, kEventKey);
  EXPECT_EQ(message.value1, 'A');
  EXPECT_FALSE(tip_open());
}

// On the kit's timers, run on a clock the test moves: five minutes after the
// last event the dispatcher shows a tip, and each event starts the five
// minutes again.
TEST_F(Tips, FiveMinutesAfterTheLastEventTheDispatcherShowsATip) {
  write_tips("1\n%%\na tip\n%%\n");
  testing_shell::fresh_program_modules modules;
  use_test_timer_clock();
  const Event key = key_a();
  int type = 0;
  Event message;
  std::string text;
  auto hand_over_key = [&] {
    post_event(key);
    HANDLE_COMMON_EVENT(type, message, text);
    ASSERT_EQ(type, kEventKey);
  };
  hand_over_key();
  advance_test_timer_clock(200000);
  hand_over_key();
  advance_test_timer_clock(kIdleMilliseconds - 1);
  EXPECT_FALSE(poll_event().has_value());
  advance_test_timer_clock(1);
  // Nobody answers once the timer's event is taken: the session ends with
  // the tip on show.
  EXPECT_THROW(HANDLE_COMMON_EVENT(type, message, text), session_ended);
  EXPECT_EQ(shown_tip(), "a tip");
  // Half a minute later the tip timer closes it.
  advance_test_timer_clock(kTipMilliseconds);
  EXPECT_THROW(HANDLE_COMMON_EVENT(type, message, text), session_ended);
  EXPECT_FALSE(tip_open());
}

}  // namespace
}  // namespace tervalix
