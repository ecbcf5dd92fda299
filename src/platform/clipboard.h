// The desktop's clipboard: text, and the graph area's picture.
#pragma once

#include <string>

namespace tervalix {

void put_clipboard_text(const std::string& text);
std::string clipboard_text();  // "" when the clipboard holds no text

// Puts the image shown in the graph area on the clipboard. False when the
// graph area is empty.
bool copy_graph_image_to_clipboard();
// Size of the image on the clipboard (0, 0 when there is none).
void clipboard_image_size(int& width, int& height);

}  // namespace tervalix
