// Speed of reading native mode data files: a series of 100 000 samples read
// through the preprocessor, the reader and the data conditioner; the whole
// READ_NATIVE command as a user meets it (read, condition, store, and the
// data graph that the selected analysis, ApEn, draws and shows on loading the
// new set); the same command for a CSV file imported through the delimited-
// text converter; and the same set written back as a native mode file and as
// CSV.
// native_reader_bench.py times numpy and pandas on the same work.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "analyses/analysis_table.h"
#include "data/converter_list.h"
#include "data/data_store.h"
#include "data/native_reader.h"
#include "data/native_writer.h"
#include "graphics/grf_viewer.h"
#include "irregularity/irregularity_drivers.h"
#include "irregularity/series_pair.h"
#include "platform/files.h"
#include "platform/kit.h"
#include "platform/main_window.h"
#include "session/core/session.h"
#include "numeric_text/floating_point.h"
#include "session/folders.h"
#include "session/menu_ids.h"
#include "session/session_setup.h"
#include "session/session_start.h"
#include "shell/algorithm_table.h"
#include "shell/command_files.h"
#include "shell/main_program.h"

namespace tervalix {
namespace {

// A scratch session holding one data file of `count` samples taken every 10
// minutes: TAB-separated as the writer writes them, or in a mix of commas,
// TABs, blanks and missing values that the reader must normalise.
struct bench_session {
  // The program's modules fresh: the benchmark runs in a session of its own.
  session running;
  session_scope in_running{running};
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

// The shell as a user's session starts it in the scratch folder, with every
// analysis's row on its placeholder, the irregularity drivers installed over
// theirs and, when asked, the converter list read.
void start_shell(const bench_session& session, bool with_converters) {
  start_session_in(session.root.string() + "/");
  INIT_GRAPHICS_VIEWER();
  load_main_menu(kMainMenu);
  if (with_converters) LOAD_CONVERTER_LIST();
  enter_session_folder(WORKING_FOLDER());
  install_analysis_rows();
  install_irregularity_drivers(std::make_shared<series_pair>());
}

long page_faults_so_far() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

// The CPU seconds (user and system) of every child process that has ended
// and been waited for.
double children_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Each round starts with an empty store and ApEn selected, and replays the
// lines through the main loop: one pass reads the file, the next runs the
// ApEn driver, which copies the set, writes its data graph into the session
// graphics file and shows it, and leaves at the next line, which selects
// another analysis. The counter page_faults is the rounds' mean of the page
// faults that the process took (memory touched for the first time), and
// children_cpu_seconds the rounds' mean of the CPU time of the processes the
// command started (bench/compare.py adds it to the command's CPU time).
void replay_each_round(benchmark::State& state, const bench_session& session, const std::string& lines) {
  const std::string commands = (session.root / "run.bat").string();
  long faults = 0;
  double children_cpu = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    INIT_DATA_SET_STORE();
    set_selected_algorithm(algorithm_row_of("ApEn"));
    std::ofstream(commands) << lines;
    OPEN_COMMAND_FILE(commands);
    const long faults_before = page_faults_so_far();
    const double children_cpu_before = children_cpu_seconds();
    state.ResumeTiming();
    MAIN_LOOP_PASS();
    MAIN_LOOP_PASS();
    faults += page_faults_so_far() - faults_before;
    children_cpu += children_cpu_seconds() - children_cpu_before;
    if (DATA_SET_COUNT() != 1 || GRF_LOADED() == 0) state.SkipWithError("the set was not read and shown");
  }
  state.counters["page_faults"] = benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
  state.counters["children_cpu_seconds"] = benchmark::Counter(children_cpu, benchmark::Counter::kAvgIterations);
}

// range(0): the number of samples: "READ_NATIVE series.dat" replayed.
void BM_ReadNativeCommand(benchmark::State& state) {
  bench_session session(static_cast<int>(state.range(0)), false);
  start_shell(session, false);
  replay_each_round(state, session, "READ_NATIVE " + session.data_file + "\nAlgorithm Cosine\n");
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
// One command in each run of the program: the first command of a session pays
// for memory the process has never touched, a later one reuses freed memory,
// and letting the iteration count follow the time would mix the two.
BENCHMARK(BM_ReadNativeCommand)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// range(0): the number of samples. The same as BM_ReadNativeCommand for a
// CSV file of the same samples (a header line, then time, concentration,
// uncertainty and replicates) imported through the installed delimited-text
// converter, with the workbook converter installed: its process writes the
// native scratch file that the command then reads.
void BM_ImportCsvCommand(benchmark::State& state) {
  // The converters it installs are its session's alone.
  session own;
  session_scope scope(own);
  const int count = static_cast<int>(state.range(0));
  bench_session session(count, false);
  const std::filesystem::path system = session.root / "system";
  const std::filesystem::path installed = std::filesystem::path(TERVALIX_BIN_DIR) / "system";
  for (const char* name : {"text_import.cvt", "text_import.ini", "xls_csv.py"})
    std::filesystem::copy_file(installed / name, system / name, std::filesystem::copy_options::overwrite_existing);
  std::ofstream(system / "tervalix.ini") << "import Text text_import.cvt Read delimited text columns\n";
  // The workbook converter is installed, as a session's start finds it.
  DETECT_EXCEL();
  const std::string csv_file = (session.root / "series.csv").string();
  {
    std::ofstream csv(csv_file);
    csv << "time,conc,sd,reps\n";
    for (int i = 0; i < count; ++i) csv << 10 * i << ',' << 100.25 + i % 37 << ',' << 1.5 + i % 5 << ",2\n";
  }
  start_shell(session, true);
  replay_each_round(state, session, "READ_Text\n" + csv_file + "\n0\n1\n1\n2\n3\n4\n<EOF>\nAlgorithm Cosine\n");
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ImportCsvCommand)->Arg(100000)->Iterations(1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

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
