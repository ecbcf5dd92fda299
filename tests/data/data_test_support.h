// A fresh session for each data test: a scratch root folder (removed at the
// end of the test) with its session
// files (the log is read back by the tests), scripted questions, the main
// menu loaded and an empty data-set store. Small helpers write inline data
// files and read the log.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/data_store.h"
#include "data/data_store_state.h"
#include "data/native_reader.h"
#include "platform/kit.h"
#include "platform/main_window.h"
#include "platform/questions.h"
#include "session/folders.h"
#include "session/menu_ids.h"
#include "session/session_files.h"
#include "support/scratch_root.h"
#include "support/test_files.h"
#include "session/session_setup.h"

namespace tervalix::data_testing {

class DataTest : public ::testing::Test {
 public:
  void SetUp() override {
    start_kit_for_tests();
    set_unanswered_question_hook([](const std::string& text) { ADD_FAILURE() << "unanswered question: " << text; });
    load_main_menu(kMainMenu);
    start_session_in(root());
    INIT_DATA_SET_STORE();
    log_start_ = log_lines().size();
  }


  std::string root() const { return scratch_.folder(); }

  // Writes a file in the scratch root and returns its full name.
  std::string write_file(const std::string& name, const std::string& text) const {
    const std::string path = root() + name;
    testing_support::write_text(path, text);
    return path;
  }

  static std::string read_file(const std::string& path) { return testing_support::read_text(path); }

  static std::vector<std::string> log_lines() { return testing_support::read_lines(session_files().log_file); }

  // The log lines written since the test began.
  std::vector<std::string> new_log_lines() const {
    const std::vector<std::string> all = log_lines();
    return std::vector<std::string>(all.begin() + static_cast<long>(std::min(log_start_, all.size())), all.end());
  }

  bool log_has(const std::string& line) const {
    for (const std::string& logged : new_log_lines())
      if (logged == line) return true;
    return false;
  }

  // The boxes shown so far as "title|text" (pairs of asked_questions()).
  static std::vector<std::string> boxes() {
    const std::vector<std::string>& asked = asked_questions();
    std::vector<std::string> shown;
    for (std::size_t i = 0; i + 1 < asked.size(); i += 2) shown.push_back(asked[i] + "|" + asked[i + 1]);
    return shown;
  }

  // Queues OK for the boxes a step is expected to show.
  static void expect_boxes(int count) {
    for (int i = 0; i < count; ++i) queue_box_answer(kAnswerYes);
  }

  // Reads a file written from the given lines, as a user would pass it.
  int read_lines(const std::string& name, const std::string& text, int quiet = 1) {
    const std::string path = write_file(name, text);
    int status = -1;
    READ_NATIVE_DATA_FILE(path, path, status, quiet);
    return status;
  }

  static data_set_record record(int n) {
    data_set_record set;
    GET_DATA_SET_RECORD(set, n);
    return set;
  }

  static std::vector<data_point> points(int n) {
    std::vector<data_point> result;
    GET_DATA_SET_POINTS(n, result);
    return result;
  }

 private:
  testing_support::scratch_root scratch_;
  std::size_t log_start_ = 0;
};

// Data lines of an evenly sampled series: Y, DY, X, REPS and three further
// values, one line each.
inline std::string series_lines(int count, float step = 10, float first_time = 0) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += std::to_string(10 + i) + " " + std::to_string(1 + i % 3) + " " +
            std::to_string(first_time + step * static_cast<float>(i)) + " 1 0 0 0\n";
  return text;
}

}  // namespace tervalix::data_testing

