// The two records every part of the program shares: one data set
// (data_set_record) and one sample of it (data_point). Tables that the
// formulas index from 1 are reached through 1-based accessors.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tervalix {

// The missing value of a real (-1.0E35 in single precision) and an unset
// integer result.
inline constexpr float kMissingValue = -1.0E35f;
inline constexpr int kUnsetInteger = -32760;

// True for a real holding the missing value: -1.0E35 as single precision
// holds it, also widened to a double or given as the double nearest to it.
// Every other value, a larger negative one or not a number included, is a
// value. (The range test keeps the conversion to single precision defined.)
inline bool is_missing(double value) {
  return value >= -1.0E36 && value <= -1.0E34 && static_cast<float>(value) == kMissingValue;
}

// A stored real that holds no result: the value, taken in single precision,
// at or below the level the reading analysis names, or not a number. The
// summary books take -1.0E30, below which lie the missing value -1.0E35 and
// the unset -1.0E30; readers of a stored pulse model take -1.0E29, and the
// Gold dialog -1.0E28.
inline constexpr float kNoResultLevel = -1.0E30f;
inline bool is_no_result(double value, float level = kNoResultLevel) {
  // Only a negative value above the level is narrowed: it lies in range.
  return !(value > level) || (value < 0.0 && static_cast<float>(value) <= level);
}

inline constexpr int kAnswerRows = 200;
inline constexpr int kResultColumns = 7;  // column 1 the answer table, 2..7 result slots
inline constexpr int kRealResults = 35;
inline constexpr int kIntegerRows = 9;
inline constexpr int kStringResults = 3;
inline constexpr int kColumnTitles = 8;

// The integer table's rows with a meaning of their own. A pulse model keeps
// its counts and first indexes in rows 1..4 (model/core/pulse_model.h reads them
// through its view); a result column whose component count is positive holds
// a stored model. The ApEn analysis keeps its settings in rows 6..8.
inline constexpr int kComponentCountInteger = 1;
inline constexpr int kFirstHalfLifeInteger = 2;
inline constexpr int kPulseCountInteger = 3;
inline constexpr int kFirstPulseInteger = 4;
inline constexpr int kOutlierCountInteger = 5;  // outliers of the last drawn fit results graph
inline constexpr int kApEnFirstDifferenceInteger = 6;
inline constexpr int kApEnSdFractionInteger = 7;
inline constexpr int kApEnCyclesInteger = 8;  // Monte-Carlo cycles of the last ApEn

// The real table's results: the fit's PPI lag and variance, the replicate
// file's MDC and %CV, the ApEn's R and results (5..23), the single cosine
// fit's parameters and percent (24..29) and the information criteria AIC,
// AICc, BIC, SBC (30..33).
inline constexpr int kPpiLagReal = 1;
inline constexpr int kFitVarianceReal = 2;
inline constexpr int kReplicateMdcReal = 3;
inline constexpr int kReplicateCvReal = 4;
inline constexpr int kFirstApEnReal = 5;  // R
inline constexpr int kFirstCosineReal = 24;
inline constexpr int kLastCosineReal = 29;  // the fit's percent
inline constexpr int kFirstCriterionReal = 30;
inline constexpr int kLastCriterionReal = 33;

// Places in COLUMN_TITLE (Y, DY, X, REPS, FX1..FX4).
inline constexpr std::size_t kXTitle = 2;
inline constexpr std::size_t kFx1Title = 4;
inline constexpr std::size_t kFx2Title = 5;

struct data_set_record {
  std::string FILENAME;       // up to 1024 characters
  std::string HANDLE;         // up to 30 characters
  int MENU_ID = 0;
  int NX = 1;
  int NY = 1;
  int FIRST_POINT = 0;
  int LAST_POINT = 0;
  int NUMBER_OF_POINTS = 0;
  float CROP_Start = kMissingValue;
  float CROP_End = kMissingValue;
  int DSType = -1;
  std::string FILETYPE;       // up to 80 characters
  std::string FILESUBTYPE;    // up to 80 characters; method label of stored results
  std::array<double, kAnswerRows * kResultColumns> ANSWER_TABLE{};  // column after column
  std::array<float, kRealResults> REAL_TABLE{};
  std::array<int, kAnswerRows> FIT_FLAG_TABLE{};
  std::array<int, kAnswerRows> SAVED_FIT_FLAG_TABLE{};
  int FIT_ALL_POSITIONS = 0;
  int FIT_ALL_HEIGHTS = 0;
  std::array<int, kIntegerRows * kResultColumns> INTEGER_TABLE{};  // column after column
  std::array<std::string, kStringResults> STRING_TABLE{};          // up to 80 characters each
  std::array<std::string, kColumnTitles> COLUMN_TITLE{};           // Y DY X REPS FX1..FX4, 10 each
  // True once the data spreadsheet changed the samples of a set that held
  // stored results: those came from the data before the edit. Storing
  // another pulse model clears it.
  bool results_before_edit = false;

  // 1-based access as the result tables are numbered: ANSWER(i) is column 1,
  // ANSWER(i, k) the result slot k.
  double& ANSWER(int i, int column = 1) { return ANSWER_TABLE[(column - 1) * kAnswerRows + (i - 1)]; }
  double ANSWER(int i, int column = 1) const { return ANSWER_TABLE[(column - 1) * kAnswerRows + (i - 1)]; }
  float& REAL(int i) { return REAL_TABLE[i - 1]; }
  float REAL(int i) const { return REAL_TABLE[i - 1]; }
  int& INTEGER(int i, int column = 1) { return INTEGER_TABLE[(column - 1) * kIntegerRows + (i - 1)]; }
  int INTEGER(int i, int column = 1) const { return INTEGER_TABLE[(column - 1) * kIntegerRows + (i - 1)]; }
  int& FIT_FLAG(int i) { return FIT_FLAG_TABLE[i - 1]; }
  int FIT_FLAG(int i) const { return FIT_FLAG_TABLE[i - 1]; }
  int& SAVED_FIT_FLAG(int i) { return SAVED_FIT_FLAG_TABLE[i - 1]; }
  int SAVED_FIT_FLAG(int i) const { return SAVED_FIT_FLAG_TABLE[i - 1]; }
  std::string& STRING(int i) { return STRING_TABLE[i - 1]; }
  const std::string& STRING(int i) const { return STRING_TABLE[i - 1]; }
};

struct data_point {
  float Y = kMissingValue;
  float DY = kMissingValue;
  float X = kMissingValue;
  int REPS = 0;
  float FX1 = kMissingValue;
  float FX2 = kMissingValue;
  float FX3 = kMissingValue;
  float FX4 = kMissingValue;
  std::int16_t SET_NUMBER = 0;
};

}  // namespace tervalix
