// The teller of the lower layers: what they word reaches whatever the program
// bound, unchanged, and its answers steer them; with nothing bound, a box
// goes to standard error and nothing waits for an answer.
#include "session/user_teller.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "session/user_registry.h"
#include "session_fixture.h"

namespace tervalix {
namespace {

// Binds a teller for one test and the question module's again after it.
class bound_for_test {
 public:
  explicit bound_for_test(user_teller teller) { bind_user_teller(std::move(teller)); }
  ~bound_for_test() { bind_user_teller(question_module_teller()); }
  bound_for_test(const bound_for_test&) = delete;
  bound_for_test& operator=(const bound_for_test&) = delete;
};

class UserTellerTest : public testing_support::SessionTest {};

TEST_F(UserTellerTest, TheBoundTellerGetsTheBoxAsWordedAndItsAnswerSteers) {
  struct answer_case {
    int answer;
    bool stored;
  };
  for (const answer_case c : {answer_case{kAnswerYes, true}, answer_case{kAnswerNo, false}}) {
    std::vector<box_notice> told;
    const bound_for_test bound({.box = [&](const box_notice& notice) {
      told.push_back(notice);
      return c.answer;
    }});
    USER_REGISTRY_SET("Default_Folder", "");
    ASSERT_TRUE(MAKE_DEFAULT_FOLDER(root.folder() + "data/", "?"));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].buttons, kButtonsYesNo);
    EXPECT_EQ(told[0].icon, kIconQuestion);
    EXPECT_EQ(told[0].title, "CD Question");
    EXPECT_EQ(told[0].text, "Make this folder the default (YES) or (NO)?");
    EXPECT_EQ(told[0].default_button, 1);
    EXPECT_EQ(USER_REGISTRY_GET("Default_Folder"), c.stored ? root.folder() + "data/" : "") << c.answer;
  }
  // The program's own teller asked nothing meanwhile.
  EXPECT_TRUE(asked_questions().empty());
}

TEST_F(UserTellerTest, WithNothingBoundABoxGoesToStandardErrorAndIsCancelled) {
  const bound_for_test bound({});
  testing::internal::CaptureStderr();
  EXPECT_EQ(tell_user({kButtonsYesNo, kIconQuestion, "Keep the razevir series?", "Question", 1}), kAnswerCancel);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Question: Keep the razevir series?\n");
  EXPECT_TRUE(ask_user_for_files({.kind = FileDialogRequest::kOpen, .title = "Open"}).empty());
  EXPECT_EQ(user_question_mode(), QuestionMode::kUnattended);
  // The rest is shown to no one, and asks no one.
  edit_file_for_user(root.folder() + "data/a.dat", "Text Editor");
  ring_user_bell();
  tell_download_started("tervalix_20250101.exe");
  tell_download_ended();
  record_default_answers_in([](const std::string&) { ADD_FAILURE() << "nothing is recorded"; });
  EXPECT_TRUE(asked_questions().empty());
}

}  // namespace
}  // namespace tervalix
