// Questions to the user: message boxes, file and folder selection, the text
// editor window. Three behaviours: interactive (real dialogs), unattended (no
// display: default answers, logged to standard error and through the question
// logger) and scripted (tests queue the answers).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/question_records.h"

namespace tervalix {

// Shows a message box. Lines of text are joined by '\r' or '\n'. default_button
// is 1-based within the button set (0: the set's first button).
int message_box(ButtonSet buttons, BoxIcon icon, const std::string& text, const std::string& title,
                int default_button = 0);

// A box's text as the session log and standard error show it: each line
// break becomes one blank, so that the lines do not run together.
std::string as_one_line(const std::string& text);

QuestionMode question_mode();
void set_question_mode(QuestionMode mode);

// Where unattended questions are recorded besides standard error (the session log).
void set_question_logger(std::function<void(const std::string&)> logger);

// Scripted answers, used in order. A file or folder answer of "" is a cancel.
void queue_box_answer(int answer);
void queue_file_answer(const std::string& path_or_empty);
void queue_files_answer(const std::vector<std::string>& paths);
// Texts of every question asked so far (title, then text), for tests.
const std::vector<std::string>& asked_questions();
// Forgets the questions asked and the answers still queued, for a test
// between two of its steps (a new session starts with none).
void clear_question_record();
// Called with the question's title and text when a scripted question finds
// no queued answer (the test main makes it a test failure). Without a hook
// the program aborts with the text on standard error.
void set_unanswered_question_hook(std::function<void(const std::string&)> hook);

// The number of message boxes asked so far in the session, so that a caller
// can tell whether an operation already told the user of its failure.
int message_boxes_asked();

// The answer of the last message box (as message_box returns it), or for a
// file or folder selection 1 when it ended with a choice and 0 when cancelled.
int last_question_answer();

// Returns the chosen file(s); empty when cancelled.
std::vector<std::string> select_files(const FileDialogRequest& request);
// Returns the chosen folder (ending in '/'), or "" when cancelled.
std::string select_folder(const std::string& title, const std::string& start_folder);

// Opens a modal text editor window on a file. Closing it after a change asks,
// under the window's title, whether to save: Yes saves, No drops the
// changes, Cancel goes back to editing.
void edit_file_in_window(const std::string& path, const std::string& title);

// Plays a sound file (query.wav) without waiting for its end or, when the
// file or an audio device is missing, rings the bell. In the unattended and
// scripted behaviours nothing sounds.
void play_sound(const std::string& path);
void ring_bell();

// The operations above as the teller of the layers that word their questions
// as records (the program binds it at start).
user_teller question_module_teller();

}  // namespace tervalix
