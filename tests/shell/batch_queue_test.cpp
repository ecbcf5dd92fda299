// The batch job queue inside one session: job command files from a template
// and parameter lines, the parameters file, the dialog, the replayed Queue
// command and the files queue mode leaves in the queue folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/main_window.h"
#include "platform/process.h"
#include "platform/questions.h"
#include "numeric_text/text_utils.h"
#include "session/folders.h"
#include "session/menu_ids.h"
#include "shell/batch_queue.h"
#include "shell/batch_queue_handoff.h"
#include "shell/command_files.h"
#include "shell_fixture.h"
#include "support/scratch_root.h"
#include "support/test_files.h"
#include "support/user_events.h"

namespace tervalix {
namespace {

using testing_shell::contains;
using testing_shell::read_lines;
using testing_shell::scratch_session;
using testing_shell::write_text;
namespace fs = std::filesystem;

const std::vector<std::string> kTemplate = {"READ_NATIVE %~dpnx1", "! a comment", "C", "EXIT", "D"};

TEST(BatchJobLines, TemplateLinesExpandedUpToExitWithTheLogAndFiveExits) {
  struct {
    const char* parameter_line;
    const char* read_line;
  } cases[] = {{"a.dat", "READ_NATIVE a.dat"}, {"\"b c.dat\"", "READ_NATIVE b c.dat"}, {"", "READ_NATIVE %~dpnx1"}};
  for (const auto& c : cases) {
    std::string job_log = "/r/temp/LOG.log";
    bool template_names_log = true;
    const auto lines = job_command_lines(kTemplate, parse_parameter_fields(c.parameter_line), true, job_log,
                                         template_names_log);
    const std::vector<std::string> expected = {c.read_line, "C", "SAVE_AS_LOG /r/temp/LOG.log", "EXIT", "EXIT",
                                               "EXIT", "EXIT", "EXIT"};
    EXPECT_EQ(lines, expected) << c.parameter_line;
    EXPECT_FALSE(template_names_log);
  }
}

TEST(BatchJobLines, ATemplateNamingItsOwnLogKeepsIt) {
  const std::vector<std::string> own_log = {"  ! indented lines are copied", "   save_as_log  %~dpn1.log", "exit now"};
  std::string job_log = "/r/temp/LOG.log";
  bool template_names_log = false;
  const auto lines = job_command_lines(own_log, parse_parameter_fields("/d/s1.dat"), true, job_log,
                                       template_names_log);
  const std::vector<std::string> expected = {"! indented lines are copied", "save_as_log  /d/s1.log", "EXIT", "EXIT",
                                             "EXIT", "EXIT", "EXIT"};
  EXPECT_EQ(lines, expected);
  EXPECT_TRUE(template_names_log);
  EXPECT_EQ(job_log, "/d/s1.log");
}

// A job's DOS line gets each plain file name as one word of the shell; other
// lines get the name as it is. A DOS line the filling itself makes takes
// names as a DOS line does, and a name holding a character a shell gives a
// meaning to leaves the line out of the job.
TEST(BatchJobLines, FileNamesInDosLinesAreOneWordOfTheShell) {
  const std::vector<std::string> lines_of_template = {"DOS echo processing %1 >> names.txt", "READ_NATIVE %1",
                                                      "%2", "DOS echo $(basename %1)", "DOS echo %3"};
  std::string job_log = "/r/temp/LOG.log";
  bool template_names_log = false;
  const auto lines = job_command_lines(lines_of_template, parse_parameter_fields("\"b c.dat\" \"DOS id\" b;id.dat"),
                                       false, job_log, template_names_log);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "DOS echo processing 'b c.dat' >> names.txt");
  EXPECT_EQ(lines[1], "READ_NATIVE b c.dat");
  EXPECT_EQ(lines[2], "'DOS id'");
  // Inside $( ) a name with blanks cannot be quoted here: the line is left out.
  EXPECT_EQ(lines[3], "! left out: DOS echo $(basename %1)");
  EXPECT_EQ(lines[4], "! left out: DOS echo %3");
}

class BatchQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("BATCH_QUEUE");
  }
  void TearDown() override {
    unsetenv("BATCH_QUEUE");
    enter_session_folder(start_folder);
  }

  int queue_event(const std::string& command_text, int item = -1) {
    int type = command_text.empty() ? kEventMenuSelect : kEventCommandLine;
    Event message;
    message.value1 = item;
    std::string text = command_text;
    return QUEUE_BATCH_JOBS(type, message, text);
  }

  // Replays a Queue line with the two name lines from a command file.
  int replay(const std::string& keyword_line, const std::string& template_file, const std::string& parameter_file) {
    write_text(session.file("replay.bat"), template_file + "\n" + parameter_file + "\n");
    EXPECT_TRUE(OPEN_COMMAND_FILE(session.file("replay.bat").string()));
    return queue_event(keyword_line);
  }

  static void push_button(int id) { post_event(testing_support::push_button_event(id, 123)); }

  // A queue folder in the scratch root, named by BATCH_QUEUE.
  fs::path queue_folder() const {
    const fs::path queue = session.file("queue");
    fs::create_directories(queue);
    setenv("BATCH_QUEUE", queue.string().c_str(), 1);
    return queue;
  }

  std::string start_folder = session_folder();
  scratch_session session;
};

// Values made to run code, filled into templates whose commands read a
// value again as code (a shell's command string, a trap, awk's system(),
// python3 and perl programs, a pipe into sh, a placeholder after "$"): every
// line is left out (a value with a line end makes no job at all: see
// values_into_programs_test.cpp), the log names the value and the line, and whatever the
// job still runs through /bin/sh makes no payload file. A plain name goes
// into every template.
TEST_F(BatchQueue, NoQueuedValueRunsAsCodeWhateverTheTemplateDoesWithIt) {
  const std::string folder = session.file("run").string() + "/";
  fs::create_directories(folder);
  const char* templates[] = {
      "DOS echo \"$%1\" > out.txt",
      "DOS $SHELL -c %1",
      "DOS x=sh; $x -c %1",
      "DOS trap '%1' EXIT",
      "DOS flock f -c %1",
      "DOS awk 'BEGIN { system(\"%1\") }'",
      "DOS watch -e %1",
      "DOS su -c %1",
      "DOS echo %1 | sh",
      "DOS python3 -c %1",
      "DOS perl -e %1",
  };
  const char* hostile[] = {
      "(touch INJ)",       "$(touch INJ)",         "`touch INJ`",   ";touch INJ",
      "a|touch INJ",       "a&touch INJ",          ">INJ",
      "{touch,INJ}",       "a'b;touch INJ;'",      "a\"b;touch INJ;\"", "x\\;touch INJ",
      "open(F,q{>INJ})",   "__import__('os').system('touch INJ')", "INJ*", "~/INJ#",
  };
  const auto run_job = [&folder](const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      if (!starts_with_keyword(line, "DOS")) continue;
      ProcessRequest request;
      request.arguments = {"/bin/sh", "-c", line.substr(4)};
      request.environment = {"SHELL=/bin/bash"};
      request.working_folder = folder;
      request.time_limit_seconds = 10;
      run_program(request);
    }
  };
  for (const char* template_line : templates) {
    for (const char* value : hostile) {
      parameter_fields fields;
      fields[0] = value;
      std::string job_log = "/r/temp/LOG.log";
      bool template_names_log = false;
      const auto lines = job_command_lines({template_line}, fields, false, job_log, template_names_log);
      EXPECT_EQ(lines.front(), std::string("! left out: ") + template_line) << value;
      EXPECT_TRUE(contains(session.log_lines(), "Queue: the value \"" + printable_excerpt(value, 1024) +
                                                    "\" holds characters that the command interpreter gives a "
                                                    "meaning to; the line is left out: " + template_line))
          << template_line << " with " << value;
      run_job(lines);
      EXPECT_FALSE(fs::exists(folder + "INJ")) << template_line << " with " << value;
    }
    parameter_fields plain;
    plain[0] = "s12.dat";
    std::string job_log = "/r/temp/LOG.log";
    bool template_names_log = false;
    const auto lines = job_command_lines({template_line}, plain, false, job_log, template_names_log);
    std::string filled = template_line;
    filled.replace(filled.find("%1"), 2, "s12.dat");
    EXPECT_EQ(lines.front(), filled);
    run_job(lines);
    EXPECT_FALSE(fs::exists(folder + "INJ")) << filled;
  }
}

TEST_F(BatchQueue, CreateParametersFileListsTheMatchingFiles) {
  fs::create_directories(session.file("data"));
  for (const char* name : {"z.dat", "x y.dat", "other.txt"}) write_text(session.file("data") / name, "");
  const std::string parameters = session.file("data/jobs.par").string();
  ASSERT_TRUE(CREATE_PARAMETERS_FILE(parameters, "*.dat"));
  EXPECT_EQ(read_lines(parameters), (std::vector<std::string>{"\"x y.dat\"", "z.dat"}));
  ASSERT_TRUE(CREATE_PARAMETERS_FILE(parameters, "*.none"));
  EXPECT_EQ(fs::file_size(parameters), 0u);
}

// A listed name is a job's first field when the run reads its line back: a
// name that would come back as other lines or another field is left out and
// named, and the names around it are listed as before.
TEST_F(BatchQueue, CreateParametersFileLeavesOutNamesThatReadBackAsOthers) {
  fs::create_directories(session.file("data"));
  const char* const kept[] = {"a\"b.dat", "razevir.dat", "x y.dat"};
  const char* const left_out[] = {"razevir\nother.dat", "razevir\rother.dat", "\"q.dat", " lead.dat",
                                  "x \"y.dat", "tail .dat "};
  for (const char* name : kept) write_text(session.file("data") / name, "");
  for (const char* name : left_out) write_text(session.file("data") / name, "");
  const std::string parameters = session.file("data/jobs.par").string();
  for (std::size_t k = 0; k < std::size(left_out); ++k) queue_box_answer(kAnswerYes);
  ASSERT_TRUE(CREATE_PARAMETERS_FILE(parameters, "*.dat*"));
  EXPECT_EQ(read_lines(parameters), (std::vector<std::string>{"a\"b.dat", "razevir.dat", "\"x y.dat\""}));
  const std::vector<std::string> asked = asked_questions();
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "Name Refused"), 2);
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "Queue Error"), 4);
  EXPECT_TRUE(contains(session.log_lines(),
                       "Create Parameters File: the name \"\"q.dat\" cannot be one field of a parameter line (a "
                       "double quote, or a blank at an end); it is left out"));
}

// Create in the dialog writes no file the session holds: the session log
// chosen as the parameters file stays the file the session writes, with every
// line it had.
TEST_F(BatchQueue, CreateParametersFileRefusesTheSessionsOwnFiles) {
  write_text(session.file("razevir.dat"), "");
  const std::string log = session_files().log_file;
  const auto inode = [&log] {
    struct stat status {};
    EXPECT_EQ(::stat(log.c_str(), &status), 0);
    return status.st_ino;
  };
  const auto inode_before = inode();
  const std::vector<std::string> log_before = session.log_lines();
  queue_file_answer(log);
  queue_box_answer(kAnswerYes);  // the refusal
  for (int id : {1058, 1057, 2}) push_button(id);
  EXPECT_EQ(queue_event("", kQueueBatchJobsItem), 1);
  EXPECT_TRUE(contains(asked_questions(), "Save As Refused"));
  EXPECT_EQ(inode(), inode_before);
  const std::vector<std::string> log_after = session.log_lines();
  ASSERT_GT(log_after.size(), log_before.size());
  EXPECT_TRUE(std::equal(log_before.begin(), log_before.end(), log_after.begin()));
  EXPECT_TRUE(contains(log_after, "Create Parameters File REFUSED: " + log + " IS IN USE BY THIS SESSION"));
}

TEST_F(BatchQueue, OtherEventsAreNotTaken) {
  EXPECT_EQ(queue_event("QUEUED_RUN"), 0);
  EXPECT_EQ(queue_event("", kSpreadsheetItem), 0);
}

TEST_F(BatchQueue, MissingFilesEndTheRunWithAMessageAndNoRecord) {
  write_text(session.file("t.tpl"), "C\n");
  queue_box_answer(kAnswerYes);
  EXPECT_EQ(replay("Queue", session.file("none.tpl").string(), session.file("none.par").string()), 1);
  queue_box_answer(kAnswerYes);
  EXPECT_EQ(replay("Queue", session.file("t.tpl").string(), session.file("none.par").string()), 1);
  const std::vector<std::string> expected = {"Queue Error", "Template File Does Not Exist", "Queue Error",
                                             "Parameters File Does Not Exist"};
  EXPECT_EQ(asked_questions(), expected);
  for (const std::string& line : session.command_lines()) EXPECT_EQ(line.find("QUEUE"), std::string::npos) << line;
}

TEST_F(BatchQueue, TheDialogKeepsTheChosenNamesAndRecordsARun) {
  write_text(session.file("t.tpl"), "! only a comment\nC %1\n");
  write_text(session.file("p.par"), "");  // no line, no job
  queue_file_answer(session.file("t.tpl").string());
  queue_file_answer(session.file("p.par").string());
  for (int id : {1055, 1058, 2}) push_button(id);
  EXPECT_EQ(queue_event("", kQueueBatchJobsItem), 1);
  EXPECT_TRUE(session.command_lines().back().find("QUEUE") == std::string::npos);

  push_button(1061);
  EXPECT_EQ(queue_event("", kQueueBatchJobsItem), 1);
  const auto commands = session.command_lines();
  ASSERT_GE(commands.size(), 3u);
  const std::vector<std::string> recorded(commands.end() - 3, commands.end());
  EXPECT_EQ(recorded, (std::vector<std::string>{"QUEUE  NO", session.file("t.tpl").string(),
                                                session.file("p.par").string()}));
  const auto log = session.log_lines();
  EXPECT_TRUE(contains(log, "Template File = " + session.file("t.tpl").string()));
  EXPECT_TRUE(contains(log, "      C %1"));
  EXPECT_FALSE(contains(log, "      ! only a comment"));
  EXPECT_TRUE(contains(log, "Paramters File = " + session.file("p.par").string()));
  EXPECT_EQ(session_folder(), WORKING_FOLDER());  // the folder the run was started in
}

// A template chosen with a line break in its name is refused before the run
// is recorded in the history.
TEST_F(BatchQueue, AChosenTemplateWithALineBreakIsRefused) {
  const std::string name = session.file("t\nDOS touch M\n.tpl").string();
  write_text(name, "C %1\n");
  write_text(session.file("p.par"), "");
  const std::vector<std::string> history_before = session.command_lines();
  queue_file_answer(name);
  queue_box_answer(kAnswerYes);  // the refusal
  queue_box_answer(kAnswerYes);  // the run finds no template
  for (int id : {1055, 1061}) push_button(id);
  EXPECT_EQ(queue_event("", kQueueBatchJobsItem), 1);
  EXPECT_TRUE(contains(asked_questions(), "Name Refused"));
  EXPECT_EQ(session.command_lines(), history_before);
}

// Test shows the first job's command file in the editor, runs that job alone
// in a further instance of the program, and records neither the run nor its
// names (the keyword line is only logged).
TEST_F(BatchQueue, TestShowsAndRunsTheFirstJobOnlyAndRecordsNothing) {
  const std::string program_at_entry = program_path();
  const fs::path jobs = session.file("jobs");
  fs::create_directories(jobs);
  testing_support::write_script(session.file("program").string(),
                                "n=$(ls " + jobs.string() + " | wc -l)\ncp \"$2\" " + jobs.string() + "/job$n\n");
  set_program_path(session.file("program").string());
  write_text(session.file("t.tpl"), "READ_NATIVE %1\nEXIT\n");
  write_text(session.file("p.par"), "a.dat\nb.dat\n");
  queue_file_answer(session.file("t.tpl").string());
  queue_file_answer(session.file("p.par").string());
  for (int id : {1055, 1058, 1060}) push_button(id);
  EXPECT_EQ(queue_event("", kQueueBatchJobsItem), 1);
  set_program_path(program_at_entry);

  ASSERT_EQ(testing_support::file_names_in(jobs.string()), std::vector<std::string>{"job0"});
  const std::vector<std::string> job = read_lines((jobs / "job0").string());
  ASSERT_FALSE(job.empty());
  EXPECT_EQ(job.front(), "READ_NATIVE a.dat");
  const std::vector<std::string> asked = asked_questions();
  const auto editor = std::find_if(asked.begin(), asked.end(),
                                   [](const std::string& q) { return q.rfind("Text Editor - ", 0) == 0; });
  ASSERT_NE(editor, asked.end());
  ASSERT_NE(editor + 1, asked.end());
  EXPECT_EQ(read_lines(*(editor + 1)), job);
  for (const std::string& line : session.command_lines()) {
    EXPECT_EQ(line.find("QUEUE"), std::string::npos) << line;
    EXPECT_EQ(line.find("t.tpl"), std::string::npos) << line;
  }
  const auto log = session.log_lines();
  EXPECT_TRUE(contains(log, "QUEUE  NO"));
  EXPECT_FALSE(contains(log, "Template File = " + session.file("t.tpl").string()));
  EXPECT_TRUE(contains(log, "      a.dat"));
  EXPECT_FALSE(contains(log, "      b.dat"));
}

TEST_F(BatchQueue, QueueModePlacesEachJobBeforeItsScriptAndListsThemInOrder) {
  const fs::path queue = queue_folder();
  write_text(session.file("t.tpl"), "READ_NATIVE %~dpnx1\nEXIT\n");
  write_text(session.file("p.par"), "/d/a.dat\n\"/d/b c.dat\"\n");
  EXPECT_EQ(replay("QUEUE YES batch", session.file("t.tpl").string(), session.file("p.par").string()), 1);

  const std::vector<std::string> scripts = list_files(queue.string(), "BQ_*_.bat");
  ASSERT_EQ(scripts.size(), 2u);
  std::vector<std::string> job_files;
  for (const std::string& name : list_files(queue.string(), "BQ_*.bat")) {
    if (name.size() == 27) job_files.push_back(name);
  }
  ASSERT_EQ(job_files.size(), 2u);
  const std::regex job_name("BQ_[A-Y]{20}\\.bat");
  std::vector<std::string> read_lines_in_order;
  for (const std::string& name : job_files) {
    EXPECT_TRUE(std::regex_match(name, job_name)) << name;
    const auto lines = read_lines(queue / name);
    ASSERT_EQ(lines.size(), 6u) << name;  // no SAVE_AS_LOG line in queue mode
    EXPECT_TRUE(std::count(lines.begin(), lines.end(), "EXIT") == 5);
    const auto script = read_lines(queue / (name.substr(0, 23) + "_.bat"));
    EXPECT_EQ(script, queue_job_file_lines(name, "tervalix"));
  }
  // The job list (in the temp folder until the session ends) in parameter order.
  const std::vector<std::string> lists = list_files(TEMP_FOLDER(), "*.lst");
  ASSERT_EQ(lists.size(), 1u);
  const auto list = read_lines(TEMP_FOLDER() + lists.front());
  ASSERT_EQ(list.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string script = list[i].substr(2, list[i].size() - 3);
    EXPECT_EQ(list[i], "!\"" + script + "\"");
    const auto job = read_lines(queue / (script.substr(0, 23) + ".bat"));
    EXPECT_EQ(job.front(), i == 0 ? "READ_NATIVE /d/a.dat" : "READ_NATIVE /d/b c.dat");
  }
  EXPECT_TRUE(list_files(TEMP_FOLDER(), "BQ_*").empty());
  EXPECT_EQ(session.command_lines()[session.command_lines().size() - 3], "QUEUE  NO batch");
  // No queue runner lies in this scratch root: the failed start is logged.
  const auto log = session.log_lines();
  EXPECT_TRUE(contains(log, "   Call IOsCommand(\"" + ROOT_FOLDER() + "batch_queue\" -@ " + TEMP_FOLDER() +
                                lists.front() + ")"));
  EXPECT_TRUE(contains(log, "  error =    1    0    0    0    0"));
}

// The runner's status tells whether a job failed: only a failure is logged.
TEST_F(BatchQueue, ARunnerEndingWithAFailureIsLogged) {
  const fs::path queue = queue_folder();
  write_text(session.file("t.tpl"), "EXIT\n");
  write_text(session.file("p.par"), "x\n");
  const std::string failure_line = "  batch_queue ended with status 3; failed jobs are kept in " + queue.string() + "/failed";
  for (const int status : {0, 3}) {
    write_text(ROOT_FOLDER() + "batch_queue", "#!/bin/sh\nexit " + std::to_string(status) + "\n");
    fs::permissions(ROOT_FOLDER() + "batch_queue", fs::perms::owner_exec, fs::perm_options::add);
    EXPECT_EQ(replay("QUEUE YES batch", session.file("t.tpl").string(), session.file("p.par").string()), 1);
    EXPECT_EQ(contains(session.log_lines(), failure_line), status != 0) << status;
    EXPECT_FALSE(contains(session.log_lines(), "  error =    1    0    0    0    0")) << status;
  }
}

// A blank parameter line is a job too: a template without placeholders runs
// once for every line.
TEST_F(BatchQueue, EveryParameterLineIsAJobBlankOnesToo) {
  const fs::path queue = queue_folder();
  write_text(session.file("t.tpl"), "READ_NATIVE /d/a.dat\nEXIT\n");
  write_text(session.file("p.par"), "\n   \nx\n");
  EXPECT_EQ(replay("QUEUE YES batch", session.file("t.tpl").string(), session.file("p.par").string()), 1);
  EXPECT_EQ(status_message(), "3 jobs placed in the batch queue");  // the sign in the window
  const std::vector<std::string> scripts = list_files(queue.string(), "BQ_*_.bat");
  ASSERT_EQ(scripts.size(), 3u);
  for (const std::string& script : scripts)
    EXPECT_EQ(read_lines(queue / (script.substr(0, 23) + ".bat")).front(), "READ_NATIVE /d/a.dat") << script;
}

}  // namespace
}  // namespace tervalix
