// Tips: after five idle minutes a tip drawn at random from system/crumbs.cfs
// is shown in a small modeless window (dialog 109), closed again by the next
// event or after 30 seconds. The dispatcher starts the idle timer before each
// wait and closes a shown tip before it handles an event.
#pragma once

#include <string>

#include "platform/events.h"
#include "resources/dialog_fields.h"

namespace tervalix {

inline constexpr int kTipDialog = ui::tip::kDialog;
inline constexpr int kTipField = ui::tip::kTipText;
inline constexpr int kIdleTimer = 1;
inline constexpr int kIdleMilliseconds = 300000;
inline constexpr int kTipTimer = 2;
inline constexpr int kTipMilliseconds = 30000;

// Draws a tip from the tips file and shows it; shows nothing when the file is
// missing or the drawn tip is not complete.
void SHOW_RANDOM_TIP();
// The idle timer's event: shows a tip unless the data spreadsheet is open.
int HANDLE_IDLE_TIMER(int& event_type, Event& event_message, std::string& command_text);
// The tip timer's event: closes a tip still shown.
int HANDLE_TIP_TIMER(int& event_type, Event& event_message, std::string& command_text);
// Closes the tip window if it is shown.
void CLOSE_TIP();

bool tip_open();
// The tips file: the system folder's crumbs.cfs.
std::string tips_file_path();


}  // namespace tervalix
