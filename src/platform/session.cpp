// The session's parts and the current session.
#include "platform/session.h"

#include <atomic>

namespace tervalix {

namespace {

// The one process-wide pointer of the program's state: which session the
// modules work for. Everything it points at belongs to that session.
session* current = nullptr;

}  // namespace

session::~session() {
  // A part that asks, as it goes, for one already gone gets it made anew,
  // and that one goes next.
  while (!parts_.empty()) {
    owned_part last = std::move(parts_.back());
    parts_.pop_back();
    index_[last.slot] = nullptr;
  }
}

std::size_t session::next_slot() {
  static std::atomic<std::size_t> count{0};
  return count++;
}

void* session::keep(std::size_t slot, void* made, void (*destroy)(void*)) {
  if (slot >= index_.size()) index_.resize(slot + 1, nullptr);
  parts_.push_back({slot, {made, destroy}});
  index_[slot] = made;
  return made;
}

session& current_session() {
  if (current) return *current;
  // Never destroyed at exit: its parts may hold windows, which the kit must
  // not tear down while static objects are being destroyed.
  static session& process_session = *new session;
  return process_session;
}

session_scope::session_scope(session& running) : previous_(current) { current = &running; }

session_scope::~session_scope() { current = previous_; }

}  // namespace tervalix
