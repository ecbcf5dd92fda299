// One session of the program: everything a run builds up (the data sets read,
// the command files open, the page being drawn, the questions waiting for an
// answer, the random generator's place) lives in the session it runs in.
// Each module keeps its share as a part of the session, a type of its own that
// the session makes when the module first asks for it, as the module is at
// start-up. A new session thus starts clean, and two sessions in one process
// share nothing. The windowing kit itself (its application, its windows) is
// the process's.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace tervalix {

class session {
 public:
  session() = default;
  // Parts go in the reverse order of their making: a part made while another
  // was being made (or used) may still be used by that one as it goes.
  ~session();
  session(const session&) = delete;
  session& operator=(const session&) = delete;

  // The part of type Part, default-made on first use. Modules ask for their
  // part once per point of a long series, so finding it is an indexed load.
  template <class Part>
  Part& part() {
    const std::size_t slot = slot_of<Part>();
    if (slot < index_.size() && index_[slot]) return *static_cast<Part*>(index_[slot]);
    return make<Part>(slot);
  }

 private:
  struct owned_part {
    std::size_t slot;
    std::unique_ptr<void, void (*)(void*)> made;
  };
  // Each part type has its slot in every session's index, numbered in the
  // order the process first asks for the types.
  static std::size_t next_slot();
  template <class Part>
  static std::size_t slot_of() {
    static const std::size_t slot = next_slot();
    return slot;
  }
  // Out of the asking caller's way: a part is made once.
  template <class Part>
  [[gnu::noinline]] Part& make(std::size_t slot) {
    return *static_cast<Part*>(keep(slot, new Part(), [](void* made) { delete static_cast<Part*>(made); }));
  }
  void* keep(std::size_t slot, void* made, void (*destroy)(void*));

  std::vector<void*> index_;  // by slot; null where the part is not made (or gone)
  std::vector<owned_part> parts_;
};

// The session the calling thread runs in: the one its innermost session_scope
// made current. Each thread has its own, so two threads each in a session of
// their own never write into one another's. With no scope open, the
// process's main thread gets the process's own session (that of a program
// that makes none, such as a test of one module); any other thread asking
// with no scope open ends the process with a message, since the process's
// session has no lock, and a session of the thread's own would silently
// drop what it is given.
session& current_session();

// The part of type Part of the current session.
template <class Part>
Part& session_part() {
  return current_session().template part<Part>();
}

// Makes a session the calling thread's current one for its lifetime, and the
// one before current again at its end. Scopes nest; one that ends while a
// scope opened after it is still open, or on another thread, ends the
// process with a message, since the sessions would be mixed up from then on.
class session_scope {
 public:
  explicit session_scope(session& running);
  ~session_scope();
  session_scope(const session_scope&) = delete;
  session_scope& operator=(const session_scope&) = delete;

 private:
  session* running_;
  session* previous_;
};

}  // namespace tervalix
