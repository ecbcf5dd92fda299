// The delimited-text converters installed in the system folder, run as the
// program runs them: a parameter file as their one argument, a status file
// and a data file as their results.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data_test_support.h"
#include "platform/process.h"
#include "support/measured_child.h"
#include "support/scratch_root.h"
#include "support/test_files.h"

namespace tervalix {
namespace {

using testing_support::read_lines;
using testing_support::read_text;
using testing_support::write_text;

struct converter_run {
  std::vector<std::string> status;
  std::string data;
  long peak_growth_kb = 0;  // the converter's peak memory
};

// Runs a converter with the answers; the working folder holds input.txt.
// before_run may change the folder's files first.
converter_run run_converter(const std::string& program, const std::string& data_file_text,
                            const std::vector<std::string>& answers, bool import,
                            const std::function<void(const std::string&)>& before_run = {}) {
  testing_support::scratch_root scratch;
  const std::string folder = scratch.folder();
  std::string parameters = folder + "\n" + folder + "\n" + folder + "status.tmp\n" + folder + "log\n" + folder +
                           "cmd\n" + folder + "data.tmp\n";
  for (const std::string& answer : answers) parameters += answer + "\n";
  if (import) parameters += "<EOF>\n";
  write_text(folder + "parameters.tmp", parameters);
  write_text(folder + "status.tmp", "Unknown Error\n");
  if (!data_file_text.empty()) write_text(folder + "data.tmp", data_file_text);
  if (before_run) before_run(folder);
  testing_support::child_limits limits;
  limits.cpu_seconds = 60;
  const testing_support::child_outcome outcome = testing_support::run_program_measured(
      {std::string(TERVALIX_BIN_DIR) + "/system/" + program, "parameters.tmp"}, folder, limits);
  return {read_lines(folder + "status.tmp"), read_text(folder + (import ? "data.tmp" : "out.txt")),
          outcome.peak_growth_kb};
}

const std::string kMissing = " -1.E35 -1.E35 -1.E35\n";
const std::string kHeader = "; converted from delimited text columns\n";

TEST(DelimitedTextImport, ColumnsSeparatorsAndDefaults) {
  struct import_case {
    const char* name;
    std::string text;
    std::vector<std::string> answers;  // after the file name
    std::string data_lines;
  };
  const import_case cases[] = {
      {"comma with header",
       "time,conc,sd\n0,2.0,0.2\n\n10,2.5,0.25\n",
       {},
       "2.0 0.2 0 1" + kMissing + "2.5 0.25 10 1" + kMissing},
      {"semicolon with decimal commas", "t;c;s\n0;2,5;0,3\n", {"0"}, "2.5 0.3 0 1" + kMissing},
      {"TAB, no header, reordered, default uncertainty",
       "4.5\t3\t60\n5\t2\t70\n",
       {"3", "0", "3", "1", "0", "2", "0.5"},
       "4.5 0.5 60 3" + kMissing + "5 0.5 70 2" + kMissing},
      {"quoted fields", "\"time\",\"conc\"\n\"0\",\" 7\"\n", {"1", "1", "1", "2", "0"}, "7 1 0 1" + kMissing},
      {"Windows line ends", "t,c,s\r\n0,1,0.1\r\n", {}, "1 0.1 0 1" + kMissing},
      {"separators within quotes", "id;t;c;s\n\"a;b\";0;\"2,5\";0,3\n\"\";\"1\"0;3;1\n", {"0", "1", "2", "3", "4"},
       "2.5 0.3 0 1" + kMissing + "3 1 10 1" + kMissing},
  };
  for (const import_case& c : cases) {
    testing_support::scratch_root input;
    write_text(input.folder() + "in.txt", c.text);
    std::vector<std::string> answers = {input.folder() + "in.txt"};
    answers.insert(answers.end(), c.answers.begin(), c.answers.end());
    const converter_run run = run_converter("text_import.cvt", "", answers, true);
    EXPECT_EQ(
        run.status,
        std::vector<std::string>{
            "Converted " + std::to_string(std::count(c.data_lines.begin(), c.data_lines.end(), '\n')) + " samples."})
        << c.name;
    EXPECT_EQ(run.data, kHeader + c.data_lines) << c.name;
  }
}

TEST(DelimitedTextImport, FaultsAreReportedInTheStatusFile) {
  // A fault after more lines than the converter holds before writing them
  // out still leaves no data file.
  std::string many_lines = "t,c\n";
  for (int i = 0; i < 5000; ++i) many_lines += "0,1,1\n";
  const std::pair<std::string, std::string> cases[] = {
      {"t,c\n0,abc\n", "in.txt, line 2: column 2 holds no concentration"},
      {many_lines + "0,abc\n", "in.txt, line 5002: column 2 holds no concentration"},
      {"t,c,s\n0,1\n", "in.txt, line 2: column 3 holds no uncertainty"},
      {"t,c,s\n", "in.txt, the file holds no data lines"},
  };
  for (const auto& [text, message] : cases) {
    testing_support::scratch_root input;
    write_text(input.folder() + "in.txt", text);
    const converter_run run = run_converter("text_import.cvt", "", {input.folder() + "in.txt"}, true);
    ASSERT_EQ(run.status.size(), 1u);
    EXPECT_EQ(run.status[0], "ERROR: " + input.folder() + message);
    EXPECT_TRUE(run.data.empty());
  }
  // A line is taken up to 1 MiB, however many fields past the chosen columns
  // it holds; a longer one is refused, naming it, and a line of 50 MB costs no
  // more than the limit (the converter runs under a limit of its memory).
  const std::size_t longest = 1 << 20;
  const std::pair<std::string, std::string> lengths[] = {
      {"0,2.5" + std::string(longest - 5, ','), ""},
      {"0,2.5" + std::string(longest - 4, ','), "line 2 is longer than 1048576 characters"},
      {"0,2.5" + std::string(longest - 5, ' ') + " x", "line 2 is longer than 1048576 characters"},
      {"0,2.5" + std::string(50'000'000, ','), "line 2 is longer than 1048576 characters"},
  };
  for (const auto& [line, message] : lengths) {
    testing_support::scratch_root input;
    write_text(input.folder() + "in.txt", "t,c\n" + line + "\n10,3\n");
    const converter_run run =
        run_converter("text_import.cvt", "", {input.folder() + "in.txt", "1", "1", "1", "2", "0"}, true);
    EXPECT_EQ(run.status, std::vector<std::string>{message.empty() ? "Converted 2 samples."
                                                                   : "ERROR: " + input.folder() + "in.txt, " + message})
        << line.size();
    EXPECT_LT(run.peak_growth_kb, 64 * 1024) << line.size();
  }
  // The uncertainty for every sample is copied into the data lines: one number only.
  for (const std::string uncertainty : {"0.5 3", "inf", "0", "x"}) {
    testing_support::scratch_root input;
    write_text(input.folder() + "in.txt", "t,c\n0,1\n10,2\n");
    const converter_run run = run_converter(
        "text_import.cvt", "", {input.folder() + "in.txt", "1", "1", "1", "2", "0", "0", uncertainty}, true);
    EXPECT_EQ(run.status, std::vector<std::string>{"ERROR: the uncertainty must be a number above 0"}) << uncertainty;
    EXPECT_TRUE(run.data.empty()) << uncertainty;
  }
  // Whole-number answers must be finite and within the int range; a fraction
  // is cut towards zero.
  const std::string range = "must be a number from -2147483648 to 2147483647";
  const std::pair<std::string, std::string> header_answers[] = {
      {"7777777771", "ERROR: answer 3 " + range},
      {"2147483648", "ERROR: answer 3 " + range},
      {"-2147483649", "ERROR: answer 3 " + range},
      {"nan", "ERROR: answer 3 " + range},
      {"-inf", "ERROR: answer 3 " + range},
      {"2147483647.9", "the file holds no data lines"},
      {"-2147483648.9", "line 1: column 1 holds no sample time"},
  };
  for (const auto& [answer, message] : header_answers) {
    testing_support::scratch_root input;
    write_text(input.folder() + "in.txt", "t,c\n0,1\n10,2\n");
    const converter_run run = run_converter("text_import.cvt", "", {input.folder() + "in.txt", "1", answer}, true);
    const std::string expected = message.starts_with("ERROR") ? message : "ERROR: " + input.folder() + "in.txt, " + message;
    EXPECT_EQ(run.status, std::vector<std::string>{expected}) << answer;
    EXPECT_TRUE(run.data.empty()) << answer;
  }
  // Only a regular file is read: a device can hold an endless line.
  for (const std::string name : {"/nonexistent/in.txt", "/dev/zero"}) {
    const converter_run unreadable = run_converter("text_import.cvt", "", {name}, true);
    EXPECT_EQ(unreadable.status, std::vector<std::string>{"ERROR: cannot open " + name});
  }
}

TEST(DelimitedTextExport, WritesTheFourColumns) {
  const std::string native =
      "!HANDLE = s\n!NX=1\n!header_x( 1)=TIME\n"
      "2.00000000\t0.200000003\t0.00000000\t2\t-1."
      "00000004E+35\t-1.00000004E+35\t-1.00000004E+35\n"
      "2.29999995\t0.215000004\t10.0000000\t1\t-1."
      "00000004E+35\t-1.00000004E+35\t-1.00000004E+35\n";
  const converter_run comma = run_converter("text_export.cvt", native, {"out.txt"}, false);
  EXPECT_EQ(comma.status, std::vector<std::string>{"Wrote 2 samples."});
  EXPECT_EQ(comma.data,
            "Time,Concentration,Uncertainty,Replicates\n"
            "0.00000000,2.00000000,0.200000003,2\n10.0000000,2."
            "29999995,0.215000004,1\n");
  const converter_run tabs = run_converter("text_export.cvt", native, {"out.txt", "3", "0"}, false);
  EXPECT_EQ(tabs.data,
            "0.00000000\t2.00000000\t0.200000003\t2\n10.0000000\t2."
            "29999995\t0.215000004\t1\n");
  for (const std::string answer : {"nan", "7777777771"}) {
    const converter_run refused = run_converter("text_export.cvt", native, {"out.txt", answer}, false);
    EXPECT_EQ(refused.status, std::vector<std::string>{"ERROR: answer 2 must be a number from -2147483648 to 2147483647"})
        << answer;
    EXPECT_TRUE(refused.data.empty()) << answer;
  }
  const converter_run broken = run_converter("text_export.cvt", "1 2 3\n", {"out.txt"}, false);
  ASSERT_EQ(broken.status.size(), 1u);
  EXPECT_NE(broken.status[0].find("ERROR: a data line of"), std::string::npos);
}

// A converter creates the data file it hands back as a new file: a file or a
// link planted at its name is not written through, not replaced and not
// removed, and the conversion fails. The status file the program made is
// rewritten in place; a link planted at its name is never followed. The
// export's output, the file the user chose, replaces a link at its name
// without following it.
TEST(DelimitedTextConverters, ConvertersWriteOnlyFilesTheyCreate) {
  testing_support::scratch_root victims;
  const std::string victim = victims.file("victim.txt");
  write_text(victim, "kept\n");
  auto plant = [&victim](const std::vector<std::string>& names) {
    return [&victim, names](const std::string& folder) {
      for (const std::string& name : names) {
        std::filesystem::remove(folder + name);
        std::filesystem::create_symlink(victim, folder + name);
      }
    };
  };
  testing_support::scratch_root input;
  write_text(input.file("in.txt"), "time,value,sd\n1,2,0.5\n");
  const converter_run imported =
      run_converter("text_import.cvt", "", {input.file("in.txt")}, true, plant({"data.tmp"}));
  ASSERT_EQ(imported.status.size(), 1u);
  EXPECT_EQ(imported.status[0].rfind("ERROR: cannot write ", 0), 0u) << imported.status[0];
  EXPECT_EQ(imported.data, "kept\n");  // read through the link, which is still there
  const converter_run planted_data =
      run_converter("text_import.cvt", "old data\n", {input.file("in.txt")}, true);
  EXPECT_EQ(planted_data.data, "old data\n");
  const converter_run status_link =
      run_converter("text_import.cvt", "", {input.file("in.txt")}, true, plant({"status.tmp"}));
  EXPECT_EQ(status_link.status, std::vector<std::string>{"kept"});
  const converter_run exported =
      run_converter("text_export.cvt", "2.0\t0.2\t0.0\t2\t-1.0E+35\t-1.0E+35\t-1.0E+35\n", {"out.txt"}, false,
                    plant({"out.txt"}));
  EXPECT_EQ(exported.status, std::vector<std::string>{"Wrote 1 samples."});
  EXPECT_EQ(read_text(victim), "kept\n");
}

// An empty field holds no number, whatever column it stands in.
TEST(DelimitedTextImport, AnEmptyFieldHoldsNoNumber) {
  const std::pair<std::string, std::string> cases[] = {
      {"t,c,s\n,2,0.1\n", "line 2: column 1 holds no sample time"},
      {"t,c,s\n0,,0.1\n", "line 2: column 2 holds no concentration"},
      {"t,c,s\n0,2, \n", "line 2: column 3 holds no uncertainty"},
  };
  for (const auto& [text, message] : cases) {
    testing_support::scratch_root input;
    write_text(input.file("in.txt"), text);
    const converter_run run = run_converter("text_import.cvt", "", {input.file("in.txt")}, true);
    EXPECT_EQ(run.status, std::vector<std::string>{"ERROR: " + input.file("in.txt") + ", " + message}) << text;
    EXPECT_TRUE(run.data.empty()) << text;
  }
}

// The import passes on a word only where the native reader then takes it:
// the two agree on every word of a sample's value and of a replicate count.
using DelimitedTextImportAgreement = data_testing::DataTest;

TEST_F(DelimitedTextImportAgreement, TakesTheWordsTheNativeReaderTakes) {
  const struct {
    const char* concentration;
    const char* replicates;
    bool taken;
    float value;  // of the concentration, when taken
  } cases[] = {
      {"2.5", "2", true, 2.5f},      {"1d2", "1", true, 100.0f},    {"-.5E1", "1", true, -5.0f},
      {"3-4", "1", false, 0.0f},     {"1-335", "1", false, 0.0f},   {"1+2", "1", false, 0.0f},
      {"1E-400", "1", false, 0.0f},  {"1e39", "1", false, 0.0f},    {"0x1A", "1", false, 0.0f},
      {"2.5f", "1", false, 0.0f},    {"2", "2.0", false, 0.0f},     {"2", "1e1", false, 0.0f},
  };
  for (const auto& c : cases) {
    testing_support::scratch_root input;
    std::string text = std::string("t,c,s,n\n0,") + c.concentration + ",0.1," + c.replicates + "\n";
    for (int t = 10; t <= 90; t += 10) text += std::to_string(t) + ",2,0.1,1\n";
    write_text(input.file("in.txt"), text);
    const converter_run run =
        run_converter("text_import.cvt", "", {input.file("in.txt"), "1", "1", "1", "2", "3", "4"}, true);
    ASSERT_EQ(run.status.size(), 1u) << c.concentration;
    EXPECT_EQ(run.status[0].starts_with("ERROR: "), !c.taken) << c.concentration << " " << run.status[0];
    if (!c.taken) continue;
    INIT_DATA_SET_STORE();
    ASSERT_EQ(read_lines("converted.dat", run.data), 0) << c.concentration;
    EXPECT_EQ(points(1)[0].Y, c.value) << c.concentration;
  }
}

// The export takes the data file as the system writes it, comment lines
// (';' or '!') passed over: the import's own data file exported gives back
// the columns it was made from.
TEST(DelimitedTextConverters, AnImportedFileExportsBackToItsColumns) {
  testing_support::scratch_root input;
  write_text(input.file("in.txt"), "Time,Concentration,Uncertainty,Replicates\n0,2.5,0.25,2\n10,3,0.5,1\n");
  const converter_run imported =
      run_converter("text_import.cvt", "", {input.file("in.txt"), "1", "1", "1", "2", "3", "4"}, true);
  ASSERT_EQ(imported.status, std::vector<std::string>{"Converted 2 samples."});
  const converter_run exported = run_converter(
      "text_export.cvt", ";!FILENAME = /data/razevir run.dat\n!HANDLE = razevir run\n" + imported.data, {"out.txt"},
      false);
  EXPECT_EQ(exported.status, std::vector<std::string>{"Wrote 2 samples."});
  EXPECT_EQ(exported.data, read_text(input.file("in.txt")));
}

// A parameter file needs its six lines of names before the answers: with
// five the converters stop with exit status 2 and leave the status file as
// it was.
TEST(DelimitedTextConverters, AParameterFileOfFewerThanSixLinesIsRefused) {
  for (const std::string program : {"text_import.cvt", "text_export.cvt"}) {
    for (const int lines : {5, 6}) {
      testing_support::scratch_root scratch;
      const std::string folder = scratch.folder();
      const std::string names[] = {folder, folder, folder + "status.tmp", folder + "log", folder + "cmd",
                                   folder + "data.tmp"};
      std::string parameters;
      for (int i = 0; i < lines; ++i) parameters += names[i] + "\n";
      write_text(folder + "parameters.tmp", parameters);
      write_text(folder + "status.tmp", "Unknown Error\n");
      ProcessRequest request;
      request.arguments = {std::string(TERVALIX_BIN_DIR) + "/system/" + program, "parameters.tmp"};
      request.working_folder = folder;
      request.time_limit_seconds = 60;
      const ProcessResult result = run_program(request);
      ASSERT_TRUE(result.started) << program;
      const std::vector<std::string> status = read_lines(folder + "status.tmp");
      if (lines == 5) {
        EXPECT_EQ(result.exit_code, 2) << program;
        EXPECT_EQ(status, std::vector<std::string>{"Unknown Error"}) << program;
      } else {
        ASSERT_EQ(status.size(), 1u) << program;
        EXPECT_EQ(status[0].rfind("ERROR: ", 0), 0u) << program << ": " << status[0];
      }
    }
  }
}

}  // namespace
}  // namespace tervalix
