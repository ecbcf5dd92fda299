// The declaration of an analysis command: its keyword and, for each argument,
// the label, the dialog field, the values accepted, the display and recorded
// text formats and the place in the defaults file. Everything that reads or
// writes an argument works from the one table: the dialog's ranges and the
// check of its values, the replay of the argument lines, the recorded
// history, the defaults file and the refusals. Dialog, defaults file and
// replay so accept the same values (a replay more, where an argument sets
// wider replay limits), and every recorded history replays.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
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
enum class dialog_place_kind { kNone, kField, kGridCell, kCheckBox, kGridCheckBox, kChoice };
struct dialog_place {
  dialog_place_kind kind = dialog_place_kind::kNone;
  int id = 0;
  int row = 0;  // a grid cell's row and column
  int column = 0;
  int first_value = 1;  // a choice list's value of its first option
};
constexpr dialog_place number_field(int id) { return {dialog_place_kind::kField, id, 0, 0}; }
constexpr dialog_place grid_cell(int grid, int row, int column = 1) {
  return {dialog_place_kind::kGridCell, grid, row, column};
}
constexpr dialog_place check_box(int id) { return {dialog_place_kind::kCheckBox, id, 0, 0}; }
constexpr dialog_place grid_check_box(int grid, int row, int column) {
  return {dialog_place_kind::kGridCheckBox, grid, row, column};
}
// A drop-down list whose options stand for first_value, first_value + 1, ...
constexpr dialog_place choice_list(int id, int first_value = 1) {
  return {dialog_place_kind::kChoice, id, 0, 0, first_value};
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
  std::string_view recorded_format;  // its argument line's edit descriptor, "*" list-directed (the word alone);
                                     // empty: INTEGER/REAL/DOUBLE_TO_TEXT
  int defaults_place = 0;            // its value's place (from 1) in do_<name>.ini; 0 when not there
  std::string_view defaults_format;  // its line's edit descriptor there; empty: as recorded
  bool recorded = true;              // false: a later writer records its line (a program's answers)
  bool loaded_set = false;           // the number of a loaded data set: the range is 1 to their count
  bool same_line = false;            // on the line of the argument before it ("<default>" keeps each field)
  // A replayed line is held to these limits in place of the dialog's, where
  // the analysis uses values the dialog does not offer (lowest above
  // highest: the dialog's range).
  double replay_lowest = 1.0;
  double replay_highest = 0.0;
};

struct command_heading {
  std::string_view keyword;
  bool accepts_default = true;      // "<default>" keeps the field's value
  std::string_view defaults_name;   // do_<name>.ini; empty when the command has none
  bool defaults_on_one_line = false;  // the values on one line after a header line
  // The fields of a line stand in the columns their recorded formats give,
  // with no blank put between them; the line ends at its last character.
  bool fixed_columns = false;
};

// An argument bound to the variable that holds its value. A note (a
// parameter's name) follows its recorded text as the line's comment.
using argument_value = std::variant<int*, float*, double*>;
struct bound_argument {
  argument_declaration declared;
  argument_value value;
  std::string note;
};

// A command as declared, apart from the variables of its values: the
// dialog's ranges and the tests take it (with the algorithm row it runs in).
struct command_declaration {
  int algorithm_row = 0;
  command_heading heading;
  std::vector<argument_declaration> arguments;
  // A command whose argument lines end in a repeated group: the arguments of
  // all its rows, each with its range, once the values of the arguments
  // before them are known (empty for a command without one).
  std::function<std::vector<argument_declaration>(const std::vector<double>& values)> repeated_rows;
  // A command whose ranges follow the data it analyses: its arguments with
  // the ranges a load of the series gives them (empty for a command without).
  std::function<std::vector<argument_declaration>(const data_set_record& record,
                                                  const std::vector<data_point>& points)>
      loaded_arguments;
};

// ---- The table of a command over its parameters P ----

namespace command_detail {
// Sets the variable from a value its range holds (a whole number for an int).
inline void assign(const argument_value& value, double x) {
  std::visit([x](auto* v) { *v = static_cast<std::remove_pointer_t<decltype(v)>>(x); }, value);
}
}  // namespace command_detail

template <typename P>
struct command_argument {
  argument_declaration declared;
  argument_value (*value)(P&) = nullptr;
  field_range (*range_of)(const P&) = nullptr;  // none: the declared range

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
  command_argument replayed_within(double lowest, double highest) const {
    return with([&](argument_declaration& d) {
      d.replay_lowest = lowest;
      d.replay_highest = highest;
    });
  }
  // The range held in the command's state (set when its data are loaded).
  command_argument ranged_by(field_range (*range)(const P&)) const {
    command_argument copy = *this;
    copy.range_of = range;
    return copy;
  }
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

// An argument of each row of a repeated group (rows from 1). Its range,
// dialog place and note may depend on the row and on the values before it.
template <typename P>
struct repeated_argument {
  argument_declaration declared;
  argument_value (*value)(P&, int row) = nullptr;
  field_range (*range)(const P&, int row) = nullptr;    // none: the declared range
  dialog_place (*place)(const P&, int row) = nullptr;   // none: the declared place
  std::string (*note)(const P&, int row) = nullptr;
};

// The declaration of such an argument: its range where no function gives one.
inline argument_declaration row_argument(const field_range& range, argument_kind kind,
                                         std::string_view recorded_format, bool same_line = false) {
  argument_declaration d = command_detail::declared(range, kind);
  d.recorded_format = recorded_format;
  d.same_line = same_line;
  return d;
}

// Argument lines that follow the others once a row, as many as an argument
// before them gives (at most that argument's highest value).
template <typename P>
struct repeated_group {
  int (*rows)(const P&) = nullptr;
  int most_rows = 0;
  std::vector<repeated_argument<P>> arguments;
  // Makes the rows from the values before them (a change of the model they
  // ask for); returns a reason, no range expresses, why they form none (then
  // no row is read), or "".
  std::string (*form_rows)(P&) = nullptr;
};

template <typename P>
struct command_table {
  command_heading heading;
  std::vector<command_argument<P>> arguments;
  repeated_group<P> repeated{};
  // The state a load of the series gives, for arguments ranged by it.
  P (*loaded)(const data_set_record&, const std::vector<data_point>&) = nullptr;

  command_declaration declaration() const {
    command_declaration d{0, heading, {}, {}, {}};
    for (const command_argument<P>& a : arguments) d.arguments.push_back(a.declared);
    declare_loaded(d);
    if (repeated.rows == nullptr) return d;
    d.repeated_rows = [table = *this](const std::vector<double>& values) {
      P p{};
      const std::vector<bound_argument> fixed = table.bind_fixed(p);
      for (std::size_t k = 0; k < fixed.size() && k < values.size(); ++k) {
        command_detail::assign(fixed[k].value, values[k]);
      }
      if (table.repeated.form_rows) table.repeated.form_rows(p);
      std::vector<argument_declaration> rows;
      for (const bound_argument& a : table.bind_rows(p)) rows.push_back(a.declared);
      return rows;
    };
    return d;
  }
  void declare_loaded(command_declaration& d) const {
    if (loaded == nullptr) return;
    d.loaded_arguments = [table = *this](const data_set_record& record, const std::vector<data_point>& points) {
      P p = table.loaded(record, points);
      std::vector<argument_declaration> declared;
      for (const bound_argument& a : table.bind_fixed(p)) declared.push_back(a.declared);
      return declared;
    };
  }
  std::vector<bound_argument> bind_fixed(P& p) const {
    std::vector<bound_argument> bound;
    for (const command_argument<P>& a : arguments) {
      bound.push_back({a.declared, a.value(p), {}});
      if (a.range_of) bound.back().declared.range = a.range_of(p);
    }
    return bound;
  }
  std::vector<bound_argument> bind_rows(P& p) const {
    std::vector<bound_argument> bound;
    if (repeated.rows == nullptr) return bound;
    const int rows = std::min(std::max(repeated.rows(p), 0), repeated.most_rows);
    for (int row = 1; row <= rows; ++row) {
      for (const repeated_argument<P>& a : repeated.arguments) {
        bound_argument b{a.declared, a.value(p, row), a.note ? a.note(p, row) : std::string()};
        if (a.range) b.declared.range = a.range(p, row);
        if (a.place) b.declared.place = a.place(p, row);
        bound.push_back(b);
      }
    }
    return bound;
  }
  std::vector<bound_argument> bind(P& p) const {
    std::vector<bound_argument> bound = bind_fixed(p);
    for (bound_argument& b : bind_rows(p)) bound.push_back(std::move(b));
    return bound;
  }
};

// ---- What comes from a table ----

// The dialog's spinner and cell ranges.
void set_dialog_ranges(const command_declaration& command);
void set_dialog_ranges(const std::vector<bound_argument>& arguments);
// The values into their dialog places, and back.
void show_arguments(const std::vector<bound_argument>& arguments);
void take_arguments(const std::vector<bound_argument>& arguments);
// The values a command runs with, however they came: true when each lies in
// its range; otherwise a box and a log line name the first that does not.
bool arguments_accepted(const command_heading& heading, const std::vector<bound_argument>& arguments);
// The argument lines of a replayed command: every value, or (after the log
// line naming the refused line, also handed to refusal) none, changes.
bool replay_arguments(const command_heading& heading, const std::vector<bound_argument>& arguments,
                      std::string* refusal = nullptr, std::function<std::string()> source = next_argument_line);
// The argument lines a replay reads back, in order, and their recording. A
// line of several fields is trimmed.
std::vector<std::string> argument_lines(const command_heading& heading, const std::vector<bound_argument>& arguments);
std::vector<std::string> argument_lines(const command_heading& heading,
                                        const std::vector<argument_declaration>& arguments,
                                        const std::vector<double>& values);
// Reads the arguments' lines (see replay_arguments); at_once gives each
// variable the value read as soon as it is read, for ranges that depend on
// it (the caller's variables then belong to a copy it keeps only when
// accepted).
void read_argument_lines(replayed_arguments& lines, const std::vector<bound_argument>& arguments, bool at_once);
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
// The range a replayed argument line is held to.
field_range replayed_range(const argument_declaration& argument);
// The text of a value as its argument line records it: in its recorded
// format, or, where that format would lose digits the value holds, with as
// many as give it back, so that a replay starts from the value the session
// used.
std::string recorded_text(const argument_declaration& argument, double value);

// Every analysis command declares itself when its driver is installed on its
// algorithm row.
void declare_analysis_command(int algorithm_row, command_declaration command);
const std::vector<command_declaration>& declared_analysis_commands();

// Short forms of a table's operations on parameters p.

// A repeated group's rows are read as many as the lines before them give,
// into a copy of p that replaces p when every line is accepted. The lines
// come from the command file, or from the source given.
template <typename P>
bool replay_arguments(const command_table<P>& table, P& p, std::string* refused = nullptr,
                      std::function<std::string()> source = next_argument_line) {
  if (table.repeated.rows == nullptr) return replay_arguments(table.heading, table.bind(p), refused, std::move(source));
  P read = p;
  replayed_arguments lines(std::string(table.heading.keyword), table.heading.accepts_default, std::move(source));
  read_argument_lines(lines, table.bind_fixed(read), true);
  const std::string refusal = table.repeated.form_rows && !lines.refused() ? table.repeated.form_rows(read) : "";
  if (refusal.empty()) read_argument_lines(lines, table.bind_rows(read), true);
  else lines.reject(refusal);
  if (refused != nullptr) *refused = lines.refusal();
  if (!lines.accept()) return false;
  p = read;
  return true;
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
void set_dialog_ranges(const command_table<P>& table, P& p) {
  set_dialog_ranges(table.bind(p));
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
