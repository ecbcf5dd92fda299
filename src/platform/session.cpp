// The session's parts and the current session.
#include "platform/session.h"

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
    index_.erase(last.type);
  }
}

void* session::keep(std::type_index type, void* made, void (*destroy)(void*)) {
  parts_.push_back({type, {made, destroy}});
  index_.emplace(type, made);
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
