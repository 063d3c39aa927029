// The player fixture: the real main window on the offscreen platform, its settings file
// and exported skin in a temporary folder of its own, and the modal boxes and dialogs
// recorded or answered through the UI seam.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <deque>
#include <filesystem>
#include <memory>
#include <vector>

#include "player/main_window.h"
#include "player/ui_seam.h"
#include "tests/support/main_window_probe.h"

namespace tavro::testing {

struct RecordedBox {
  QString caption;
  QString text;
};

class RecordingUi final : public player::UiSeam {
 public:
  void errorBox(QWidget*, const QString& caption, const QString& text) override {
    boxes.push_back({caption, text});
    if (onErrorBox) onErrorBox();
  }
  QStringList openFiles(QWidget*, const QString& initialDir, const QStringList& filters) override {
    lastInitialDir = initialDir;
    lastFilters = filters;
    ++openFilesCalls;
    if (openFilesAnswers.empty()) return {};
    QStringList answer = openFilesAnswers.front();
    openFilesAnswers.pop_front();
    return answer;
  }
  QString openPicture(QWidget*) override {
    ++openPictureCalls;
    return pictureAnswer;
  }
  std::optional<QColor> pickColor(QWidget*, const QColor& initial) override {
    lastColorPreset = initial;
    ++pickColorCalls;
    return colorAnswer;
  }
  void endProcess(int code) override { endedWith = code; }

  std::vector<RecordedBox> boxes;
  std::function<void()> onErrorBox;  // runs while the "box" is open
  std::deque<QStringList> openFilesAnswers;
  QString lastInitialDir;
  QStringList lastFilters;
  int openFilesCalls = 0;
  QString pictureAnswer;
  int openPictureCalls = 0;
  std::optional<QColor> colorAnswer;
  QColor lastColorPreset;
  int pickColorCalls = 0;
  std::optional<int> endedWith;
};

// Each test gets a fresh folder for the program, a recording UI and, on Start(), a main
// window created and shown there.
class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    player::setUiSeam(&ui);
  }
  void TearDown() override {
    d.reset();
    player::setUiSeam(nullptr);
  }
  // QTemporaryDir removes names by their UTF-8 reading and leaves behind those that are
  // not (the tests of Latin-1 names write some), and with them the folder: the folder goes
  // by its bytes instead.
  ~PlayerTest() override {
    std::error_code ignored;
    std::filesystem::remove_all(QFile::encodeName(dir.path()).toStdString(), ignored);
  }

  QString AppDir() const { return dir.path(); }
  QString IniPath() const { return dir.filePath(QStringLiteral("Tavro.INI")); }
  QString Path(const QString& name) const { return dir.filePath(name); }

  void WriteIni(const QByteArray& content) const {
    QFile f(IniPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
  QByteArray ReadIni() const {
    QFile f(IniPath());
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
  }

  // Creates the window (initialize runs) without showing it.
  MainWindow& Create(const QStringList& params = {}) {
    d = std::make_unique<MainWindow>(AppDir(), params);
    return *d;
  }
  // Creates and shows the window (firstShow runs once).
  MainWindow& Start(const QStringList& params = {}) {
    Create(params);
    d->show();
    return *d;
  }

  QTemporaryDir dir;
  RecordingUi ui;
  std::unique_ptr<MainWindow> d;
};

}  // namespace tavro::testing
