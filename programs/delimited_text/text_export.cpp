// text_export: a Tervalix export converter that writes the data set as
// delimited text columns: sample time, concentration, uncertainty and
// replicate count. Answers (their defaults when missing): the output file;
// the separator (1 comma, 2 semicolon, 3 TAB); 1 for a header line, 0 for
// none. The input is the native mode data file the program wrote. The
// output is written as the program writes its own files.
#include <sstream>
#include <string>
#include <vector>

#include "converter_files.h"
#include "platform/files.h"

namespace {

using delimited_text::fail;
using delimited_text::parameters;

// The first four values of a native data line (Y, DY, X, REPS) as written.
bool data_values(std::string line, std::vector<std::string>& values) {
  for (char& c : line)
    if (c == '\t' || c == ',') c = ' ';
  std::istringstream words(line);
  values.clear();
  for (std::string word; values.size() < 4 && words >> word;) values.push_back(word);
  return values.size() == 4;
}

}  // namespace

int main(int argc, char** argv) {
  parameters p;
  if (argc != 2 || !delimited_text::read_parameters(argv[1], p)) return 2;
  const std::string output = delimited_text::file_answer(p, 0);
  int separator_code = 1, header_line = 1;
  const std::string wrong_answer = delimited_text::read_integer_answers(p, 1, {&separator_code, &header_line});
  if (!wrong_answer.empty()) return fail(p, wrong_answer);
  const char separator = delimited_text::separator_of(separator_code);
  const bool header = header_line != 0;
  if (output.empty()) return fail(p, "no output file was named");
  std::string text;
  if (header)
    text += std::string("Time") + separator + "Concentration" + separator + "Uncertainty" + separator + "Replicates\n";
  int samples = 0;
  bool short_line = false;
  std::vector<std::string> v;
  const bool read = delimited_text::for_each_line(p.data_file, [&](const std::string& line, int) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '!' || line[first] == ';') return true;
    short_line = !data_values(line, v);
    if (short_line) return false;
    text += v[2] + separator + v[0] + separator + v[1] + separator + v[3] + "\n";
    ++samples;
    return true;
  });
  if (!read) return fail(p, "cannot open the data file " + p.data_file);
  if (short_line) return fail(p, "a data line of " + p.data_file + " holds fewer than four values");
  // Through a temporary file beside it: a file the text replaces stays whole
  // until the text is.
  if (!tervalix::write_file_atomically(output, text))
    return fail(p, "cannot write " + output + ": " + tervalix::last_write_failure());
  delimited_text::write_status(p.status_file, "Wrote " + std::to_string(samples) + " samples.");
  return 0;
}
