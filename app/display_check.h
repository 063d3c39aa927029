// Whether the X11 display the player needs can be opened, asked before Qt is: Qt ends a
// program whose platform does not start with an abort and a hint to reinstall it.
#pragma once

#include <string>

namespace tavro::app {

// Empty when `platform` (the Qt platform in force) is not X11's, or when the X11 display
// `display` (the DISPLAY variable, nullptr when unset) can be opened; else the one line
// that says what is missing.
std::string missingDisplay(const std::string& platform, const char* display);

}  // namespace tavro::app
