// Questions to the user in one place, with three behaviours: real Qt dialogs
// when someone can answer, default answers logged to standard error and the
// session log when nobody can (no display), and answers queued by a test.
#include "platform/questions.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSaveFile>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iostream>

#include "platform/dialog_internal.h"
#include "platform/modules.h"
#include "platform/qt_internal.h"
#include "session/core/session.h"
#include "platform/terminating_signals.h"
#include "platform/sound/query_sound.h"

namespace tervalix {

namespace {

// The session's questions: how they are answered, the answers a test
// queued, and what was asked.
struct question_state {
  QuestionMode mode = QuestionMode::kScripted;
  std::function<void(const std::string&)> question_logger;
  std::function<void(const std::string&)> unanswered_hook;
  std::deque<int> box_answers;
  std::deque<std::vector<std::string>> file_answers;
  std::vector<std::string> asked;
  int last_answer = 0;
  int boxes_asked = 0;  // only ever grows: callers compare two readings
};

question_state& questions() { return session_part<question_state>(); }

struct ButtonChoice {
  QMessageBox::StandardButton button;
  int answer;
};

// The buttons of each set in order, with the answer each gives.
std::vector<ButtonChoice> buttons_of(ButtonSet set) {
  switch (set) {
    case kButtonsOk: return {{QMessageBox::Ok, kAnswerYes}};
    case kButtonsOkCancel: return {{QMessageBox::Ok, kAnswerYes}, {QMessageBox::Cancel, kAnswerCancel}};
    case kButtonsRetryCancel: return {{QMessageBox::Retry, kAnswerYes}, {QMessageBox::Cancel, kAnswerCancel}};
    case kButtonsYesNo: return {{QMessageBox::Yes, kAnswerYes}, {QMessageBox::No, kAnswerNo}};
    case kButtonsYesNoCancel:
      return {{QMessageBox::Yes, kAnswerYes}, {QMessageBox::No, kAnswerNo}, {QMessageBox::Cancel, kAnswerCancel}};
    case kButtonsAbortRetryIgnore:
      return {{QMessageBox::Abort, kAnswerNo}, {QMessageBox::Retry, kAnswerYes}, {QMessageBox::Ignore, kAnswerCancel}};
  }
  return {{QMessageBox::Ok, kAnswerYes}};
}

QMessageBox::Icon icon_of(BoxIcon icon) {
  switch (icon) {
    case kIconStop: return QMessageBox::Critical;
    case kIconQuestion: return QMessageBox::Question;
    case kIconExclamation: return QMessageBox::Warning;
    case kIconInformation: return QMessageBox::Information;
    case kIconNone: break;
  }
  return QMessageBox::NoIcon;
}

// Records the question for tests and, unattended, reports it where a reader
// of the session can see it; a warning or a stop is marked "*** " there, so
// that a log tells of the problems nobody saw.
void record_question(const std::string& title, const std::string& text, bool problem = false) {
  question_state& state = questions();
  state.asked.push_back(title);
  state.asked.push_back(text);
  if (state.mode != QuestionMode::kUnattended) return;
  const std::string line = (problem ? "*** " : "") + title + ": " + as_one_line(text);
  std::cerr << line << std::endl;
  if (state.question_logger) state.question_logger(line);
}

void report_unanswered(const std::string& title, const std::string& text) {
  const std::string message = "Question without a queued answer: " + title + ": " + text;
  if (const auto& hook = questions().unanswered_hook) {
    hook(message);
    return;
  }
  std::cerr << message << std::endl;
  std::abort();
}

// Window managers cut a long title to what the box's width leaves, so the
// body repeats such a title above the text.
constexpr std::size_t kLongestUncutTitle = 30;

QString box_body(const std::string& text, const std::string& title) {
  const QString body = to_qt(with_newlines(text));
  if (title.size() <= kLongestUncutTitle || text.find(title) != std::string::npos) return body;
  return to_qt(title) + "\n\n" + body;
}

// A box sizes itself to its text and buttons: a short question under a
// longer title ("Are You Sure?" under "Terminate the Program") had its title
// cut by the window manager. A row as wide as the title keeps it whole.
void keep_title_uncut(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr || box.windowTitle().isEmpty()) return;
  const int width = dialog_detail::width_for_title(box.windowTitle());
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                grid->columnCount());
}

// The window a box asks for: the dialog on show that is current (the one
// whose button or command raised it), else the window with the focus, else
// the main window.
QWidget* asking_window() {
  QWidget* dialog = current_dialog_widget();
  if (dialog != nullptr && dialog->isVisible()) return dialog;
  if (QWidget* active = QApplication::activeWindow()) return active;
  return main_window_widget();
}

// Centres the box over the window it asks for (the main window when that one
// is not on the screen), then keeps it off the main window's title and menus.
void place_over(QWidget& box, const QWidget* asker) {
  if (asker == nullptr || !asker->isVisible()) asker = main_window_widget();
  if (asker->isVisible()) {
    const QRect over = frame_of(*asker);
    const QRect frame = frame_of(box);
    move_frame_to(box, over.center() - QPoint(frame.width() / 2, frame.height() / 2));
  }
  keep_off_title_and_menus(box);
}

// Every box the program shows: it sizes itself to its text and buttons as it
// is shown, and only then, before it reaches the screen, is it placed over
// the window that asks (placed before, by the size of a window not yet laid
// out, it stood off to one side).
class PlacedBox final : public QMessageBox {
 public:
  PlacedBox(QMessageBox::Icon icon, const QString& title, const QString& text, QWidget* asker)
      : QMessageBox(icon, title, text, QMessageBox::NoButton, asker), asker_(asker) {}

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    place_over(*this, asker_);
  }

 private:
  QWidget* asker_;
};

int ask_box_interactively(ButtonSet buttons, BoxIcon icon, const std::string& text, const std::string& title,
                          int default_index) {
  PlacedBox box(icon_of(icon), to_qt(title), box_body(text, title), asking_window());
  const std::vector<ButtonChoice> choices = buttons_of(buttons);
  for (const ButtonChoice& choice : choices) box.addButton(choice.button);
  box.setDefaultButton(choices[default_index].button);
  keep_title_uncut(box);
  box.exec();
  for (const ButtonChoice& choice : choices)
    if (box.clickedButton() == box.button(choice.button)) return choice.answer;
  return choices.back().answer;  // closed with Escape: the last button (Cancel, No or Ignore)
}

// "Name|pattern|Name|pattern|" becomes Qt's "Name (pattern);;Name (pattern)";
// a name that already shows its pattern keeps it once.
QString qt_filters(const std::string& filters) {
  QStringList parts = to_qt(filters).split('|');
  QStringList result;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    const QString shown = " (" + patterns + ")";
    result << (parts[i].endsWith(shown) ? parts[i] : parts[i] + shown);
  }
  return result.join(";;");
}

// An open dialog that also takes the name of a file that does not exist yet
// (the program may create it).
QString ask_any_file_name(QWidget* parent, const QString& title, const QString& start, const QString& filters,
                          QFileDialog::Options options) {
  QFileDialog dialog(parent, title, start, filters);
  dialog.setOptions(options);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

std::vector<std::string> ask_files_interactively(const FileDialogRequest& request) {
  QFileDialog::Options options;
  if (!request.confirm_overwrite) options |= QFileDialog::DontConfirmOverwrite;
  QWidget* parent = QApplication::activeWindow();
  const QString title = to_qt(request.title);
  const QString start = qt_file_path(request.default_name);
  const QString filters = qt_filters(request.filters);
  std::vector<std::string> chosen;
  switch (request.kind) {
    case FileDialogRequest::kOpen: {
      QString name = request.must_exist
                         ? QFileDialog::getOpenFileName(parent, title, start, filters, nullptr, options)
                         : ask_any_file_name(parent, title, start, filters, options);
      if (!name.isEmpty()) chosen.push_back(from_qt(name));
      break;
    }
    case FileDialogRequest::kOpenMany:
      for (const QString& name : QFileDialog::getOpenFileNames(parent, title, start, filters, nullptr, options))
        chosen.push_back(from_qt(name));
      break;
    case FileDialogRequest::kSave: {
      QString name = QFileDialog::getSaveFileName(parent, title, start, filters, nullptr, options);
      if (!name.isEmpty()) chosen.push_back(from_qt(name));
      break;
    }
  }
  return chosen;
}

std::vector<std::string> next_file_answer(const std::string& title) {
  std::deque<std::vector<std::string>>& answers = questions().file_answers;
  if (answers.empty()) {
    report_unanswered(title, "file or folder selection");
    return {};
  }
  std::vector<std::string> answer = answers.front();
  answers.pop_front();
  if (answer.size() == 1 && answer[0].empty()) answer.clear();
  return answer;
}

}  // namespace

std::string with_newlines(const std::string& text) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') result += text[i];
    else if (i + 1 >= text.size() || text[i + 1] != '\n') result += '\n';
  }
  return result;
}

std::string as_one_line(const std::string& text) {
  std::string result;
  for (const char c : with_newlines(text)) {
    if (c != '\n') {
      result += c;
    } else if (!result.empty() && result.back() != ' ') {
      result += ' ';
    }
  }
  return result;
}

int message_box(ButtonSet buttons, BoxIcon icon, const std::string& text, const std::string& title,
                int default_button) {
  act_on_terminating_signal();  // a session asked to end asks nothing more
  const std::vector<ButtonChoice> choices = buttons_of(buttons);
  const int default_index =
      default_button >= 1 && default_button <= static_cast<int>(choices.size()) ? default_button - 1 : 0;
  question_state& state = questions();
  ++state.boxes_asked;
  record_question(title, text, icon == kIconStop || icon == kIconExclamation);
  switch (state.mode) {
    case QuestionMode::kInteractive:
      state.last_answer = ask_box_interactively(buttons, icon, text, title, default_index);
      break;
    case QuestionMode::kUnattended:
      state.last_answer = choices[default_index].answer;
      break;
    case QuestionMode::kScripted:
      if (state.box_answers.empty()) {
        report_unanswered(title, text);
        state.last_answer = choices[default_index].answer;
      } else {
        state.last_answer = state.box_answers.front();
        state.box_answers.pop_front();
      }
      break;
  }
  return state.last_answer;
}

QuestionMode question_mode() { return questions().mode; }
void set_question_mode(QuestionMode new_mode) { questions().mode = new_mode; }
void set_question_logger(std::function<void(const std::string&)> logger) {
  questions().question_logger = std::move(logger);
}
void set_unanswered_question_hook(std::function<void(const std::string&)> hook) {
  questions().unanswered_hook = std::move(hook);
}

void queue_box_answer(int answer) { questions().box_answers.push_back(answer); }
void queue_file_answer(const std::string& path_or_empty) { questions().file_answers.push_back({path_or_empty}); }
void queue_files_answer(const std::vector<std::string>& paths) { questions().file_answers.push_back(paths); }
const std::vector<std::string>& asked_questions() { return questions().asked; }
int last_question_answer() { return questions().last_answer; }
int message_boxes_asked() { return questions().boxes_asked; }

void clear_question_record() {
  question_state& state = questions();
  state.box_answers.clear();
  state.file_answers.clear();
  state.asked.clear();
  state.last_answer = 0;
}

std::vector<std::string> select_files(const FileDialogRequest& request) {
  record_question(request.title, request.default_name);
  std::vector<std::string> chosen;
  if (questions().mode == QuestionMode::kInteractive) chosen = ask_files_interactively(request);
  else if (questions().mode == QuestionMode::kScripted) chosen = next_file_answer(request.title);
  questions().last_answer = chosen.empty() ? 0 : 1;
  return chosen;
}

std::string select_folder(const std::string& title, const std::string& start_folder) {
  record_question(title, start_folder);
  std::string chosen;
  if (questions().mode == QuestionMode::kInteractive) {
    chosen = from_qt(QFileDialog::getExistingDirectory(QApplication::activeWindow(), to_qt(title), to_qt(start_folder)));
  } else if (questions().mode == QuestionMode::kScripted) {
    std::vector<std::string> answer = next_file_answer(title);
    if (!answer.empty()) chosen = answer[0];
  }
  if (!chosen.empty() && chosen.back() != '/') chosen += '/';
  questions().last_answer = chosen.empty() ? 0 : 1;
  return chosen;
}

namespace {

// Writes the editor's text over the file; a failure is shown, and so is the
// save, in the editor's own status line (when it has one). True when saved.
bool save_editor_text(QPlainTextEdit* editor, const std::string& path, const std::string& title,
                      QLabel* note = nullptr) {
  QSaveFile out(qt_file_path(path));
  if (!out.open(QIODevice::WriteOnly) || out.write(editor->toPlainText().toUtf8()) < 0 || !out.commit()) {
    message_box(kButtonsOk, kIconStop, "The file could not be saved: " + path, title);
    return false;
  }
  editor->document()->setModified(false);
  if (note != nullptr) note->setText(to_qt("Saved " + path));
  return true;
}

// The editor's size: the main window's less 30 pixels each way, but at least
// enough for a command file (100 columns by 30 lines of the editor's font),
// and never more than the screen offers.
QSize editor_window_size(const QPlainTextEdit* editor) {
  const QFontMetrics metrics(editor->font());
  QSize size(metrics.horizontalAdvance(QString(100, 'M')) + 60, metrics.lineSpacing() * 30 + 90);
  for (const QWidget* window : QApplication::topLevelWidgets()) {
    if (qobject_cast<const QMainWindow*>(window) != nullptr && window->isVisible())
      size = size.expandedTo(window->size() - QSize(30, 30));
  }
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size());
  return size;
}

}  // namespace

void edit_file_in_window(const std::string& path, const std::string& title) {
  if (questions().mode != QuestionMode::kInteractive) {
    record_question(title, path);
    return;
  }
  QDialog window(QApplication::activeWindow());
  window.setWindowTitle(to_qt(title));
  auto* editor = new QPlainTextEdit(&window);
  editor->setLineWrapMode(QPlainTextEdit::NoWrap);  // a command line stays one line
  auto* save = new QPushButton("&Save", &window);
  save->setShortcut(QKeySequence::Save);
  save->setAutoDefault(false);
  auto* note = new QLabel(&window);  // says when the file was saved
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(editor);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(note, 1);
  bottom->addWidget(save);
  layout->addLayout(bottom);
  QFile file(qt_file_path(path));
  if (file.open(QIODevice::ReadOnly)) editor->setPlainText(QString::fromUtf8(file.readAll()));
  editor->document()->setModified(false);
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSize(12);
  editor->setFont(font);
  QObject::connect(save, &QPushButton::clicked, [&] { save_editor_text(editor, path, title, note); });
  // An edit after the save makes the note stale.
  QObject::connect(editor, &QPlainTextEdit::textChanged, note, [note] { note->clear(); });
  window.resize(editor_window_size(editor));
  // What happens elsewhere while the editor is open is not the program's
  // business: those events are dropped.
  const std::size_t queued_before = queued_event_count();
  // Closing an edited file asks whether to keep the changes; Cancel goes
  // back to editing.
  int answer = kAnswerCancel;
  while (answer == kAnswerCancel) {
    window.exec();
    drop_events_after(queued_before);
    if (!editor->document()->isModified()) return;
    answer = message_box(kButtonsYesNoCancel, kIconQuestion, "Do you want to save changes?", title, 1);
  }
  if (answer == kAnswerYes) save_editor_text(editor, path, title);
}

namespace {

using play_sound_entry = bool (*)(const char*);

// The sound module's entry, opened at the first sound of the process (the
// module stays loaded). Null (and the bell serves) when it does not open.
play_sound_entry sound_module_entry() {
  static const auto entry =
      reinterpret_cast<play_sound_entry>(module_entry("libtervalix_sound.so", TERVALIX_PLAY_SOUND_ENTRY));
  return entry;
}

}  // namespace

void play_sound(const std::string& path) {
  if (questions().mode != QuestionMode::kInteractive) return;
  const std::string file = path_in_session_folder(path);
  const play_sound_entry play = QFile::exists(to_qt(file)) ? sound_module_entry() : nullptr;
  if (play == nullptr || !play(file.c_str())) ring_bell();
}

void ring_bell() {
  if (questions().mode == QuestionMode::kInteractive) QApplication::beep();
}

user_teller question_module_teller() {
  return {.box = [](const box_notice& notice) {
            return message_box(notice.buttons, notice.icon, notice.text, notice.title, notice.default_button);
          },
          .choose_files = select_files,
          .edit_file = edit_file_in_window,
          .ring_bell = ring_bell,
          .mode = question_mode,
          .record_defaults_in = set_question_logger};
}

}  // namespace tervalix
