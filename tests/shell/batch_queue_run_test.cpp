// The batch job queue with real program instances: a local run whose jobs run
// one after another in unattended child programs, and queue runs: two runners
// sharing the jobs so that each runs exactly once, the runner taking the steps
// of the program's own queue job files, a job whose program is killed, and a
// runner killed with its jobs and started again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>

#include "platform/files.h"
#include "platform/process.h"
#include "shell_fixture.h"
#include "support/own_display.h"

extern char** environ;

namespace tervalix {
namespace {

using namespace testing_shell;
namespace fs = std::filesystem;

const std::string kBin = TERVALIX_BIN_DIR;

// A scratch root whose program file is a link to the built program, so that
// the queue's child programs start from the root as the program itself does.
struct queue_root : testing_shell::program_root {
  queue_root() { fs::create_symlink(kBin + "/tervalix", root / "tervalix"); }

  // The run must end within its limit with the exit status given: 1 when a
  // job, or another step, failed.
  void run(const std::string& command_file, const std::vector<std::string>& environment = {},
           int exit_code = 0) const {
    const ProcessResult result =
        run_program_file({"-@", data(command_file).string()}, environment, (root / "tervalix").string(), 300);
    EXPECT_TRUE(result.started) << result.error;
    EXPECT_FALSE(result.timed_out) << command_file;
    EXPECT_EQ(result.exit_code, exit_code) << command_file;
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

// A job's text does not decide the batch: a value "Aborted by the user"
// (which the job's log names in its own line) lets the run go on, and so does
// a job that failed; a job whose log holds the program's own abort line, as
// the program writes it, ends the run. Logs the template names itself are
// kept.
TEST(BatchQueueRun, OnlyTheProgramsAbortLineInAJobsLogEndsTheRun) {
  queue_root program;
  const std::string data = program.data("").string();
  // A command file that cannot be opened puts its name into the job's log.
  write_text(program.data("abort.tpl"), "SAVE_AS_LOG " + data + "%1.log\n@\"%1\"\n");
  write_text(program.data("jobs.par"), "j1\n\"Aborted by the user\"\nj3\n");
  write_text(program.data("run.bat"), "SAVE_AS_LOG " + data + "queue.log\nQueue\n" + data + "abort.tpl\n" + data +
                                          "jobs.par\nEXIT\n");
  program.run("run.bat", {}, 1);
  EXPECT_TRUE(fs::exists(program.data("j1.log")));
  EXPECT_TRUE(fs::exists(program.data("Aborted by the user.log")));
  EXPECT_TRUE(fs::exists(program.data("j3.log"))) << read_text(program.data("Aborted by the user.log"));
  auto log = read_lines(program.data("queue.log"));
  EXPECT_FALSE(testing_shell::contains(log, "Aborted by the user"));
  EXPECT_TRUE(testing_shell::contains(log, "      j3"));

  // The second job writes the program's own line into its log, as a job the
  // user aborted does: the third never runs.
  write_text(program.data("own.tpl"),
             "SAVE_AS_LOG " + data + "own_%1.log\nDOS echo %2 by the user >> " + data + "own_%1.log\n");
  write_text(program.data("own.par"), "j1\nj2 Aborted\nj3\n");
  write_text(program.data("run.bat"), "SAVE_AS_LOG " + data + "own_queue.log\nQueue\n" + data + "own.tpl\n" + data +
                                          "own.par\nEXIT\n");
  program.run("run.bat");
  EXPECT_TRUE(fs::exists(program.data("own_j2.log")));
  EXPECT_FALSE(fs::exists(program.data("own_j3.log"))) << read_text(program.data("own_j2.log"));
  log = read_lines(program.data("own_queue.log"));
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
  program.run("run.bat", {}, 1);  // a job that leaves no log failed
  const auto log = read_lines(program.data("queue.log"));
  EXPECT_FALSE(testing_shell::contains(log, "Aborted by the user"));
  const std::regex required(" {12}[0-9]+\\.00 sec\\. required");
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [&](const std::string& line) { return std::regex_match(line, required); }),
            2);
  EXPECT_FALSE(fs::exists(program.data("stale.log")));
}

// In a DOS line's script, the process id of the program that runs the line:
// the script's parent watches it for the program, and is the program's child.
const std::string kProgramOfDosLine = "$(cut -d' ' -f4 /proc/$PPID/stat)";

// On a display, as a user runs it: each job still runs unattended, so a job
// whose problem shows a message box does not wait for an answer; a job that
// met a problem or died is logged as failed, and the run goes on.
TEST(BatchQueueRun, FailedLocalJobsAreReportedAndTheRunGoesOn) {
  if (!testing_support::own_display_installed()) GTEST_SKIP() << "Xvfb is not installed";
  queue_root program;
  const std::string data = program.data("").string();
  fs::copy_file(fs::path(TERVALIX_SOURCE_DIR) / "examples" / "subject01.dat", program.data("a.dat"));
  write_text(program.data("bad.dat"), "    2.00   0.20     0.0 2 -1.E35 -1.E35 -1.E35\n    razevir\n");
  write_text(program.data("warned.bat"), "READ_NATIVE " + data + "bad.dat\n");
  write_text(program.data("killed.bat"), "DOS exec /bin/sh " + data + "killed.sh\n");
  write_text(program.data("killed.sh"), "kill -KILL " + kProgramOfDosLine + "\n");
  write_text(program.data("good.bat"), "READ_NATIVE " + data + "a.dat\nWRITE_CSV " + data + "good.csv\n");
  write_text(program.data("jobs.tpl"), "@" + data + "%1.bat\n");
  write_text(program.data("jobs.par"), "warned\nkilled\ngood\n");
  write_text(program.data("run.bat"), "Queue\n" + data + "jobs.tpl\n" + data + "jobs.par\nSAVE_AS_LOG " + data +
                                          "queue.log\nEXIT\n");
  ProcessRequest request;
  request.arguments = testing_support::on_own_display(
      "1280x1024", {(program.root / "tervalix").string(), "-@", program.data("run.bat").string()});
  request.environment = {"KZW_ARG0=" + (program.root / "tervalix").string(), "QT_QPA_PLATFORM=xcb",
                         "ASAN_OPTIONS=detect_leaks=0"};
  request.time_limit_seconds = 120;
  const ProcessResult result = run_program(request);
  ASSERT_TRUE(result.started) << result.error;
  ASSERT_FALSE(result.timed_out) << "a job waited for an answer";
  EXPECT_EQ(result.exit_code, 1);

  const auto log = read_lines(program.data("queue.log"));
  std::vector<std::string> failures;
  for (const std::string& line : log)
    if (line.rfind("   The job failed: ", 0) == 0) failures.push_back(line);
  ASSERT_EQ(failures.size(), 2u);
  // The failed read ends the job with status 1, and the job's log names the
  // step that failed.
  EXPECT_EQ(failures[0].rfind("   The job failed: it ended with status 1; its log reports: Step failed at line 1 of "
                              "command file " +
                                  data + "warned.bat: ",
                              0),
            0u)
      << failures[0];
  EXPECT_EQ(failures[1], "   The job failed: it ended with status 137; its log is missing");
  const std::regex required(" {12}[0-9]+\\.00 sec\\. required");
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [&](const std::string& line) { return std::regex_match(line, required); }),
            3);
  EXPECT_TRUE(fs::exists(program.data("good.csv")));
}

// A job is judged by its program's own judgement of its steps, its exit
// status: a job whose read succeeded though the reader showed a box (a
// column title it could not take) did not fail, and one whose read failed
// did, and is a failed step of the run, whose status tells of it.
TEST(BatchQueueRun, AJobFailsWhenOneOfItsStepsFailedAndOnlyThen) {
  struct batch_case {
    const char* parameters;
    int exit_code;
    std::size_t failed_jobs;
  };
  const batch_case kCases[] = {{"warned.dat\n", 0, 0}, {"warned.dat\nmissing.dat\n", 1, 1}};
  for (const batch_case& c : kCases) {
    SCOPED_TRACE(c.parameters);
    queue_root program;
    const std::string data = program.data("").string();
    std::string warned = "!header_x(9) = minutes\n";
    for (const std::string& line : read_lines(fs::path(TERVALIX_SOURCE_DIR) / "examples" / "subject01.dat"))
      warned += line + "\n";
    write_text(program.data("warned.dat"), warned);
    write_text(program.data("read.tpl"), "READ_NATIVE " + data + "%1\n");
    write_text(program.data("jobs.par"), c.parameters);
    write_text(program.data("run.bat"), "SAVE_AS_LOG " + data + "queue.log\nQueue\n" + data + "read.tpl\n" + data +
                                            "jobs.par\nEXIT\n");
    program.run("run.bat", {}, c.exit_code);
    const auto log = read_lines(program.data("queue.log"));
    std::vector<std::string> failures;
    for (const std::string& line : log)
      if (line.rfind("   The job failed: ", 0) == 0) failures.push_back(line);
    ASSERT_EQ(failures.size(), c.failed_jobs);
    if (c.failed_jobs == 0) continue;
    EXPECT_NE(failures[0].find("its log reports: Step failed at line 1 of command file "), std::string::npos)
        << failures[0];
    EXPECT_NE(failures[0].find("missing.dat"), std::string::npos) << failures[0];
    const std::string judged = "run.bat: Queue: a job failed: " + failures[0].substr(19);
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [&](const std::string& line) {
                              return line.starts_with("Step failed at line ") && line.ends_with(judged);
                            }),
              1);
  }
}

// A queue folder with the program copy the queue job files take, holding the
// jobs of the template, one per parameter line, and a job list of them.
struct queued_jobs {
  fs::path queue;
  fs::path job_list;

  queued_jobs(const queue_root& program, const std::string& template_lines, const std::string& parameter_lines)
      : queue(program.root / "queue"), job_list(program.root / "jobs.lst") {
    fs::create_directories(queue / "tervalix");
    if (!fs::is_symlink(queue / "tervalix" / "tervalix")) fs::create_symlink(kBin + "/tervalix", queue / "tervalix" / "tervalix");
    const std::string data = program.data("").string();
    write_text(program.data("jobs.tpl"), template_lines);
    write_text(program.data("jobs.par"), parameter_lines);
    write_text(program.data("run.bat"), "QUEUE  NO batch\n" + data + "jobs.tpl\n" + data + "jobs.par\nEXIT\n");
    // No runner lies in this root: the jobs stay in the queue folder, and the
    // runner that could not be started failed the run.
    program.run("run.bat", {"BATCH_QUEUE=" + queue.string()}, 1);
    std::string list;
    for (const std::string& name : list_files(queue.string(), "BQ_*_.bat")) list += "!\"" + name + "\"\n";
    write_text(job_list, list);
  }
};

// Starts the queue runner on the list with one worker, as the leader of its
// own process group, its output going to output; the queue folder named as
// queue (the jobs' folder when "") from the folder (ours when empty).
pid_t start_runner(const queued_jobs& jobs, const fs::path& output, const std::string& queue = "",
                   const fs::path& folder = {}) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  entries.push_back("BATCH_QUEUE=" + (queue.empty() ? jobs.queue.string() : queue));
  entries.push_back("BATCH_CORE=1");
  std::vector<char*> envp;
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string runner = kBin + "/batch_queue", option = "-@", list = jobs.job_list.string();
  char* argv[] = {runner.data(), option.data(), list.data(), nullptr};
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  const int error = posix_spawn(&pid, argv[0], &actions, &attributes, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  EXPECT_EQ(error, 0);
  return error == 0 ? pid : -1;
}

// The runner's exit status; -1 when it did not exit.
int exit_status_of(pid_t runner) {
  int status = 0;
  if (runner <= 0 || waitpid(runner, &status, 0) != runner || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The process ids a job wrote into file, once the line is complete.
std::vector<pid_t> wait_for_process_ids(const fs::path& file) {
  for (int wait = 0; wait < 6000; ++wait) {
    const std::string text = fs::exists(file) ? read_text(file) : "";
    if (!text.empty() && text.back() == '\n') {
      std::vector<pid_t> ids;
      std::istringstream in(text);
      for (pid_t id; in >> id;) ids.push_back(id);
      return ids;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ADD_FAILURE() << "no process ids in " << file;
  return {};
}

// Every job runs a script of the data folder named by its parameter in place
// of its DOS command's shell, so that kProgramOfDosLine is the job's program.
std::string job_scripts_template(const queue_root& program) {
  return "DOS exec /bin/sh " + program.data("").string() + "%1.sh\n";
}

TEST(BatchQueueRun, TwoRunnersShareTheQueueAndRunEachJobOnce) {
  queue_root program;
  const std::string data = program.data("").string();
  const queued_jobs jobs(program, "DOS echo once >> " + data + "%1.count\n", "j1\nj2\nj3\nj4\n");
  ASSERT_EQ(list_files(jobs.queue.string(), "BQ_*_.bat").size(), 4u);
  const pid_t runners[] = {start_runner(jobs, program.root / "runner.out"),
                           start_runner(jobs, program.root / "runner.out")};
  for (pid_t runner : runners) EXPECT_EQ(exit_status_of(runner), 0);

  for (const char* job : {"j1", "j2", "j3", "j4"}) EXPECT_EQ(read_text(program.data(std::string(job) + ".count")), "once\n") << job;
  EXPECT_TRUE(list_files(jobs.queue.string(), "BQ_*").empty());
}

// A queue folder named relatively, and as an option, is the runner's folder
// of that name: its jobs run, where cp, the shell and the program would have
// taken the folder's name for their options.
TEST(BatchQueueRun, AQueueFolderNamedRelativelyAndAsAnOptionRunsItsJobs) {
  queue_root program;
  const std::string data = program.data("").string();
  const queued_jobs jobs(program, "DOS echo once >> " + data + "%1.count\n", "j1\nj2\n");
  fs::create_directory_symlink(jobs.queue, program.root / "--queue");
  const fs::path output = program.root / "runner.out";
  EXPECT_EQ(exit_status_of(start_runner(jobs, output, "--queue", program.root)), 0) << read_text(output);
  for (const char* job : {"j1", "j2"}) EXPECT_EQ(read_text(program.data(std::string(job) + ".count")), "once\n") << job;
  EXPECT_TRUE(list_files(jobs.queue.string(), "BQ_*").empty());
  EXPECT_TRUE(fs::exists(jobs.queue / "core1" / "Tervalix" / "tervalix"));
}

// A queue job file as the program wrote it has its steps taken by the runner
// itself: the job's program is the runner's child. One changed by hand (a
// line added) runs through the shell as written: the added line runs, and
// the program is the shell's child.
TEST(BatchQueueRun, TheRunnerTakesTheStepsOfTheProgramsOwnQueueJobFilesAndTheShellOthers) {
  queue_root program;
  const std::string data = program.data("").string();
  for (const std::string job : {"own", "edited"}) {
    write_text(program.data(job + ".sh"),
               "p=" + kProgramOfDosLine + "\ncut -d' ' -f4 /proc/$p/stat > " + data + job + ".parent\n");
  }
  const queued_jobs jobs(program, job_scripts_template(program), "own\nedited\n");
  for (const std::string& script : list_files(jobs.queue.string(), "BQ_*_.bat")) {
    const std::vector<std::string> job = read_lines(jobs.queue / (script.substr(0, script.size() - 5) + ".bat"));
    ASSERT_FALSE(job.empty()) << script;
    if (job.front().find("edited.sh") == std::string::npos) continue;
    std::vector<std::string> lines = read_lines(jobs.queue / script);
    lines.insert(lines.end() - 1, "echo ran >> " + data + "edited.added");
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    write_text(jobs.queue / script, text);
  }
  const pid_t runner = start_runner(jobs, program.root / "runner.out");
  EXPECT_EQ(exit_status_of(runner), 0) << read_text(program.root / "runner.out");

  EXPECT_EQ(read_text(program.data("own.parent")), std::to_string(runner) + "\n");
  EXPECT_NE(read_text(program.data("edited.parent")), std::to_string(runner) + "\n");
  EXPECT_EQ(read_text(program.data("edited.added")), "ran\n");
  EXPECT_TRUE(list_files(jobs.queue.string(), "BQ_*").empty());
}

// A worker brings its program folder up to date from the queue's program
// copy once, before its first job: a file that a job adds to that copy
// reaches the worker folder only in a later run.
TEST(BatchQueueRun, AWorkerCopiesTheProgramOnceForAllItsJobs) {
  queue_root program;
  const queued_jobs jobs(program, "DOS touch " + program.root.string() + "/queue/tervalix/%1.new\n", "j1\nj2\nj3\n");
  const fs::path worker_program = jobs.queue / "core1" / "Tervalix";
  EXPECT_EQ(exit_status_of(start_runner(jobs, program.root / "runner.out")), 0);
  EXPECT_TRUE(fs::is_symlink(worker_program / "tervalix"));
  for (const char* job : {"j1", "j2", "j3"}) {
    EXPECT_TRUE(fs::exists(jobs.queue / "tervalix" / (std::string(job) + ".new"))) << job;
    EXPECT_FALSE(fs::exists(worker_program / (std::string(job) + ".new"))) << job;
  }

  const queued_jobs more(program, "DOS echo >> " + program.data("").string() + "%1.count\n", "k1\n");
  EXPECT_EQ(exit_status_of(start_runner(more, program.root / "runner.out")), 0);
  for (const char* job : {"j1", "j2", "j3"}) EXPECT_TRUE(fs::exists(worker_program / (std::string(job) + ".new"))) << job;
}

// A lock file planted as a link to another file, symbolic or hard, is
// refused: the runner takes the next worker folder and the file the link
// points to is left as it was.
TEST(BatchQueueRun, ALockFileThatIsALinkIsRefusedAndItsTargetKept) {
  for (const bool hard : {false, true}) {
    queue_root program;
    const std::string data = program.data("").string();
    const queued_jobs jobs(program, "DOS echo once >> " + data + "%1.count\n", "j1\n");
    const fs::path victim = program.root / "victim.txt";
    write_text(victim, "kept\n");
    if (hard)
      fs::create_hard_link(victim, jobs.queue / "core1.lock");
    else
      fs::create_symlink(victim, jobs.queue / "core1.lock");
    EXPECT_EQ(exit_status_of(start_runner(jobs, program.root / "runner.out")), 0);

    EXPECT_EQ(read_text(victim), "kept\n") << hard;
    EXPECT_EQ(read_text(program.data("j1.count")), "once\n") << hard;
    const std::string output = read_text(program.root / "runner.out");
    EXPECT_NE(output.find("refused the lock file " + (jobs.queue / "core1.lock").string()), std::string::npos)
        << output;
    EXPECT_NE(output.find("core2: BQ_"), std::string::npos) << output;
  }
}

// A job whose program dies is reported by name with its status, and its
// files are kept; the other jobs run and the runner ends with a failure.
TEST(BatchQueueRun, AJobWhoseProgramIsKilledIsReportedAndKept) {
  queue_root program;
  const std::string data = program.data("").string();
  write_text(program.data("slow.sh"), "echo " + kProgramOfDosLine + " $$ > " + data + "slow.pid\nexec sleep 60\n");
  write_text(program.data("quick.sh"), "echo once >> " + data + "quick.count\n");
  const queued_jobs jobs(program, job_scripts_template(program), "slow\nquick\n");
  const pid_t runner = start_runner(jobs, program.root / "runner.out");
  const std::vector<pid_t> ids = wait_for_process_ids(program.data("slow.pid"));
  ASSERT_EQ(ids.size(), 2u);
  kill(ids[0], SIGKILL);  // the job's program
  kill(ids[1], SIGKILL);  // the command it was running
  EXPECT_EQ(exit_status_of(runner), 1);

  EXPECT_EQ(read_text(program.data("quick.count")), "once\n");
  const std::string output = read_text(program.root / "runner.out");
  std::smatch failure;
  ASSERT_TRUE(std::regex_search(output, failure, std::regex("core1: (BQ_[A-Y]{20})_\\.bat failed: exit status 137\n")))
      << output;
  const fs::path failed = jobs.queue / "failed";
  const std::string job = failure[1];
  EXPECT_EQ(read_lines(failed / (job + ".bat")).front(), "DOS exec /bin/sh " + data + "slow.sh");
  EXPECT_TRUE(fs::exists(failed / (job + "_.bat")));
  EXPECT_TRUE(list_files(jobs.queue.string(), "BQ_*").empty());
}

// A runner killed with its jobs leaves claims that no worker holds: started
// again on the same list it runs the interrupted job to completion, once.
TEST(BatchQueueRun, ARestartedRunnerTakesOverTheClaimsOfAKilledOne) {
  queue_root program;
  const std::string data = program.data("").string();
  write_text(program.data("slow.sh"), "if [ -e " + data + "slow.pid ]; then echo once >> " + data +
                                          "slow.count; exit 0; fi\necho $$ > " + data + "slow.pid\nexec sleep 60\n");
  write_text(program.data("quick.sh"), "echo once >> " + data + "quick.count\n");
  const queued_jobs jobs(program, job_scripts_template(program), "slow\nquick\n");
  const pid_t killed = start_runner(jobs, program.root / "runner.out");
  const std::vector<pid_t> ids = wait_for_process_ids(program.data("slow.pid"));
  kill(-killed, SIGKILL);
  EXPECT_EQ(exit_status_of(killed), -1);
  for (pid_t id : ids) kill(id, SIGKILL);  // the command runs in a process group of its own

  EXPECT_EQ(exit_status_of(start_runner(jobs, program.root / "runner.out")), 0) << read_text(program.root / "runner.out");
  EXPECT_EQ(read_text(program.data("slow.count")), "once\n");
  EXPECT_EQ(read_text(program.data("quick.count")), "once\n");
  EXPECT_TRUE(list_files(jobs.queue.string(), "BQ_*").empty());
  EXPECT_FALSE(fs::exists(jobs.queue / "failed"));
}

}  // namespace
}  // namespace tervalix
