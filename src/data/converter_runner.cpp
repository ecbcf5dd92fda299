// The exchange with a converter program. Before a run the program writes the
// converter's parameter file and a status file holding "Unknown Error"; the
// converter runs in the system folder with the parameter file as its only
// argument, and afterwards its status file tells whether it succeeded: a
// converter that never touches it has failed. The lines of the parameter
// file are kept in memory until the run, so that nothing half-written is
// ever handed to a converter.
#include "data/converter_runner.h"

#include <algorithm>
#include <optional>

#include "data/converter_list.h"
#include "platform/busy_wait.h"
#include "platform/files.h"
#include "platform/kit.h"
#include "platform/process.h"
#include "numeric_text/number_reader.h"
#include "numeric_text/line_filler.h"
#include "numeric_text/random.h"
#include "numeric_text/text_utils.h"
#include "session/folders.h"
#include "session/session_files.h"

namespace tervalix {
namespace {

// Reads the description file's lines in order; a record of numbers may run
// over several lines.
struct description_reader {
  std::vector<std::string> lines;
  std::size_t next = 0;
  std::string pending;  // what is left of a line of numbers

  bool take_line(std::string& line) {
    if (next >= lines.size()) return false;
    line = trim_right(lines[next++]);
    return true;
  }

  // Whole numbers, or reals.
  bool take_numbers(double* values, int count, bool integers) {
    for (int i = 0; i < count; ++i) {
      while (pending.find_first_not_of(" \t,") == std::string::npos) {
        if (!take_line(pending)) return false;
      }
      int integer = 0;
      if (integers ? !next_integer(pending, integer) : !next_double(pending, values[i])) return false;
      if (integers) values[i] = integer;
    }
    pending.clear();
    return true;
  }
};

// The integer or real questions: three numbers (default, lowest, highest),
// then the prompt line.
bool read_number_questions(description_reader& reader, int count, converter_question::Kind kind,
                           converter_description& description) {
  for (int i = 0; i < count; ++i) {
    converter_question question;
    question.kind = kind;
    double values[3];
    if (!reader.take_numbers(values, 3, kind == converter_question::kInteger) || !reader.take_line(question.prompt))
      return false;
    question.value_default = values[0];
    question.lowest = values[1];
    question.highest = values[2];
    description.questions.push_back(question);
  }
  return true;
}

bool read_questions(description_reader& reader, converter_description& description) {
  double counts[4];
  if (!reader.take_numbers(counts, 4, true)) return false;
  description.no_questions = static_cast<int>(counts[0]);
  if (description.no_questions != 0) return true;
  description.file_questions = std::max(static_cast<int>(counts[1]), 0);
  for (int i = 0; i < description.file_questions; ++i) {
    converter_question question;
    question.kind = converter_question::kFile;
    if (!reader.take_line(question.pattern) || !reader.take_line(question.title)) return false;
    description.questions.push_back(question);
  }
  return read_number_questions(reader, static_cast<int>(counts[2]), converter_question::kInteger, description) &&
         read_number_questions(reader, static_cast<int>(counts[3]), converter_question::kReal, description);
}

// A scratch file of the temp folder, entered in the kill file as it is named.
std::string scratch_name(const std::string& name) {
  const std::string full_name = TEMP_FOLDER() + name;
  WRITE_KILL_FILE_LINE(full_name);
  return full_name;
}

}  // namespace

bool READ_CONVERTER_DESCRIPTION(const std::string& program, converter_description& description) {
  description = converter_description{};
  const std::string file_name = SYSTEM_FOLDER() + converter_description_name(program);
  description_reader reader;
  if (read_file_lines(file_name, reader.lines) && read_questions(reader, description)) return true;
  WRITE_LOG_LINE("CONVERTER DESCRIPTION FILE " + file_name + " IS MISSING, INCOMPLETE OR NOT READABLE");
  return false;
}

converter_scratch PREPARE_CONVERTER_SCRATCH(const std::string& parameter_extension) {
  converter_scratch scratch;
  scratch.status_file = scratch_name(RANDOM_NAME_20() + ".tmp");
  write_file_atomically(scratch.status_file, "Unknown Error\n");
  scratch.parameter_name = RANDOM_NAME_20().substr(0, 8) + parameter_extension;
  scratch_name(scratch.parameter_name);
  scratch.data_file = scratch_name(RANDOM_NAME_20() + ".tmp");
  scratch.parameter_lines = {
      ROOT_FOLDER(),    WORKING_FOLDER(), scratch.status_file, session_files().log_file, session_files().command_file,
      scratch.data_file};
  return scratch;
}

bool WRITE_CONVERTER_PARAMETER_FILE(const converter_scratch& scratch, std::string* refusal) {
  static const char* const kWhat[] = {"the root folder", "the working folder", "the status file",
                                      "the session log", "the command history", "the data file"};
  const std::string path = TEMP_FOLDER() + scratch.parameter_name;
  line_filler filler("the converter's parameter file " + path);
  for (std::size_t i = 0; i < scratch.parameter_lines.size(); ++i)
    filler.add(trim_right(scratch.parameter_lines[i]), i < std::size(kWhat) ? kWhat[i] : "an answer");
  if (refusal) *refusal = filler.refusal();
  return !filler.refused() && write_file_atomically(path, filler.text());
}

void DELETE_CONVERTER_SCRATCH(const converter_scratch& scratch) {
  delete_file(scratch.status_file);
  delete_file(TEMP_FOLDER() + scratch.parameter_name);
  delete_file(scratch.data_file);
}

bool RUN_OUTSIDE_PROGRAM(const program_arguments& arguments, const std::string& folder,
                         int time_limit_seconds, const std::function<bool()>& cancel_requested,
                         const std::string& error_output, std::string* failure) {
  ProcessRequest request;
  request.set_arguments(arguments);
  request.error_output = error_output;
  request.working_folder = folder;
  request.time_limit_seconds = time_limit_seconds;
  request.cancel_requested = cancel_requested;
  // A caller without a look of its own (a converter) still keeps the
  // windows painted, and Escape stops the program. A session that nobody
  // can answer shows no window and takes no Escape: it waits for the
  // program's end without looking at the kit's events, whose every pass
  // would touch memory that the started process shares until it ends.
  std::optional<busy_wait> wait;
  if (!request.cancel_requested && kit_is_interactive()) {
    wait.emplace();
    request.cancel_requested = [&wait] { return wait->cancel_requested(); };
  }
  const ProcessResult result = run_program(request);
  wait.reset();
  const std::string& program = arguments.words().front();
  std::string what;
  if (!result.started) {
    what = "COULD NOT START " + program + ": " + result.error;
  } else if (result.timed_out) {
    what = program + " DID NOT END WITHIN " + std::to_string(time_limit_seconds) + " SECONDS AND WAS STOPPED";
  } else if (result.cancelled) {
    what = program + " WAS STOPPED BY THE USER";
  } else if (result.exit_code != 0) {
    what = program + " ENDED WITH EXIT CODE " + std::to_string(result.exit_code);
  }
  if (!what.empty()) WRITE_LOG_LINE(what);
  if (failure) *failure = what;
  return result.started && result.exit_code == 0;
}

bool RUN_CONVERTER(const std::string& program, const std::string& parameter_name) {
  return RUN_OUTSIDE_PROGRAM(program_arguments(SYSTEM_FOLDER() + trim_right(program))
                                 .name("../temp/" + trim_right(parameter_name), "the parameter file"),
                             SYSTEM_FOLDER());
}

namespace {

// The words after "ERROR" at position at (from 1) and its colon; the
// whole line when nothing follows.
std::string error_reason(const std::string& line, int at) {
  std::string rest = trim(line.substr(static_cast<std::size_t>(at - 1) + 5));
  if (!rest.empty() && rest[0] == ':') rest = trim(rest.substr(1));
  return rest.empty() ? trim(line) : rest;
}

}  // namespace

converter_verdict COPY_STATUS_TO_LOG(const std::string& program, const std::string& status_file,
                                     const std::function<std::string(const std::string&)>& reword) {
  converter_verdict verdict;
  std::vector<std::string> lines;
  if (!read_file_lines(status_file, lines)) verdict.error = true;
  for (std::string& line : lines) {
    if (reword) line = reword(line);
    WRITE_LOG_LINE("  " + trim_right(program) + ": " + trim_right(line));
    if (const int at = index_no_case(line, "ERROR"); at > 0) {
      verdict.error = true;
      verdict.reason += (verdict.reason.empty() ? "" : "\n") + error_reason(line, at);
    }
    if (index_no_case(line, "Aborted") > 0) verdict.aborted = true;
  }
  return verdict;
}

}  // namespace tervalix
