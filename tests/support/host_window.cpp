// A foreign window for end-to-end tests, as a daemon or a settings dialog
// would make one: prints its id, then reads commands from stdin:
// "destroy" destroys it, "quit" (or the end of input) ends the program.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: host_window X Y WIDTH HEIGHT [RRGGBB]\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 1;
  const unsigned long colour = argc > 5 ? std::strtoul(argv[5], nullptr, 16) : 0x000000;
  XSetWindowAttributes a{};
  a.override_redirect = True;  // placed where asked, with or without a window manager
  a.background_pixel = colour;
  const Window w = XCreateWindow(d, DefaultRootWindow(d), std::atoi(argv[1]), std::atoi(argv[2]),
                                 unsigned(std::atoi(argv[3])), unsigned(std::atoi(argv[4])), 0,
                                 CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWBackPixel, &a);
  XMapRaised(d, w);
  XSync(d, False);
  std::printf("0x%lx\n", w);
  std::fflush(stdout);
  char line[64];
  while (std::fgets(line, sizeof line, stdin)) {
    if (std::strncmp(line, "destroy", 7) == 0) {
      XDestroyWindow(d, w);
      XSync(d, False);
      std::printf("destroyed\n");
      std::fflush(stdout);
    } else if (std::strncmp(line, "quit", 4) == 0) {
      break;
    }
  }
  XCloseDisplay(d);
  return 0;
}
