// Fixture files written by the tests themselves.
#pragma once

#include <string>

namespace tavro::fixtures {

// TODO(audio): writers for tiny modules of each format and for wav and mp3 streams.

}  // namespace tavro::fixtures
