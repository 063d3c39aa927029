// The face's element map.
#include "player/element.h"

namespace tavro::player {

Element HitTest(std::int32_t, std::int32_t) { return elNone; }  // TODO(face)

}  // namespace tavro::player
