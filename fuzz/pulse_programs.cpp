// Fuzz target of the pulse programs' reading of their command and data files
// (pulse, pulse2 and pulse4 run in-process). The input's first line names the
// program ("pulse2", "pulse4", else pulse); the lines after it are the command
// file's values, set between the file names where the program expects them,
// and after a line "%%%%" comes the pulse data file, of which the header and
// the first twelve samples are kept: the fit's cost grows fast with the
// series, and a run of a longer one takes seconds here without reading more.
// The outputs go to the scratch folder, which is the working folder of the
// run.
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "fuzz_support.h"

int pulse_main(int argc, char** argv);
int pulse2_main(int argc, char** argv);
int pulse4_main(int argc, char** argv);

namespace {

constexpr long kSamplesKept = 12;

// The command file: the file names in the program's places around the values.
std::string command_file(const std::string& program, const std::vector<std::string>& values) {
  const std::string& f = tervalix::fuzzing::scratch_folder();
  std::vector<std::string> lines{f + "pulse.dat", f + "pulse.lst"};
  if (program == "pulse4") {
    const std::size_t before = std::min<std::size_t>(values.size() - 1, 7);
    lines.insert(lines.end(), values.begin() + 1, values.begin() + 1 + static_cast<std::ptrdiff_t>(before));
    lines.insert(lines.end(), {f + "pulse.o1", f + "pulse.bst"});
    lines.insert(lines.end(), values.begin() + 1 + static_cast<std::ptrdiff_t>(before), values.end());
  } else {
    lines.insert(lines.end(), {f + "pulse.o1", f + "pulse.bst"});
    if (program != "pulse2") lines.push_back(f + "pulse.o8");
    lines.insert(lines.end(), values.begin() + 1, values.end());
  }
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tervalix;
  const std::vector<std::string> texts = fuzzing::split_input(data, size, "%%%%");
  std::vector<std::string> values = fuzzing::lines_of(texts[0]);
  if (values.empty()) values.emplace_back();
  std::string program = values[0];
  if (!program.empty() && program.back() == '\r') program.pop_back();
  const std::string& folder = fuzzing::scratch_folder();
  fuzzing::write_file(folder + "pulse.cmd", command_file(program, values));
  std::string series;
  if (texts.size() > 1)
    for (const std::string& line : fuzzing::lines_of(texts[1]))
      if (std::count(series.begin(), series.end(), '\n') <= kSamplesKept) series += line + "\n";
  fuzzing::write_file(folder + "pulse.dat", series);
  char here[PATH_MAX];
  if (!getcwd(here, sizeof here) || chdir(folder.c_str()) != 0) return 0;
  std::string name = program, path = folder + "pulse.cmd";
  char* arguments[] = {name.data(), path.data(), nullptr};
  if (program == "pulse4") pulse4_main(2, arguments);
  else if (program == "pulse2") pulse2_main(2, arguments);
  else pulse_main(2, arguments);
  if (chdir(here) != 0) return 0;
  return 0;
}
