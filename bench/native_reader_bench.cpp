// Speed of reading native mode data files: a series of 100 000 samples read
// through the preprocessor, the reader and the data conditioner, and the same
// set written back as a native mode file and as CSV. native_reader_bench.py
// times numpy and pandas on the same work.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "data/data_store.h"
#include "data/native_reader.h"
#include "data/native_writer.h"
#include "platform/kit.h"
#include "session/floating_point.h"
#include "session/session_setup.h"

namespace tervalix {
namespace {

// A scratch session holding one data file of `count` samples taken every 10
// minutes: TAB-separated as the writer writes them, or in a mix of commas,
// TABs, blanks and missing values that the reader must normalise.
struct bench_session {
  std::filesystem::path root;
  std::string data_file;

  bench_session(int count, bool mixed_separators) {
    std::random_device device;
    root = std::filesystem::temp_directory_path() / ("tervalix_bench_" + std::to_string(device()));
    std::filesystem::create_directories(root);
    prepare_floating_point();
    start_kit_for_tests();
    start_session_in(root.string() + "/");
    data_file = (root / "series.dat").string();
    std::ofstream out(data_file);
    out << "!HANDLE = benchmark\n!ANSWER(1) = 2.5\n";
    for (int i = 0; i < count; ++i) {
      if (mixed_separators)
        out << 100 + i % 37 << ",\t" << 1 + i % 5 << ", " << 10 * i << " 2 " << (i % 3 == 0 ? "NaN" : "0.5")
            << ",,7\n";
      else
        out << 100.25 + i % 37 << '\t' << 1.5 + i % 5 << '\t' << 10 * i << "\t2\t0.5\t-1.00000004E+35\t7\n";
    }
  }
  ~bench_session() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
};

// range(0): the number of samples; range(1): 1 for mixed separators.
void BM_ReadNativeDataFile(benchmark::State& state) {
  bench_session session(static_cast<int>(state.range(0)), state.range(1) != 0);
  for (auto _ : state) {
    INIT_DATA_SET_STORE();
    int status = -1;
    READ_NATIVE_DATA_FILE(session.data_file, session.data_file, status, 1);
    if (status != 0) state.SkipWithError("the read failed");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadNativeDataFile)->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond);

// range(0): the number of samples, read into the store, then written as a
// native mode file or (range(1) = 1) as CSV.
void BM_WriteDataFile(benchmark::State& state) {
  bench_session session(static_cast<int>(state.range(0)), false);
  INIT_DATA_SET_STORE();
  int status = -1;
  READ_NATIVE_DATA_FILE(session.data_file, session.data_file, status, 1);
  const bool csv = state.range(1) != 0;
  const std::string out = (session.root / (csv ? "copy.csv" : "copy.dat")).string();
  for (auto _ : state)
    if (!(csv ? WRITE_CSV_DATA_FILE(out) : WRITE_NATIVE_DATA_FILE(out))) state.SkipWithError("the write failed");
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteDataFile)->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tervalix
