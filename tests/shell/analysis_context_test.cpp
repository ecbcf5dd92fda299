// The context a driver's steps are handed: the log, boxes, data store, random
// generator and folders of the session it runs in, one context for the run.
#include <gtest/gtest.h>

#include "data/data_store.h"
#include "shell/analysis_context.h"
#include "shell/analysis_frame.h"
#include "shell_fixture.h"

namespace tervalix {
namespace {

using testing_shell::contains;
using testing_shell::write_text;

// A razevir set of five points.
const char* const kSet =
    "!HANDLE = razevir A\n1 0.1 0 2 -1.E35 -1.E35 -1.E35\n2 0.1 10 2 -1.E35 -1.E35 -1.E35\n"
    "3 0.1 20 2 -1.E35 -1.E35 -1.E35\n4 0.1 30 2 -1.E35 -1.E35 -1.E35\n5 0.1 40 2 -1.E35 -1.E35 -1.E35\n";

class AnalysisContext : public testing_shell::driver_test {
 protected:
  void SetUp() override {
    driver_test::SetUp();
    write_text(session.root / "data" / "a.dat", kSet);
    start("ApEn", "a.dat");
  }
};

TEST_F(AnalysisContext, ReachesTheLogBoxesDataStoreGeneratorAndFolderOfItsSession) {
  analysis_context context;
  context.log("razevir context line");
  EXPECT_TRUE(contains(session.log_lines(), "razevir context line"));
  // A listing's lines, their trailing blanks dropped, follow in the log.
  write_text(session.root / "data" / "razevir.lst", " razevir listing   \n second line\n");
  // Only trailing blanks go: the blank that leads each line is still expected in the log. The
  // check reads the last two log lines, so nothing else may be logged between this call and the
  // reading of the log.
  context.log_file((session.root / "data" / "razevir.lst").string());
  const std::vector<std::string> log = session.log_lines();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()),
            (std::vector<std::string>{" razevir listing", " second line"}));

  // The count is taken first and compared as a difference, so boxes asked earlier in the session
  // do not matter. The answer is queued before the box is put up, because the box takes it at
  // once.
  const int asked = context.boxes_asked();
  queue_box_answer(kAnswerNo);
  EXPECT_EQ(context.box(kButtonsYesNo, kIconQuestion, "Go on with razevir?", "Razevir"), kAnswerNo);
  EXPECT_EQ(context.boxes_asked(), asked + 1);

  ASSERT_EQ(context.set_count(), 1);
  EXPECT_EQ(context.current_set(), 1);
  EXPECT_EQ(context.handle(1), "razevir A");
  data_set_record record;
  std::vector<data_point> points;
  ASSERT_TRUE(context.record(1, record));
  ASSERT_TRUE(context.points(1, points));
  ASSERT_EQ(points.size(), 5u);
  // Sets are numbered from 1, but the points vector from 0: points[2] is the third line of kSet,
  // "3 0.1 20 2", whose first number is Y = 3 and whose third is X = 20.
  EXPECT_FLOAT_EQ(points[2].Y, 3.0f);
  EXPECT_FLOAT_EQ(points[2].X, 20.0f);
  EXPECT_FALSE(context.record(2, record));
  EXPECT_TRUE(context.select_set(1));
  // Selecting a set that is not there must fail and also leave the selection alone, hence the look
  // at CURRENT_DATA_SET afterwards.
  EXPECT_FALSE(context.select_set(2));
  EXPECT_EQ(CURRENT_DATA_SET(), 1);

  record.REAL(1) = 42.0f;
  ASSERT_TRUE(context.put_parameters(1, record));
  // A second record is filled from the store, so the 42 compared below cannot come from the local
  // copy that was just changed.
  data_set_record stored;
  ASSERT_TRUE(GET_DATA_SET_RECORD(stored, 1));
  EXPECT_EQ(stored.REAL(1), 42.0f);

  // The session's one generator: a draw through the context is the next
  // draw of the program's sequence.
  seed_random(11);
  // Seeded alike, this generator foretells the session's sequence. The context takes the first
  // draw and UNIFORM_RANDOM the second; a context with a generator of its own would leave
  // UNIFORM_RANDOM to give the first draw again, and the last check would fail.
  random_generator same(11);
  EXPECT_EQ(context.random().uniform(), same.uniform());
  EXPECT_EQ(UNIFORM_RANDOM(), same.uniform());

  EXPECT_EQ(context.folder(), WORKING_FOLDER());
  EXPECT_EQ(context.system_folder(), SYSTEM_FOLDER());
  EXPECT_TRUE(context.system_folder().ends_with("/system/"));
}

TEST_F(AnalysisContext, OneContextIsHandedToLoadEveryEventAndLeave) {
  std::vector<const analysis_context*> handed;
  auto copy = std::make_shared<working_copy>();
  const analysis_driver factory = [&handed, copy](int) {
    return driver_interface{.load =
                                [&handed, copy](analysis_context& context) {
                                  handed.push_back(&context);
                                  copy->load();
                                  return true;
                                },
                            .event = [&handed](analysis_context& context, const driver_event&,
                                               driver_pass) {
                              handed.push_back(&context);
                              return true;
                            },
                            .leave = [&handed](analysis_context& context) { handed.push_back(&context); },
                            .copy = copy};
  };
  const int row = algorithm_row_of("ApEn");
  run([&factory](int r) { run_driver(r, factory); }, row, "RAZEVIR_NOT_A_COMMAND\nRAZEVIR_AGAIN\n");
  // This stops the test before front() is called on an empty list.
  ASSERT_EQ(handed.size(), 4u);  // load, the two lines, leave
  // Addresses are compared, not contents, so an equal context living elsewhere would fail.
  for (const analysis_context* context : handed) EXPECT_EQ(context, handed.front());
}

}  // namespace
}  // namespace tervalix
