// The session's parts and the current session.
#include "session/core/session.h"

#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace tervalix {

namespace {

// Which session the modules work for on this thread. Everything it points
// at belongs to that session.
thread_local session* current = nullptr;

[[noreturn]] void end_with_fault(const char* text) {
  std::fprintf(stderr, "tervalix: %s\n", text);
  std::abort();
}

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
  // Asked once a thread: the ask is in the path of every part lookup.
  thread_local const bool main_thread = ::gettid() == ::getpid();
  if (!main_thread) end_with_fault("a thread with no session of its own asked for the process's session");
  return process_session;
}

session_scope::session_scope(session& running) : running_(&running), previous_(current) { current = &running; }

session_scope::~session_scope() {
  if (current != running_) end_with_fault("a session scope ended while a scope opened after it was still open");
  current = previous_;
}

}  // namespace tervalix
