// The screen changing size under the window: a window left outside the primary screen
// comes back inside it, within the bounds of a drag. (The real resize, through RandR on
// Xvfb, is the screen_resize case of the end-to-end fault tests.)
#include <gtest/gtest.h>

#include "tests/player/fixture.h"

namespace tavro::reliability {
namespace {

using testing::inside;

class ScreenChange : public testing::PlayerTest {};

TEST_F(ScreenChange, AWindowOutsideTheScreenComesBackInside) {
  Start();  // a 1024 x 768 screen
  struct Case {
    QPoint at;
    QPoint expected;
  };
  const Case cases[] = {
      {{992, 682}, {992, 682}},   // docked: stays
      {{1200, 900}, {992, 710}},  // beyond the bottom-right corner
      {{-50, -20}, {0, 0}},       // beyond the top-left corner
      {{500, 1000}, {500, 710}},  // below the bottom edge only
  };
  for (const Case& c : cases) {
    d->move(c.at);
    inside(*d).keepOnScreen();
    EXPECT_EQ(d->pos(), c.expected) << "from " << c.at.x() << "," << c.at.y();
  }
  d->toggleWidth();  // wide: 136 pixels
  d->move(1000, 300);
  inside(*d).keepOnScreen();
  EXPECT_EQ(d->pos(), QPoint(1024 - 136, 300));
}

}  // namespace
}  // namespace tavro::reliability
