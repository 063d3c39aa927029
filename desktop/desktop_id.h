// The player's id on the desktop: the name of its desktop entry (without ".desktop"), its
// AppStream component's id and what MPRIS's DesktopEntry names.
#pragma once

namespace tavro::desktop {

inline constexpr char kDesktopId[] = "org.tavro.Tavro";

}  // namespace tavro::desktop
