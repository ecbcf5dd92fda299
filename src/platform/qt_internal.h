// Declarations shared by the platform's own files (and the platform's tests,
// which drive the widgets as a user would): the Qt objects behind the Qt-free
// operations. The rest of the program never includes this header.
#pragma once

#include <QEvent>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/files.h"

class QIcon;
class QImageReader;
class QMainWindow;
class QPagedPaintDevice;
class QWidget;

namespace tervalix {

inline QString to_qt(const std::string& text) { return QString::fromStdString(text); }
inline std::string from_qt(const QString& text) { return text.toStdString(); }
// A file's name as Qt opens it: a relative one within the session's folder.
inline QString qt_file_path(const std::string& name) { return to_qt(path_in_session_folder(name)); }

// Hands a watched object's events to a handler first; the handler returns
// true when it has dealt with the event and Qt must not.
class EventWatcher : public QObject {
 public:
  explicit EventWatcher(std::function<bool(QEvent*)> handler) : handler_(std::move(handler)) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override { return handler_(event); }

 private:
  std::function<bool(QEvent*)> handler_;
};

// Texts of the program join lines with '\r' or "\r\n"; Qt wants '\n'.
std::string with_newlines(const std::string& text);

// Switch states of the event queue, read where Qt events are turned into Events.
bool mouse_move_events_enabled();
bool mouse_up_events_enabled();
bool field_change_events_enabled();

// How many events are queued, and dropping those queued after the first
// count (events that arrived while a window of the platform's own was modal).
std::size_t queued_event_count();
void drop_events_after(std::size_t count);

// Shows a window of the program. In an unattended session with no display
// (nobody to see or answer it) it is shown and laid out as on a screen, but
// not put on one nor painted for it; a grab still draws it.
void show_window(QWidget& window);

// The main window (created on first use) and its graph area.
QMainWindow* main_window_widget();
// Shows image in the graph area (the graphics viewer's drawing).
void set_graph_image(const QImage& image);
QImage graph_image();
// The screen position of the main window's client area: below its menu bar
// ((0, 0) while the window is not on show).
QPoint client_area_origin();
// The screen position of the client area's lower edge: the status bar's top.
int client_area_bottom();
// The graph area's place on the screen.
QRect graph_area_on_screen();
// Leaves a strip of the given width at the graph area's left, or of the
// given height at its top, free for a dialog shown over it: the graph is drawn
// in the rest, which keeps at least 120 x 90 pixels, and the program hears
// the smaller size.
void leave_graph_room(int left, int top);
// A window that exists on the display but that the window manager has not
// framed yet: a move places its inside, and it is taken to get a frame like
// the main window's.
bool unframed(const QWidget& window);
// The window's frame on the screen, or the one it is about to get (one like
// the main window's, while the window manager has not framed it).
QRect frame_of(const QWidget& window);
// Moves a window's frame to a place on the screen, also a window that the
// window manager has not framed yet (a move would place its inside there).
void move_frame_to(QWidget& window, QPoint place);
// Moves a window about to be shown over the main window's title or menu bar
// (a message box centred on a small dialog at the top) down to the client
// area, so that the menus stay in sight.
void keep_off_title_and_menus(QWidget& window);

// The current dialog's window, nullptr when none is current.
QWidget* current_dialog_widget();

// Printers, which the printer module makes (opened when the first one is
// needed): the printer chosen with choose_printer() (the default printer
// until then; null when the module does not open), and a new printer that
// writes a PDF file (null likewise). The module tells what the device does
// not: its resolution and the file it prints into, and sets the print
// job's name and the PDF file.
QPagedPaintDevice* chosen_printer();
std::unique_ptr<QPagedPaintDevice> new_pdf_printer(const std::string& path);
void set_pdf_printer_file(QPagedPaintDevice& printer, const std::string& path);
int printer_resolution(QPagedPaintDevice& printer);
std::string printer_output_file(QPagedPaintDevice& printer);  // "" when it prints on paper
void set_print_document_name(QPagedPaintDevice& printer, const std::string& name);

// Reads a file embedded from resources/ (path relative to that folder, e.g.
// "menus/30001.menu"). Empty when there is none.
QByteArray read_resource(const QString& relative_path);
bool resource_exists(const QString& relative_path);
// An image embedded from resources/, as an icon ("icons/30101_1.png").
QIcon resource_icon(const QString& relative_path);
// The reader of an image file, set to the format the file holds.
std::unique_ptr<QImageReader> image_reader(const QString& path);

}  // namespace tervalix
