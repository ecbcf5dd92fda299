// Start-up of the GUI kit: one QApplication for the whole process. Without a
// display the kit runs on Qt's offscreen platform and questions are answered
// unattended; test programs start it offscreen with scripted questions.
#include "platform/kit.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPointer>
#include <QProxyStyle>
#include <QString>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <optional>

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

// A standard icon of the style read from its files when it is first drawn or
// measured. The menu bar and the tool bars ask for their extension arrows
// when they are made, and the kit reads an icon's file by asking every image
// plugin it finds whether it can (loading GIF, ICO and JPEG, with their
// libraries); the arrows show only on a bar too narrow for its items.
class standard_icon_when_used : public QIconEngine {
 public:
  standard_icon_when_used(const QStyle& style, QStyle::StandardPixmap which, const QStyleOption* option,
                          const QWidget* widget)
      // Held weakly: QPointer takes no const object, and neither is changed.
      : style_(const_cast<QStyle*>(&style)), which_(which), widget_(const_cast<QWidget*>(widget)) {
    // The arrows' files depend on the option's direction alone, which its
    // common part holds.
    if (option != nullptr) option_ = *option;
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return icon().actualSize(size, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return icon().pixmap(size, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    return icon().pixmap(size, scale, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return icon().availableSizes(mode, state);
  }
  void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override {
    icon().addPixmap(pixmap, mode, state);
  }
  void addFile(const QString& file, const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    icon().addFile(file, size, mode, state);
  }
  bool isNull() override { return read_ && icon_.isNull(); }
  QString key() const override { return "tervalix_standard_icon"; }
  QIconEngine* clone() const override { return new standard_icon_when_used(*this); }

 private:
  QIcon& icon() {
    if (!read_) {
      const QStyle* style = style_ ? style_.data() : QApplication::style();
      icon_ = style->standardIcon(which_, option_ ? &*option_ : nullptr, widget_.data());
      read_ = true;
    }
    return icon_;
  }

  QPointer<QStyle> style_;
  QStyle::StandardPixmap which_;
  std::optional<QStyleOption> option_;
  QPointer<QWidget> widget_;
  bool read_ = false;
  QIcon icon_;
};

// The kit's own style, whose bars' extension arrows are read when used.
class kit_style : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override {
    const bool extension_arrow = which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton;
    if (!extension_arrow) return QProxyStyle::standardIcon(which, option, widget);
    return QIcon(new standard_icon_when_used(*baseStyle(), which, option, widget));
  }
};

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
  QApplication::setStyle(new kit_style(QApplication::style()->name()));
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
