// The main window: title, menu bar and toolbar built from resources, a
// three-part status bar, the graph area and the cursor. Menu items are
// addressed by id; the menu model exists (and can be inspected by tests)
// before the window is shown.
#pragma once

#include <string>
#include <vector>

namespace tervalix {

// Loads menu and toolbar resources (by id) into the main window's model.
bool load_main_menu(int menu_id);
bool load_toolbar(int toolbar_id);
void show_main_window();

void set_main_window_title(const std::string& title);
std::string main_window_title();

// Operations on menu items and toolbar buttons by id.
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

enum class CursorShape { kArrow, kHourglass, kCross };
void set_cursor_shape(CursorShape shape);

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

// Saves a picture of the main window as a PNG file.
bool save_main_window_picture(const std::string& png_path);

// Resets the menu model and window state (tests).
void reset_main_window();

}  // namespace tervalix
