// Start-up of the GUI kit: one QApplication for the whole process. Without a
// display the kit runs on Qt's offscreen platform and questions are answered
// unattended; test programs start it offscreen with scripted questions.
#include "platform/kit.h"

#include <QApplication>
#include <QGuiApplication>
#include <QString>
#include <cstdlib>
#include <cstring>

#include "platform/questions.h"

namespace tervalix {

namespace {

// QApplication keeps references to argc and argv for its whole life, and
// there is one per process: they are the process's.
int kit_argc = 1;
char kit_program_name[] = "tervalix";
char* kit_argv[] = {kit_program_name, nullptr};

bool variable_set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

bool display_available() { return variable_set("DISPLAY") || variable_set("WAYLAND_DISPLAY"); }

bool on_offscreen_platform() {
  const QString platform = QGuiApplication::platformName();
  if (!platform.isEmpty()) return platform == "offscreen";
  // Before the platform is loaded: the platform the kit asked for.
  const char* requested = std::getenv("QT_QPA_PLATFORM");
  return requested != nullptr && std::strcmp(requested, "offscreen") == 0;
}

// The offscreen platform announces each window operation it cannot do and a
// missing runtime folder; neither concerns the user of an unattended run.
bool is_offscreen_platform_notice(const QString& message) {
  return message.startsWith("This plugin does not support") ||
         message.startsWith("QStandardPaths: XDG_RUNTIME_DIR not set");
}

// Qt's message handler is the process's: the chain is installed once.
QtMessageHandler next_message_handler = nullptr;

void filter_offscreen_notices(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (on_offscreen_platform() && is_offscreen_platform_notice(message)) return;
  next_message_handler(type, context, message);
}

void create_application(int argc, char** argv) {
  if (next_message_handler == nullptr) next_message_handler = qInstallMessageHandler(filter_offscreen_notices);
  if (argc > 0 && argv != nullptr) {
    kit_argc = 1;
    kit_argv[0] = argv[0];
  }
  // Lives as long as the process: windows and timers held in other modules'
  // state may still need it while static objects are destroyed at exit.
  new QApplication(kit_argc, kit_argv);
  QApplication::setQuitOnLastWindowClosed(false);
}

}  // namespace

void start_kit(int argc, char** argv) {
  if (kit_started()) return;
  // Without a display, or when the display named cannot be reached, the kit
  // falls back to the offscreen platform (and questions to unattended).
  if (!variable_set("QT_QPA_PLATFORM")) {
    const char* platforms = !display_available()            ? "offscreen"
                            : variable_set("WAYLAND_DISPLAY") ? "wayland;xcb;offscreen"
                                                              : "xcb;offscreen";
    setenv("QT_QPA_PLATFORM", platforms, 1);
  }
  create_application(argc, argv);
  set_question_mode(kit_is_interactive() ? QuestionMode::kInteractive : QuestionMode::kUnattended);
}

void start_kit_for_tests() {
  if (!kit_started()) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    create_application(0, nullptr);
  }
  set_question_mode(QuestionMode::kScripted);
}

bool kit_started() { return QCoreApplication::instance() != nullptr; }

bool kit_is_interactive() {
  if (!kit_started()) return false;
  const QString platform = QGuiApplication::platformName();
  return platform != "offscreen" && platform != "minimal";
}

}  // namespace tervalix
