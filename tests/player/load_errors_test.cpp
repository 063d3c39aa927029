// Loads that fail for a reason of their own say it: a module over the layer's reading
// cap is too large, not unrecognised; a handler that runs out of memory says so in
// Spanish rather than with the exception's text.
#include <filesystem>
#include <new>

#include "player/exception_box.h"
#include "tests/player/playback_fixture.h"

namespace tavro::testing {
namespace {

using LoadErrorsTest = PlaybackTest;

TEST_F(LoadErrorsTest, ModuleOverTheCapIsTooLarge) {
  MainWindow& w = Start();
  const QString path = Module(QStringLiteral("enorme.xm"), "enorme", 2);
  // Sparse: no disk space is used, and the layer reads only the first bytes.
  std::filesystem::resize_file(path.toStdString(), (64u << 20) + 1);
  w.loadTrack(path);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, path + QStringLiteral(":\r\nEl archivo es demasiado grande para cargarlo"));
  EXPECT_EQ(ui.boxes[0].caption, QStringLiteral("Error Nº") + QString::number(AUDIO_ERR_MODULE_TOO_LARGE));
  EXPECT_EQ(inside(w).playback().trackTitle(), QStringLiteral("Mini Tavro"));
}

TEST_F(LoadErrorsTest, HandlerOutOfMemorySaysSo) {
  Start();
  player::runHandler([] { throw std::bad_alloc(); });
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, QStringLiteral("No hay memoria suficiente para terminar la operación"));
}

}  // namespace
}  // namespace tavro::testing
