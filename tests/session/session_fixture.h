// A whole session in a scratch root folder for one test: scripted questions
// (an unanswered question fails the test), a process exit that throws
// program_ended, and everything reset afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/kit.h"
#include "platform/questions.h"
#include "session/folders.h"
#include "session/session_files.h"
#include "session/session_setup.h"
#include "session/termination.h"
#include "support/scratch_root.h"
#include "support/test_files.h"

namespace tervalix::testing_support {

// What the exit hook throws: the terminated session unwinds back to the test.
struct program_ended {};

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    start_kit_for_tests();
    set_unanswered_question_hook([](const std::string& text) { ADD_FAILURE() << "unanswered question: " << text; });
    set_process_exit_hook([] { throw program_ended{}; });
    start_session_in(root.folder());
  }
  void TearDown() override {
  }
  std::string temp() const { return root.folder() + "temp/"; }
  std::string system() const { return root.folder() + "system/"; }
  std::string registry() const { return root.folder() + "system/registry.ini"; }
  void end_session() { EXPECT_THROW(TERMINATE_PROGRAM(), program_ended); }

  scratch_root root;
};

}  // namespace tervalix::testing_support
