// The main window: title, menu bar and toolbar built from resources, a
// three-part status bar, the graph area and the cursor. Menu items are
// addressed by id; the menu model exists (and can be inspected by tests)
// before the window is shown. Each session has a window of its own, made
// when first asked for, which goes with the session.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tervalix {

// Loads menu and toolbar resources (by id) into the main window's model.
bool load_main_menu(int menu_id);
bool load_toolbar(int toolbar_id);

// The main window's two styles: a session the user drives, and a session
// started to run a command file, whose window opens without taking the
// keyboard focus from what the user is doing meanwhile.
enum class MainWindowStyle { kInteractive, kCommandFile };
void show_main_window(MainWindowStyle style = MainWindowStyle::kInteractive);

void set_main_window_title(const std::string& title);
std::string main_window_title();

// Operations on menu items and toolbar buttons by id. A popup that carries
// an id in the resource takes the text, prompt and enabled operations too;
// greying it greys everything inside it.
bool menu_item_exists(int id);
bool menu_insert_item_after(int after_id, int new_id, const std::string& text);
bool menu_insert_item_before(int before_id, int new_id, const std::string& text);
bool menu_delete_item(int id);
void menu_set_text(int id, const std::string& text);
std::string menu_text(int id);
void menu_set_prompt(int id, const std::string& prompt);  // status-bar text
std::string menu_prompt(int id);
void menu_set_checked(int id, bool checked);
bool menu_checked(int id);
void menu_set_enabled(int id, bool enabled);  // menu item and toolbar button
bool menu_enabled(int id);

// Status bar parts are numbered 1 to 3.
void set_status_text(int part, const std::string& text);
std::string status_text(int part);
// A passing line across the whole status bar, over its parts, for ten
// seconds or until a menu prompt takes its place: the sign that a write or a
// run did its work. "" when none is showing.
void show_status_message(const std::string& text);
std::string status_message();

enum class CursorShape { kArrow, kHourglass, kCross };
void set_cursor_shape(CursorShape shape);
// The hourglass for the length of a computation that reads no events.
struct busy_cursor {
  busy_cursor() { set_cursor_shape(CursorShape::kHourglass); }
  ~busy_cursor() { set_cursor_shape(CursorShape::kArrow); }
  busy_cursor(const busy_cursor&) = delete;
  busy_cursor& operator=(const busy_cursor&) = delete;
};

// Enables or greys the whole menu bar and toolbar (while a long computation
// polls for Cancel, no menu may run).
void set_main_menu_enabled(bool enabled);

// Titles of the menu bar's popups, in order.
std::vector<std::string> menu_bar_titles();

// The graph area shows the graphics viewer's image (drawn by the Qt canvas)
// and reports mouse events in its pixels: kind 4 always, kinds 5 and 6 while
// switched on; value1 is the button (1 left, 2 right, 3 middle). A change of
// its size is reported as kind 8 with value1, value2 = width, height. A key
// pressed there is kind 1 with value1 = its character code.
void graph_area_size(int& width, int& height);
// Empties the graph area.
void clear_graph_area();
// The graph area leaves a strip to the dialogs shown over it only where the
// graph's texts stay readable in the rest; the test tells whether they do at
// a drawable of width x height pixels (none: always). The graph's drawing
// asks for the room to be fitted again when a new graph comes.
void set_graph_readability_test(std::function<bool(int width, int height)> test);
void fit_graph_beside_dialogs();

// How a picture file is placed in the graph area: scaled to fit the area,
// keeping its proportions; or at its own size in the middle of the area.
enum class PicturePlacement { kFitted, kCentred };
// Shows a picture file (BMP, PNG, ...) on white in the graph area. Returns
// false, leaving the area as it was, when the file cannot be read.
bool show_picture_file(const std::string& path, PicturePlacement placement);

// Saves a picture of the main window as a PNG file.
bool save_main_window_picture(const std::string& png_path);
// Saves a picture of the graph area alone, without the window's menu bar,
// toolbar and status bar, as a PNG file.
bool save_graph_area_picture(const std::string& png_path);
// Saves a picture of the whole screen, every window on it, as a PNG file;
// false when there is no screen to take it from.
bool save_screen_picture(const std::string& png_path);
// Saves a picture of a popup (by its id) as it shows when opened, as a PNG
// file; false when no popup has that id.
bool save_menu_popup_picture(int popup_id, const std::string& png_path);

}  // namespace tervalix
