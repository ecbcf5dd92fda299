// Shared helpers of the model tests: records with a pulse model, points at
// regular times, the three-pulse fixture, reference values and a scratch
// listing.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "data/core/data_set.h"
#include "support/golden_file.h"
#include "support/scratch_root.h"
#include "support/test_files.h"

namespace tervalix::model_testing {

struct pulse { double position; double log_height; };

// One elimination component of each half-life; fractions[i] is FRACTION(i+2).
inline data_set_record pulse_record(double P1, double P2, double SD, const std::vector<double>& half_lives,
                                    const std::vector<double>& fractions, const std::vector<pulse>& pulses,
                                    int points) {
  data_set_record record;
  record.NUMBER_OF_POINTS = points;
  const int nHL = static_cast<int>(half_lives.size());
  record.INTEGER(1) = nHL;
  record.INTEGER(2) = 4;
  record.INTEGER(3) = static_cast<int>(pulses.size());
  record.INTEGER(4) = 4 + 2 * nHL - 1;
  record.ANSWER(1) = P1;
  record.ANSWER(2) = P2;
  record.ANSWER(3) = SD;
  for (int i = 0; i < nHL; ++i) record.ANSWER(4 + 2 * i) = half_lives[i];
  for (std::size_t i = 0; i < fractions.size(); ++i) record.ANSWER(5 + 2 * static_cast<int>(i)) = fractions[i];
  for (std::size_t p = 0; p < pulses.size(); ++p) {
    record.ANSWER(record.INTEGER(4) + 2 * static_cast<int>(p)) = pulses[p].position;
    record.ANSWER(record.INTEGER(4) + 2 * static_cast<int>(p) + 1) = pulses[p].log_height;
  }
  return record;
}

inline std::vector<data_point> points_at(const std::vector<float>& times) {
  std::vector<data_point> points(times.size());
  for (std::size_t j = 0; j < times.size(); ++j) {
    points[j].X = times[j];
    points[j].Y = 1.0f;
    points[j].DY = 1.0f;
    points[j].REPS = 1;
  }
  return points;
}

inline std::vector<data_point> regular_points(int n, float dt) {
  std::vector<float> times(n);
  for (int j = 0; j < n; ++j) times[j] = j * dt;
  return points_at(times);
}

inline std::string test_file(const std::string& name) { return std::string(TERVALIX_TEST_DIR) + "/" + name; }

// The fixture's points and its model: P1 0.5, P2 2, SD 5, HL 45, pulses at 10,
// 70 and 100; nine fitted parameters (P1, SD, HL, three positions and heights).
inline std::pair<data_set_record, std::vector<data_point>> three_pulse_fixture() {
  std::vector<data_point> points;
  std::ifstream in(test_file("three_pulse_fixture.txt"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    data_point p;
    words >> p.Y >> p.DY >> p.X >> p.REPS >> p.FX1;
    points.push_back(p);
  }
  data_set_record record =
      pulse_record(0.5, 2.0, 5.0, {45.0}, {}, {{10.0, 0.8}, {70.0, 1.1}, {100.0, 0.9}}, static_cast<int>(points.size()));
  for (int k : {1, 3, 4, 5, 6, 7, 8, 9, 10}) record.FIT_FLAG(k) = 1;
  return {record, points};
}

// "name value" lines of tests/model/reference/fixture_statistics.txt.
inline std::map<std::string, double> fixture_statistics() {
  std::map<std::string, double> values;
  std::ifstream in(test_file("reference/fixture_statistics.txt"));
  std::string name;
  double value;
  while (in >> name >> value) values[name] = value;
  return values;
}

struct scratch_listing {
  testing_support::scratch_root scratch;
  const std::string path = scratch.file("listing.txt");
  scratch_listing() { testing_support::write_text(path, "Listing head\n"); }
  std::string text() const { return testing_support::read_text(path); }
  std::vector<std::string> lines() const { return testing_support::read_lines(path); }
};

// Compares text with the golden file tests/model/golden/<name>; with
// TERVALIX_UPDATE_GOLDEN set in the environment it rewrites the file instead.
inline void expect_golden(const std::string& name, const std::string& text) {
  testing_support::expect_golden_file(test_file("golden/" + name), text);
}

// The first number after " = " (or after the text) on the line that begins
// with prefix.
inline double number_after(const std::vector<std::string>& lines, const std::string& prefix,
                           const std::string& marker = " = ") {
  for (const std::string& line : lines) {
    if (line.rfind(prefix, 0) != 0) continue;
    const auto at = line.find(marker, prefix.size());
    if (at == std::string::npos) break;
    return std::stod(line.substr(at + marker.size()));
  }
  ADD_FAILURE() << "no line begins with " << prefix;
  return 0.0;
}

}  // namespace tervalix::model_testing
