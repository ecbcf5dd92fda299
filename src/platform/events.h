// The program's one event queue. Every user action, timer and command-file
// line reaches the program as an Event taken from this queue (pull style).
#pragma once

#include <initializer_list>
#include <optional>
#include <span>

namespace tervalix {

enum EventKind : int {
  kEventCommandLine = -1,
  kEventNone = 0,
  kEventKey = 1,
  kEventMenuSelect = 2,   // value1 = menu item or toolbar button id
  kEventPushButton = 3,   // value1 = value2 = button id
  kEventMouseDown = 4,    // value1 = button; x, y in graph-area pixels
  kEventMouseUp = 5,
  kEventMouseMove = 6,
  kEventExpose = 7,
  kEventResize = 8,
  kEventCloseRequest = 9,
  kEventFieldChanged = 10,  // value1 = field left, value2 = field entered;
                            // for a grid, x = packed cell left, y = packed cell entered
  kEventTimer = 13,         // value1 = timer id
};

// One event: the window (dialog id, 0 for the main window), four values,
// a position, and the few further values some kinds carry.
struct Event {
  int kind = kEventNone;
  int window = 0;
  int value1 = 0, value2 = 0, value3 = 0, value4 = 0;
  int x = 0, y = 0;
  double real[4] = {0, 0, 0, 0};
  int extra[3] = {0, 0, 0};
};

// True when the event's value1 is one of the menu or toolbar item ids (the
// command handlers ask this of whatever event reaches them).
bool is_menu_item(const Event& event, std::span<const int> items);
inline bool is_menu_item(const Event& event, std::initializer_list<int> items) {
  return is_menu_item(event, std::span<const int>(items.begin(), items.size()));
}

// Packs and unpacks the grid cell of a field-change event (x and y).
int pack_grid_cell(int column, int row);
void unpack_grid_cell(int packed, int& column, int& row);

// Waits until an event is queued (processing the kit's events) and returns it.
Event wait_event();
// Processes pending kit events once; returns the first queued event, if any.
std::optional<Event> poll_event();
// poll_event for a computation that asks at each of its many steps (a fit, at
// every evaluation): the kit's events are processed at most once in 10 ms, so
// that a Cancel still comes through at once to the eye while the steps do not
// each pay for a pass over the kit's event sources. A terminating signal
// noted since the last step ends the session here, without waiting for a pass.
std::optional<Event> poll_event_during_work();
// Appends an event to the queue (tests, and the program's own hand-offs).
void post_event(const Event& event);
// Drops every queued event.
void clear_events();

// One-shot timers by id: starting a running timer restarts it.
void start_timer(int id, int milliseconds);
void stop_timer(int id);
// Tests run the timers on a clock of their own, which stands still until
// they move it: each timer whose time has come by then posts its event, in
// the order they come due.
void use_test_timer_clock();
void advance_test_timer_clock(int milliseconds);

// Switches for the kinds that are reported only on request. Each returns the
// previous setting.
bool enable_mouse_move_events(bool on);
bool enable_mouse_up_events(bool on);
bool enable_field_change_events(bool on);

}  // namespace tervalix
