// Fuzz target of the workbook converter's argument file, from both sides.
//
// The program's side: the input is a workbook name, filled into
// the argument file as CONVERT_WORKBOOK fills it (line_filler). Whenever the
// filler takes the name, the file must read back, split as the converter
// splits it (at line feeds alone, a carriage return before one dropped), as
// exactly its four lines with the name whole on the second.
//
// The converter's side: the whole input is an argument file (every '/' and
// every byte past ASCII made a '_', so that every name lies in the scratch
// folder the converter runs in, spelled as the converter reads it), which
// system/xls_csv.py reads beside a workbook, a victim file and a link to it;
// when the input's last byte is odd, files are first planted at the names
// its first and third lines give. The converter must end with status 0, 1 or
// 2 (no Python traceback), leave every file that was there as it was (none
// written through, replaced or removed), and create no file but those its
// lines name.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "fuzz_support.h"
#include "numeric_text/line_filler.h"
#include "support/measured_child.h"

namespace {

namespace fs = std::filesystem;

// The lines as the converter reads them: to each line feed, one carriage
// return before it dropped.
std::vector<std::string> converter_lines(std::string_view text) {
  std::vector<std::string> lines = tervalix::fuzzing::lines_of(text);
  for (std::string& line : lines)
    if (!line.empty() && line.back() == '\r') line.pop_back();
  return lines;
}

std::string stripped(const std::string& name) {
  const std::size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

void check_filler(std::string_view input) {
  const std::string name(input);
  tervalix::line_filler arguments("the workbook converter's argument file");
  arguments.add("/r/temp/RESULT.txt", "the result file");
  arguments.add(name, "the workbook");
  arguments.add("/r/temp/TEXT.csv", "the text file");
  arguments.add("33554432", "the most bytes of text");
  if (arguments.refused()) {
    if (tervalix::unsafe_line_character(name) == std::string::npos) std::abort();
    return;
  }
  const std::vector<std::string> lines = converter_lines(arguments.text());
  if (lines.size() != 4 || lines[1] != name || lines[0] != "/r/temp/RESULT.txt" || lines[2] != "/r/temp/TEXT.csv")
    std::abort();
}

// The files of the folder (not followed) and their texts.
std::map<std::string, std::string> files_of(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_symlink()) {
      files[name] = "link to " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      files[name] = std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    } else {
      files[name] = "not a file";
    }
  }
  return files;
}

void check_converter(std::string input) {
  // Every name in the folder, and each byte a character as Python reads it.
  for (char& c : input)
    if (c == '/' || static_cast<unsigned char>(c) >= 0x80) c = '_';
  const std::string folder = tervalix::fuzzing::scratch_folder() + "run/";
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  fs::create_directories(folder);
  tervalix::fuzzing::write_file(folder + "arguments.txt", input);
  fs::copy_file(TERVALIX_FUZZ_WORKBOOK, folder + "book.xlsx");
  tervalix::fuzzing::write_file(folder + "victim.txt", "the user's own file\n");
  fs::create_symlink(folder + "victim.txt", folder + "link.csv");
  const std::vector<std::string> lines = converter_lines(input);
  std::vector<std::string> named;  // the files the converter may create
  for (std::size_t i : {0u, 2u})
    if (i < lines.size()) named.push_back(stripped(lines[i]));
  if (!input.empty() && (static_cast<unsigned char>(input.back()) & 1) != 0) {
    for (const std::string& name : named)
      if (!name.empty() && name.find('\0') == std::string::npos && name != "." && name != ".." &&
          !fs::exists(fs::symlink_status(folder + name)))
        tervalix::fuzzing::write_file(folder + name, "planted\n");
  }
  const std::map<std::string, std::string> before = files_of(folder);
  tervalix::testing_support::child_limits limits;
  limits.address_space_bytes = 1L << 30;
  limits.cpu_seconds = 60;
  // Its standard error goes beside the folder: a traceback shows there.
  const std::string errors = tervalix::fuzzing::scratch_folder() + "errors.txt";
  const tervalix::testing_support::child_outcome outcome = tervalix::testing_support::run_program_measured(
      {"/bin/sh", "-c", "exec /usr/bin/python3 \"$0\" arguments.txt 2>\"$1\"", TERVALIX_WORKBOOK_CONVERTER, errors},
      folder, limits);
  if (!outcome.exited || outcome.exit_code < 0 || outcome.exit_code > 2) std::abort();
  std::ifstream error_text(errors, std::ios::binary);
  const std::string said((std::istreambuf_iterator<char>(error_text)), std::istreambuf_iterator<char>());
  if (said.find("Traceback") != std::string::npos) std::abort();
  const std::map<std::string, std::string> after = files_of(folder);
  for (const auto& [name, text] : before) {
    const auto found = after.find(name);
    if (found == after.end() || found->second != text) std::abort();
  }
  for (const auto& [name, text] : after) {
    if (before.count(name) != 0 || name == "peak_kb.txt") continue;  // GNU time's report of the peak
    bool allowed = false;
    for (const std::string& wanted : named) allowed = allowed || wanted == name;
    if (!allowed) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check_filler(input);
  check_converter(std::string(input));
  return 0;
}
