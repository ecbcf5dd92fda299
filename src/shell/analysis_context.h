// What an analysis driver reaches of the session it runs in, handed to each
// of its steps by the shell loop: the session log, the boxes and questions it
// asks, its view of the data store, the session's random generator and the
// session's folders. A driver, and the operations its reports call, reach
// nothing else of the session.
#pragma once

#include <string>
#include <vector>

#include "data/core/data_set.h"
#include "platform/question_records.h"
#include "numeric_text/random.h"

namespace tervalix {

class analysis_context {
 public:
  // The context of the session the shell loop runs the driver in.
  analysis_context();
  analysis_context(const analysis_context&) = delete;
  analysis_context& operator=(const analysis_context&) = delete;

  // A line of the session log, and the lines of a file (a listing) added to it.
  void log(const std::string& line);
  void log_file(const std::string& path);
  // A message box that tells or asks (as message_box: the answer, with the
  // default button 1-based within the set).
  int box(ButtonSet buttons, BoxIcon icon, const std::string& text, const std::string& title,
          int default_button = 0);
  // The boxes asked in the session so far (a step that asked none can tell).
  int boxes_asked() const;
  // The step failed: a box tells the user why, and the failure is recorded
  // for the run to judge (the run goes on; its exit status tells).
  void fail(const std::string& text, const std::string& title);
  // The same, told only by the cause recorded (the step told the user already).
  void fail(const std::string& cause);

  // The data store: the number of sets, the current one (0 when none is
  // loaded), a set made current (false when there is no such set), a set's
  // record, points and handle, and a set's fitted parameters written back.
  int set_count() const;
  int current_set() const;
  bool select_set(int n);
  bool record(int n, data_set_record& record) const;
  bool points(int n, std::vector<data_point>& points) const;
  std::string handle(int n) const;
  bool put_parameters(int n, const data_set_record& record);

  // The session's one random generator.
  random_generator& random() { return random_; }

  // The folder the session works in, and the system folder beside the
  // program that holds its outside programs and sounds (both end in '/').
  std::string folder() const;
  std::string system_folder() const;

 private:
  random_generator& random_;
};

}  // namespace tervalix
