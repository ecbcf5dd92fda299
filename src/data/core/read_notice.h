// What a read of a data file tells the user, as values: a line of the
// session log, or a warning box (its one button OK) with its title. The
// reader and the conditioner collect them in the order they arise; whoever
// runs the read writes and shows them in that order.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tervalix {

struct read_notice {
  enum class kind { log_line, box };
  kind what = kind::log_line;
  std::string text;
  std::string title;  // a box's
};

using read_notices = std::vector<read_notice>;

inline void add_log_line(read_notices& notices, std::string text) {
  notices.push_back({read_notice::kind::log_line, std::move(text), {}});
}

inline void add_box(read_notices& notices, std::string text, std::string title) {
  notices.push_back({read_notice::kind::box, std::move(text), std::move(title)});
}

}  // namespace tervalix
