// text_import: a Tervalix import converter for delimited text columns.
// Answers (their defaults when missing): the text file; the separator
// (0 find it, 1 comma, 2 semicolon, 3 TAB); the number of header lines; the
// columns of the sample times, the concentrations, the uncertainties (0 none)
// and the replicate counts (0 none); the uncertainty of every sample when no
// column gives it. With semicolons a decimal comma is read as a point. The
// output is a native mode data file, one line per sample. A line is split
// only up to the last column chosen, and a line longer than kLongestLine is
// refused, naming it.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "converter_files.h"
#include "numeric_text/number_reader.h"
#include "numeric_text/text_utils.h"

namespace {

using delimited_text::fail;
using delimited_text::parameters;

struct column_choice {
  int separator_code = 0;
  int header_lines = 1;
  int time_column = 1, concentration_column = 2, uncertainty_column = 3, replicates_column = 0;
  std::string default_uncertainty = "1";
};

char find_separator(const std::string& line) {
  if (line.find('\t') != std::string::npos) return '\t';
  if (line.find(';') != std::string::npos) return ';';
  return ',';
}

// The first `wanted` fields of the line between separators outside quotes
// (fewer when the line has fewer), without the quotes and the blanks and
// TABs around them: the fields past the last column chosen are never taken.
// The strings of `fields` are used again from line to line; each field is
// taken a stretch at a time, the text between two quotes or separators.
void split(const std::string& line, char separator, std::size_t wanted, std::vector<std::string>& fields) {
  std::size_t count = 0;
  const auto next_field = [&fields, &count]() -> std::string& {
    if (count == fields.size()) fields.emplace_back();
    std::string& field = fields[count++];
    field.clear();
    return field;
  };
  // The next quote, or outside quotes the next quote or separator (a look
  // at each character: find_first_of would search the stops for each).
  const auto next_stop = [&line, separator](std::size_t at, bool quoted) {
    if (quoted) return line.find('"', at);
    for (; at < line.size(); ++at)
      if (line[at] == '"' || line[at] == separator) return at;
    return std::string::npos;
  };
  std::string* field = &next_field();
  bool quoted = false;
  for (std::size_t at = 0;;) {
    const std::size_t stop = next_stop(at, quoted);
    field->append(line, at, stop == std::string::npos ? std::string::npos : stop - at);
    if (stop == std::string::npos) break;
    if (line[stop] == '"')
      quoted = !quoted;
    else if (count == wanted)
      break;
    else
      field = &next_field();
    at = stop + 1;
  }
  fields.resize(count);
  for (std::string& f : fields) {
    f.erase(f.find_last_not_of(" \t") + 1);
    f.erase(0, f.find_first_not_of(" \t"));
  }
}

// Whether the word is one the native reader takes for the field: a sample's
// real value (or NaN, the missing value), or a replicate count.
bool sample_word(const std::string& word) {
  float value = 0;
  return tervalix::sample_value_from_word(word, value) || tervalix::equal_no_case(word, "NaN");
}

bool count_word(const std::string& word) {
  int value = 0;
  return tervalix::integer_from_word(word, value);
}

// The field of a column (from 1) when it holds one word that the native
// reader takes for the field (is_word), as written.
bool number_field(const std::vector<std::string>& fields, int column, bool decimal_comma,
                  bool (*is_word)(const std::string&), std::string& text) {
  if (column < 1 || column > static_cast<int>(fields.size())) return false;
  text = fields[column - 1];
  if (decimal_comma)
    for (char& c : text)
      if (c == ',') c = '.';
  return is_word(text);
}

std::string describe(int line_number, const std::string& what, int column) {
  return "line " + std::to_string(line_number) + ": column " + std::to_string(column) + " holds no " + what;
}

// Converts the text lines into native data lines written to `native`, one
// line at a time.
class converter {
 public:
  converter(const column_choice& choice, delimited_text::new_file& native)
      : choice_(choice), native_(native), separator_(delimited_text::separator_of(choice.separator_code)),
        separator_known_(choice.separator_code != 0) {}

  // Converts the line numbered line_number (from 1); false at the first
  // line that can't be converted.
  bool take(const std::string& line, int line_number) {
    if (line.size() > delimited_text::kLongestLine) {
      problem_ = "line " + std::to_string(line_number) + " is longer than " +
                 std::to_string(delimited_text::kLongestLine) + " characters";
      return false;
    }
    if (line_number <= choice_.header_lines || line.find_first_not_of(" \t,;") == std::string::npos) return true;
    if (!separator_known_) {
      separator_ = find_separator(line);
      separator_known_ = true;
    }
    split(line, separator_, last_column(), fields_);
    const bool decimal_comma = separator_ == ';';
    uncertainty_ = choice_.default_uncertainty;
    replicates_ = "1";
    if (!number_field(fields_, choice_.time_column, decimal_comma, sample_word, time_))
      return refuse(line_number, "sample time", choice_.time_column);
    if (!number_field(fields_, choice_.concentration_column, decimal_comma, sample_word, concentration_))
      return refuse(line_number, "concentration", choice_.concentration_column);
    if (choice_.uncertainty_column > 0 &&
        !number_field(fields_, choice_.uncertainty_column, decimal_comma, sample_word, uncertainty_))
      return refuse(line_number, "uncertainty", choice_.uncertainty_column);
    if (choice_.replicates_column > 0 &&
        !number_field(fields_, choice_.replicates_column, decimal_comma, count_word, replicates_))
      return refuse(line_number, "replicate count", choice_.replicates_column);
    line_.assign(concentration_).append(1, ' ').append(uncertainty_).append(1, ' ').append(time_);
    line_.append(1, ' ').append(replicates_).append(" -1.E35 -1.E35 -1.E35\n");
    native_.append(line_);
    ++samples_;
    return true;
  }

  // What is wrong with the text once every line was taken, or an empty text.
  std::string problem() const {
    if (!problem_.empty()) return problem_;
    return samples_ == 0 ? std::string("the file holds no data lines") : std::string();
  }
  int samples() const { return samples_; }

 private:
  // The last column chosen: no field past it is split off.
  std::size_t last_column() const {
    const int last = std::max({choice_.time_column, choice_.concentration_column, choice_.uncertainty_column,
                               choice_.replicates_column, 1});
    return static_cast<std::size_t>(last);
  }

  bool refuse(int line_number, const std::string& what, int column) {
    problem_ = describe(line_number, what, column);
    return false;
  }

  const column_choice& choice_;
  delimited_text::new_file& native_;
  char separator_;
  bool separator_known_;
  std::vector<std::string> fields_;
  std::string time_, concentration_, uncertainty_, replicates_, line_;
  std::string problem_;
  int samples_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  parameters p;
  if (argc != 2 || !delimited_text::read_parameters(argv[1], p)) return 2;
  const std::string input = delimited_text::file_answer(p, 0);
  column_choice choice;
  const std::string wrong_answer = delimited_text::read_integer_answers(
      p, 1,
      {&choice.separator_code, &choice.header_lines, &choice.time_column, &choice.concentration_column,
       &choice.uncertainty_column, &choice.replicates_column});
  if (!wrong_answer.empty()) return fail(p, wrong_answer);
  if (p.answers.size() > 7) {
    // The answer is written into every data line as it stands, so it must be
    // one finite number, as the native reader reads it, and nothing else (a
    // second word would become the time).
    choice.default_uncertainty = tervalix::trim(p.answers[7]);
    float value = 0;
    if (!tervalix::real_from_word(choice.default_uncertainty, value) || !(value > 0))
      return fail(p, "the uncertainty must be a number above 0");
  }
  if (input.empty()) return fail(p, "no text file was named");
  // Written as a new file while the lines are converted; the program reads
  // it only after a conversion that succeeded, and a failed one leaves none.
  delimited_text::new_file native(p.data_file);
  native.append("; converted from delimited text columns\n");
  converter conversion(choice, native);
  const auto take = [&conversion](const std::string& line, int number) { return conversion.take(line, number); };
  const bool read = native.opened() && delimited_text::for_each_line(input, take);
  const std::string problem = conversion.problem();
  const bool opened = native.opened();
  const bool written = native.close() && read && problem.empty();
  if (!written && opened) {
    // The data file this conversion created, and no other: a name that was
    // taken was never opened.
    std::error_code ignored;
    std::filesystem::remove(p.data_file, ignored);
  }
  if (!opened) return fail(p, "cannot write " + p.data_file);
  if (!read) return fail(p, "cannot open " + input);
  if (!problem.empty()) return fail(p, input + ", " + problem);
  if (!written) return fail(p, "cannot write " + p.data_file);
  delimited_text::write_status(p.status_file, "Converted " + std::to_string(conversion.samples()) + " samples.");
  return 0;
}
