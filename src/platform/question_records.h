// What is told or asked of the user, as plain records: a message box's
// buttons, icon, words and default button, and a file selection's request.
// The layers that word a notice see these alone, and the teller that takes
// them; how it is shown (a real dialog, a default answer, a scripted one) is
// the question module's.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tervalix {

enum ButtonSet : int {
  kButtonsOk = 0,
  kButtonsOkCancel = 1,
  kButtonsRetryCancel = 2,
  kButtonsYesNo = 3,
  kButtonsYesNoCancel = 4,
  kButtonsAbortRetryIgnore = 5,
};

enum BoxIcon : int { kIconNone = 0, kIconStop = 1, kIconQuestion = 2, kIconExclamation = 3, kIconInformation = 4 };

// Answers of a message box: 1 for OK, Yes or Retry; 2 for No or Abort;
// 0 for Cancel or Ignore.
enum BoxAnswer : int { kAnswerCancel = 0, kAnswerYes = 1, kAnswerNo = 2 };

// The title and the text of a box, as a driver words what it tells or asks.
struct box_words {
  std::string title;
  std::string text;
};

// A message box as a record: what message_box takes.
struct box_notice {
  ButtonSet buttons = kButtonsOk;
  BoxIcon icon = kIconExclamation;
  std::string text;
  std::string title;
  int default_button = 0;
};

// How questions are answered: by the user, by their defaults (no display),
// or by the answers a test queued.
enum class QuestionMode { kInteractive, kUnattended, kScripted };

struct FileDialogRequest {
  enum Kind { kOpen, kOpenMany, kSave } kind = kOpen;
  std::string title;
  std::string filters;        // "Name|pattern|Name|pattern|" pairs
  std::string default_name;   // folder and/or file name shown first
  bool must_exist = true;     // open: the file must exist
  bool confirm_overwrite = true;  // save: ask before replacing
};

// What shows the records: the question module's operations, bound by the
// program (session/user_teller.h) for the layers that must not see it.
struct user_teller {
  // Shows the box; the answer as BoxAnswer counts it.
  std::function<int(const box_notice&)> box;
  // The files chosen; none when cancelled.
  std::function<std::vector<std::string>(const FileDialogRequest&)> choose_files;
  // The modal text editor window on a file, under a title.
  std::function<void(const std::string& path, const std::string& title)> edit_file;
  std::function<void()> ring_bell;
  std::function<QuestionMode()> mode;
  // Where questions answered by their defaults are recorded besides standard
  // error (the session log, once it exists).
  std::function<void(std::function<void(const std::string&)>)> record_defaults_in;
  // The notice that a download runs, shown from its start to its end (the
  // shell's; the question module has none).
  std::function<void(const std::string& name)> download_started;
  std::function<void()> download_ended;
};

}  // namespace tervalix
