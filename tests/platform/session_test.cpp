// A session's parts: made on first use, its own in each session, current
// through nested scopes, and gone in the reverse order of their making.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "session/core/session.h"

namespace tervalix {
namespace {

// Knows which of its kind are alive, so that a test can tell a part made
// anew from the memory of one already gone.
struct counter {
  counter() { alive().insert(this); }
  ~counter() { alive().erase(this); }
  counter(const counter&) = delete;
  counter& operator=(const counter&) = delete;
  static std::set<const counter*>& alive() {
    static std::set<const counter*> made;
    return made;
  }
  int value = 0;
};

std::vector<std::string>& goings() {
  static std::vector<std::string> seen;
  return seen;
}

struct inner_part {
  ~inner_part() { goings().push_back("inner"); }
};

// Makes another part while it is made, and asks for the counter again as it
// goes, noting whether the one it got was alive.
struct outer_part {
  outer_part() { session_part<inner_part>(); }
  ~outer_part() {
    counter& asked = session_part<counter>();
    if (!counter::alive().count(&asked)) {
      goings().push_back("outer got a counter already gone");
      return;
    }
    asked.value = 7;
    goings().push_back("outer");
  }
};

TEST(Session, EachSessionHasItsOwnPartsMadeAtFirstUse) {
  session first;
  session second;
  first.part<counter>().value = 3;
  EXPECT_EQ(&first.part<counter>(), &first.part<counter>());
  EXPECT_EQ(second.part<counter>().value, 0);
  {
    session_scope in_first(first);
    EXPECT_EQ(session_part<counter>().value, 3);
    {
      session_scope in_second(second);
      session_part<counter>().value = 5;
    }
    EXPECT_EQ(&current_session(), &first);
  }
  EXPECT_EQ(first.part<counter>().value, 3);
  EXPECT_EQ(second.part<counter>().value, 5);
}

TEST(Session, PartsGoInTheReverseOrderOfTheirMaking) {
  goings().clear();
  {
    auto running = std::make_unique<session>();
    session_scope scope(*running);
    session_part<outer_part>();
    session_part<counter>();
    running.reset();
  }
  // The counter, made last, went first; the outer part, which asked for it
  // as it went, got one made anew, which went too; the inner part, made
  // while the outer one was being made, went after it.
  EXPECT_EQ(goings(), (std::vector<std::string>{"outer", "inner"}));
  EXPECT_TRUE(counter::alive().empty());
}

// The current session is the thread's: a scope opened on one thread is not
// current on another, a thread with none open is refused the process's own
// session (only the main thread gets it), and a scope must end as the
// innermost one.
TEST(SessionDeathTest, TheCurrentSessionIsTheThreadsOwn) {
  session mine;
  session_scope in(mine);
  const session* seen_there = nullptr;
  session theirs;
  std::thread([&] {
    session_scope there(theirs);
    seen_there = &current_session();
  }).join();
  EXPECT_EQ(seen_there, &theirs);
  EXPECT_EQ(&current_session(), &mine);
  EXPECT_DEATH(std::thread([] { current_session(); }).join(),
               "a thread with no session of its own asked for the process's session");
  EXPECT_DEATH(
      {
        session outer_session;
        session inner_session;
        std::optional<session_scope> outer(std::in_place, outer_session);
        session_scope inner(inner_session);
        outer.reset();
      },
      "a session scope ended while a scope opened after it was still open");
}

}  // namespace
}  // namespace tervalix
