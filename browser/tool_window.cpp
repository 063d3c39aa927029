#include "browser/tool_window.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tavro::browser {
namespace {

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(reply);
  return atom;
}

}  // namespace

void mapNextNormal(QWidget& window) {
  auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->connection() == nullptr || window.windowHandle() == nullptr) return;
  xcb_connection_t* connection = x11->connection();
  const auto id = xcb_window_t(window.winId());
  // ICCCM's WM_HINTS: nine 32-bit words, the first the flags, the third the initial state.
  constexpr std::uint32_t kStateHint = 1u << 1, kNormalState = 1;
  std::uint32_t hints[9] = {};
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9), nullptr);
  if (reply != nullptr && reply->format == 32 && reply->type == XCB_ATOM_WM_HINTS) {
    const int words = std::min(xcb_get_property_value_length(reply) / 4, 9);
    std::memcpy(hints, xcb_get_property_value(reply), std::size_t(words) * 4);
  }
  std::free(reply);
  if ((hints[0] & kStateHint) && hints[2] == kNormalState) return;
  hints[0] |= kStateHint;
  hints[2] = kNormalState;
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9,
                      hints);
  xcb_flush(connection);
}

void skipTaskbar(QWidget& window) {
  auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->connection() == nullptr) return;  // not on X11
  xcb_connection_t* connection = x11->connection();
  const auto id = xcb_window_t(window.winId());
  const xcb_atom_t state = atomNamed(connection, "_NET_WM_STATE");
  std::vector<xcb_atom_t> states;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, id, state, XCB_ATOM_ATOM, 0, 1024), nullptr);
  if (reply != nullptr && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    states.assign(atoms, atoms + xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t)));
  }
  std::free(reply);
  for (const char* name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
    const xcb_atom_t atom = atomNamed(connection, name);
    if (std::find(states.begin(), states.end(), atom) == states.end()) states.push_back(atom);
  }
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                      uint32_t(states.size()), states.data());
  xcb_flush(connection);
}

}  // namespace tavro::browser
