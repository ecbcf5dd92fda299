// One session of the program: everything a run builds up (the data sets read,
// the command files open, the page being drawn, the questions waiting for an
// answer, the random generator's place) lives in the session it runs in.
// Each module keeps its share as a part of the session, a type of its own that
// the session makes when the module first asks for it, as the module is at
// start-up. A new session thus starts clean, and two sessions in one process
// share nothing. The windowing kit itself (its application, its windows) is
// the process's.
#pragma once

#include <memory>
#include <typeindex>
#include <unordered_map>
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

  // The part of type Part, default-made on first use.
  template <class Part>
  Part& part() {
    const std::type_index type(typeid(Part));
    if (auto found = index_.find(type); found != index_.end()) return *static_cast<Part*>(found->second);
    return *static_cast<Part*>(keep(type, new Part(), [](void* made) { delete static_cast<Part*>(made); }));
  }

 private:
  struct owned_part {
    std::type_index type;
    std::unique_ptr<void, void (*)(void*)> made;
  };
  void* keep(std::type_index type, void* made, void (*destroy)(void*));

  std::unordered_map<std::type_index, void*> index_;
  std::vector<owned_part> parts_;
};

// The session the program runs in: the one a session_scope made current, or
// else the process's own (the session of a program that makes none, such as
// a test of one module).
session& current_session();

// The part of type Part of the current session.
template <class Part>
Part& session_part() {
  return current_session().template part<Part>();
}

// Makes a session the current one for its lifetime, and the one before
// current again at its end. Scopes nest.
class session_scope {
 public:
  explicit session_scope(session& running);
  ~session_scope();
  session_scope(const session_scope&) = delete;
  session_scope& operator=(const session_scope&) = delete;

 private:
  session* previous_;
};

}  // namespace tervalix
