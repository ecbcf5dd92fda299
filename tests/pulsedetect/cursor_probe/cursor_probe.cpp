// Prints the mouse cursor the X display shows now, as one line: its name
// (or "-"), size and hot spot (not its pixels: a busy cursor may be animated). The pulse programs
// that stand in for a long run call it to see what the user sees over the
// analysis's dialog while the program waits for them.
//
// cursor_probe --next-other <name> <ready file>: watches the cursors the
// display shows from now on (creating the ready file once it does) and prints
// the name of the first one that is neither the named one, nor the window
// manager's "wait", nor one without a name (the frames of an animated busy
// cursor show without its name). It sees each change as the display makes
// it, however late it runs, so that a short moment between two busy spells
// is not missed.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int print_cursor(Display* display) {
  XFixesCursorImage* cursor = XFixesGetCursorImage(display);
  if (cursor == nullptr) {
    std::fprintf(stderr, "cursor_probe: no cursor image\n");
    return 4;
  }
  const bool named = cursor->name != nullptr && cursor->name[0] != '\0';
  std::printf("%s %dx%d %d,%d\n", named ? cursor->name : "-", cursor->width, cursor->height, cursor->xhot,
              cursor->yhot);
  XFree(cursor);
  return 0;
}

int display_closed(Display*) {
  std::fprintf(stderr, "cursor_probe: the display closed before another cursor showed\n");
  std::exit(5);
}

int print_next_other(Display* display, const std::string& busy, const char* ready_file) {
  int event_base = 0, error_base = 0;
  if (!XFixesQueryExtension(display, &event_base, &error_base)) {
    std::fprintf(stderr, "cursor_probe: the display has no XFIXES\n");
    return 4;
  }
  XSetIOErrorHandler(display_closed);
  XFixesSelectCursorInput(display, DefaultRootWindow(display), XFixesDisplayCursorNotifyMask);
  XSync(display, False);
  if (std::FILE* ready = std::fopen(ready_file, "w")) std::fclose(ready);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != event_base + XFixesCursorNotify) continue;
    const Atom atom = reinterpret_cast<XFixesCursorNotifyEvent&>(event).cursor_name;
    char* name = atom != None ? XGetAtomName(display, atom) : nullptr;
    const std::string shown = name != nullptr ? name : "-";
    if (name != nullptr) XFree(name);
    if (shown != busy && shown != "wait" && shown != "-") {
      std::printf("%s\n", shown.c_str());
      return 0;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool next_other = argc == 4 && std::strcmp(argv[1], "--next-other") == 0;
  if (argc != 1 && !next_other) {
    std::fprintf(stderr, "usage: cursor_probe [--next-other <name> <ready file>]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "cursor_probe: no display\n");
    return 3;
  }
  const int status = next_other ? print_next_other(display, argv[2], argv[3]) : print_cursor(display);
  XCloseDisplay(display);
  return status;
}
