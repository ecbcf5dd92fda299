// File-name field expansion of the batch job queue. Every placeholder form
// names a part of a field (drive, path, name, extension) computed by plain
// text rules, never by asking the file system. The spelled-out forms all end
// in "%<digit>", so the plain "%" form is tried last for each field.
#include "shell/file_name_fields.h"

#include <optional>
#include <string_view>

#include "numeric_text/text_utils.h"
#include "shell/command_interpreter.h"

namespace tervalix {

namespace {

constexpr std::size_t kLineLength = 1024;

// The field without a leading drive ("C:"), left-adjusted.
std::string without_drive(const std::string& field) {
  if (field.size() >= 2 && field[1] == ':') return left_adjusted(std::string_view(field).substr(2));
  return field;
}

// The text without everything from its last point on.
std::string without_extension(const std::string& text) {
  const auto point = text.rfind('.');
  return point == std::string::npos ? text : text.substr(0, point);
}

// The text up to and including its last separator; "" when it has none.
std::string folder_part(const std::string& text, char separator) {
  const auto last = text.rfind(separator);
  return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

struct placeholder_form {
  const char* form;
  std::string (*value)(const std::string& field, char separator);
};

std::string whole(const std::string& field, char) { return field; }
std::string drive_and_path_and_name(const std::string& field, char) { return without_extension(field); }
std::string drive_and_path(const std::string& field, char separator) {
  return folder_part(without_extension(field), separator);
}
std::string drive(const std::string& field, char) {
  return field.size() >= 2 && field[1] == ':' ? field.substr(0, 2) : std::string();
}
std::string path(const std::string& field, char separator) { return folder_part(without_drive(field), separator); }
std::string name_and_extension(const std::string& field, char separator) {
  const std::string rest = without_drive(field);
  const auto last = rest.rfind(separator);
  return last == std::string::npos ? rest : left_adjusted(std::string_view(rest).substr(last + 1));
}
std::string name(const std::string& field, char separator) {
  return without_extension(name_and_extension(field, separator));
}
std::string extension(const std::string& field, char) {
  const auto point = field.rfind('.');
  return point == std::string::npos ? std::string() : left_adjusted(std::string_view(field).substr(point));
}

// The forms in the order they are tried for each field.
const placeholder_form kForms[] = {
    {"%~dpnx", whole},   {"%~dpn", drive_and_path_and_name}, {"%~dp", drive_and_path}, {"%~d", drive},
    {"%drive%", drive},  {"%~p", path},                      {"%path%", path},         {"%~nx", name_and_extension},
    {"%~n", name},       {"%name%", name},                   {"%~x", extension},       {"%extension%", extension},
    {"%", whole},
};

std::size_t find_no_case(const std::string& text, const std::string& pattern, std::size_t from) {
  if (from > text.size()) return std::string::npos;
  const int at = index_no_case(std::string_view(text).substr(from), pattern);
  return at == 0 ? std::string::npos : from + static_cast<std::size_t>(at) - 1;
}

// How a value is written at a place of the line; nothing when it cannot be.
using value_writer = std::optional<std::string> (*)(const std::string& line, std::size_t at, const std::string& value);

std::optional<std::string> as_it_stands(const std::string&, std::size_t, const std::string& value) { return value; }

// Replaces every occurrence of placeholder, found without regard to case, by
// value as write puts it there. The search goes on after the inserted text,
// so a value holding the placeholder itself is not expanded again. False,
// with refused set to the value, when write refuses a place.
bool replace_placeholder(std::string& line, const std::string& placeholder, const std::string& value,
                         value_writer write, std::string& refused) {
  for (std::size_t at = find_no_case(line, placeholder, 0); at != std::string::npos;
       at = find_no_case(line, placeholder, at)) {
    const std::optional<std::string> text = write(line, at, value);
    if (!text) {
      refused = value;
      return false;
    }
    line = trim_right(line.substr(0, at) + *text + line.substr(at + placeholder.size()));
    if (line.size() > kLineLength) line.resize(kLineLength);
    at += text->size();
  }
  return true;
}

bool expand_fields(std::string& line, const parameter_fields& fields, char separator, value_writer write,
                   std::string& refused) {
  line = trim_right(line);
  if (line.size() > kLineLength) line.resize(kLineLength);
  for (int number = 1; number <= kParameterFieldCount; ++number) {
    if (line.find('%') == std::string::npos) return true;
    const std::string field = trim_right(fields[number - 1]);
    if (field.empty() || field[0] == ' ') return true;
    for (const placeholder_form& form : kForms) {
      const std::string placeholder = form.form + std::to_string(number);
      if (line.find(placeholder) == std::string::npos) continue;
      if (!replace_placeholder(line, placeholder, trim_right(form.value(field, separator)), write, refused))
        return false;
    }
  }
  return true;
}

}  // namespace

parameter_fields parse_parameter_fields(const std::string& line) {
  parameter_fields fields;
  std::string rest = line;
  for (std::string& field : fields) {
    rest = left_adjusted(rest);
    if (rest.empty()) break;
    if (rest[0] == '"') {
      const auto closing = rest.find('"', 1);
      if (closing == std::string::npos) {
        rest.erase(0, 1);
        continue;
      }
      field = trim(std::string_view(rest).substr(1, closing - 1));
      rest.erase(0, closing + 1);
    } else {
      const auto blank = rest.find(' ');
      field = rest.substr(0, blank);
      rest = blank == std::string::npos ? std::string() : rest.substr(blank + 1);
    }
  }
  return fields;
}

void EXPAND_FILE_NAME_FIELDS(std::string& line, const parameter_fields& fields, char separator) {
  std::string never_refused;
  expand_fields(line, fields, separator, as_it_stands, never_refused);
}

bool expand_file_name_fields_for_shell(std::string& line, const parameter_fields& fields, char separator,
                                       std::string& refused) {
  std::string expanded = line;
  if (!expand_fields(expanded, fields, separator, shell_text_at, refused)) return false;
  line = expanded;
  return true;
}

}  // namespace tervalix
