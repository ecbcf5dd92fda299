// The initialisation of the fuzz targets that need a session: the GUI kit
// offscreen with the main menu loaded, a session in the folder "tervalix" of
// the process's scratch folder (so that the program folder's name, which
// some files hold, is the same in every process), and scripted questions
// answered with their default button instead of failing. Included by the one
// source file of such a target.
#pragma once

#include "fuzz_support.h"
#include "platform/kit.h"
#include "platform/main_window.h"
#include "platform/questions.h"
#include "session/session_setup.h"
#include "session/user_teller.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace tervalix;
  constexpr int kMainMenu = 30001;
  start_kit_for_tests();
  set_unanswered_question_hook([](const std::string&) {});
  bind_user_teller(question_module_teller());
  load_main_menu(kMainMenu);
  start_session_in(fuzzing::scratch_folder() + "tervalix/");
  return 0;
}
