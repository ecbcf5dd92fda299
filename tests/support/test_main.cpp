// The main of every test program: the same floating-point environment as the
// program itself, the GUI kit on the offscreen platform with scripted
// questions (a question without a queued answer fails the test), then
// GoogleTest.
#include <gtest/gtest.h>

#include "platform/kit.h"
#include "platform/questions.h"
#include "session/floating_point.h"

int main(int argc, char** argv) {
  tervalix::prepare_floating_point();
  tervalix::start_kit_for_tests();
  tervalix::set_unanswered_question_hook([](const std::string& text) { ADD_FAILURE() << text; });
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
