// The operations that an analysis command's declaration gives: every path by
// which an argument reaches or leaves the command goes through its range and
// its formats here.
#include "shell/analysis_command.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "data/data_store.h"
#include "platform/dialogs.h"
#include "platform/questions.h"
#include "session/core/session.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/number_reader.h"
#include "numeric_text/number_text.h"
#include "numeric_text/text_utils.h"
#include "session/session_files.h"
#include "shell/command_files.h"

namespace tervalix {

namespace {

// Declared with the analyses the session installed.
struct analysis_commands {
  // Holds at most one entry per keyword, because declare_analysis_command looks for the keyword
  // before it adds.
  std::vector<command_declaration> declared;
};

std::vector<command_declaration>& declared_commands() { return session_part<analysis_commands>().declared; }

// Widening an int or a float to double loses nothing, so range checks and recording can work on
// one number type whatever variable the argument is bound to.
double value_of(const argument_value& value) {
  return std::visit([](auto* v) { return static_cast<double>(*v); }, value);
}

using command_detail::assign;

// Judges a value before it is stored. The whole-number test matters for values from the defaults
// file, which arrive as doubles: 2.5 for an integer is refused here, where assign would silently
// cut it to 2.
bool holds(const argument_declaration& argument, double x) {
  if (argument.kind == argument_kind::kInteger && x != std::trunc(x)) return false;
  // A single-precision value is judged as the float it becomes.
  if (argument.kind == argument_kind::kReal) x = static_cast<float>(x);
  return effective_range(argument).holds(x);
}

// A single-precision value prints as the float it is (a G field's digits
// depend on it).
std::string formatted(std::string_view format, argument_kind kind, double value) {
  // The cast chooses the type that format_values receives, so an integer argument reaches an
  // integer edit descriptor as an int although the caller holds it as a double.
  if (kind == argument_kind::kInteger) return format_values(format, static_cast<int>(value));
  if (kind == argument_kind::kReal) return format_values(format, static_cast<float>(value));
  return format_values(format, value);
}

}  // namespace

// Works out the limits afresh at each call and leaves the declaration unchanged. The dialog
// ranges, the checks and the refusal texts all ask here, so the limits a message names are those
// the value was tested against.
field_range effective_range(const argument_declaration& argument) {
  field_range range = argument.range;
  // A single-precision value at a limit is the limit as a float.
  if (argument.kind == argument_kind::kReal) {
    // Without this a value typed at the limit could be refused: 0.1 as a float is about
    // 0.1000000015, which lies above a highest value of 0.1 held as a double.
    range.lowest = static_cast<float>(range.lowest);
    range.highest = static_cast<float>(range.highest);
  }
  // Replaces whatever range was declared. With three sets loaded the range is 1 to 3, and since
  // the count is asked for each time, it follows later loads.
  if (argument.loaded_set) {
    range.lowest = 1;
    range.highest = DATA_SET_COUNT();
  }
  return range;
}

field_range replayed_range(const argument_declaration& argument) {
  field_range range = effective_range(argument);
  // The declaration's initial limits, 1 and 0, fail this test and so mean "not set". Equal limits
  // count as set and allow that single value. Limits that are set also take the place of a loaded
  // set's range.
  if (argument.replay_lowest <= argument.replay_highest) {
    range.lowest = argument.replay_lowest;
    range.highest = argument.replay_highest;
  }
  return range;
}

namespace {

// The text of a value in its recorded format.
std::string recorded_text_in_format(const argument_declaration& argument, double value) {
  // Comes before the format tests, so a logical is written T or F whatever recorded format its
  // declaration carries.
  if (argument.kind == argument_kind::kLogical) return value != 0.0 ? "T" : "F";
  if (argument.recorded_format == "*") {
    if (argument.kind == argument_kind::kInteger) return list_directed_word(static_cast<int>(value));
    return list_directed_word(argument.kind == argument_kind::kReal ? FormatValue(static_cast<float>(value))
                                                                    : FormatValue(value));
  }
  if (!argument.recorded_format.empty()) return formatted(argument.recorded_format, argument.kind, value);
  // Reached with an empty recorded format. A double leaves the switch for the return below it; the
  // logical case only completes the list, as logicals have returned already.
  switch (argument.kind) {
    case argument_kind::kLogical:
    case argument_kind::kInteger:
      return INTEGER_TO_TEXT(static_cast<int>(value));
    case argument_kind::kReal:
      return REAL_TO_TEXT(static_cast<float>(value));
    case argument_kind::kDouble:
      break;
  }
  return DOUBLE_TO_TEXT(value);
}

// True when the text, read as a replay reads it, gives the argument the
// value it records: a real argument as the float it holds.
bool replays_as(const argument_declaration& argument, std::string text, double value) {
  // The comparison is made in the argument's own precision. Compared as doubles, the text "0.1"
  // would not match a float holding 0.1, and short texts would be given up for long ones without
  // need.
  if (argument.kind == argument_kind::kReal) {
    float read = 0.0f;
    return next_real(text, read) && read == static_cast<float>(value);
  }
  double read = 0.0;
  return next_written_double(text, read) && read == value;
}

// The text of a value whose recorded format would lose digits it holds: as
// many significant digits as give it back exactly, so that a replay starts
// from the very value the session used.
std::string exact_text(const argument_declaration& argument, double value) {
  // Nine significant digits identify a float and seventeen a double, which is why the two formats
  // differ. The trim removes the blanks that fill the field's width.
  return trim(formatted(argument.kind == argument_kind::kReal ? "(1P,G16.9)" : "(1P,G24.17)", argument.kind, value));
}

}  // namespace

// Tries the declared format first and keeps its text if reading it back gives the same value. With
// three decimals, 0.25 stays "0.250", but one third would come back as 0.333, so it is written by
// exact_text instead.
std::string recorded_text(const argument_declaration& argument, double value) {
  const std::string text = recorded_text_in_format(argument, value);
  const bool number = argument.kind == argument_kind::kReal || argument.kind == argument_kind::kDouble;
  // Infinities and NaN keep the text of their format. A NaN is unequal even to itself, so the
  // replay test could not succeed for it, and more digits would not help.
  if (!number || !std::isfinite(value) || replays_as(argument, text, value)) return text;
  return exact_text(argument, value);
}

namespace {

// Uses the dialog's limits, not the wider ones a replay may have. Check boxes and choice lists get
// no range, since what they can return is fixed by the control itself.
void set_dialog_range(const argument_declaration& argument) {
  const field_range range = effective_range(argument);
  if (argument.place.kind == dialog_place_kind::kField) {
    set_field_range(argument.place.id, range.lowest, range.highest);
  } else if (argument.place.kind == dialog_place_kind::kGridCell) {
    // The column goes before the row here, the reverse of their order in dialog_place. Both are
    // ints, so the compiler would not notice a swap.
    set_grid_cell_range(argument.place.id, argument.place.column, argument.place.row, range.lowest, range.highest);
  }
}

}  // namespace

// Works from the declared ranges alone. Limits that a table computes from its parameters are
// filled in only when the arguments are bound, so those need the overload for bound arguments.
void set_dialog_ranges(const command_declaration& command) {
  for (const argument_declaration& argument : command.arguments) set_dialog_range(argument);
}

void set_dialog_ranges(const std::vector<bound_argument>& arguments) {
  for (const bound_argument& a : arguments) set_dialog_range(a.declared);
}

// The counterpart of take_arguments: what one does to a value for a place, the other must undo, so
// a change to a case here needs the same change there.
void show_arguments(const std::vector<bound_argument>& arguments) {
  for (const bound_argument& a : arguments) {
    const dialog_place& place = a.declared.place;
    const std::string format(a.declared.shown_format);
    const double x = value_of(a.value);
    switch (place.kind) {
      case dialog_place_kind::kNone:
        break;
      case dialog_place_kind::kCheckBox:
        put_check_box(place.id, x == 1.0);
        break;
      case dialog_place_kind::kChoice:
        // Options are counted from 1, while the values start at first_value. With first_value 0,
        // the value 2 selects option 2 - 0 + 1 = 3.
        put_choice_selected(place.id, static_cast<int>(x) - place.first_value + 1);
        break;
      case dialog_place_kind::kGridCheckBox:
        put_grid_cell_check_box(place.id, place.column, place.row, x != 0.0);
        break;
      case dialog_place_kind::kField:
        // The type of the bound variable decides here, not the declared kind. An int is shown
        // without the display format, which serves reals only.
        if (auto* i = std::get_if<int*>(&a.value)) put_field_integer(place.id, **i);
        else if (auto* f = std::get_if<float*>(&a.value)) put_field_real(place.id, **f, format);
        else put_field_double(place.id, x, format);
        break;
      case dialog_place_kind::kGridCell: {
        const auto [grid, row, column] = std::tuple{place.id, place.row, place.column};
        if (auto* i = std::get_if<int*>(&a.value)) put_grid_cell_integer(grid, column, row, **i);
        else if (auto* f = std::get_if<float*>(&a.value)) put_grid_cell_real(grid, column, row, **f, format);
        else put_grid_cell_double(grid, column, row, x, format);
        break;
      }
    }
  }
}

// Writes straight into the bound variables and checks no range. Run arguments_accepted afterwards,
// and keep a copy beforehand if the old values must survive a refusal.
void take_arguments(const std::vector<bound_argument>& arguments) {
  for (const bound_argument& a : arguments) {
    const dialog_place& place = a.declared.place;
    switch (place.kind) {
      case dialog_place_kind::kNone:
        break;
      case dialog_place_kind::kCheckBox:
        assign(a.value, get_check_box(place.id) ? 1.0 : 0.0);
        break;
      case dialog_place_kind::kChoice:
        // Undoes the shift made when the list was shown: with first_value 0, option 3 gives back 3
        // - 1 + 0 = 2.
        assign(a.value, get_choice_selected(place.id) - 1 + place.first_value);
        break;
      case dialog_place_kind::kGridCheckBox:
        assign(a.value, get_grid_cell_check_box(place.id, place.column, place.row) ? 1.0 : 0.0);
        break;
      case dialog_place_kind::kField:
        if (auto* i = std::get_if<int*>(&a.value)) **i = get_field_integer(place.id);
        else if (auto* f = std::get_if<float*>(&a.value)) **f = get_field_real(place.id);
        else *std::get<double*>(a.value) = get_field_double(place.id);
        break;
      case dialog_place_kind::kGridCell: {
        const auto [grid, row, column] = std::tuple{place.id, place.row, place.column};
        if (auto* i = std::get_if<int*>(&a.value)) **i = get_grid_cell_integer(grid, column, row);
        else if (auto* f = std::get_if<float*>(&a.value)) **f = get_grid_cell_real(grid, column, row);
        else *std::get<double*>(a.value) = get_grid_cell_double(grid, column, row);
        break;
      }
    }
  }
}

// Stops at the first value out of range, so the user gets one box even if several values are
// wrong. The variables are left as they are, the refused value included.
bool arguments_accepted(const command_heading& heading, const std::vector<bound_argument>& arguments) {
  for (const bound_argument& a : arguments) {
    const double x = value_of(a.value);
    if (holds(a.declared, x)) continue;
    const std::string word = a.declared.kind == argument_kind::kInteger ? INTEGER_TO_TEXT(static_cast<int>(x))
                                                                         : DOUBLE_TO_TEXT(x);
    // Names the effective range, the same one that holds has just applied, so a loaded-set
    // argument is refused with the current count as its upper limit.
    const std::string text = out_of_range_text(effective_range(a.declared), trim(word));
    WRITE_LOG_LINE(std::string(heading.keyword) + " refused: " + text + ".");
    message_box(kButtonsOk, kIconExclamation, text + ".\rNothing was calculated.", "Please select new parameters.");
    // From a command file the refused value is one of its argument lines.
    if (command_file_depth() > 0)
      fail_step(std::string(heading.keyword) + " refused: " + text +
                    ". The command file ends here rather than go on without its calculation.",
                step_end::kRunEnds);
    else
      fail_step(std::string(heading.keyword) + " refused: " + text + ".");
    return false;
  }
  return true;
}

// Walks the arguments in the order of their lines, which must be the order in which argument_lines
// wrote them. Each range was fixed when the argument was bound, so arguments whose limits depend
// on earlier lines must be bound after those lines are read, as the table form of replay_arguments
// does for repeated rows.
void read_argument_lines(replayed_arguments& lines, const std::vector<bound_argument>& arguments, bool at_once) {
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    const argument_declaration& declared = arguments[k].declared;
    const field_range range = replayed_range(declared);
    // The first field of a shared line carries no mark of its own, so the next argument is looked
    // at too. For A, B on A's line, then C: A and B share a line and C has its own.
    const bool shares_line = declared.same_line || (k + 1 < arguments.size() && arguments[k + 1].declared.same_line);
    // Moves on once for a shared line, at its first field. Done at a later field as well, it would
    // skip the rest of the line.
    if (shares_line && !declared.same_line) lines.next_line();
    if (shares_line && declared.kind == argument_kind::kLogical) {
      // Needs an argument bound to an int; std::get throws for a variable of another type.
      lines.take_logical(*std::get<int*>(arguments[k].value));
      continue;
    }
    std::visit(
        [&](auto* v) {
          // The variable's present value goes in with the range, so that "<default>" has a value
          // to keep.
          const auto x = shares_line ? lines.take_field(*v, range) : lines.take(*v, range);
          if (at_once) *v = x;
        },
        arguments[k].value);
  }
}

bool replay_arguments(const command_heading& heading, const std::vector<bound_argument>& arguments,
                      std::string* refusal, std::function<std::string()> source) {
  replayed_arguments lines(std::string(heading.keyword), heading.accepts_default, std::move(source));
  // With at_once false this call assigns no number it reads, so the caller's variables hold their
  // old values until accept decides on all the lines together.
  read_argument_lines(lines, arguments, false);
  if (refusal != nullptr) *refusal = lines.refusal();
  return lines.accept();
}

namespace {

// The texts of the arguments, those of one line joined: by a blank and the
// line trimmed, or in fixed columns with its trailing blanks removed.
std::vector<std::string> joined_lines(bool fixed_columns, const std::vector<const argument_declaration*>& declared,
                                      const std::vector<std::string>& texts) {
  // The two lists run in parallel: texts[k] belongs to declared[k]. The texts "1.5", "T" on the
  // same line and "3" give the lines "1.5 T" and "3".
  std::vector<std::string> lines;
  bool several = false;
  // Completes the last line, so it may run only when there is one. A line with a single field
  // keeps its blanks unless the columns are fixed.
  const auto finish = [&] {
    // Leading blanks stay, because they hold the first field in its columns.
    if (fixed_columns) lines.back() = trim_right(lines.back());
    else if (several) lines.back() = trim(lines.back());
  };
  for (std::size_t k = 0; k < texts.size(); ++k) {
    // A field marked for the same line starts a new one if nothing stands before it, as happens
    // when the argument ahead of it is recorded elsewhere and was left out.
    if (declared[k]->same_line && !lines.empty()) {
      lines.back() += (fixed_columns ? "" : " ") + texts[k];
      several = true;
      continue;
    }
    // The finished line must be trimmed before the flag is reset, since the flag still describes
    // that line.
    if (!lines.empty()) finish();
    several = false;
    lines.push_back(texts[k]);
  }
  if (!lines.empty()) finish();
  return lines;
}

}  // namespace

std::vector<std::string> argument_lines(const command_heading& heading, const std::vector<bound_argument>& arguments) {
  std::vector<const argument_declaration*> declared;
  std::vector<std::string> texts;
  for (const bound_argument& a : arguments) {
    if (!a.declared.recorded) continue;
    declared.push_back(&a.declared);
    // The note is added with nothing between, so it has to bring its own separating blank. On a
    // shared line it stands directly after its own field, ahead of the fields that follow.
    texts.push_back(recorded_text(a.declared, value_of(a.value)) + a.note);
  }
  return joined_lines(heading.fixed_columns, declared, texts);
}

// For callers that have declarations and numbers but no variables. There must be at least as many
// values as arguments, since the index is not checked. No argument is left out and no notes are
// added.
std::vector<std::string> argument_lines(const command_heading& heading,
                                        const std::vector<argument_declaration>& arguments,
                                        const std::vector<double>& values) {
  std::vector<const argument_declaration*> declared;
  std::vector<std::string> texts;
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    declared.push_back(&arguments[k]);
    texts.push_back(recorded_text(arguments[k], values[k]));
  }
  return joined_lines(heading.fixed_columns, declared, texts);
}

// Writes the lines in the form that read_argument_lines expects, so the two must change together.
void record_arguments(const command_heading& heading, const std::vector<bound_argument>& arguments) {
  record_command(std::string(heading.keyword), argument_lines(heading, arguments));
}

bool read_command_defaults(const command_heading& heading, const std::vector<bound_argument>& arguments,
                           std::string* header) {
  int count = 0;
  // The highest place tells how many numbers the file must give. Places 1, 2 and 4 ask for four
  // numbers, and the third is read but not used.
  for (const bound_argument& a : arguments) count = std::max(count, a.declared.defaults_place);
  std::vector<double> values;
  const std::string name(heading.defaults_name);
  // A command with no saved argument stops at the count and does not touch a file.
  if (count == 0 || !read_defaults_numbers(name, count, values, header)) return false;
  for (const bound_argument& a : arguments) {
    const int place = a.declared.defaults_place;
    if (place == 0) continue;
    const double x = values[static_cast<std::size_t>(place - 1)];
    // This loop only checks, and the next one assigns. Joined into one, a bad third value would
    // leave the first two already changed.
    if (!holds(a.declared, x)) {
      WRITE_LOG_LINE(defaults_file_name(name) + " is not used: " +
                     out_of_range_text(effective_range(a.declared), trim(DOUBLE_TO_TEXT(x))) + ".");
      return false;
    }
  }
  for (const bound_argument& a : arguments) {
    const int place = a.declared.defaults_place;
    // The cast inside assign drops no fraction for an integer argument, because holds has refused
    // such values above.
    if (place != 0) assign(a.value, values[static_cast<std::size_t>(place - 1)]);
  }
  return true;
}

bool write_command_defaults(const command_heading& heading, const std::vector<bound_argument>& arguments,
                            const std::string& header) {
  std::vector<const bound_argument*> saved;
  for (const bound_argument& a : arguments) {
    if (a.declared.defaults_place != 0) saved.push_back(&a);
  }
  // The file holds values without their places, so their order is all that tells a reader which is
  // which. Places numbered from 1 without gaps therefore read back to the same arguments.
  std::sort(saved.begin(), saved.end(), [](const bound_argument* x, const bound_argument* y) {
    return x->declared.defaults_place < y->declared.defaults_place;
  });
  std::vector<std::string> lines;
  if (!header.empty()) lines.push_back(header);
  std::string one_line;
  for (const bound_argument* a : saved) {
    const argument_declaration& d = a->declared;
    const double x = value_of(a->value);
    // Without a format of its own the value is written as recorded, with extra digits where they
    // are needed. A defaults format is applied as it stands, with no test that the value reads
    // back the same.
    const std::string text = d.defaults_format.empty() ? recorded_text(d, x) : formatted(d.defaults_format, d.kind, x);
    if (heading.defaults_on_one_line) {
      // Each value brings a blank before it, so the line begins with one.
      one_line += " " + text;
    } else {
      lines.push_back(text);
    }
  }
  if (heading.defaults_on_one_line) lines.push_back(one_line);
  return write_defaults_file(std::string(heading.defaults_name), lines);
}

// The first declaration of a keyword stays and a later one is dropped, so installing a driver
// again adds no second entry. The keyword is a view, not a copy, so its text must live as long as
// the list.
void declare_analysis_command(int algorithm_row, command_declaration command) {
  // The row given here replaces the 0 that a table's declaration() fills in, because a table does
  // not know the row it will run on.
  command.algorithm_row = algorithm_row;
  std::vector<command_declaration>& declared = declared_commands();
  const auto same = std::find_if(declared.begin(), declared.end(), [&](const command_declaration& c) {
    return c.heading.keyword == command.heading.keyword;
  });
  if (same == declared.end()) declared.push_back(command);
}

// Gives the list itself, not a copy. A later declaration may move its elements, so do not keep
// pointers or iterators into it across declare_analysis_command.
const std::vector<command_declaration>& declared_analysis_commands() { return declared_commands(); }

}  // namespace tervalix
