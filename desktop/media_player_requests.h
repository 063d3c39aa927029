// What the media-player service makes of its callers' arguments, as plain functions: the
// local file a URI names, and the place a relative seek asks for.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace tavro::desktop {

// The local path of a file URI, its name's bytes as the URI percent-encodes them; none
// for another scheme, a host other than this machine ("localhost" or none), a path that
// is not absolute, or one that holds a NUL (which no file name can).
std::optional<QString> localFileOfUri(const QString& uri);

// The place `offset` microseconds from `position`: never below 0, and the largest place
// where the sum would not fit.
std::int64_t seekedPlace(std::int64_t position, std::int64_t offset);

}  // namespace tavro::desktop
