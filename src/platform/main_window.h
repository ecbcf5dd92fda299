// The main window: title, menu bar and toolbar built from resources, a
// three-part status bar, the graph area and the cursor. Menu items are
// addressed by id; the menu model exists (and can be inspected by tests)
// before the window is shown.
#pragma once

#include <string>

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

// Resets the menu model and window state (tests).
void reset_main_window();

}  // namespace tervalix
