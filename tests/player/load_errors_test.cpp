// Loads that fail for a reason of their own say it: a handler that runs out of memory
// says so in Spanish rather than with the exception's text.
#include <new>

#include "player/exception_box.h"
#include "tests/player/playback_fixture.h"

namespace tavro::testing {
namespace {

using LoadErrorsTest = PlaybackTest;

TEST_F(LoadErrorsTest, HandlerOutOfMemorySaysSo) {
  Start();
  player::runHandler([] { throw std::bad_alloc(); });
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, QStringLiteral("No hay memoria suficiente para terminar la operación"));
}

}  // namespace
}  // namespace tavro::testing
