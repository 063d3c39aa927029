// The module sound kept in Tavro.INI: what each value reads as, and what a write leaves.
#include "player/module_sound_choice.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace tavro::player {
namespace {

// A missing key, a value not on offer, text that is no number or a key under another section reads
// as the default: 100, 8, false. The row without Amiga shows that one missing key leaves the
// others as read.
TEST(ModuleSoundChoice, ReadsWhatTheMenuOffersAndTheDefaultForTheRest) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Tavro.INI"));
  const struct {
    int line;
    const char* ini;
    ModuleSoundChoice read;
  } cases[] = {
      {__LINE__, "", {100, 8, false}},
      {__LINE__, "[Tavro]\nSeparacion=50\nInterpolacion=2\nAmiga=1\n", {50, 2, true}},
      {__LINE__, "[Tavro]\nSeparacion=0\nInterpolacion=1\nAmiga=0\n", {0, 1, false}},
      {__LINE__, "[Tavro]\nSeparacion=200\nInterpolacion=4\n", {200, 4, false}},
      {__LINE__, "[Tavro]\nSeparacion=60\nInterpolacion=3\nAmiga=2\n", {100, 8, false}},
      {__LINE__, "[Tavro]\nSeparacion=-25\nInterpolacion=16\nAmiga=x\n", {100, 8, false}},
      {__LINE__, "[GUI]\nSeparacion=50\n", {100, 8, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(c.ini);
    // QFile buffers what is written, so the file is closed before the reader opens it by its path.
    file.close();
    EXPECT_EQ(readModuleSound(util::SettingsFile(path)), c.read);
  }
}

// The second choice differs from the first in each field, so a value that was not overwritten
// would show, even where false is also the default.
TEST(ModuleSoundChoice, WhatIsWrittenReadsBack) {
  QTemporaryDir dir;
  util::SettingsFile settings(dir.filePath(QStringLiteral("Tavro.INI")));
  for (const ModuleSoundChoice& choice : {ModuleSoundChoice{25, 4, true}, ModuleSoundChoice{150, 1, false}}) {
    writeModuleSound(settings, choice);
    EXPECT_EQ(readModuleSound(settings), choice);
  }
}

}  // namespace
}  // namespace tavro::player
