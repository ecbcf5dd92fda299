// Parsing of the program options out of the saved command line (the
// arguments as one text, runs of blanks reduced to one, double quotes kept).
#include "shell/program_options.h"

#include <vector>

#include "numeric_text/text_utils.h"

namespace tervalix {

namespace {

// Positions where an argument begins: the first non-blank character and
// every non-blank character after a blank outside double quotes.
std::vector<std::size_t> argument_starts(const std::string& text) {
  std::vector<std::size_t> starts;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool word_start = text[i] != ' ' && (i == 0 || (text[i - 1] == ' ' && !quoted));
    if (word_start) starts.push_back(i);
    if (text[i] == '"') quoted = !quoted;
  }
  return starts;
}

// The position of the first argument that begins with the option; with
// whole_word the argument must end with it. npos when there is none.
std::size_t find_option(const std::string& text, const std::string& option, bool whole_word) {
  for (std::size_t at : argument_starts(text)) {
    if (!begins_with_no_case(std::string_view(text).substr(at), option)) continue;
    const std::size_t end = at + option.size();
    if (!whole_word || end >= text.size() || text[end] == ' ') return at;
  }
  return std::string::npos;
}

// "-NAME:" with the whole rest of the arguments, or "-NAME" alone (the user
// is asked). Returns false when neither form stands in the arguments.
bool find_argument_option(const std::string& text, const std::string& name, std::string& argument) {
  const std::size_t with_colon = find_option(text, name + ":", false);
  if (with_colon != std::string::npos) {
    argument = trim(text.substr(with_colon + name.size() + 1));
    return true;
  }
  argument.clear();
  return find_option(text, name, true) != std::string::npos;
}

// A quoted "-@" counts as a plain one.
std::string unquote_dash_at(std::string text) {
  const std::size_t quoted = text.find("\"-@\"");
  if (quoted != std::string::npos) text.replace(quoted, 4, "  -@");
  return text;
}

}  // namespace

program_options parse_program_options(const std::string& saved_command_line) {
  program_options options;
  const std::string& text = saved_command_line;
  std::string argument;
  if (find_argument_option(text, "-EDIT", argument)) {
    options.one_shot = one_shot_option::kEdit;
  } else if (find_option(text, "-HELP", true) != std::string::npos) {
    options.one_shot = one_shot_option::kHelp;
  } else if (find_argument_option(text, "-CD", argument)) {
    options.one_shot = one_shot_option::kChangeFolder;
  } else if (find_argument_option(text, "-PRINT", argument)) {
    options.one_shot = one_shot_option::kPrint;
  } else if (find_option(text, "-SHELL", true) == 0) {
    options.one_shot = one_shot_option::kShell;
  }
  options.one_shot_argument = argument;

  const std::string commands = unquote_dash_at(text);
  const std::size_t dash_at = find_option(commands, "-@", false);
  const std::size_t plain_at = find_option(commands, "@", false);
  options.dash_at_option = dash_at != std::string::npos;
  const std::size_t first = std::min(dash_at == std::string::npos ? dash_at : dash_at + 1, plain_at);
  if (first != std::string::npos) {
    options.command_file_option = true;
    std::string rest = commands.substr(first + 1);
    int kind = kWordNone;
    SPLIT_FIRST_WORD(rest, options.command_file, kind);
  }
  options.grf_view = index_no_case(text, "-grf_view") > 0;
  return options;
}

bool has_option_argument(const std::string& saved_command_line, const std::string& option) {
  return find_option(saved_command_line, option, true) != std::string::npos;
}

}  // namespace tervalix
