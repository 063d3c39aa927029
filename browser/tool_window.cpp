/*
 * Edits the X11 properties a window manager reads from a Qt window: its initial state, its task
 * bar and pager states, its Motif functions and its window types. The three public functions
 * follow one path: take Qt's own display connection, read the property as it stands, change the
 * part that matters and write the whole value back, so that what was already stored is carried
 * over. They keep no state between calls, and without X11 they do nothing.
 */
#include "browser/tool_window.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tavro::browser {
namespace {

// Waits for the server's answer. The 0 is only_if_exists, so an unknown name is created rather
// than refused, and XCB_ATOM_NONE stands for a failed request. xcb allocates replies with malloc,
// hence std::free, which also takes null.
xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(reply);
  return atom;
}

// The 32-bit words of the property `name` of type `type` on `id`, at most `most`; none
// when the window has no such property.
std::vector<std::uint32_t> wordsOf(xcb_connection_t* connection, xcb_window_t id, xcb_atom_t name,
                                   xcb_atom_t type, std::uint32_t most) {
  std::vector<std::uint32_t> words;
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(connection, xcb_get_property(connection, 0, id, name, type, 0, most), nullptr);
  // A missing property answers with format 0, and one of another type with its real type and no
  // data; both end as an empty result.
  if (reply != nullptr && reply->format == 32 && reply->type == type) {
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    // The length is in bytes: 20 bytes give 5 words. They are copied out because the values live
    // inside the reply freed below.
    words.assign(values, values + xcb_get_property_value_length(reply) / 4);
  }
  std::free(reply);
  return words;
}

// The display's connection; null when the program is not on X11.
xcb_connection_t* x11Connection() {
  auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 != nullptr ? x11->connection() : nullptr;
}

}  // namespace

void mapNextNormal(QWidget& window) {
  xcb_connection_t* connection = x11Connection();
  // Tested before winId(), which would create the native window: one not yet created has no
  // leftover hints to correct.
  if (connection == nullptr || window.windowHandle() == nullptr) return;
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
  xcb_connection_t* connection = x11Connection();
  if (connection == nullptr) return;  // not on X11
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
  // Only absent atoms are appended, so repeated calls do not grow the list. The states read above
  // go back with them, since the write replaces the property.
  for (const char* name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
    const xcb_atom_t atom = atomNamed(connection, name);
    if (std::find(states.begin(), states.end(), atom) == states.end()) states.push_back(atom);
  }
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                      uint32_t(states.size()), states.data());
  xcb_flush(connection);
}

void offerNoMaximise(QWidget& window) {
  xcb_connection_t* connection = x11Connection();
  if (connection == nullptr) return;  // not on X11
  const auto id = xcb_window_t(window.winId());

  // _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status. With the "all"
  // bit the functions listed are those taken away.
  constexpr std::uint32_t kFunctionsHint = 1u << 0, kAllFunctions = 1u << 0, kResize = 1u << 1,
                          kMove = 1u << 2, kMaximize = 1u << 4;
  const xcb_atom_t motif = atomNamed(connection, "_MOTIF_WM_HINTS");
  const std::vector<std::uint32_t> givenHints = wordsOf(connection, id, motif, motif, 5);
  std::array<std::uint32_t, 5> hints{};
  std::copy_n(givenHints.begin(), std::min(givenHints.size(), hints.size()), hints.begin());
  const std::array<std::uint32_t, 5> before = hints;
  // Nothing said about functions yet: flags gain 1 and functions become 2 | 4 = 6, resize and
  // move.
  if (!(hints[0] & kFunctionsHint)) {
    hints[0] |= kFunctionsHint;
    hints[1] = kResize | kMove;
  } else if (hints[1] & kAllFunctions) {
    // The list takes functions away here: 1 (all) becomes 17, everything but maximise.
    hints[1] |= kMaximize;
  } else {
    // The list grants functions here: 22 becomes 6.
    hints[1] &= ~kMaximize;
  }
  if (hints != before || givenHints.size() < hints.size())
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, motif, motif, 32, 5, hints.data());

  const xcb_atom_t type = atomNamed(connection, "_NET_WM_WINDOW_TYPE");
  const xcb_atom_t toolbar = atomNamed(connection, "_NET_WM_WINDOW_TYPE_TOOLBAR");
  const std::vector<std::uint32_t> givenTypes = wordsOf(connection, id, type, XCB_ATOM_ATOM, 32);
  if (givenTypes.empty() || givenTypes.front() != toolbar) {
    // One slot more than given, all filled with the toolbar type; the other types are copied in
    // behind the first in their old order, and the unused tail is erased. {utility, toolbar}
    // becomes {toolbar, utility}, with no duplicate.
    std::vector<std::uint32_t> types(givenTypes.size() + 1, toolbar);
    types.erase(std::remove_copy(givenTypes.begin(), givenTypes.end(), types.begin() + 1, toolbar),
                types.end());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, type, XCB_ATOM_ATOM, 32,
                        std::uint32_t(types.size()), types.data());
  }
  xcb_flush(connection);
}

}  // namespace tavro::browser
