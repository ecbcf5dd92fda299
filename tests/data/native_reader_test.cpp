// The native mode reader over small inline files: the set it builds, the
// keyword and data-line forms it accepts, every error box and log line, and
// the store's state after failed reads.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "data/preprocessor.h"
#include "data_test_support.h"
#include "platform/files.h"
#include "numeric_text/text_utils.h"
#include "session/menu_ids.h"
#include "support/measured_child.h"

namespace tervalix::data_testing {
namespace {

using NativeReaderTest = DataTest;

const std::string kFiveLines = "10 1 0 1 0 0 0\n11 1 10 1 0 0 0\n12 1 20 1 0 0 0\n13 1 30 1 0 0 0\n14 1 40 1 0 0 0\n";

TEST_F(NativeReaderTest, ReadsAPlainFile) {
  ASSERT_EQ(read_lines("five.dat", kFiveLines, 0), 0);
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(DATA_SET_COUNT(), 1);
  EXPECT_EQ(CURRENT_DATA_SET(), 1);
  const data_set_record set = record(1);
  EXPECT_EQ(set.HANDLE, "five.dat");
  EXPECT_EQ(set.FILENAME, root() + "five.dat");
  EXPECT_EQ(set.DSType, 1);
  EXPECT_EQ(set.CROP_Start, 0.0f);
  EXPECT_EQ(set.CROP_End, 40.0f);
  EXPECT_EQ(set.FIRST_POINT, 1);
  EXPECT_EQ(set.LAST_POINT, 5);
  EXPECT_EQ(set.NUMBER_OF_POINTS, 5);
  EXPECT_EQ(set.FILETYPE, "CONCENTRATION");
  const std::vector<data_point> p = points(1);
  ASSERT_EQ(p.size(), 5u);
  EXPECT_EQ(p[4].Y, 14.0f);
  EXPECT_EQ(p[4].DY, 1.0f);
  EXPECT_EQ(p[4].X, 40.0f);
  EXPECT_EQ(p[4].REPS, 1);
  EXPECT_EQ(p[4].FX3, 0.0f);
  EXPECT_EQ(p[4].FX4, kMissingValue);
  EXPECT_EQ(p[4].SET_NUMBER, 1);
  EXPECT_EQ(DATA_SET_MENU_ID(1), kFirstDataSetItem);
  EXPECT_EQ(menu_text(kFirstDataSetItem), "five.dat");
  EXPECT_EQ(menu_prompt(kFirstDataSetItem), root() + "five.dat");
  EXPECT_TRUE(menu_checked(kFirstDataSetItem));
  EXPECT_TRUE(log_has("                   5 data points read"));
  EXPECT_TRUE(log_has("                data index from 1 to 5"));
}

// A set read after a Reset starts from a record of its own: nothing of the
// set that held its place before (here the note that its stored results came
// from data before a spreadsheet edit) carries over.
TEST_F(NativeReaderTest, ASetReadAfterAResetKeepsNothingOfTheSetBefore) {
  ASSERT_EQ(read_lines("five.dat", kFiveLines), 0);
  data_set_record edited = record(1);
  edited.results_before_edit = true;
  ASSERT_TRUE(PUT_DATA_SET_RECORD(1, edited));
  CLEAR_DATA_SET_STORE();
  ASSERT_EQ(read_lines("again.dat", kFiveLines), 0);
  EXPECT_FALSE(record(1).results_before_edit);
  EXPECT_EQ(record(1).HANDLE, "again.dat");
}

TEST_F(NativeReaderTest, LinesOfBlanksAndTabsAreSkipped) {
  ASSERT_EQ(read_lines("gaps.dat", "\t\n" + kFiveLines.substr(0, 31) + " \t \n" + kFiveLines.substr(31) + "\t\t"), 0);
  EXPECT_EQ(points(1).size(), 5u);
}

TEST_F(NativeReaderTest, SeparatorsAndMissingValueForms) {
  struct Case {
    std::string first_line;
    std::vector<float> y_dy_x_fx;  // Y, DY, X, FX1, FX2, FX3 of the first point
  };
  const float m = kMissingValue;
  const Case cases[] = {
      {"10,1,0,1,0,0,0", {10, 1, 0, 0, 0, 0}},
      {"10\t1\t0\t1\t0\t0\t0", {10, 1, 0, 0, 0, 0}},
      {"10 , 1 ,0,  1,0,0,0", {10, 1, 0, 0, 0, 0}},
      {"10 1 0 1 0 0 0 99", {10, 1, 0, 0, 0, 0}},
      {"1.5e1 2D0 0 1 -3.25 0 0", {15, 2, 0, -3.25f, 0, 0}},
      {"10,1,0,1,,NaN,nan", {10, 1, 0, m, m, m}},
      {"10,1,0,1,,,,", {10, 1, 0, m, m, m}},
      {"10,1,0,1, \t,2,3", {10, 1, 0, m, 2, 3}},
      // Blanks and TABs alone, in runs, before and after the fields.
      {" \t10 \t 1\t\t0 1\t 0 0 2.5\t ", {10, 1, 0, 0, 0, 2.5f}},
  };
  for (const Case& c : cases) {
    INIT_DATA_SET_STORE();
    ASSERT_EQ(read_lines("s.dat", c.first_line + "\n" + kFiveLines.substr(kFiveLines.find('\n') + 1)), 0)
        << c.first_line;
    const data_point p = points(1)[0];
    const std::vector<float> got = {p.Y, p.DY, p.X, p.FX1, p.FX2, p.FX3};
    EXPECT_EQ(got, c.y_dy_x_fx) << c.first_line;
    EXPECT_EQ(p.REPS, 1) << c.first_line;
  }
}

// Each line, read after five good data lines, fails the read with one box
// (the field named in its title, the message and the line in its text) and
// leaves no set behind.
TEST_F(NativeReaderTest, ReadErrors) {
  struct Case {
    std::string line, field, message;
  };
  const Case cases[] = {
      {"10,1,0,,0,0,0", "Data REPS(1)", "The text is no integer number  "},
      {"10,1,0,NaN,0,0,0", "Data REPS(1)", "The text is no integer number  "},
      {"10 1 0 1.5 0 0 0", "Data REPS(1)", "The text is no integer number  "},
      {"10,1,0,1,,,", "Data FX3(1)", "No number was found  "},
      {"10 1 0 1 0 0", "Data FX3(1)", "No number was found  "},
      {"10 1 x 1 0 0 0", "Data X(1)", "The text is no real number  "},
      // An exponent begins with its letter; a real too small to hold is no zero.
      {"3-4 1 0 1 0 0 0", "Data Y(1)", "The text is no real number  "},
      {"10 1-335 0 1 0 0 0", "Data DY(1)", "The text is no real number  "},
      {"10 1 1+2 1 0 0 0", "Data X(1)", "The text is no real number  "},
      {"1E-400 1 0 1 0 0 0", "Data Y(1)", "The text is no real number  "},
      {"10 1 0 1 0 1.5-100 0", "Data FX2(1)", "The text is no real number  "},
      {"!CROP_Start = 2-1", "!CROP_Start", "The text is no real number  "},
      {"!ANSWER(3) = 1-335", "!ANSWER", "!Invalid VALUE  "},
      {"!ANSWER(3) = 1.0-400", "!ANSWER", "!Invalid VALUE  "},
      {"10\t1\t0\t1.5\t0\t0\t0", "Data REPS(1)", "The text is no integer number  "},
      {"10\t1\t0\t1\t0\t0\t", "Data FX3(1)", "No number was found  "},
      {"  !NX=1", "Data Y(1)", "The text is no real number  "},
      {"!NX=2", "!NX", "!NX value was too big  "},
      {"!NX=0", "!NX", "!NX value was too small  "},
      {"!NX=one", "!NX", "The text is no integer number  "},
      {"!NY = 3", "!NY", "!NY value was too big  "},
      {"!NY", "!NY", "No number was found  "},
      {"!DSTYPE = 1.5", "!DSType", "The text is no integer number  "},
      {"!CROP_Start = x", "!CROP_Start", "The text is no real number  "},
      // A keyword's value is one word: a TAB does not end it.
      {"!CROP_Start = 5\t6", "!CROP_Start", "The text is no real number  "},
      {"!crop_end =", "!CROP_End", "No number was found  "},
      {"!FILENAME =", "!FILENAME", "!Invalid File Name  "},
      {"!HANDLE", "!HANDLE", "!Invalid HANDLE  "},
      {"!FILETYPE =", "!FILETYPE", "!Invalid FILETYPE  "},
      {"!FILESUBTYPE =", "!FILETSUBYPE", "!Invalid FILESUBTYPE  "},
      {"!ANSWER(201) = 1", "!ANSWER", "!Invalid INDEX  "},
      {"!ANSWER(0) = 1", "!ANSWER", "!Invalid INDEX  "},
      {"!ANSWER(x) = 1", "!ANSWER", "!Invalid INDEX  "},
      {"!ANSWER 3 = 1", "!ANSWER", "!UNKNOWN ERROR  "},
      {"!ANSWER() = 1", "!ANSWER", "!UNKNOWN ERROR  "},
      {"!ANSWER(3) 1", "!ANSWER", "!UNKNOWN ERROR  "},
      {"!ANSWER(3) =", "!ANSWER", "!Invalid VALUE  "},
      {"!ANSWER(3) = 1.2.3", "!ANSWER", "!Invalid VALUE  "},
      {"!ANSWER(3) = 2.5 extra", "!ANSWER", "!Invalid VALUE  "},
      {"!real(2) = 1.5 ; seconds", "!REAL", "!Invalid VALUE  "},
      {"!real(2) = abc", "!REAL", "!Invalid VALUE  "},
      {"!integer(2) = 4.5", "!INTEGER", "!Invalid VALUE  "},
      {"!string(1) =", "!STRING", "!Invalid VALUE  "},
  };
  for (const Case& c : cases) {
    INIT_DATA_SET_STORE();
    clear_question_record();
    expect_boxes(1);
    EXPECT_EQ(read_lines("bad.dat", kFiveLines + c.line + "\n"), 1) << c.line;
    EXPECT_EQ(DATA_SET_COUNT(), 0);
    EXPECT_EQ(CURRENT_DATA_SET(), 0);
    EXPECT_EQ(store_state().points_in_use, 0);
    // The box names the file's line (the sixth), not only the field.
    EXPECT_EQ(boxes(), std::vector<std::string>{"Native Mode Read Error Reading " + c.field + " Field|" + c.message +
                                                "\n" + c.line + "  \n(line 6 of " + root() + "bad.dat)"});
  }
}

TEST_F(NativeReaderTest, KeywordValues) {
  const std::string forty(40, 'h');
  const std::string text = "!nx = 1\n!NY 1\n!DSTYPE = 0\n"
                           "!ANSWERS(3) = 2.5\n!answer(4)=2.5\n!ANSWER(5) = 7\n!ANSWER(6) = 1\n!ANSWER(6) = NaN\n"
                           "!ANSWER(7) = NaN\n!ANSWER( 8) = -1.23456789012345E+05\n!ANSWER(9) = 1D2\n!ANSWER(10) = - 2.5\n"
                           "!real(36) = 1\n!integer(10) = 1\n!string(4) = x\n!real(2) = 1.5\n"
                           "!integer(2) =\n!integer(3) = - 1 2\n!string(1) = a (b) = c\n"
                           "!FILESUBTYPE = " + forty + "\n!HANDLE" + forty + "\n!FILETYPE = RAZEVIR\n"
                           "!FILENAME = C:\\x\\y.dat\n!UNKNOWN_KEY = 5\n!\n" + kFiveLines;
  ASSERT_EQ(read_lines("k.dat", text), 0);
  EXPECT_TRUE(boxes().empty());
  const data_set_record set = record(1);
  EXPECT_EQ(set.DSType, 0);
  EXPECT_EQ(set.ANSWER(3), 2.5);
  EXPECT_EQ(set.ANSWER(4), 2.5);
  EXPECT_EQ(set.ANSWER(5), 7.0);
  EXPECT_EQ(set.ANSWER(6), 1.0);
  EXPECT_EQ(set.ANSWER(7), kMissingValue);
  EXPECT_EQ(set.ANSWER(8), -123456.789012345);
  EXPECT_EQ(set.ANSWER(9), 100.0);
  EXPECT_EQ(set.ANSWER(10), -2.5);  // blanks inside the value are ignored
  EXPECT_EQ(set.REAL(2), 1.5f);
  EXPECT_EQ(set.REAL(1), kMissingValue);
  EXPECT_EQ(set.INTEGER(2), 0);
  EXPECT_EQ(set.INTEGER(3), -12);
  EXPECT_EQ(set.INTEGER(1), 0);  // unset: the conditioner's default
  EXPECT_EQ(set.STRING(1), "a (b) = c");
  EXPECT_EQ(set.STRING(3), "");
  EXPECT_EQ(set.FILESUBTYPE, forty.substr(0, 30));
  EXPECT_EQ(set.HANDLE, forty.substr(0, 30));
  EXPECT_EQ(set.FILETYPE, "RAZEVIR");
  EXPECT_EQ(set.FILENAME, "C:\\x\\y.dat");
  EXPECT_TRUE(log_has("     !HANDLE=" + forty.substr(0, 30)));
  EXPECT_TRUE(log_has("     !FILETYPE=RAZEVIR"));
  EXPECT_TRUE(log_has("     !FILENAME=C:\\x\\y.dat"));
}

TEST_F(NativeReaderTest, DataSetTypeBelowZeroBecomesOne) {
  ASSERT_EQ(read_lines("t.dat", "!DSTYPE = -4\n" + kFiveLines), 0);
  EXPECT_EQ(record(1).DSType, 1);
}

TEST_F(NativeReaderTest, ColumnTitles) {
  const std::string text = "!header_y(1)=CONC\n!header_y(2)=SEM\n!HEADER_X( 1)=TIME\n!header_x(2)=R\n"
                           "!header_fx1(3)=ABCDEFGHIJKLMN\n!header_fx4(2)=A\n!header_x=TIME\n" + kFiveLines;
  expect_boxes(2);
  ASSERT_EQ(read_lines("h.dat", text), 0);
  const data_set_record set = record(1);
  const std::vector<std::string> titles(set.COLUMN_TITLE.begin(), set.COLUMN_TITLE.end());
  EXPECT_EQ(titles, (std::vector<std::string>{"CONC", "SEM", "TIME", "R", "", "", "ABCDEFGHIJ", ""}));
  EXPECT_EQ(boxes(), (std::vector<std::string>{
                         "Native Mode Read Error Reading !header_fx4 Field|!Invalid INDEX  \n!header_fx4(2)=A  \n(line 6 of " +
                             root() + "h.dat)",
                         "Native Mode Read Error Reading !header_x Field|!UNKNOWN ERROR  \n!header_x=TIME  \n(line 7 of " +
                             root() + "h.dat)"}));
}

TEST_F(NativeReaderTest, TimeWindow) {
  struct Case {
    std::string keywords;
    float start, end;
  };
  const Case cases[] = {
      {"", 0, 100},
      {"!CROP_Start=80\n!CROP_end=20\n", 20, 80},
      {"!CROP_Start=150\n!CROP_end=200\n", 0, 100},
      {"!CROP_Start=-20\n!CROP_end=-10\n", 0, 100},
      {"!CROP_Start=150\n", 100, 100},
      {"!CROP_Start=-5\n", 0, 100},
      {"!CROP_Start=30\n!CROP_End=60\n", 30, 60},
  };
  for (const Case& c : cases) {
    INIT_DATA_SET_STORE();
    ASSERT_EQ(read_lines("w.dat", c.keywords + series_lines(11)), 0) << c.keywords;
    EXPECT_EQ(record(1).CROP_Start, c.start) << c.keywords;
    EXPECT_EQ(record(1).CROP_End, c.end) << c.keywords;
  }
}

TEST_F(NativeReaderTest, CommentsAndVerboseLogging) {
  const std::string text = "; sampled every 10 min\n10 1 0 1 0 0 0\n!verbose\n11 1 10 1 0 0 0\n;note\n"
                           "!verbose off\n12 1 20 1 0 0 0\n13 1 30 1 0 0 0\n14 1 40 1 0 0 0\n";
  ASSERT_EQ(read_lines("v.dat", text), 0);
  const std::vector<std::string> log = new_log_lines();
  const std::vector<std::string> first(log.begin(), log.begin() + 5);
  EXPECT_EQ(first, (std::vector<std::string>{"  sampled every 10 min", "!VERBOSE ON", "11 1 10 1 0 0 0", " note",
                                              "                   5 data points read"}));
}

TEST_F(NativeReaderTest, HandleFromTheRecordName) {
  const std::string long_name = "abcdefghijklmnopqrstuvwxyz12345";  // 31 characters
  struct Case {
    std::string record_name, handle;
  };
  const Case cases[] = {
      {"C:\\data\\" + long_name, long_name.substr(1)},
      {"/home/u/tenchars.d", "tenchars.d"},
      {"plain.dat", "plain.dat"},
  };
  const std::string path = write_file("n.dat", kFiveLines);
  for (const Case& c : cases) {
    INIT_DATA_SET_STORE();
    int status = -1;
    READ_NATIVE_DATA_FILE(path, c.record_name, status, 1);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(DATA_SET_HANDLE(1), c.handle);
    EXPECT_EQ(DATA_SET_FILE_NAME(1), c.record_name);
  }
}

// A name that is no readable file is not read, and the log and a box name
// the cause; a pipe is not opened, so that the read does not wait for a
// writer. A file whose lines end in a carriage return alone is refused,
// naming its line ends.
TEST_F(NativeReaderTest, NamesWhyAFileIsNotRead) {
  ASSERT_TRUE(make_folder(root() + "folder.dat"));
  ASSERT_EQ(mkfifo((root() + "pipe.dat").c_str(), 0600), 0);
  write_file("mac.dat", "10 1 0 1 0 0 0\r11 1 10 1 0 0 0\r12 1 20 1 0 0 0\r");
  const struct {
    std::string name, cause;
  } cases[] = {
      {"missing.dat", "does not exist"},
      {"folder.dat", "is a folder"},
      {"pipe.dat", "is a pipe, a device or a socket, not a file"},
      {"mac.dat", "ends its lines with a carriage return alone (as old Mac OS files do); save it with LF or CR LF "
                  "line ends"},
  };
  for (const auto& c : cases) {
    clear_question_record();
    expect_boxes(1);
    int status = -1;
    READ_NATIVE_DATA_FILE(root() + c.name, root() + c.name, status, 1);
    EXPECT_EQ(status, 1) << c.name;
    const std::string text = "The data file " + root() + c.name + " " + c.cause + ".";
    ASSERT_FALSE(new_log_lines().empty());
    EXPECT_EQ(new_log_lines().back(), text);
    EXPECT_EQ(boxes(), std::vector<std::string>{"Native Mode Read Error Reading " + root() + c.name + "|" + text});
  }
  EXPECT_EQ(DATA_SET_COUNT(), 0);
}

TEST_F(NativeReaderTest, FailuresWithoutABox) {

  EXPECT_EQ(read_lines("one.dat", "10 1 0 1 0 0 0\n"), 1);
  EXPECT_TRUE(log_has("Data Read Error, not enough data points!"));
  EXPECT_EQ(read_lines("none.dat", "!NX=1\n; only keywords\n"), 1);
  EXPECT_TRUE(log_has("                   0 data points read"));

  EXPECT_EQ(read_lines("pp.dat", "#bogus\n" + kFiveLines), 1);
  EXPECT_TRUE(log_has(" pp error: #bogus"));
  EXPECT_TRUE(log_has("                   1 pre processor errors"));
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(DATA_SET_COUNT(), 0);
  EXPECT_EQ(CURRENT_DATA_SET(), 0);
  EXPECT_EQ(store_state().points_in_use, 0);
}

// A line that fails the read ends the preprocessing as the end of the file
// would: the folder current before the read is current again, and the
// preprocessor errors of the whole file are logged.
TEST_F(NativeReaderTest, AFailedLineEndsThePreprocessing) {
  const std::string before = session_folder();
  const std::string elsewhere = root() + "elsewhere/";
  ASSERT_TRUE(make_folder(elsewhere));
  ASSERT_TRUE(enter_session_folder(elsewhere));
  expect_boxes(1);
  const int status = read_lines("bad.dat", "#bogus\n" + kFiveLines + "!NX=2\n#bogus\n");
  const std::string after = session_folder();
  enter_session_folder(before);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(std::filesystem::equivalent(after, elsewhere)) << after;
  EXPECT_TRUE(log_has("                   2 pre processor errors"));
  EXPECT_EQ(DATA_SET_COUNT(), 0);
}

TEST_F(NativeReaderTest, FailedReadKeepsTheSetsBeforeIt) {
  ASSERT_EQ(read_lines("a.dat", kFiveLines), 0);
  ASSERT_EQ(read_lines("b.dat", series_lines(6)), 0);
  const int end_of_second = record(2).LAST_POINT;
  ASSERT_TRUE(SELECT_DATA_SET(1));

  expect_boxes(1);
  EXPECT_EQ(read_lines("c.dat", kFiveLines + "!NX=2\n"), 1);
  EXPECT_EQ(DATA_SET_COUNT(), 2);
  EXPECT_EQ(store_state().points_in_use, end_of_second);
  // The set the user had selected stays current, with its check mark.
  EXPECT_EQ(CURRENT_DATA_SET(), 1);
  EXPECT_TRUE(menu_checked(kFirstDataSetItem));
  EXPECT_FALSE(menu_checked(27778));

  ASSERT_EQ(read_lines("d.dat", kFiveLines), 0);
  EXPECT_EQ(DATA_SET_COUNT(), 3);
  EXPECT_EQ(CURRENT_DATA_SET(), 3);
  EXPECT_EQ(record(3).FIRST_POINT, end_of_second + 1);
  EXPECT_EQ(record(3).HANDLE, "d.dat");
  EXPECT_EQ(DATA_SET_MENU_ID(3), 27779);
  EXPECT_EQ(menu_text(27779), "d.dat");
  EXPECT_FALSE(menu_checked(kFirstDataSetItem));
  EXPECT_TRUE(menu_checked(27779));
}

TEST_F(NativeReaderTest, ReadsThroughThePreprocessor) {
  const std::string text = "#define STEP 10\n#ifdef STEP\n10 1 0 1 0 0 0\n11 1 STEP 1 0 0 0\n#endif\n"
                           "12 1 20 1 0 0 0\n13 1 30 1 0 0 0\n14 1 40 1 0 0 0\n";
  ASSERT_EQ(read_lines("p.dat", text), 0);
  EXPECT_EQ(points(1)[1].X, 10.0f);
}

// A small file that includes a 4 MB data file 2000 times, read in a child
// process: the read stops where its text passes the limit of one read,
// naming the file, and the memory it takes stays small (with every include
// read, the points alone would take 300 MB).
TEST_F(NativeReaderTest, RepeatedIncludesAreReadWithinBoundedMemory) {
  std::string big;
  for (int i = 0; i < 4096; ++i) {
    std::string line = "10 1 " + std::to_string(i) + " 1 0 0 0";
    line.resize(1023, ' ');
    big += line + "\n";
  }
  ASSERT_EQ(big.size(), 4u << 20);
  const std::string included = write_file("big.dat", big);
  std::string includes;
  for (int i = 0; i < 2000; ++i) includes += "#include " + included + "\n";
  const std::string file = write_file("includes.dat", includes);
  testing_support::child_limits limits;
  limits.cpu_seconds = 60;
  const testing_support::child_outcome outcome = testing_support::run_measured(
      [&] {
        int status = -1;
        READ_NATIVE_DATA_FILE(file, file, status, 1);
        return status;
      },
      limits);
  EXPECT_TRUE(outcome.exited) << "signal " << outcome.signal;
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_LT(outcome.peak_growth_kb, 64 * 1024);
  EXPECT_TRUE(log_has(" pp error: " + included + " would take the read past 33554432 characters of text"));
  EXPECT_TRUE(log_has("                   1 pre processor errors"));
}

// One plain data file larger than the text the includes of a read may add
// reads whole: its own size is not bounded.
TEST_F(NativeReaderTest, APlainFileLargerThanTheIncludeBoundReads) {
  std::string text = "; razevir series with a long note\n";
  const std::string note = "; " + std::string(1021, 'n') + "\n";
  while (text.size() < kMaxReadText + (2u << 20)) text += note;
  text += kFiveLines;
  ASSERT_EQ(read_lines("large.dat", text), 0);
  EXPECT_EQ(points(1).size(), 5u);
  EXPECT_EQ(points(1)[4].X, 40.0f);
}

// A refused line of 1024 characters, the longest a data file holds, is
// quoted whole in the box (which an unattended session writes to its log),
// each character outside printable ASCII shown as '?'.
TEST_F(NativeReaderTest, AnErrorLineQuotesTheWholeLineMasked) {
  std::string line = "!real(2) = abc\x01\x7f";
  line += std::string(kExcerptLength - line.size(), 'z');
  ASSERT_EQ(line.size(), 1024u);
  expect_boxes(1);
  EXPECT_EQ(read_lines("long.dat", kFiveLines + line + "\n"), 1);
  std::string masked = line;
  masked.replace(14, 2, "??");
  EXPECT_EQ(boxes(), std::vector<std::string>{"Native Mode Read Error Reading !REAL Field|!Invalid VALUE  \n" + masked +
                                              "  \n(line 6 of " + root() + "long.dat)"});
}

// An include of a file of the system's trees, of a device, or of a file that
// is no data file (a secret kept in a text file, a key, a password list) is
// refused by the preprocessor: the log names the path and holds nothing of
// the file, no box quotes it, and the read fails. The session's environment
// holds a secret here, so that /proc/self/environ has one to give away.
TEST_F(NativeReaderTest, AnIncludeOfASystemOrSecretFileLeavesNothingOfItInTheLog) {
  ASSERT_EQ(setenv("SECRET_API_TOKEN", "sk-live-razevir", 1), 0);
  const std::string secret_file = write_file("token.env", "SECRET_API_TOKEN=sk-live-razevir\n1 2 3\n");
  const std::string key_file = write_file("key", "-----BEGIN PRIVATE KEY-----\nsk-live-razevir\n");
  const std::string list_file = write_file("passwd", "root:sk-live-razevir:0:0\n");
  const std::string link = root() + "environ.dat";
  std::filesystem::create_symlink("/proc/self/environ", link);
  for (const std::string& name :
       {std::string("/proc/self/environ"), std::string("/proc/self/cmdline"), std::string("/proc/self/status"),
        std::string("/sys/kernel/osrelease"), link, secret_file, key_file, list_file, std::string("/dev/zero")}) {
    EXPECT_EQ(read_lines("main.dat", "#include " + name + "\n" + series_lines(3)), 1) << name;
    EXPECT_TRUE(log_has(" pp error: #include " + name)) << name;
    EXPECT_TRUE(boxes().empty()) << name;
  }
  for (const std::string& logged : new_log_lines()) EXPECT_EQ(logged.find("sk-live"), std::string::npos) << logged;
  unsetenv("SECRET_API_TOKEN");
}

}  // namespace
}  // namespace tervalix::data_testing
