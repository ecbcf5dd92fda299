// The main of every test program: the same floating-point environment as the
// program itself, the GUI kit on the offscreen platform with scripted
// questions (a question without a queued answer fails the test), then
// GoogleTest, each test in a fresh session of its own.
#include <gtest/gtest.h>

#include <optional>

#include "platform/kit.h"
#include "platform/questions.h"
#include "session/core/session.h"
#include "session/user_teller.h"
#include "numeric_text/floating_point.h"
#include "support/write_failures.h"

namespace {

// Each test starts in a session of its own, as the program starts, and
// leaves nothing behind for the next (its fixture is gone before the session).
class session_per_test : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    running_.emplace();
    scope_.emplace(*running_);
    tervalix::set_unanswered_question_hook([](const std::string& text) { ADD_FAILURE() << text; });
  }
  void OnTestEnd(const testing::TestInfo&) override {
    scope_.reset();
    running_.reset();
  }
  std::optional<tervalix::session> running_;
  std::optional<tervalix::session_scope> scope_;
};

}  // namespace

int main(int argc, char** argv) {
  tervalix::prepare_floating_point();
  tervalix::start_kit_for_tests();
  tervalix::bind_user_teller(tervalix::question_module_teller());
  testing_support::install_write_failures_from_environment();
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new session_per_test);
  return RUN_ALL_TESTS();
}
