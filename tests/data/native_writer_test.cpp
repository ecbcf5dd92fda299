// The native mode and CSV writers: the exact lines written, a set written and
// read back, the CSV's empty fields, and failed writes.
#include <gtest/gtest.h>

#include <cmath>

#include <sstream>
#include <string>
#include <vector>

#include "data/native_writer.h"
#include "data_test_support.h"
#include "support/points.h"

namespace tervalix::data_testing {
namespace {

using NativeWriterTest = DataTest;

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Six evenly timed samples whose values need all nine digits.
std::string lines_of_series_with_values() {
  std::string text;
  for (int i = 0; i < 6; ++i)
    text += std::to_string(3.14159 + 1.1 * i) + " 0.2718281" + std::to_string(i) + " " + std::to_string(10 * i) +
            " " + std::to_string(i + 1) + " 1.5e-3 " + (i == 2 ? "NaN" : "-2.5") + " 123456.789\n";
  return text;
}

// Reads a plain series and gives it results of every kind.
void make_set_with_results(DataTest& test) {
  ASSERT_EQ(test.read_lines("w.dat", series_lines(5)), 0);
  data_set_record set = DataTest::record(1);
  set.DSType = 3;
  set.CROP_Start = 10;
  set.FILESUBTYPE = "PULSE2";
  set.ANSWER(5) = 0.05;
  set.ANSWER(7) = 2.5;
  set.ANSWER(12) = 123456;
  set.ANSWER(150) = 0.12345;
  set.ANSWER(160) = -9.0E34;
  set.REAL(2) = 34.56f;
  set.REAL(10) = 100;
  set.INTEGER(1) = 4;
  set.INTEGER(2) = -32759;
  set.INTEGER(3) = kUnsetInteger;
  set.INTEGER(4) = kUnsetInteger;
  set.STRING(1) = "fitted by hand";
  set.STRING(2) = " leading blank";
  set.COLUMN_TITLE[2] = "MINUTES";
  set.COLUMN_TITLE[4] = "FIT";
  ASSERT_TRUE(PUT_DATA_SET_RECORD(1, set));
  std::vector<data_point> p = DataTest::points(1);
  p[0].REPS = 0;
  p[0].FX1 = kMissingValue;
  p[1].FX2 = p[1].FX3 = kMissingValue;
  p[2].Y = kMissingValue;
  p[3].Y = 1.25E-7f;
  p[3].X = 30;
  // The nearest values to the missing value are values, written as numbers.
  p[4].FX2 = std::nextafter(kMissingValue, 0.0f);
  p[4].FX3 = std::nextafter(kMissingValue, -std::numeric_limits<float>::infinity());
  ASSERT_TRUE(PUT_DATA_SET_POINTS(1, p));
}

TEST_F(NativeWriterTest, WritesTheNativeLines) {
  make_set_with_results(*this);
  const std::string path = root() + "out.dat";
  ASSERT_TRUE(WRITE_NATIVE_DATA_FILE(path));
  const std::vector<std::string> expected = {
      ";!FILENAME = " + root() + "w.dat",
      "!HANDLE = w.dat",
      "!DSType = 3",
      "!CROP_Start = 10.000",
      "!CROP_End = 40.000",
      "!FILETYPE = CONCENTRATION",
      "!FILESUBTYPE = PULSE2",
      "!NX=1",
      "!NY=1",
      "!ANSWERS( 5) = 5.00000E-02",
      "!ANSWERS( 7) = 2.5000",
      "!ANSWERS( 12) = 1.23456E+05",
      "!ANSWERS(150) = 0.12345",
      "!ANSWERS(160) = -9.00000E+34",
      "!REAL( 2) = 34.560",
      "!REAL( 10) = 100.00",
      "!INTEGER( 1) = 4",
      "!INTEGER( 2) = -32759",
      "!STRING(  1) = fitted by hand",
      "!header_x( 1)=MINUTES",
      "!header_y( 1)=CONC",
      "!header_dy( 1)=SEM",
      "!header_reps( 1)=REPS",
      "!header_fx1( 1)=FIT",
      "10.0000000\t1.00000000\t0.00000000\t0\t-1.00000004E+35\t0.00000000\t0.00000000",
      "11.0000000\t2.00000000\t10.0000000\t1\t0.00000000\t-1.00000004E+35\t-1.00000004E+35",
      "-1.00000004E+35\t3.00000000\t20.0000000\t1\t0.00000000\t0.00000000\t0.00000000",
      "1.25000000E-07\t1.00000000\t30.0000000\t1\t0.00000000\t0.00000000\t0.00000000",
      "14.0000000\t2.00000000\t40.0000000\t1\t0.00000000\t-9.99999942E+34\t-1.00000014E+35",
  };
  EXPECT_EQ(split_lines(read_file(path)), expected);
}

TEST_F(NativeWriterTest, WritesTheCsvLines) {
  make_set_with_results(*this);
  const std::string path = root() + "out.csv";
  ASSERT_TRUE(WRITE_CSV_DATA_FILE(path));
  const std::vector<std::string> expected = {
      "10.0000000,1.00000000,0.00000000,0,,0.00000000,0.00000000",
      "11.0000000,2.00000000,10.0000000,1,0.00000000,,",
      "-1.00000004E+35,3.00000000,20.0000000,1,0.00000000,0.00000000,0.00000000",
      "1.25000000E-07,1.00000000,30.0000000,1,0.00000000,0.00000000,0.00000000",
      "14.0000000,2.00000000,40.0000000,1,0.00000000,-9.99999942E+34,-1.00000014E+35",
  };
  EXPECT_EQ(split_lines(read_file(path)), expected);
}

TEST_F(NativeWriterTest, WrittenSetReadsBackTheSame) {
  const std::string text = "!HANDLE = my set\n!DSTYPE = 2\n!CROP_Start = 20\n!CROP_end = 70\n!FILETYPE = RAZEVIR\n"
                           "!FILESUBTYPE = DECONV\n!ANSWER(1) = 12.5\n!ANSWER(200) = 3.25E-3\n!real(35) = -7.5\n"
                           "!integer(9) = 11\n!string(3) = a note\n!header_fx3(1)=RESID\n" +
                           lines_of_series_with_values();
  ASSERT_EQ(read_lines("orig.dat", text), 0);
  const data_set_record original = record(1);
  const std::vector<data_point> original_points = points(1);
  ASSERT_TRUE(WRITE_NATIVE_DATA_FILE(root() + "copy.dat"));
  ASSERT_EQ(read_lines("unused.dat", read_file(root() + "copy.dat")), 0);
  const data_set_record copy = record(2);
  EXPECT_EQ(copy.HANDLE, original.HANDLE);
  EXPECT_EQ(copy.DSType, original.DSType);
  EXPECT_EQ(copy.CROP_Start, original.CROP_Start);
  EXPECT_EQ(copy.CROP_End, original.CROP_End);
  EXPECT_EQ(copy.FILETYPE, original.FILETYPE);
  EXPECT_EQ(copy.FILESUBTYPE, original.FILESUBTYPE);
  EXPECT_EQ(copy.ANSWER_TABLE, original.ANSWER_TABLE);
  EXPECT_EQ(copy.REAL_TABLE, original.REAL_TABLE);
  EXPECT_EQ(copy.INTEGER_TABLE, original.INTEGER_TABLE);
  EXPECT_EQ(copy.STRING_TABLE, original.STRING_TABLE);
  EXPECT_EQ(copy.COLUMN_TITLE, original.COLUMN_TITLE);
  testing_support::expect_same_points(points(2), original_points);
}

// A result whose exponent needs three digits is written without its E, as
// the formatter writes one, and reads back; the same form in a point's value
// or a single-precision result is refused as a typing slip would be.
TEST_F(NativeWriterTest, AResultWithAThreeDigitExponentReadsBack) {
  ASSERT_EQ(read_lines("w.dat", series_lines(5)), 0);
  data_set_record set = record(1);
  set.ANSWER(3) = 1.5e-150;
  set.ANSWER(4) = 2.5e200;
  ASSERT_TRUE(PUT_DATA_SET_RECORD(1, set));
  ASSERT_TRUE(WRITE_NATIVE_DATA_FILE(root() + "small.dat"));
  const std::string written = read_file(root() + "small.dat");
  EXPECT_NE(written.find("!ANSWERS( 3) = 1.50000-150\n"), std::string::npos) << written;
  EXPECT_NE(written.find("!ANSWERS( 4) = 2.50000+200\n"), std::string::npos) << written;
  ASSERT_EQ(read_lines("unused.dat", written), 0);
  EXPECT_EQ(record(2).ANSWER(3), 1.5e-150);
  EXPECT_EQ(record(2).ANSWER(4), 2.5e200);
  for (const std::string line : {"!real(2) = 1.50000-150", "1.50000-150 1 0 1 0 0 0"}) {
    expect_boxes(1);
    EXPECT_EQ(read_lines("bad.dat", line + "\n" + series_lines(5)), 1) << line;
  }
}

// What the writer writes the reader reads: infinite point values come back
// as they were, and an infinite result, which the reader refuses, is not
// written (as a missing one is not).
TEST_F(NativeWriterTest, InfiniteValuesReadBack) {
  ASSERT_EQ(read_lines("w.dat", series_lines(5)), 0);
  data_set_record set = record(1);
  set.ANSWER(3) = HUGE_VAL;
  set.REAL(4) = -HUGE_VALF;
  ASSERT_TRUE(PUT_DATA_SET_RECORD(1, set));
  std::vector<data_point> p = points(1);
  p[1].FX1 = -HUGE_VALF;
  p[2].FX2 = HUGE_VALF;
  ASSERT_TRUE(PUT_DATA_SET_POINTS(1, p));
  ASSERT_TRUE(WRITE_NATIVE_DATA_FILE(root() + "inf.dat"));
  const std::string written = read_file(root() + "inf.dat");
  EXPECT_NE(written.find("-Infinity"), std::string::npos);
  EXPECT_EQ(written.find("!ANSWERS( 3)"), std::string::npos);
  ASSERT_EQ(read_lines("unused.dat", written), 0);
  const std::vector<data_point> copy = points(2);
  EXPECT_EQ(copy[1].FX1, -HUGE_VALF);
  EXPECT_EQ(copy[2].FX2, HUGE_VALF);
  EXPECT_TRUE(is_missing(record(2).ANSWER(3)));
}

TEST_F(NativeWriterTest, ABlankHandleStillReadsBack) {
  int status = -1;
  READ_NATIVE_DATA_FILE(write_file("b.dat", series_lines(5)), "/some/folder/", status, 1);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(DATA_SET_HANDLE(1), "");
  ASSERT_TRUE(WRITE_NATIVE_DATA_FILE(root() + "blank.dat"));
  EXPECT_EQ(read_lines("blank.dat", read_file(root() + "blank.dat")), 0);
  EXPECT_EQ(DATA_SET_HANDLE(2), "blank.dat");
}

TEST_F(NativeWriterTest, FailedWritesAreReported) {
  EXPECT_FALSE(WRITE_NATIVE_DATA_FILE(root() + "nothing.dat"));  // no current set
  EXPECT_FALSE(WRITE_CSV_DATA_FILE(root() + "nothing.csv"));
  ASSERT_EQ(read_lines("f.dat", series_lines(5)), 0);
  EXPECT_FALSE(WRITE_NATIVE_DATA_FILE(root() + "no/such/folder/out.dat"));
  EXPECT_FALSE(WRITE_CSV_DATA_FILE(root() + "no/such/folder/out.csv"));
  EXPECT_FALSE(std::filesystem::exists(root() + "no"));
}

// A result of -9.9E34 is still a value and written; the nearest result below
// it counts as missing and is left out.
TEST_F(NativeWriterTest, AResultDownToMinus9Point9E34IsWritten) {
  ASSERT_EQ(read_lines("w.dat", series_lines(5)), 0);
  data_set_record set = record(1);
  set.ANSWER(1) = std::nextafter(-9.9E34, 0.0);
  set.ANSWER(2) = -9.9E34;
  set.ANSWER(3) = std::nextafter(-9.9E34, -HUGE_VAL);
  ASSERT_TRUE(PUT_DATA_SET_RECORD(1, set));
  ASSERT_TRUE(WRITE_NATIVE_DATA_FILE(root() + "edge.dat"));
  const std::string written = read_file(root() + "edge.dat");
  EXPECT_NE(written.find("!ANSWERS( 1) = -9.90000E+34\n"), std::string::npos) << written;
  EXPECT_NE(written.find("!ANSWERS( 2) = -9.90000E+34\n"), std::string::npos) << written;
  EXPECT_EQ(written.find("!ANSWERS( 3)"), std::string::npos) << written;
}

}  // namespace
}  // namespace tervalix::data_testing
