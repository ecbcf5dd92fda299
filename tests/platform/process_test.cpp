// The process runner: exit codes, time limits, start failures, working
// folders, environments and arguments that never pass through a shell.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "numeric_text/line_filler.h"
#include "platform/files.h"
#include "platform/process.h"
#include "support/process_state.h"
#include "support/scratch_root.h"

namespace tervalix {
namespace {

ProcessResult run(std::vector<std::string> arguments, const std::string& folder = "", int limit = -1) {
  ProcessRequest request;
  request.arguments = std::move(arguments);
  request.working_folder = folder;
  request.time_limit_seconds = limit;
  return run_program(request);
}

TEST(Process, ReturnsExitCodes) {
  struct Case {
    std::vector<std::string> arguments;
    int exit_code;
  };
  for (const Case& c : {Case{{"true"}, 0}, Case{{"false"}, 1}, Case{{"sh", "-c", "exit 7"}, 7},
                        Case{{"sh", "-c", "kill -9 $$"}, 128 + 9}}) {
    ProcessResult result = run(c.arguments, "", 30);
    EXPECT_TRUE(result.started) << c.arguments.back();
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, c.exit_code) << c.arguments.back();
  }
}

// The pid a script wrote to the file of the scratch folder (0 if none).
pid_t written_pid(const testing_support::scratch_root& scratch, const std::string& name) {
  std::ifstream file(scratch.file(name));
  pid_t pid = 0;
  file >> pid;
  return pid;
}

// Polls until a script has written its pid to the file (10 s at most).
void wait_for_pid_file(const testing_support::scratch_root& scratch, const std::string& name) {
  const auto written = [&] {
    std::error_code error;
    const auto size = std::filesystem::file_size(scratch.file(name), error);
    return !error && size >= 2;
  };
  for (int i = 0; i < 500 && !written(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// A background job that would mark the folder ("late") 4 s on; the script
// writes the job's pid to "job" first.
const std::string kLateJob = "(sleep 4; touch late) & echo $! > job; ";

// The script's background job has ended with the program, so it can never
// mark the folder, and it has not marked it.
void expect_late_job_ended(const testing_support::scratch_root& scratch) {
  const pid_t pid = written_pid(scratch, "job");
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(testing_support::ended_within(pid, 4000)) << pid;
  EXPECT_FALSE(file_exists(scratch.file("late")));
}

TEST(Process, ProgramPastItsLimitIsEndedAndReportedAsTimedOut) {
  testing_support::scratch_root scratch;
  // The program's own child is ended with it, and a program deaf to SIGTERM
  // is killed.
  for (const std::string& script : {kLateJob + "sleep 30", "trap '' TERM; " + kLateJob + "sleep 30"}) {
    std::filesystem::remove(scratch.file("job"));
    ProcessResult result = run({"sh", "-c", script}, scratch.folder(), 1);
    EXPECT_TRUE(result.started) << script;
    EXPECT_TRUE(result.timed_out) << script;
    EXPECT_EQ(result.exit_code, -1) << script;
    expect_late_job_ended(scratch);
  }
}

// The caller's cancel is asked between looks at the program; when it says
// so the program and its own children end at once and the result says why.
TEST(Process, ACancelledWaitEndsTheProgramWithEverythingItStarted) {
  testing_support::scratch_root scratch;
  int asked = 0;
  ProcessRequest request;
  request.arguments = {"sh", "-c", kLateJob + "sleep 30"};
  request.working_folder = scratch.folder();
  // Cancelled once the job is running, so that it must be ended too.
  request.cancel_requested = [&] {
    if (++asked < 3) return false;
    wait_for_pid_file(scratch, "job");
    return true;
  };
  const ProcessResult result = run_program(request);
  EXPECT_TRUE(result.started);
  EXPECT_TRUE(result.cancelled);
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, -1);
  EXPECT_EQ(asked, 3);
  expect_late_job_ended(scratch);
  // A program that ends by itself is not cancelled, whatever the limit.
  request.arguments = {"sh", "-c", "exit 4"};
  request.cancel_requested = [] { return false; };
  const ProcessResult ended = run_program(request);
  EXPECT_FALSE(ended.cancelled);
  EXPECT_EQ(ended.exit_code, 4);
}

TEST(Process, ArgumentsNeverReachAShell) {
  testing_support::scratch_root scratch;
  ProcessResult result = run({"touch", "x; touch pwned", "$(touch pwned2)"}, scratch.folder(), 30);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(file_exists(scratch.file("x; touch pwned")));
  EXPECT_TRUE(file_exists(scratch.file("$(touch pwned2)")));
  EXPECT_FALSE(file_exists(scratch.file("pwned")));
  EXPECT_FALSE(file_exists(scratch.file("pwned2")));
}

TEST(Process, VisibleProgramWithoutADesktopJustRuns) {
  ProcessRequest request;
  request.arguments = {"sh", "-c", "exit 5"};
  request.visible = true;
  EXPECT_EQ(run_program(request).exit_code, 5);
}

TEST(Process, ReportsWhatCouldNotStart) {
  ProcessResult missing = run({"/nonexistent/program_xyz"});
  EXPECT_FALSE(missing.started);
  EXPECT_NE(missing.error.find("program_xyz"), std::string::npos);
  ProcessResult bad_folder = run({"true"}, "/nonexistent/folder/");
  EXPECT_FALSE(bad_folder.started);
  EXPECT_FALSE(run({}).started);
}

TEST(Process, HonoursWorkingFolderAndEnvironment) {
  testing_support::scratch_root scratch;
  ProcessRequest request;
  request.arguments = {"sh", "-c", "test \"$TERVALIX_PROBE\" = 'a b' && pwd > where.txt"};
  request.working_folder = scratch.folder();
  request.environment = {"TERVALIX_PROBE=a b"};
  ProcessResult result = run_program(request);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(file_exists(scratch.file("where.txt")));
  EXPECT_EQ(environment_variable("TERVALIX_PROBE"), "");  // our own environment is untouched
}

TEST(Process, StartsWithoutWaiting) {
  testing_support::scratch_root scratch;
  ProcessRequest request;
  request.arguments = {"sh", "-c", "sleep 0.2; touch done"};
  request.working_folder = scratch.folder();
  request.wait = false;
  ProcessResult result = run_program(request);
  EXPECT_TRUE(result.started);
  EXPECT_FALSE(file_exists(scratch.file("done")));
  for (int i = 0; i < 500 && !file_exists(scratch.file("done")); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(file_exists(scratch.file("done")));
}

// A session (a forked copy of this process) that waits for the script and
// is ended by the signal once the script has written its pid to "started".
// Returns the script's pid; the session must have died of the signal.
pid_t end_session_while_waiting(const testing_support::scratch_root& scratch, const std::string& script, int signal) {
  std::filesystem::remove(scratch.file("started"));
  const pid_t session = fork();
  if (session == 0) {
    run({"sh", "-c", script}, scratch.folder());
    _exit(0);
  }
  wait_for_pid_file(scratch, "started");
  const pid_t program = written_pid(scratch, "started");
  kill(session, signal);
  int status = 0;
  waitpid(session, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal;
  return program;
}

// A program the session waits for ends with the session: a signal that ends
// the session ends the program's whole group, and a killed session takes
// the program with it, and everything the program started.
TEST(Process, AWaitedProgramEndsWithTheSession) {
  testing_support::scratch_root scratch;
  std::vector<pid_t> programs;  // each script, and its background job
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    programs.push_back(end_session_while_waiting(scratch, kLateJob + "echo $$ > started; sleep 30", signal));
    programs.push_back(written_pid(scratch, "job"));
  }
  programs.push_back(end_session_while_waiting(scratch, "echo $$ > started; exec sleep 30", SIGKILL));
  // Killed, the session can do nothing: what the program started ends too.
  programs.push_back(end_session_while_waiting(scratch, kLateJob + "echo $$ > started; sleep 30", SIGKILL));
  programs.push_back(written_pid(scratch, "job"));
  for (pid_t program : programs) {
    ASSERT_GT(program, 0);
    EXPECT_TRUE(testing_support::ended_within(program, 4000)) << program;
  }
  EXPECT_FALSE(file_exists(scratch.file("late")));
}

// The gate: a name from outside goes in so that it cannot start with '-';
// any other value from outside that is shaped as an option is refused,
// naming it and the program; an argument holding a NUL is refused.
TEST(ProgramArguments, NamesCannotStartWithADashAndOptionShapedValuesAreRefused) {
  const struct {
    std::string name, given;
  } names[] = {
      {"--help", "./--help"}, {"-oPAYLOAD", "./-oPAYLOAD"}, {"-", "./-"},     {"-1.lst", "./-1.lst"},
      {"/tmp/-x", "/tmp/-x"}, {"run.lst", "run.lst"},       {"a -b", "a -b"}, {"../temp/-p.par", "../temp/-p.par"},
      {"", ""},
  };
  for (const auto& row : names) {
    program_arguments arguments("/bin/tool");
    arguments.option("-@").name(row.name, "the file");
    EXPECT_EQ(arguments.words(), (std::vector<std::string>{"/bin/tool", "-@", row.given})) << row.name;
    EXPECT_EQ(arguments.refusal(), "") << row.name;
  }
  const struct {
    std::string value;
    bool refused;
  } values[] = {
      {"-x", true},     {"--help", true}, {"--x=y", true},          {"-oProxyCommand=touch x", true}, {"--", true},
      {"-0.5", false},  {"-.5", false},   {"-1.E35", false},        {"-", false},                     {"a-b", false},
      {"", false},      {"x -y", false},  {"updates.example.org", false},
  };
  for (const auto& row : values) {
    program_arguments arguments("/bin/tool");
    arguments.value(row.value, "the server");
    EXPECT_EQ(arguments.refusal().empty(), !row.refused) << row.value;
    EXPECT_EQ(arguments.words().size(), row.refused ? 1u : 2u) << row.value;
  }
  EXPECT_EQ(program_arguments("/r/system/ftp_transfer").option("list").value("--help", "the update server").refusal(),
            "the update server \"--help\" is shaped as an option (a '-' followed by a letter or by '-'), which "
            "ftp_transfer would take as one");
  // The first refusal is the one kept.
  EXPECT_EQ(program_arguments("cp").value("-a", "the first").name(std::string("b\0c", 3), "the second").refusal().rfind(
                "the first \"-a\"", 0),
            0u);
  for (const std::string& text : {std::string("a\0b", 3), std::string("\0", 1)}) {
    EXPECT_EQ(program_arguments("cp").name(text, "the file").refusal(),
              "the file \"" + shown_on_a_line(text) + "\" holds a NUL, which no argument may hold");
    EXPECT_NE(program_arguments("cp").value(text, "the value").refusal(), "");
  }
  // The words of a configured command are the command's own.
  EXPECT_EQ(program_arguments("lp").options({"-d", "lab"}).name("-x.lst", "the file").words(),
            (std::vector<std::string>{"lp", "-d", "lab", "./-x.lst"}));
}

// A file named as an option reaches a real tool as a file: cp copies it. A
// request the gate refused starts nothing and says why.
TEST(ProgramArguments, AFileNamedAsAnOptionReachesAToolAsAFile) {
  testing_support::scratch_root scratch;
  for (const std::string name : {"--help", "-n", "-", "--target-directory=x"}) {
    std::ofstream(scratch.file(name)) << "razevir " << name << "\n";
    ProcessRequest request;
    request.set_arguments(program_arguments("cp").name(name, "the file").name(name + ".copy", "the copy"));
    request.working_folder = scratch.folder();
    request.time_limit_seconds = 30;
    EXPECT_EQ(run_program(request).exit_code, 0) << name;
    std::ifstream copy(scratch.file(name + ".copy"));
    std::string line;
    std::getline(copy, line);
    EXPECT_EQ(line, "razevir " + name);
  }
  ProcessRequest refused;
  refused.set_arguments(program_arguments("touch").name("made", "the file").value("--no-create", "the value"));
  refused.working_folder = scratch.folder();
  const ProcessResult result = run_program(refused);
  EXPECT_FALSE(result.started);
  EXPECT_EQ(result.error, refused.refusal);
  EXPECT_FALSE(file_exists(scratch.file("made")));
}

// An environment entry whose value holds a line end or a NUL starts nothing,
// naming the entry; blanks, TABs and empty values pass.
TEST(Process, EnvironmentEntriesWithALineEndOrNulStartNothing) {
  testing_support::scratch_root scratch;
  const struct {
    std::string entry, words;
  } refused[] = {
      {"KZW_ARG0=/r/a\nb/tervalix", "the environment entry KZW_ARG0 would hold a line feed"},
      {"PATH=/bin:/r/\r", "the environment entry PATH would hold a carriage return"},
      {std::string("TERVALIX_PROBE=a\0b", 19), "the environment entry TERVALIX_PROBE would hold a NUL"},
      {"TERVALIX_PROBE\n=x", "the environment entry TERVALIX_PROBE? would hold a line feed"},
  };
  for (const auto& row : refused) {
    ProcessRequest request;
    request.arguments = {"touch", "made"};
    request.working_folder = scratch.folder();
    request.environment = {"TERVALIX_SEED=", row.entry};
    const ProcessResult result = run_program(request);
    EXPECT_FALSE(result.started) << row.words;
    EXPECT_EQ(result.error, row.words + ", which no environment entry may hold");
    EXPECT_FALSE(file_exists(scratch.file("made")));
  }
  ProcessRequest plain;
  plain.arguments = {"sh", "-c", "test \"$TERVALIX_PROBE\" = \"$(printf 'a b\\tc')\" && test -z \"$TERVALIX_SEED\""};
  plain.environment = {"TERVALIX_SEED=", "TERVALIX_PROBE=a b\tc"};
  plain.time_limit_seconds = 30;
  EXPECT_EQ(run_program(plain).exit_code, 0);
}

TEST(Process, SplitsConfiguredCommandsIntoWords) {
  struct Case {
    std::string command;
    std::vector<std::string> words;
  };
  for (const Case& c : {Case{"gedit", {"gedit"}},
                        Case{"  lp  -d office ", {"lp", "-d", "office"}},
                        Case{"\"/opt/my editor/edit\" --new", {"/opt/my editor/edit", "--new"}},
                        Case{"lp -t \"\" x", {"lp", "-t", "", "x"}},
                        Case{"a;rm -rf b", {"a;rm", "-rf", "b"}},
                        Case{"", {}}}) {
    EXPECT_EQ(split_command_words(c.command), c.words) << c.command;
  }
}

}  // namespace
}  // namespace tervalix
