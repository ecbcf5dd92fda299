// Questions: scripted answers in order, unattended default answers reported
// on standard error and to the logger, file and folder selections, the real
// dialogs driven as a user would, and the sound before questions.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSoundEffect>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <dlfcn.h>
#include <fstream>
#include <sstream>

#include "platform/qt_internal.h"
#include "platform/main_window.h"
#include "platform/questions.h"
#include "support/scratch_root.h"

namespace tervalix {
namespace {

class Questions : public testing::Test {
 protected:
  void TearDown() override {
    set_question_mode(QuestionMode::kScripted);
    set_question_logger(nullptr);
    set_unanswered_question_hook([](const std::string& text) { ADD_FAILURE() << text; });
  }
};

TEST_F(Questions, ScriptedAnswersAreUsedInOrder) {
  queue_box_answer(kAnswerNo);
  queue_box_answer(kAnswerCancel);
  EXPECT_EQ(message_box(kButtonsYesNoCancel, kIconQuestion, "Save changes?", "Exit"), kAnswerNo);
  EXPECT_EQ(last_question_answer(), kAnswerNo);
  EXPECT_EQ(message_box(kButtonsYesNoCancel, kIconQuestion, "Really?", "Exit"), kAnswerCancel);
  EXPECT_EQ(asked_questions(), (std::vector<std::string>{"Exit", "Save changes?", "Exit", "Really?"}));
}

TEST_F(Questions, ScriptedQuestionWithoutAnswerFailsWithItsText) {
  std::string failure;
  set_unanswered_question_hook([&](const std::string& text) { failure = text; });
  message_box(kButtonsOk, kIconStop, "File not found", "ERROR In LOAD_DATA2");
  EXPECT_NE(failure.find("ERROR In LOAD_DATA2"), std::string::npos);
  EXPECT_NE(failure.find("File not found"), std::string::npos);
  failure.clear();
  EXPECT_TRUE(select_files({}).empty());
  EXPECT_FALSE(failure.empty());
}

TEST_F(Questions, UnattendedTakesTheDefaultButtonAndReportsTheQuestion) {
  set_question_mode(QuestionMode::kUnattended);
  struct Case {
    ButtonSet buttons;
    int default_button;
    int answer;
  };
  const Case cases[] = {
      {kButtonsOk, 0, kAnswerYes},
      {kButtonsOkCancel, 2, kAnswerCancel},
      {kButtonsRetryCancel, 1, kAnswerYes},
      {kButtonsYesNo, 2, kAnswerNo},
      {kButtonsYesNo, 0, kAnswerYes},
      {kButtonsYesNoCancel, 3, kAnswerCancel},
      {kButtonsAbortRetryIgnore, 1, kAnswerNo},  // Abort
      {kButtonsAbortRetryIgnore, 2, kAnswerYes},  // Retry
      {kButtonsAbortRetryIgnore, 3, kAnswerCancel},  // Ignore
      {kButtonsYesNo, 7, kAnswerYes},  // no such button: the first
  };
  std::vector<std::string> logged;
  set_question_logger([&](const std::string& line) { logged.push_back(line); });
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(message_box(c.buttons, kIconQuestion, "Make this folder the default?", "CD Question", c.default_button),
              c.answer)
        << c.buttons << " " << c.default_button;
    const std::string error_output = testing::internal::GetCapturedStderr();
    EXPECT_NE(error_output.find("CD Question"), std::string::npos);
    EXPECT_NE(error_output.find("Make this folder the default?"), std::string::npos);
  }
  ASSERT_EQ(logged.size(), std::size(cases));
  EXPECT_EQ(logged[0], "CD Question: Make this folder the default?");
  // A warning or a stop that nobody saw is marked in the log.
  testing::internal::CaptureStderr();
  message_box(kButtonsOk, kIconExclamation, "The file could not be written", "Save Graph");
  message_box(kButtonsOk, kIconStop, "The graph could not be printed.", "Print Graph");
  message_box(kButtonsOk, kIconInformation, "Spreadsheets Created:", "Write Summary Books");
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::vector<std::string>(logged.end() - 3, logged.end()),
            (std::vector<std::string>{"*** Save Graph: The file could not be written",
                                      "*** Print Graph: The graph could not be printed.",
                                      "Write Summary Books: Spreadsheets Created:"}));
}

// A box's second line follows its first after one blank in the log and on
// standard error, whichever line break the text holds.
TEST_F(Questions, UnattendedReportKeepsTheLinesOfATextApart) {
  set_question_mode(QuestionMode::kUnattended);
  std::vector<std::string> logged;
  set_question_logger([&](const std::string& line) { logged.push_back(line); });
  for (const char* text : {"Cross-ApEn requires two data sets\rwith equal numbers of data points.",
                           "Cross-ApEn requires two data sets\r\nwith equal numbers of data points.",
                           "Cross-ApEn requires two data sets \nwith equal numbers of data points."}) {
    testing::internal::CaptureStderr();
    message_box(kButtonsOk, kIconExclamation, text, "Please select new data sets.");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "*** Please select new data sets.: Cross-ApEn requires two data sets with equal numbers of data "
              "points.\n");
  }
  EXPECT_EQ(logged, std::vector<std::string>(
                        3, "*** Please select new data sets.: Cross-ApEn requires two data sets with equal numbers "
                           "of data points."));
}

TEST_F(Questions, UnattendedSelectionsAreCancelled) {
  set_question_mode(QuestionMode::kUnattended);
  testing::internal::CaptureStderr();
  FileDialogRequest request;
  request.title = "Read a data file";
  EXPECT_TRUE(select_files(request).empty());
  EXPECT_EQ(last_question_answer(), 0);
  EXPECT_EQ(select_folder("Choose a folder", "/tmp/"), "");
  const std::string error_output = testing::internal::GetCapturedStderr();
  EXPECT_NE(error_output.find("Read a data file"), std::string::npos);
  EXPECT_NE(error_output.find("Choose a folder"), std::string::npos);
}

TEST_F(Questions, ScriptedSelections) {
  queue_file_answer("/data/a.dat");
  queue_file_answer("");
  queue_files_answer({"/data/a.dat", "/data/b.dat"});
  queue_file_answer("/data/results");
  FileDialogRequest request;
  EXPECT_EQ(select_files(request), (std::vector<std::string>{"/data/a.dat"}));
  EXPECT_EQ(last_question_answer(), 1);
  EXPECT_TRUE(select_files(request).empty());
  EXPECT_EQ(last_question_answer(), 0);
  request.kind = FileDialogRequest::kOpenMany;
  EXPECT_EQ(select_files(request).size(), 2u);
  EXPECT_EQ(select_folder("Folder", ""), "/data/results/");
}

std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(Questions, OpenDialogForAFileToCreateTakesANameThatDoesNotExist) {
  testing_support::scratch_root scratch;
  const std::string wanted = scratch.file("new.txt");
  set_question_mode(QuestionMode::kInteractive);
  for (bool must_exist : {false, true}) {
    QFileDialog::FileMode mode_shown = QFileDialog::Directory;
    // The user types the new name and presses Open, where the dialog takes
    // such a name; otherwise the dialog is cancelled.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      mode_shown = dialog->fileMode();
      if (mode_shown != QFileDialog::AnyFile) return dialog->reject();
      dialog->selectFile(to_qt(wanted));
      static_cast<QDialog*>(dialog)->accept();  // Open
    });
    FileDialogRequest request;
    request.title = "Select a file to edit";
    request.filters = "All files (*.*)|*.*|";
    request.default_name = scratch.folder() + "*.*";
    request.must_exist = must_exist;
    const std::vector<std::string> chosen = select_files(request);
    EXPECT_EQ(mode_shown, must_exist ? QFileDialog::ExistingFile : QFileDialog::AnyFile) << must_exist;
    EXPECT_EQ(chosen, must_exist ? std::vector<std::string>{} : std::vector<std::string>{wanted}) << must_exist;
    EXPECT_EQ(last_question_answer(), must_exist ? 0 : 1);
  }
}

// The filters the dialog offers show each pattern once, also where the
// filter's name already holds it.
TEST_F(Questions, FileDialogFiltersShowTheirPatternsOnce) {
  set_question_mode(QuestionMode::kInteractive);
  QStringList shown;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    shown = dialog->nameFilters();
    dialog->reject();
  });
  FileDialogRequest request;
  request.filters = "Native Files (*.dat)|*.dat|Template Files [*.tpl]|*.tpl|Pictures|*.png;*.bmp|";
  request.must_exist = false;
  select_files(request);
  EXPECT_EQ(shown, (QStringList{"Native Files (*.dat)", "Template Files [*.tpl] (*.tpl)", "Pictures (*.png *.bmp)"}));
}

TEST_F(Questions, ClosingTheEditorAfterAChangeAsksWhetherToSave) {
  struct Case {
    std::vector<QMessageBox::StandardButton> answers;  // to the save question, in order
    const char* saved_text;
  };
  const Case cases[] = {
      {{QMessageBox::Yes}, "new\n"},
      {{QMessageBox::No}, "old\n"},
      {{QMessageBox::Cancel, QMessageBox::Yes}, "new\n"},  // Cancel goes back to the editor
  };
  set_question_mode(QuestionMode::kInteractive);
  for (const Case& c : cases) {
    clear_question_record();
    testing_support::scratch_root scratch;
    const std::string path = scratch.file("notes.txt");
    std::ofstream(path) << "old\n";
    // The user's part: change the text and close the editor; answer each
    // question as it comes, closing the editor again whenever it returns.
    bool edited = false;
    std::size_t answered = 0;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* box = qobject_cast<QMessageBox*>(modal); box != nullptr && answered < c.answers.size()) {
        box->button(c.answers[answered++])->click();
      } else if (auto* editor = modal != nullptr ? modal->findChild<QPlainTextEdit*>() : nullptr) {
        if (!edited) {
          editor->selectAll();
          editor->insertPlainText("new\n");
          edited = true;
        }
        modal->close();
      }
    });
    user.start(10);
    edit_file_in_window(path, "Text Editor - " + path);
    user.stop();
    EXPECT_EQ(answered, c.answers.size());
    EXPECT_EQ(file_text(path), c.saved_text);
    ASSERT_GE(asked_questions().size(), 2u);
    EXPECT_EQ(asked_questions()[0], "Text Editor - " + path);
    EXPECT_EQ(asked_questions()[1], "Do you want to save changes?");
  }
}

// A title longer than 30 characters, which a window manager may cut, is
// repeated above the text; a shorter one, or one the text holds, is not.
TEST_F(Questions, ABoxRepeatsALongTitleInItsText) {
  set_question_mode(QuestionMode::kInteractive);
  struct Case {
    std::string title, text, shown;
  };
  const Case cases[] = {
      {"Serious error in data set", "Data point 3\rhas no concentration.", "Data point 3\nhas no concentration."},
      {"Native Mode Reader: 30 chars!!", "Line 2", "Line 2"},
      {"Native Mode Reader: Reading Data Y(1) Field", "Line 2 holds no number.",
       "Native Mode Reader: Reading Data Y(1) Field\n\nLine 2 holds no number."},
      {"Native Mode Reader: Reading Data Y(1) Field", "Native Mode Reader: Reading Data Y(1) Field failed",
       "Native Mode Reader: Reading Data Y(1) Field failed"},
  };
  for (const Case& c : cases) {
    QString shown;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      shown = box->text();
      box->button(QMessageBox::Ok)->click();
    });
    message_box(kButtonsOk, kIconExclamation, c.text, c.title);
    EXPECT_EQ(from_qt(shown), c.shown) << c.title;
  }
}

// The editor opens wide and tall enough for a command file, keeps long lines
// unwrapped, and Save (Ctrl+S) saves without closing it (closing then asks
// nothing).
TEST_F(Questions, TheEditorShowsACommandFileAndSavesWhileOpen) {
  set_question_mode(QuestionMode::kInteractive);
  testing_support::scratch_root scratch;
  const std::string path = scratch.file("job.bat");
  const std::string long_line = "READ_NATIVE " + std::string(120, 'r') + ".dat";
  std::ofstream(path) << long_line << "\n";
  QSize shown;
  bool wraps = true;
  std::string saved_while_open;
  std::string save_note;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    QWidget* window = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(window)) return box->button(QMessageBox::No)->click();
    auto* editor = window != nullptr ? window->findChild<QPlainTextEdit*>() : nullptr;
    if (editor == nullptr) return;
    shown = window->size();
    wraps = editor->lineWrapMode() != QPlainTextEdit::NoWrap;
    const QFontMetrics metrics(editor->font());
    // The offscreen screen is 800 by 600 pixels: at least 70 columns and 24 lines fit.
    EXPECT_GE(editor->viewport()->width(), metrics.horizontalAdvance(QString(70, 'M')));
    EXPECT_GE(editor->viewport()->height(), metrics.lineSpacing() * 24);
    editor->moveCursor(QTextCursor::End);
    editor->insertPlainText("EXIT\n");
    // Save, which Ctrl+S presses, keeps the editor open.
    QPushButton* save = nullptr;
    for (QPushButton* button : window->findChildren<QPushButton*>())
      if (button->shortcut() == QKeySequence(QKeySequence::Save)) save = button;
    if (save != nullptr) save->click();
    saved_while_open = file_text(path);
    // The save says so in the editor's own status line.
    for (QLabel* label : window->findChildren<QLabel*>())
      if (!label->text().isEmpty()) save_note = label->text().toStdString();
    window->close();
  });
  user.start(10);
  edit_file_in_window(path, "Text Editor - " + path);
  user.stop();
  EXPECT_FALSE(wraps);
  EXPECT_GT(shown.width(), 278);
  EXPECT_EQ(saved_while_open, long_line + "\nEXIT\n");
  EXPECT_EQ(save_note, "Saved " + path);
  EXPECT_TRUE(asked_questions().empty());  // saved: closing asks nothing
}

// query.wav of the system folder is a sound Qt Multimedia reads, short enough
// to go before a question; playing it never waits for its end and neither
// fails nor blocks where no audio device exists. It plays through the sound
// module beside the program, which offers its entry.
TEST_F(Questions, TheQuerySoundIsReadablePlaysInTheBackgroundAndNeedsNoDevice) {
  void* module = dlopen(TERVALIX_BIN_DIR "/libtervalix_sound.so", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  EXPECT_NE(dlsym(module, "tervalix_play_sound_file"), nullptr);

  const QString wav = QString(TERVALIX_BIN_DIR) + "/system/query.wav";
  QSoundEffect effect;
  effect.setSource(QUrl::fromLocalFile(wav));
  QTRY_COMPARE_WITH_TIMEOUT(effect.status(), QSoundEffect::Ready, 10000);
  std::ifstream in(wav.toStdString(), std::ios::binary);
  std::string header(44, '\0');
  ASSERT_TRUE(in.read(header.data(), 44));
  auto word = [&header](int at) {
    return static_cast<unsigned>(static_cast<unsigned char>(header[at])) |
           static_cast<unsigned>(static_cast<unsigned char>(header[at + 1])) << 8 |
           static_cast<unsigned>(static_cast<unsigned char>(header[at + 2])) << 16 |
           static_cast<unsigned>(static_cast<unsigned char>(header[at + 3])) << 24;
  };
  const double seconds = static_cast<double>(word(40)) / word(28);  // data bytes / bytes a second
  EXPECT_GT(seconds, 0.05);
  EXPECT_LT(seconds, 0.5);

  set_question_mode(QuestionMode::kInteractive);
  play_sound(wav.toStdString());
  play_sound(wav.toStdString());  // again while the first may still sound
  play_sound(std::string(TERVALIX_BIN_DIR) + "/system/missing.wav");
  set_question_mode(QuestionMode::kScripted);
  EXPECT_TRUE(asked_questions().empty());
}

}  // namespace
}  // namespace tervalix
