// The main of the test programs that run real windows: Qt's offscreen platform with one
// screen of 1024 x 768 (the size the player's examples are worked out for, unless the
// program names another), and SDL's dummy audio driver unless the run names another.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryFile>

#ifndef TAVRO_TEST_SCREEN_WIDTH
#define TAVRO_TEST_SCREEN_WIDTH 1024
#define TAVRO_TEST_SCREEN_HEIGHT 768
#endif

int main(int argc, char** argv) {
  QTemporaryFile screens;
  QByteArray platform = "offscreen";
  if (screens.open()) {
    screens.write(R"({"screens": [{"name": "Screen", "x": 0, "y": 0, "width": )" +
                  QByteArray::number(TAVRO_TEST_SCREEN_WIDTH) + R"(, "height": )" +
                  QByteArray::number(TAVRO_TEST_SCREEN_HEIGHT) +
                  R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    screens.flush();
    platform += ":configfile=" + screens.fileName().toLocal8Bit();
  }
  qputenv("QT_QPA_PLATFORM", platform);
  if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) qputenv("SDL_AUDIODRIVER", "dummy");
#ifdef TAVRO_TEST_SCALE_FACTOR
  // A program of the face's tests at a desktop's scale: Qt fixes it when it starts.
  qputenv("QT_SCALE_FACTOR", TAVRO_TEST_SCALE_FACTOR);
#endif
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
