// The command-file stack: up to ten nested command files, the innermost read
// first, and the readers of command lines and argument lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/events.h"
#include "platform/files.h"

namespace tervalix {

inline constexpr int kMaxCommandFiles = 10;
// The times a session opens one command file. Each call of a file runs it
// whole again, so files that call the next ones repeatedly would run and
// log without end (ten files, each calling the next ten times, run the last
// 10^9 times); with each file opened a bounded number of times, a session
// reads at most that many times the lines its files hold. A batch of any
// number of lines, or of calls of distinct files, runs whole.
inline constexpr int kMostOpensOfOneFile = 10000;
inline constexpr std::size_t kCommandLineLength = 1024;

int command_file_depth();

// The next line of the innermost command file that is not a comment,
// left-adjusted and without trailing blanks; files that end are closed and
// dropped. "" when no command file is open (or the line is blank).
std::string NEXT_COMMAND_LINE();

// A command line the dispatcher hands out waits for a handler that
// recognises it. One that none recognised is logged with its file and line
// number when the next event is taken; the line is skipped all the same.
void await_command_handler(const std::string& line);
// The handler of the current command line recognised it.
void claim_command_line();
// True, and the line counts as recognised, when the command text begins with
// the keyword as a whole word.
bool recognises_command(std::string_view command_text, std::string_view keyword);
// Logs the command line handed out last when no handler recognised it.
void log_unclaimed_command_line();
// Where the line read last stands: "line 5 of command file /folder/run.bat".
std::string last_command_line_place();

// Ends the run of the command files at once, with a log line that names the
// line the run ended at: of the lines left in the open files, only those
// that save the session files (SAVE_AS_LOG, SAVE_AS_CMD, SAVE_AS_BST) are
// still handed out, and no command file opens. For a command whose failure
// would leave the lines after it acting on what the file did not mean.
void end_command_file_run();

// The words that begin the log line of a failed step.
inline constexpr std::string_view kStepFailedLead = "Step failed";

// How a step that failed leaves the run of the command files.
enum class step_end {
  kRunGoesOn,  // named in the log and counted; the lines after it still run
  // Going on would act on other data, in another folder or on lines read
  // out of place (a read that read nothing, a SELECT of no set, a CD that
  // failed, an analysis command whose argument lines are refused).
  kRunEnds,
};

// The outcome of the step being carried out. A command that fails records
// its cause here, and the session becomes a failed one (exit status 1) at
// once; the command loop judges the record before it takes the next line or
// event (judge_step_outcome): the cause is logged with the line the step
// failed at, and a failure that ends the run ends the run of the command
// files, with a box (on standard error when unattended) that gives the title
// and the cause where a title is given (a step that showed its own box, or
// whose refusal is only logged, gives none).
void fail_step(const std::string& cause, step_end end = step_end::kRunGoesOn, const std::string& title = "");
// Acts on the failures recorded since it last ran (none: nothing happens).
void judge_step_outcome();

// A step that failed so that the lines after it would act on what the file
// did not mean: fail_step with step_end::kRunEnds, judged at once. The text
// names the step, the cause and the end of the run.
void end_run_after_failed_step(const std::string& text, const std::string& title);

// Pushes a command file and records "!cmd file = name"; a blank name, a
// missing file or an eleventh level logs "Could not open command file = name"
// (with the depth limit beside it when that is the cause). A file open on
// the stack with lines still to read (a file calling itself or a file that
// called it), or a file the session has opened kMostOpensOfOneFile times, is
// refused with one log line. A file not opened is a failed step whose run
// goes on. Returns true when the file was pushed.
bool OPEN_COMMAND_FILE(const std::string& name);

// Cuts the next word off source: quotes of either kind group blanks and are
// dropped; every character taken is blanked in source. Returns the 1-based
// position where the cut stopped. The word holds at most word_length
// characters.
int CUT_QUOTED_WORD(std::string& source, std::string& word, std::size_t word_length = kCommandLineLength);

// True when the file is a command file open on the stack, however its name
// was spelled and whatever folder was current when it was opened.
bool command_file_is_open(const file_identity& file);

// The "@" command and the two Run a Batch File menu items.
int HANDLE_RUN_COMMAND_FILE(int& event_type, Event& event_message, std::string& command_text);


}  // namespace tervalix
