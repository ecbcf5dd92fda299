// The session's one event queue. Qt signals of the windows and dialogs,
// timers and the program's own hand-offs are appended here as Events; the
// program pulls them with wait_event() and poll_event() and never runs Qt's
// own event loop.
#include "platform/events.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <ctime>
#include <deque>
#include <map>
#include <memory>

#include "platform/qt_internal.h"
#include "session/core/session.h"
#include "platform/terminating_signals.h"

namespace tervalix {

namespace {

// The tests' clock: its time and when each running timer comes due.
struct test_timer_clock {
  bool used = false;
  long long now = 0;
  std::map<int, long long> due{};
};

// The session's events: those queued, its timers and the switches drivers
// turn on and off for the kinds reported only on request.
struct event_state {
  std::deque<Event> queue;
  std::map<int, std::unique_ptr<QTimer>> timers;
  test_timer_clock test_clock;
  bool report_mouse_move = false;
  bool report_mouse_up = false;
  bool report_field_change = false;
  // When poll_event_during_work last had the kit process its events, on the
  // coarse monotonic clock (read in a few nanoseconds where the precise one
  // takes tens, which a fit polling at every evaluation of a small model
  // feels; its tick of a few milliseconds is fine for a pass every 10 ms); 0
  // makes the first call do so.
  std::int64_t last_kit_pass_during_work = 0;
};

event_state& events() { return session_part<event_state>(); }

constexpr std::int64_t kKitPassDuringWorkNs = 10'000'000;

std::int64_t coarse_clock_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Packed grid cells: the column above the low 18 bits that hold the row.
constexpr int kRowBits = 18;

std::optional<Event> take_first() {
  std::deque<Event>& queue = events().queue;
  if (queue.empty()) return std::nullopt;
  Event event = queue.front();
  queue.pop_front();
  return event;
}

bool set_switch(bool& flag, bool on) {
  bool previous = flag;
  flag = on;
  return previous;
}

}  // namespace

bool is_menu_item(const Event& event, std::span<const int> items) {
  return std::find(items.begin(), items.end(), event.value1) != items.end();
}

int pack_grid_cell(int column, int row) { return (column << kRowBits) | (row & ((1 << kRowBits) - 1)); }

void unpack_grid_cell(int packed, int& column, int& row) {
  column = packed >> kRowBits;
  row = packed & ((1 << kRowBits) - 1);
}

Event wait_event() {
  while (events().queue.empty()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return *take_first();
}

std::optional<Event> poll_event() {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
  return take_first();
}

std::optional<Event> poll_event_during_work() {
  // A terminating signal ends the session at once, whatever the kit's pass.
  act_on_terminating_signal();
  std::int64_t& last_pass = events().last_kit_pass_during_work;
  const std::int64_t now = coarse_clock_ns();
  if (last_pass != 0 && now - last_pass < kKitPassDuringWorkNs) return take_first();
  last_pass = now;
  return poll_event();
}

void post_event(const Event& event) { events().queue.push_back(event); }

void clear_events() { events().queue.clear(); }

std::size_t queued_event_count() { return events().queue.size(); }

void drop_events_after(std::size_t count) {
  std::deque<Event>& queue = events().queue;
  if (queue.size() > count) queue.resize(count);
}

namespace {

void post_timer_event(int id) {
  Event event;
  event.kind = kEventTimer;
  event.value1 = id;
  post_event(event);
}

}  // namespace

void use_test_timer_clock() {
  events().timers.clear();
  events().test_clock = test_timer_clock{.used = true};
}

void advance_test_timer_clock(int milliseconds) {
  test_timer_clock& clock = events().test_clock;
  clock.now += milliseconds;
  for (;;) {
    const auto first = std::min_element(clock.due.begin(), clock.due.end(),
                                        [](const auto& a, const auto& b) { return a.second < b.second; });
    if (first == clock.due.end() || first->second > clock.now) return;
    const int id = first->first;
    clock.due.erase(first);
    post_timer_event(id);
  }
}

void start_timer(int id, int milliseconds) {
  event_state& state = events();
  if (state.test_clock.used) {
    state.test_clock.due[id] = state.test_clock.now + milliseconds;
    return;
  }
  std::unique_ptr<QTimer>& timer = state.timers[id];
  if (!timer) {
    timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    QObject::connect(timer.get(), &QTimer::timeout, [id] { post_timer_event(id); });
  }
  timer->start(milliseconds);
}

void stop_timer(int id) {
  event_state& state = events();
  state.test_clock.due.erase(id);
  auto found = state.timers.find(id);
  if (found != state.timers.end()) found->second->stop();
}

bool enable_mouse_move_events(bool on) { return set_switch(events().report_mouse_move, on); }
bool enable_mouse_up_events(bool on) { return set_switch(events().report_mouse_up, on); }
bool enable_field_change_events(bool on) { return set_switch(events().report_field_change, on); }

bool mouse_move_events_enabled() { return events().report_mouse_move; }
bool mouse_up_events_enabled() { return events().report_mouse_up; }
bool field_change_events_enabled() { return events().report_field_change; }

}  // namespace tervalix
