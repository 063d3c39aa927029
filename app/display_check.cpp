// The X11 display check of the program entry.
#include "app/display_check.h"

#include <xcb/xcb.h>

namespace tavro::app {

std::string missingDisplay(const std::string& platform, const char* display) {
  // The rfind from position 0 tests for a prefix: "xcb:x" goes on to the display test, while
  // "xcbx" returns empty.
  if (platform != "xcb" && platform.rfind("xcb:", 0) != 0) return {};
  const std::string need = "Tavro needs a running X11 session (on Wayland, XWayland)";
  if (display == nullptr || *display == '\0') return "tavro: no display (DISPLAY is not set): " + need + ".";
  xcb_connection_t* connection = xcb_connect(display, nullptr);
  const bool opened = xcb_connection_has_error(connection) == 0;
  // xcb_connect returns an object even on failure, so the disconnect runs on both paths, after the
  // error is read.
  xcb_disconnect(connection);
  if (opened) return {};
  return "tavro: cannot open the X11 display \"" + std::string(display) + "\": " + need + ".";
}

}  // namespace tavro::app
