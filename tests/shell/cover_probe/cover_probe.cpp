// Tells whether the program's windows paint while it is busy, as a user sees
// it: covers the whole screen with a window of one colour, takes it away and
// looks at the screen until every window has painted over the colour again.
// Prints "painted" and exits 0 when that happens within the limit (seconds,
// the first argument, 30 when not given); prints "ghost <pixels>" and exits
// 1 when the colour stays on the screen. The X server repaints its own
// background and the window manager its frames; a program's windows keep
// the colour until the program paints them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

constexpr unsigned long kCoverColour = 0xFF00FF;  // magenta: no window of the program shows it

long pixels_of_colour(Display* display, Window root, int width, int height) {
  XImage* image = XGetImage(display, root, 0, 0, width, height, AllPlanes, ZPixmap);
  if (image == nullptr) return -1;
  long count = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if ((XGetPixel(image, x, y) & 0xFFFFFF) == kCoverColour) ++count;
  XDestroyImage(image);
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  const int limit_seconds = argc > 1 ? std::atoi(argv[1]) : 30;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "cover_probe: no display\n");
    return 3;
  }
  const int screen = DefaultScreen(display);
  const Window root = RootWindow(display, screen);
  const int width = DisplayWidth(display, screen);
  const int height = DisplayHeight(display, screen);

  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;  // placed over everything, no frame
  attributes.background_pixel = kCoverColour;
  const Window cover = XCreateWindow(display, root, 0, 0, width, height, 0, CopyFromParent, InputOutput,
                                     CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  XSelectInput(display, cover, ExposureMask);
  XMapRaised(display, cover);
  XEvent event;
  do XNextEvent(display, &event);
  while (event.type != Expose);
  XSync(display, False);
  XDestroyWindow(display, cover);
  XSync(display, False);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit_seconds);
  long left = 0;
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    left = pixels_of_colour(display, root, width, height);
  } while (left != 0 && std::chrono::steady_clock::now() < deadline);
  XCloseDisplay(display);
  if (left == 0) {
    std::printf("painted\n");
    return 0;
  }
  std::printf("ghost %ld\n", left);
  return 1;
}
