// Every writer of the real program onto a full disk and into a read-only
// folder: the file the write would have replaced stays as it was, no
// temporary file is left beside it, the log and standard error name the file
// and the cause, and the run ends with status 1. The full disk and the
// read-only folder are stood in for by the file layer's test setting (a
// test cannot make a small file system without privileges); a folder made
// read-only for real is tried too where the test does not run as root.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "converter_fixture.h"
#include "shell_fixture.h"
#include "support/write_failures.h"

namespace tervalix {
namespace {

using namespace testing_shell;
namespace fs = std::filesystem;

constexpr const char* kOldText = "! the razevir results kept from before\n";

// A writer: the command lines that write out/<target> (a relative "out/"
// is the output folder).
struct writer_row {
  const char* name;
  std::string commands;
  const char* target;
};

const writer_row kWriters[] = {
    {"native", "WRITE_NATIVE out/kept.dat\n", "kept.dat"},
    {"CSV", "WRITE_CSV out/kept.csv\n", "kept.csv"},
    {"text", "WRITE_Text\nout/kept.txt\n3\n1\n<EOF>\n", "kept.txt"},
    {"books", "BOOKS\nout/kept_1.csv\nout/kept_2.csv\nout/kept_3.csv\nout/kept_4.csv\n0\n", "kept_1.csv"},
    {"graph", "LOAD_GRAF two.grf\nSAVE_GRF_ASCII out/kept.grf\n", "kept.grf"},
    {"history", "SAVE_AS_CMD out/kept.bat\n", "kept.bat"},
    {"answer file", "SAVE_AS_BST out/kept.bst\n", "kept.bst"},
};

// How the output folder fails: an error the file layer stands in for, or
// the folder's own mode.
struct failure_row {
  const char* name;
  int injected_error;
  bool read_only_mode;
};

const failure_row kFailures[] = {
    {"full disk", ENOSPC, false}, {"read-only file system", EROFS, false}, {"read-only folder", 0, true}};

struct failed_run {
  int exit_code = -1;
  std::string log;
  std::string errors;
};

// Runs run.bat of the data folder in the test build of the program, whose
// every write into the folder fails with the error number given (none: 0).
failed_run run_failing_writes(const converter_root& program, int injected_error, const fs::path& folder) {
  ProcessRequest request;
  request.arguments = {std::string(TERVALIX_WRITE_FAILURES_PROGRAM), "-@", program.data("run.bat").string()};
  request.environment = {"KZW_ARG0=" + (program.root / "tervalix").string(), "QT_QPA_PLATFORM=offscreen"};
  if (injected_error != 0)
    request.environment.push_back(std::string(kWriteFailureVariable) + "=" + std::to_string(injected_error) + " " +
                                  folder.string());
  request.error_output = program.scratch.file("stderr.txt");
  request.time_limit_seconds = program_root::kProgramRunLimit;
  const ProcessResult result = run_program(request);
  EXPECT_TRUE(result.started) << result.error;
  return {result.exit_code, read_text(program.data("session.log")), read_text(request.error_output)};
}

failed_run run_writer(const converter_root& program, const writer_row& writer, const failure_row& failure) {
  const fs::path out = program.data("out");
  fs::create_directories(out);
  // The converters of the test build have the stand-in for failing writes.
  fs::copy_file(TERVALIX_TEXT_EXPORT_WRITE_FAILURES, program.root / "system" / "text_export.cvt",
                fs::copy_options::overwrite_existing);
  write_text(out / writer.target, kOldText);
  write_text(program.data("two.grf"), "ALLOCATE\n12.3 11\nVECTOR\n0 0 1 1\nclose\n");
  write_text(program.data("run.bat"),
             "SAVE_AS_LOG session.log\nREAD_NATIVE series.dat\n" + writer.commands + "EXIT\n");
  if (failure.read_only_mode) fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec);
  const failed_run run = run_failing_writes(program, failure.injected_error, out);
  fs::permissions(out, fs::perms::owner_all);
  return run;
}

TEST(FailedWrites, EveryWriterKeepsTheOldFileNamesTheCauseAndFailsTheRun) {
  for (const failure_row& failure : kFailures) {
    if (failure.read_only_mode && ::geteuid() == 0) continue;  // root writes into a read-only folder
    const std::string cause = std::strerror(failure.read_only_mode ? EACCES : failure.injected_error);
    for (const writer_row& writer : kWriters) {
      SCOPED_TRACE(std::string(writer.name) + " onto a " + failure.name);
      converter_root program;
      const failed_run run = run_writer(program, writer, failure);
      EXPECT_EQ(run.exit_code, 1);
      // The run judged the write as the failure of the step that wrote.
      EXPECT_NE(run.log.find("Step failed at line "), std::string::npos) << run.log;
      EXPECT_EQ(read_text(program.data("out") / writer.target), kOldText);
      EXPECT_EQ(testing_support::file_names_in(program.data("out").string()),
                std::vector<std::string>{writer.target});
      for (const std::string& text : {run.log, run.errors}) {
        EXPECT_NE(text.find(cause), std::string::npos) << text;
        EXPECT_NE(text.find(writer.target), std::string::npos) << text;
      }
    }
  }
}

// The same writers with room on the disk write their files and the run
// succeeds: the failures above are the folder's, not the commands'.
TEST(FailedWrites, TheSameWritersSucceedWhereTheDiskHasRoom) {
  for (const writer_row& writer : kWriters) {
    SCOPED_TRACE(writer.name);
    converter_root program;
    const failed_run run = run_writer(program, writer, {"room", 0, false});
    EXPECT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_NE(read_text(program.data("out") / writer.target), kOldText);
    EXPECT_EQ(run.log.find("WRITE FAILED"), std::string::npos) << run.log;
  }
}

// A full temp folder: the listings and graphs the analyses rewrite there
// fail, and the log names each file and the system's cause; the run fails.
TEST(FailedWrites, WritesInAFullTempFolderNameTheFileAndTheCause) {
  converter_root program;
  write_text(program.data("run.bat"),
             "SAVE_AS_LOG session.log\nREAD_NATIVE series.dat\nAlgorithm Cosine\nAlgorithm Gantrelo\n"
             "CLUSTER_CALCULATE\n2\n2\n2\n2\n0\n45\n4\nEXIT\n");
  const failed_run run = run_failing_writes(program, ENOSPC, program.root / "temp");
  EXPECT_EQ(run.exit_code, 1);
  const std::string& log = run.log;
  EXPECT_NE(log.find("WRITE FAILED " + (program.root / "temp").string() + "/"), std::string::npos) << log;
  EXPECT_NE(log.find(std::string(": ") + std::strerror(ENOSPC)), std::string::npos) << log;
  EXPECT_EQ(log.find("WRITE FAILED " + (program.root / "temp").string() + "/ "), std::string::npos) << log;
}

}  // namespace
}  // namespace tervalix
