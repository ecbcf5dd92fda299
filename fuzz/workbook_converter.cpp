// Fuzz target of the workbook converter (system/xls_csv.py): the input is an
// .xlsx workbook; its seeds, stored unpacked so that changes reach the XML,
// hold shared strings (runs, phonetic readings) and inline strings of many
// pieces, and a regression input names a long shared string a thousand
// times. Each run converts it as the program does, in a process of its own
// under a limit of its address space, and fails when the converter ends
// other than with its verdict ("OK" or "ERROR: ..."), grows past a peak that
// no workbook of at most a megabyte needs, or leaves more text than a
// conversion may write.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_support.h"
#include "support/measured_child.h"

namespace {

// The converter's own start (Python and its libraries) takes some 50 MB.
constexpr long kPeakLimitKb = 256 * 1024;
// The most text a conversion may write (as much as a read takes in).
constexpr std::uintmax_t kMostTextBytes = 32u << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tervalix;
  const std::string folder = fuzzing::scratch_folder();
  fuzzing::write_file(folder + "book.xlsx", std::string_view(reinterpret_cast<const char*>(data), size));
  fuzzing::write_file(folder + "arguments.txt",
                      folder + "result.txt\n" + folder + "book.xlsx\n" + folder + "book.csv\n");
  std::filesystem::remove(folder + "result.txt");
  testing_support::child_limits limits;
  limits.address_space_bytes = 1L << 30;
  limits.cpu_seconds = 60;
  const testing_support::child_outcome outcome = testing_support::run_program_measured(
      {"/usr/bin/python3", TERVALIX_WORKBOOK_CONVERTER, "arguments.txt"}, folder, limits);
  std::string result;
  std::getline(std::ifstream(folder + "result.txt"), result);
  const bool verdict = result == "OK" || result.starts_with("ERROR: ");
  std::error_code missing;
  const std::uintmax_t written = std::filesystem::file_size(folder + "book.csv", missing);
  if (!outcome.exited || outcome.exit_code != 0 || !verdict || outcome.peak_growth_kb > kPeakLimitKb ||
      (!missing && written > kMostTextBytes))
    std::abort();
  return 0;
}
