// How the lower layers (session, data, graphics, books, model) tell or ask the
// user: they word a box or a file selection as a record and hand it to the
// teller that the program's shell binds at its start (the question module's).
// So these layers never see how a question is shown: by a dialog, by its
// default answer or by a test's queued one.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/question_records.h"

namespace tervalix {

// Binds the teller for the process. It keeps nothing of a session (the
// operations it leads to keep their state in the running session), so one
// binding serves every session the process runs.
void bind_user_teller(user_teller teller);

// Each of these goes to the bound teller. Unbound, a box is written to
// standard error and answered Cancel, a selection is cancelled, the mode is
// unattended, and nothing else happens.
int tell_user(const box_notice& notice);
std::vector<std::string> ask_user_for_files(const FileDialogRequest& request);
void edit_file_for_user(const std::string& path, const std::string& title);
void ring_user_bell();
QuestionMode user_question_mode();
void record_default_answers_in(std::function<void(const std::string&)> log);
void tell_download_started(const std::string& name);
void tell_download_ended();

}  // namespace tervalix
