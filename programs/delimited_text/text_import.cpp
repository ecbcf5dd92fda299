// text_import: a Tervalix import converter for delimited text columns.
// Answers (their defaults when missing): the text file; the separator
// (0 find it, 1 comma, 2 semicolon, 3 TAB); the number of header lines; the
// columns of the sample times, the concentrations, the uncertainties (0 none)
// and the replicate counts (0 none); the uncertainty of every sample when no
// column gives it. With semicolons a decimal comma is read as a point. The
// output is a native mode data file, one line per sample.
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "converter_files.h"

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

std::vector<std::string> split(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false;
  for (char c : line) {
    if (c == '"')
      quoted = !quoted;
    else if (c == separator && !quoted) {
      fields.push_back(field);
      field.clear();
    } else {
      field += c;
    }
  }
  fields.push_back(field);
  for (std::string& f : fields) {
    f.erase(0, f.find_first_not_of(" \t"));
    f.erase(f.find_last_not_of(" \t") + 1);
  }
  return fields;
}

// The field of a column (from 1) when it holds one number, as written.
bool number_field(const std::vector<std::string>& fields, int column, bool decimal_comma, std::string& text) {
  if (column < 1 || column > static_cast<int>(fields.size())) return false;
  text = fields[column - 1];
  if (decimal_comma)
    for (char& c : text)
      if (c == ',') c = '.';
  if (text.empty()) return false;
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  return *end == '\0';
}

std::string describe(int line_number, const std::string& what, int column) {
  return "line " + std::to_string(line_number) + ": column " + std::to_string(column) + " holds no " + what;
}

// Converts the text lines into native data lines; an empty text on success,
// else what is wrong.
std::string convert(const std::vector<std::string>& lines, const column_choice& choice, std::string& native,
                    int& samples) {
  char separator = delimited_text::separator_of(choice.separator_code);
  bool separator_known = choice.separator_code != 0;
  for (std::size_t i = static_cast<std::size_t>(std::max(choice.header_lines, 0)); i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.find_first_not_of(" \t,;") == std::string::npos) continue;
    if (!separator_known) {
      separator = find_separator(line);
      separator_known = true;
    }
    const std::vector<std::string> fields = split(line, separator);
    const bool decimal_comma = separator == ';';
    const int line_number = static_cast<int>(i) + 1;
    std::string time, concentration, uncertainty = choice.default_uncertainty, replicates = "1";
    if (!number_field(fields, choice.time_column, decimal_comma, time))
      return describe(line_number, "sample time", choice.time_column);
    if (!number_field(fields, choice.concentration_column, decimal_comma, concentration))
      return describe(line_number, "concentration", choice.concentration_column);
    if (choice.uncertainty_column > 0 && !number_field(fields, choice.uncertainty_column, decimal_comma, uncertainty))
      return describe(line_number, "uncertainty", choice.uncertainty_column);
    if (choice.replicates_column > 0 && !number_field(fields, choice.replicates_column, decimal_comma, replicates))
      return describe(line_number, "replicate count", choice.replicates_column);
    native += concentration + " " + uncertainty + " " + time + " " + replicates + " -1.E35 -1.E35 -1.E35\n";
    ++samples;
  }
  return samples == 0 ? std::string("the file holds no data lines") : std::string();
}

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
    // one finite number and nothing else (a second word would become the time).
    std::istringstream text(p.answers[7]);
    double value = 0;
    if (!(text >> value) || !(value > 0) || !std::isfinite(value) || !(text >> std::ws).eof())
      return fail(p, "the uncertainty must be a number above 0");
    choice.default_uncertainty = p.answers[7];
    choice.default_uncertainty.erase(0, choice.default_uncertainty.find_first_not_of(' '));
  }
  if (input.empty()) return fail(p, "no text file was named");
  bool ok = false;
  const std::vector<std::string> lines = delimited_text::read_lines(input, ok);
  if (!ok) return fail(p, "cannot open " + input);
  std::string native = "; converted from delimited text columns\n";
  int samples = 0;
  const std::string problem = convert(lines, choice, native, samples);
  if (!problem.empty()) return fail(p, input + ", " + problem);
  if (!delimited_text::write_whole_file(p.data_file, native)) return fail(p, "cannot write " + p.data_file);
  delimited_text::write_status(p.status_file, "Converted " + std::to_string(samples) + " samples.");
  return 0;
}
