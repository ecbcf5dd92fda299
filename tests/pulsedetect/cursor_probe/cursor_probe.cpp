// Prints the mouse cursor the X display shows now, as one line: its name
// (or "-"), size and hot spot (not its pixels: a busy cursor may be animated). The pulse programs
// that stand in for a long run call it to see what the user sees over the
// analysis's dialog while the program waits for them.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "cursor_probe: no display\n");
    return 3;
  }
  XFixesCursorImage* cursor = XFixesGetCursorImage(display);
  if (cursor == nullptr) {
    std::fprintf(stderr, "cursor_probe: no cursor image\n");
    XCloseDisplay(display);
    return 4;
  }
  const bool named = cursor->name != nullptr && cursor->name[0] != '\0';
  std::printf("%s %dx%d %d,%d\n", named ? cursor->name : "-", cursor->width, cursor->height, cursor->xhot,
              cursor->yhot);
  XFree(cursor);
  XCloseDisplay(display);
  return 0;
}
