// The declaration of an analysis command: its keyword and, for each argument,
// the label, the dialog field, the values accepted, the display and recorded
// text formats and the place in the defaults file. Everything that reads or
// writes an argument works from the one table: the dialog's ranges and the
// check of its values, the replay of the argument lines, the recorded
// history, the defaults file and the refusals. Dialog, defaults file and
// replay so accept the same values, and every recorded history replays.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "shell/analysis_frame.h"

namespace tervalix {

// Where an argument stands in its dialog. Arguments with no place there (a
// series chosen in a menu) are shown and read by their driver.
enum class dialog_place_kind { kNone, kField, kGridCell, kCheckBox, kGridCheckBox };
struct dialog_place {
  dialog_place_kind kind = dialog_place_kind::kNone;
  int id = 0;
  int row = 0;  // a grid cell's row and column
  int column = 0;
};
constexpr dialog_place number_field(int id) { return {dialog_place_kind::kField, id, 0, 0}; }
constexpr dialog_place grid_cell(int grid, int row, int column = 1) {
  return {dialog_place_kind::kGridCell, grid, row, column};
}
constexpr dialog_place check_box(int id) { return {dialog_place_kind::kCheckBox, id, 0, 0}; }
constexpr dialog_place grid_check_box(int grid, int row, int column) {
  return {dialog_place_kind::kGridCheckBox, grid, row, column};
}

// A logical is an int 0 or 1, written T or F; on its line a word that is
// neither keeps it.
enum class argument_kind { kInteger, kReal, kDouble, kLogical };

// One argument, in the order of the command's argument lines.
struct argument_declaration {
  field_range range;
  argument_kind kind = argument_kind::kReal;
  dialog_place place;
  std::string_view shown_format;     // a real's display format in the dialog
  std::string_view recorded_format;  // its argument line's edit descriptor; empty: INTEGER/REAL/DOUBLE_TO_TEXT
  int defaults_place = 0;            // its value's place (from 1) in do_<name>.ini; 0 when not there
  std::string_view defaults_format;  // its line's edit descriptor there; empty: as recorded
  bool recorded = true;              // false: a later writer records its line (a program's answers)
  bool loaded_set = false;           // the number of a loaded data set: the range is 1 to their count
  bool same_line = false;            // on the line of the argument before it ("<default>" keeps each field)
};

struct command_heading {
  std::string_view keyword;
  bool accepts_default = true;      // "<default>" keeps the field's value
  std::string_view defaults_name;   // do_<name>.ini; empty when the command has none
  bool defaults_on_one_line = false;  // the values on one line after a header line
};

// A command as declared, apart from the variables of its values: the
// dialog's ranges and the tests take it (with the algorithm row it runs in).
struct command_declaration {
  int algorithm_row = 0;
  command_heading heading;
  std::vector<argument_declaration> arguments;
};

// An argument bound to the variable that holds its value.
using argument_value = std::variant<int*, float*, double*>;
struct bound_argument {
  const argument_declaration* declared;
  argument_value value;
};

// ---- The table of a command over its parameters P ----

template <typename P>
struct command_argument {
  argument_declaration declared;
  argument_value (*value)(P&) = nullptr;

  command_argument in(dialog_place place) const { return with([&](argument_declaration& d) { d.place = place; }); }
  command_argument shown(std::string_view format) const {
    return with([&](argument_declaration& d) { d.shown_format = format; });
  }
  command_argument recorded_as(std::string_view format) const {
    return with([&](argument_declaration& d) { d.recorded_format = format; });
  }
  command_argument saved(int place, std::string_view format = "") const {
    return with([&](argument_declaration& d) {
      d.defaults_place = place;
      d.defaults_format = format;
    });
  }
  command_argument recorded_elsewhere() const { return with([](argument_declaration& d) { d.recorded = false; }); }
  command_argument loaded_set() const { return with([](argument_declaration& d) { d.loaded_set = true; }); }
  command_argument on_same_line() const { return with([](argument_declaration& d) { d.same_line = true; }); }
  command_argument logical() const {
    return with([](argument_declaration& d) {
      d.kind = argument_kind::kLogical;
      d.range.lowest = 0;
      d.range.highest = 1;
    });
  }

 private:
  template <typename Change>
  command_argument with(Change change) const {
    command_argument copy = *this;
    change(copy.declared);
    return copy;
  }
};

namespace command_detail {
template <typename T>
struct member_of;
template <typename C, typename M>
struct member_of<M C::*> {
  using owner = C;
  using type = M;
};
template <typename T>
constexpr argument_kind kind_of() {
  if constexpr (std::is_same_v<T, int>) return argument_kind::kInteger;
  else if constexpr (std::is_same_v<T, float>) return argument_kind::kReal;
  else return argument_kind::kDouble;
}
inline argument_declaration declared(const field_range& range, argument_kind kind) {
  argument_declaration d;
  d.range = range;
  d.kind = kind;
  return d;
}
}  // namespace command_detail

// An argument held in the member of P, or in element I of P's array member.
template <auto Member>
auto argument(field_range range) {
  using M = command_detail::member_of<decltype(Member)>;
  using P = typename M::owner;
  return command_argument<P>{command_detail::declared(range, command_detail::kind_of<typename M::type>()),
                             [](P& p) -> argument_value { return &(p.*Member); }};
}
template <auto Member, std::size_t I>
auto argument(field_range range) {
  using M = command_detail::member_of<decltype(Member)>;
  using P = typename M::owner;
  using T = std::remove_cvref_t<decltype((std::declval<P&>().*Member)[I])>;
  return command_argument<P>{command_detail::declared(range, command_detail::kind_of<T>()),
                             [](P& p) -> argument_value { return &(p.*Member)[I]; }};
}

// An argument held in element I of the array P.
template <typename P, std::size_t I>
auto element_argument(field_range range) {
  using T = std::remove_cvref_t<decltype(std::declval<P&>()[I])>;
  return command_argument<P>{command_detail::declared(range, command_detail::kind_of<T>()),
                             [](P& p) -> argument_value { return &p[I]; }};
}

template <typename P>
struct command_table {
  command_heading heading;
  std::vector<command_argument<P>> arguments;

  command_declaration declaration() const {
    command_declaration d{0, heading, {}};
    for (const command_argument<P>& a : arguments) d.arguments.push_back(a.declared);
    return d;
  }
  std::vector<bound_argument> bind(P& p) const {
    std::vector<bound_argument> bound;
    for (const command_argument<P>& a : arguments) bound.push_back({&a.declared, a.value(p)});
    return bound;
  }
};

// ---- What comes from a table ----

// The dialog's spinner and cell ranges.
void set_dialog_ranges(const command_declaration& command);
// The values into their dialog places, and back.
void show_arguments(const std::vector<bound_argument>& arguments);
void take_arguments(const std::vector<bound_argument>& arguments);
// The values a command runs with, however they came: true when each lies in
// its range; otherwise a box and a log line name the first that does not.
bool arguments_accepted(const command_heading& heading, const std::vector<bound_argument>& arguments);
// The argument lines of a replayed command: every value, or (after the log
// line naming the refused line) none, changes.
bool replay_arguments(const command_heading& heading, const std::vector<bound_argument>& arguments);
// The argument lines a replay reads back, in order, and their recording. A
// line of several fields is trimmed.
std::vector<std::string> argument_lines(const std::vector<bound_argument>& arguments);
std::vector<std::string> argument_lines(const command_declaration& command, const std::vector<double>& values);
void record_arguments(const command_heading& heading, const std::vector<bound_argument>& arguments);
// do_<name>.ini: true when it was read whole and every value lies in its
// range (then all change); a value out of range leaves every one as it was
// and a log line names it. With a header, the file's first line goes there.
bool read_command_defaults(const command_heading& heading, const std::vector<bound_argument>& arguments,
                           std::string* header = nullptr);
// Writes do_<name>.ini (after the header line, when given); false when that
// failed, with the old file intact.
bool write_command_defaults(const command_heading& heading, const std::vector<bound_argument>& arguments,
                            const std::string& header = "");

// The range that a loaded-set argument's count makes concrete.
field_range effective_range(const argument_declaration& argument);
// "T-Score for Increase "150" is not a number from 0 to 100"
std::string out_of_range_text(const field_range& range, const std::string& word);
// The text of a value as its argument line records it.
std::string recorded_text(const argument_declaration& argument, double value);

// Every analysis command declares itself when its driver is installed on its
// algorithm row.
void declare_analysis_command(int algorithm_row, command_declaration command);
const std::vector<command_declaration>& declared_analysis_commands();

// Short forms of a table's operations on parameters p.
template <typename P>
bool replay_arguments(const command_table<P>& table, P& p) {
  return replay_arguments(table.heading, table.bind(p));
}
template <typename P>
void record_arguments(const command_table<P>& table, P& p) {
  record_arguments(table.heading, table.bind(p));
}
template <typename P>
bool arguments_accepted(const command_table<P>& table, P& p) {
  return arguments_accepted(table.heading, table.bind(p));
}
template <typename P>
void show_arguments(const command_table<P>& table, P& p) {
  show_arguments(table.bind(p));
}
template <typename P>
void take_arguments(const command_table<P>& table, P& p) {
  take_arguments(table.bind(p));
}
template <typename P>
bool read_command_defaults(const command_table<P>& table, P& p, std::string* header = nullptr) {
  return read_command_defaults(table.heading, table.bind(p), header);
}
template <typename P>
bool write_command_defaults(const command_table<P>& table, P& p, const std::string& header = "") {
  return write_command_defaults(table.heading, table.bind(p), header);
}

}  // namespace tervalix
