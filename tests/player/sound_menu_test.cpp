// "Configuración" › "Sonido" and "Información" in the real window: the items, their marks,
// what they keep in Tavro.INI, and the window that follows the track.
#include <QApplication>
#include <QTest>
#include <QToolButton>

#include "player/popup_menu.h"
#include "player/track_info_window.h"
#include "tests/player/playback_fixture.h"

namespace tavro::testing {
namespace {

using Item = player::PopupMenu::Item;
using Submenu = player::PopupMenu::Submenu;

// Works the popup menu of a started window through its own actions, then reads the outcome back
// from the check marks, the settings file and the information window. Start has to run before Menu
// is used, because Menu reaches the menu through the window held in `d`. Settings that a test
// wants marked are written before Start, which reads them.
class SoundMenuTest : public PlaybackTest {
 protected:
  player::PopupMenu& Menu() const { return inside(*d).menu(); }
  // Joins the texts in menu order, so one comparison catches a missing, extra or moved item.
  static QString Captions(const QMenu* menu) {
    QStringList out;
    for (const QAction* a : menu->actions()) out << a->text();
    return out.join(u'|');
  }
  // Gives the first marked item only, so a second mark in the same menu would go unnoticed; with
  // no mark the result is a null string.
  static QString Checked(const QMenu* menu) {
    for (const QAction* a : menu->actions())
      if (a->isChecked()) return a->text();
    return {};
  }
  // Top-level widgets include hidden ones, so a non-null result does not mean the window is on
  // screen; visibility is checked separately.
  static player::TrackInfoWindow* InfoWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* info = qobject_cast<player::TrackInfoWindow*>(w)) return info;
    return nullptr;
  }
};

TEST_F(SoundMenuTest, SonidoOffersTheModuleSoundAndRemembersIt) {
  Start();
  QMenu* sound = Menu().submenu(Submenu::Sound);
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(Captions(sound), QStringLiteral("Separación estéreo|Interpolación|Sonido Amiga"));
  QMenu* separation = Menu().submenu(Submenu::Separation);
  QMenu* interpolation = Menu().submenu(Submenu::Interpolation);
  EXPECT_EQ(Captions(separation), QStringLiteral("0 %|25 %|50 %|75 %|100 %|150 %|200 %"));
  EXPECT_EQ(Captions(interpolation), QStringLiteral("Ninguna|Lineal|Cúbica|Sinc (8 puntos)"));
  EXPECT_EQ(Checked(separation), QStringLiteral("100 %"));
  EXPECT_EQ(Checked(interpolation), QStringLiteral("Sinc (8 puntos)"));
  EXPECT_FALSE(Menu().isChecked(Item::AmigaSound));

  Menu().separationActions()[2]->trigger();     // 50 %
  Menu().interpolationActions()[1]->trigger();  // Lineal
  Menu().action(Item::AmigaSound)->trigger();
  EXPECT_EQ(Checked(separation), QStringLiteral("50 %"));
  EXPECT_EQ(Checked(interpolation), QStringLiteral("Lineal"));
  EXPECT_TRUE(Menu().isChecked(Item::AmigaSound));
  // Read while the window is still open: each choice has to reach the file when it is made, not at
  // shutdown.
  const QByteArray ini = ReadIni();
  // The interpolation is not kept as its menu index: Lineal, at index 1, is stored as 2, and
  // Cúbica, at index 2, is read back from 4 in the next test.
  for (const char* line : {"Separacion=50", "Interpolacion=2", "Amiga=1"})
    EXPECT_TRUE(ini.contains(line)) << line << "\n" << ini.constData();
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(SoundMenuTest, TheSoundKeptIsMarkedAtStart) {
  WriteIni("[Tavro]\nSeparacion=25\nInterpolacion=4\nAmiga=1\n");
  Start();
  EXPECT_EQ(Checked(Menu().submenu(Submenu::Separation)), QStringLiteral("25 %"));
  EXPECT_EQ(Checked(Menu().submenu(Submenu::Interpolation)), QStringLiteral("Cúbica"));
  EXPECT_TRUE(Menu().isChecked(Item::AmigaSound));
}

TEST_F(SoundMenuTest, InformacionShowsThePlayingTrackAndFollowsIt) {
  Start();
  d->loadTrack(Module(QStringLiteral("first.xm"), "Primero", 2));
  QAction* item = Menu().action(Item::Information);
  EXPECT_EQ(item->text(), QStringLiteral("Información"));
  item->trigger();
  player::TrackInfoWindow* info = InfoWindow();
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->isVisible());
  EXPECT_TRUE(item->isChecked());
  EXPECT_TRUE(info->fields().contains({QStringLiteral("Título"), QStringLiteral("Primero")}));

  // The same `info` pointer is read after the second load, so the open window must refresh itself
  // without being asked for again.
  d->loadTrack(Wav(QStringLiteral("second.wav"), 0.5));
  EXPECT_TRUE(info->fields().contains({QStringLiteral("Archivo"), QStringLiteral("second.wav")}));

  // "Cerrar" hides it and clears the mark; the item shows it again.
  info->findChild<QToolButton*>(QStringLiteral("closeButton"))->click();
  EXPECT_FALSE(info->isVisible());
  EXPECT_FALSE(item->isChecked());
  item->trigger();
  EXPECT_TRUE(info->isVisible());
  item->trigger();
  EXPECT_FALSE(info->isVisible());
}

}  // namespace
}  // namespace tavro::testing
