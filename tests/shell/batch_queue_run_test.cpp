// The batch job queue with real program instances: a local run whose jobs run
// one after another in unattended child programs, and a queue run whose jobs
// two queue runners share so that each runs exactly once.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "platform/files.h"
#include "platform/process.h"
#include "shell_fixture.h"

extern char** environ;

namespace tervalix {
namespace {

using testing_shell::read_lines;
using testing_shell::read_text;
using testing_shell::write_text;
namespace fs = std::filesystem;

const std::string kBin = TERVALIX_BIN_DIR;

// A scratch root whose program file is a link to the built program, so that
// the queue's child programs start from the root as the program itself does.
struct queue_root : testing_shell::program_root {
  queue_root() { fs::create_symlink(kBin + "/tervalix", root / "tervalix"); }

  void run(const std::string& command_file, const std::vector<std::string>& environment = {}) const {
    const ProcessResult result =
        run_program_file({"-@", data(command_file).string()}, environment, (root / "tervalix").string(), 300);
    EXPECT_TRUE(result.started) << result.error;
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 0);
  }
};

TEST(BatchQueueRun, LocalJobsRunInUnattendedChildPrograms) {
  queue_root program;
  for (const char* name : {"a.dat", "b c.dat"}) {
    fs::copy_file(fs::path(TERVALIX_SOURCE_DIR) / "examples" / "subject01.dat", program.data(name));
  }
  const std::string data = program.data("").string();
  write_text(program.data("to_csv.tpl"),
             "! reads one data file and writes it as CSV\nREAD_NATIVE " + data + "%1\nWRITE_CSV " + data +
                 "%~n1.csv\nEXIT\nWRITE_CSV " + data + "never.csv\n");
  write_text(program.data("files.par"), "a.dat\n\"b c.dat\"\n");
  write_text(program.data("run.bat"), "Queue YES\n" + data + "to_csv.tpl\n" + data + "files.par\nSAVE_AS_LOG " + data +
                                          "queue.log\nEXIT\n");
  // A fixed seed must not give the jobs this session's scratch names (they
  // would replace its log).
  program.run("run.bat", {"TERVALIX_SEED=3"});

  for (const char* name : {"a.csv", "b c.csv"}) {
    const auto lines = read_lines(program.data(name));
    ASSERT_FALSE(lines.empty()) << name;
    EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), ','), 6) << name;
    EXPECT_EQ(read_text(program.data(name)), read_text(program.data("a.csv")));
  }
  EXPECT_FALSE(fs::exists(program.data("never.csv")));
  const auto log = read_lines(program.data("queue.log"));
  EXPECT_TRUE(testing_shell::contains(log, "QUEUE YES"));
  const std::regex required(" {12}[0-9]+\\.00 sec\\. required");
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [&](const std::string& line) { return std::regex_match(line, required); }),
            2);
  // Save Logs appended each job's own log.
  for (const char* name : {"a.dat", "b c.dat"}) {
    EXPECT_TRUE(testing_shell::contains(log, "READ NATIVE MODE FILE " + data + name)) << name;
  }
  // The generated job logs were deleted after they were read.
  EXPECT_TRUE(list_files((program.root / "temp").string(), "*.log").empty());
}

// A job whose log tells of an abort ends the run; logs the template names
// itself are kept.
TEST(BatchQueueRun, AnAbortedJobEndsTheRun) {
  queue_root program;
  const std::string data = program.data("").string();
  // A command file that cannot be opened puts its name into the job's log.
  write_text(program.data("abort.tpl"), "SAVE_AS_LOG " + data + "%1.log\n@\"%1\"\n");
  write_text(program.data("jobs.par"), "j1\n\"Aborted by the user\"\nj3\n");
  write_text(program.data("run.bat"), "SAVE_AS_LOG " + data + "queue.log\nQueue\n" + data + "abort.tpl\n" + data +
                                          "jobs.par\nEXIT\n");
  program.run("run.bat");

  EXPECT_TRUE(fs::exists(program.data("j1.log")));
  EXPECT_TRUE(fs::exists(program.data("Aborted by the user.log")));
  EXPECT_FALSE(fs::exists(program.data("j3.log"))) << read_text(program.data("Aborted by the user.log"));
  const auto log = read_lines(program.data("queue.log"));
  EXPECT_TRUE(testing_shell::contains(log, "Aborted by the user"));
  EXPECT_FALSE(testing_shell::contains(log, "      j3"));
}

// A job that ends before it saves its log leaves no log to scan: an old log
// of the same name is not taken for its own.
TEST(BatchQueueRun, ALogLeftByAnEarlierRunIsNotScanned) {
  queue_root program;
  const std::string data = program.data("").string();
  write_text(program.data("stale.log"), "Aborted by the user\n");
  write_text(program.data("exit.bat"), "EXIT\n");
  write_text(program.data("early.tpl"), "@%1\nSAVE_AS_LOG " + data + "stale.log\n");
  write_text(program.data("jobs.par"), data + "exit.bat\n" + data + "exit.bat\n");
  write_text(program.data("run.bat"), "Queue\n" + data + "early.tpl\n" + data + "jobs.par\nSAVE_AS_LOG " + data +
                                          "queue.log\nEXIT\n");
  program.run("run.bat");
  const auto log = read_lines(program.data("queue.log"));
  EXPECT_FALSE(testing_shell::contains(log, "Aborted by the user"));
  const std::regex required(" {12}[0-9]+\\.00 sec\\. required");
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [&](const std::string& line) { return std::regex_match(line, required); }),
            2);
  EXPECT_FALSE(fs::exists(program.data("stale.log")));
}

// Starts the queue runner on the list twice at once and waits for both.
void run_two_runners(const fs::path& job_list, const fs::path& queue) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  entries.push_back("BATCH_QUEUE=" + queue.string());
  entries.push_back("BATCH_CORE=1");
  std::vector<char*> envp;
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string runner = kBin + "/batch_queue", option = "-@", list = job_list.string();
  char* argv[] = {runner.data(), option.data(), list.data(), nullptr};
  pid_t runners[2];
  for (pid_t& pid : runners) ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, envp.data()), 0);
  for (pid_t pid : runners) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

TEST(BatchQueueRun, TwoRunnersShareTheQueueAndRunEachJobOnce) {
  queue_root program;
  const fs::path queue = program.root / "queue";
  fs::create_directories(queue / "tervalix");
  fs::create_symlink(kBin + "/tervalix", queue / "tervalix" / "tervalix");
  const std::string data = program.data("").string();
  write_text(program.data("count.tpl"), "DOS echo once >> " + data + "%1.count\n");
  write_text(program.data("jobs.par"), "j1\nj2\nj3\nj4\n");
  write_text(program.data("run.bat"), "QUEUE  NO batch\n" + data + "count.tpl\n" + data + "jobs.par\nEXIT\n");
  // No runner lies in this root: the jobs stay in the queue folder.
  program.run("run.bat", {"BATCH_QUEUE=" + queue.string()});

  const std::vector<std::string> scripts = list_files(queue.string(), "BQ_*_.bat");
  ASSERT_EQ(scripts.size(), 4u);
  std::string list;
  for (const std::string& name : scripts) list += "!\"" + name + "\"\n";
  write_text(program.root / "jobs.lst", list);
  run_two_runners(program.root / "jobs.lst", queue);

  for (const char* job : {"j1", "j2", "j3", "j4"}) EXPECT_EQ(read_text(program.data(std::string(job) + ".count")), "once\n") << job;
  EXPECT_TRUE(list_files(queue.string(), "BQ_*").empty());
}

}  // namespace
}  // namespace tervalix
