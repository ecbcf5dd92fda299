// The analysis context: the session's log, boxes, data store, generator and
// folders, as the modules that own them offer them.
#include "shell/analysis_context.h"

#include "data/data_store.h"
#include "platform/questions.h"
#include "session/folders.h"
#include "session/session_files.h"
#include "shell/command_files.h"

namespace tervalix {

// Passes a driver's requests on to the modules that own the log, the boxes, the data store and the
// folders, and returns their answers. The object copies no session data: its one member refers to
// the program's generator, so a context made for a later run draws on from where the last one
// stopped. Set numbers go through unchecked, so a caller must look at the bool that comes back.
analysis_context::analysis_context() : random_(program_generator()) {}

void analysis_context::log(const std::string& line) { WRITE_LOG_LINE(line); }

void analysis_context::log_file(const std::string& path) { APPEND_FILE_TO_LOG(path); }

int analysis_context::box(ButtonSet buttons, BoxIcon icon, const std::string& text, const std::string& title,
                          int default_button) {
  return message_box(buttons, icon, text, title, default_button);
}

int analysis_context::boxes_asked() const { return message_boxes_asked(); }

// The box comes first, then title and text are recorded as one cause: "Fit" and "No peaks" give
// "Fit: No peaks".
void analysis_context::fail(const std::string& text, const std::string& title) {
  box(kButtonsOk, kIconExclamation, text, title);
  // One argument picks the overload that only records, so no second box appears.
  fail(title + ": " + text);
}

void analysis_context::fail(const std::string& cause) { fail_step(cause); }

int analysis_context::set_count() const { return DATA_SET_COUNT(); }

int analysis_context::current_set() const { return CURRENT_DATA_SET(); }

bool analysis_context::select_set(int n) { return SELECT_DATA_SET(n); }

bool analysis_context::record(int n, data_set_record& record) const { return GET_DATA_SET_RECORD(record, n); }

bool analysis_context::points(int n, std::vector<data_point>& points) const { return GET_DATA_SET_POINTS(n, points); }

std::string analysis_context::handle(int n) const { return DATA_SET_HANDLE(n); }

bool analysis_context::put_parameters(int n, const data_set_record& record) {
  return PUT_DATA_SET_PARAMETERS(n, record);
}

std::string analysis_context::folder() const { return WORKING_FOLDER(); }

std::string analysis_context::system_folder() const { return SYSTEM_FOLDER(); }

}  // namespace tervalix
