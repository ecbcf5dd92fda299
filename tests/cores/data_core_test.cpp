// The native reader and the data conditioner from the data core alone: one of
// the project's own example files read with the core's own line source, and
// the log lines and boxes of a read handed back as notices, in the order the
// session shows them.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "data/core/native_reader.h"

namespace tervalix::data_core_test {

std::vector<std::string> texts_of(const read_notices& notices, read_notice::kind kind) {
  std::vector<std::string> texts;
  for (const read_notice& notice : notices)
    if (notice.what == kind) texts.push_back(notice.text);
  return texts;
}

TEST(DataCore, ReadsTheExampleSeriesWithoutASession) {
  const std::string file = std::string(TERVALIX_SOURCE_DIR) + "/examples/razevir_pulses.dat";
  native_lines lines = plain_data_lines(file);
  const native_read read = read_native_lines(lines, file, {2, 11, 0}, false);
  ASSERT_TRUE(read.accepted);
  const data_set_record& set = read.record;
  EXPECT_EQ(set.HANDLE, "razevir_pulses");
  EXPECT_EQ(set.FILENAME, file);
  EXPECT_EQ(set.FILETYPE, "synthetic");
  EXPECT_EQ(set.DSType, 1);
  EXPECT_EQ(set.COLUMN_TITLE[0], "CONC");
  EXPECT_EQ(set.FIRST_POINT, 11);
  EXPECT_EQ(set.LAST_POINT, 155);
  ASSERT_EQ(read.points.size(), 145u);
  EXPECT_EQ(set.NUMBER_OF_POINTS, 145);
  EXPECT_EQ(set.CROP_Start, 0.0f);
  EXPECT_EQ(set.CROP_End, 1440.0f);
  const data_point& first = read.points.front();
  const data_point& last = read.points.back();
  EXPECT_EQ(first.Y, 1.193f);
  EXPECT_EQ(first.DY, 0.102f);
  EXPECT_EQ(first.REPS, 2);
  EXPECT_EQ(last.Y, 2.276f);
  EXPECT_EQ(last.X, 1440.0f);
  EXPECT_EQ(last.SET_NUMBER, 2);
  EXPECT_TRUE(is_missing(last.FX1));

  EXPECT_TRUE(texts_of(read.notices, read_notice::kind::box).empty());
  const std::vector<std::string> log = texts_of(read.notices, read_notice::kind::log_line);
  ASSERT_EQ(log.size(), 11u);
  EXPECT_EQ(log[0],
            "  Synthetic razevir concentrations every 10 minutes over "
            "24 hours, made by");
  EXPECT_EQ(log[6], "     !HANDLE=razevir_pulses");
  EXPECT_EQ(log[7], "     !FILETYPE=synthetic");
  EXPECT_EQ(log[8], std::string(17, ' ') + "145 data points read");
  EXPECT_EQ(log[9], std::string(16, ' ') + "data index from 11 to 155");
  EXPECT_EQ(log[10], std::string(10, ' ') + "DATA_CONDITIONER: data set sorted");
}

// The lines of a text held by the test, as a line source; close answers
// the errors given.
native_lines lines_of(std::vector<std::string> texts, int errors = 0) {
  auto next = std::make_shared<std::size_t>(0);
  auto held = std::make_shared<std::vector<std::string>>(std::move(texts));
  return {[=](std::string& line) {
            if (*next >= held->size()) return false;
            line = (*held)[(*next)++];
            return true;
          },
          [=] { return "line " + std::to_string(*next) + " of set.dat"; }, [] { return false; },
          [=] { return errors; }};
}

// Every read that fails gives its boxes and log lines in the order the
// session writes and shows them; nothing of the set is accepted.
TEST(DataCore, AFailedReadHandsBackItsNoticesInOrder) {
  const std::vector<std::string> even = {"10 1 0 1 0 0 0", "11 1 10 1 0 0 0", "12 1 20 1 0 0 0", "13 1 30 1 0 0 0",
                                         "14 1 40 1 0 0 0"};
  struct failure {
    std::vector<std::string> lines;
    int errors;
    std::vector<read_notice> notices;  // from the first box on
  };
  const std::string title = "Native Mode Read Error Reading ";
  std::vector<std::string> with_gap = even;
  with_gap.insert(with_gap.end(), {"16 1 60 1 0 0 0", "17 1 77 1 0 0 0"});
  const std::vector<failure> cases = {
      {{"10 1 0 1 0 0 0", "x 1 10 1 0 0 0", "12 1 20 1 0 0 0"},
       0,
       {{read_notice::kind::box, "The text is no real number  \nx 1 10 1 0 0 0  \n(line 2 of set.dat)",
         title + "Data Y(1) Field"}}},
      {even, 2, {{read_notice::kind::log_line, std::string(19, ' ') + "2 pre processor errors", ""}}},
      {with_gap,
       0,
       {{read_notice::kind::log_line, std::string(10, ' ') + "DATA_CONDITIONER: added a point after time = 40.0000",
         ""},
        {read_notice::kind::box, "Irregular data spacing: ", "Serious error in data set"},
        {read_notice::kind::log_line,
         std::string(10, ' ') + "DATA_CONDITIONER: Serious error in data set: Irregular data spacing",
         ""}}},
  };
  for (const failure& c : cases) {
    native_lines lines = lines_of(c.lines, c.errors);
    const native_read read = read_native_lines(lines, "set.dat", {}, true);
    EXPECT_FALSE(read.accepted) << c.lines[1];
    ASSERT_GE(read.notices.size(), c.notices.size());
    const std::size_t from = read.notices.size() - c.notices.size();
    for (std::size_t i = 0; i < c.notices.size(); ++i) {
      EXPECT_EQ(read.notices[from + i].what, c.notices[i].what) << i;
      EXPECT_EQ(read.notices[from + i].text, c.notices[i].text) << i;
      EXPECT_EQ(read.notices[from + i].title, c.notices[i].title) << i;
    }
  }
}

// The room made for the points is a hint with a bound: a count beyond any
// memory (a file of blank lines) reserves no more than the bound.
TEST(DataCore, RoomIsMadeForAtMostTheBoundOfPoints) {
  for (const std::size_t count : {kMostPointsReserved + 1, std::size_t{1} << 44}) {
    native_lines lines = lines_of({"10 1 0 1 0 0 0"});
    const native_read read = read_native_lines(lines, "set.dat", {1, 1, count}, true);
    EXPECT_EQ(read.points.capacity(), kMostPointsReserved) << count;
  }
}

}  // namespace tervalix::data_core_test
