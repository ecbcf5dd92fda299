// The event queue: order, polling, timers and grid cell packing.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/events.h"

namespace tervalix {
namespace {

// These tests drive one event queue through free functions: events enter by posting or from
// started timers, and leave by a blocking wait or a poll that may come back empty. The fixture
// holds no state and resets nothing, so a test that queues events also takes them all out again,
// or the next test would meet them.
class EventQueue : public testing::Test {
 protected:
};

TEST_F(EventQueue, PostedEventsComeBackInOrder) {
  for (int id : {5, 7, 9}) {
    Event event;
    event.kind = kEventMenuSelect;
    event.value1 = id;
    post_event(event);
  }
  EXPECT_EQ(wait_event().value1, 5);
  EXPECT_EQ(poll_event()->value1, 7);
  EXPECT_EQ(wait_event().value1, 9);
  EXPECT_FALSE(poll_event().has_value());
}

TEST_F(EventQueue, TimerFiresOnceAndAgainAfterRestart) {
  start_timer(2, 1);
  Event first = wait_event();
  EXPECT_EQ(first.kind, kEventTimer);
  EXPECT_EQ(first.value1, 2);
  EXPECT_FALSE(poll_event().has_value());  // one-shot: nothing more queued
  start_timer(2, 1);
  EXPECT_EQ(wait_event().value1, 2);
}

TEST_F(EventQueue, RestartingARunningTimerGivesOneEvent) {
  start_timer(1, 50);
  start_timer(1, 1);
  // Timer 3 proves the restart took effect: with timer 1 still set to 50, the event of timer 3 at
  // 30 would come first.
  start_timer(3, 30);
  EXPECT_EQ(wait_event().value1, 1);
  EXPECT_EQ(wait_event().value1, 3);
  stop_timer(1);
  EXPECT_FALSE(poll_event().has_value());
}

TEST_F(EventQueue, StoppedTimerStaysSilent) {
  start_timer(4, 5);
  stop_timer(4);
  // The later timer gives the wait something to return, and an event from timer 4, due at 5, would
  // arrive before it.
  start_timer(5, 20);
  EXPECT_EQ(wait_event().value1, 5);
}

// A computation's polls take what is queued at once and hear the kit (a
// timer here, a Cancel press for a user) within their interval.
TEST_F(EventQueue, PollDuringWorkTakesQueuedEventsAndHearsTheKit) {
  Event cancel;
  cancel.kind = kEventPushButton;
  cancel.value1 = 2;
  post_event(cancel);
  EXPECT_EQ(poll_event_during_work()->value1, 2);
  EXPECT_FALSE(poll_event_during_work().has_value());
  start_timer(6, 1);
  // A single poll may come before the timer is due, so polling repeats; the limit turns a lost
  // event into a failure instead of an endless loop.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::optional<Event> heard;
  while (!heard && std::chrono::steady_clock::now() < give_up) heard = poll_event_during_work();
  ASSERT_TRUE(heard.has_value());
  EXPECT_EQ(heard->kind, kEventTimer);
  EXPECT_EQ(heard->value1, 6);
}

TEST_F(EventQueue, SwitchesReturnTheirPreviousSetting) {
  // The first call for each switch expects it off, so no earlier test may turn one on.
  EXPECT_FALSE(enable_field_change_events(true));
  EXPECT_TRUE(enable_field_change_events(false));
  EXPECT_FALSE(enable_mouse_up_events(true));
  EXPECT_TRUE(enable_mouse_up_events(true));
  EXPECT_FALSE(enable_mouse_move_events(false));
}

TEST(GridCell, PacksColumnAboveEighteenRowBits) {
  struct Case {
    int column, row, packed;
  };
  // Column 2, row 7 packs to 524288 + 7 = 524295. Row 262143 fills all eighteen bits; one more
  // would carry into the column.
  for (const Case& c : {Case{1, 1, (1 << 18) + 1}, Case{2, 7, (2 << 18) + 7}, Case{6, 262143, (6 << 18) + 262143}}) {
    EXPECT_EQ(pack_grid_cell(c.column, c.row), c.packed);
    int column = 0, row = 0;
    unpack_grid_cell(c.packed, column, row);
    EXPECT_EQ(column, c.column);
    EXPECT_EQ(row, c.row);
  }
}

}  // namespace
}  // namespace tervalix
