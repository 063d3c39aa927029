// MainWindow, the player's main window: the borderless, always-on-top face with its level
// strip, the popup menu, the refresh tick and the tray icon. It wires the objects that
// own the player's state and handles the window's events; its public face is the
// commands a menu item, a face button, the tray, the browser, the desktop or the program
// entry gives. The objects, each in the files of its behaviour:
// - Playback (playback.h): the loaded track, its playback and how modules sound;
// - Session (session.h): the command line, the output opened ahead, the first show and
//   the shutdown;
// - SettingsStore (settings_store.h): Tavro.INI, its folder, the open dialog's start and
//   the refusal told once;
// - SkinSheets (skin_sheets.h): the built-in and the active skin sheet;
// - LevelStripPanel (level_strip.h): the strip and its panel, the peaks it shows and the
//   window's drag by it;
// - TickScheduler (tick_scheduler.h): the tick's timer and its resting and away states;
// - FaceView (face_view.h): the face's buffers, compositions and scale;
// - DisplayLine (display_line.h): the display's text, the marquee and the module place;
// - FaceMouse (face_mouse.h): the face's last press and point, the wheel's remainder;
// - Companions (companions.h): the tray icon, the browser and the information window;
// - TrackSteps (track_steps.h): where Next, Previous and a track's end go, the list and
//   the place opened ahead (QueuedTrack, queued_track.h);
// - PopupMenu (popup_menu.h): the popup menu's items and marks.
// The window's handlers are in a source file per behaviour: start-up and shutdown
// (startup.cpp), loading (track_loading.cpp), transport (transport.cpp), the face
// compositor (face_compositor.cpp) and its mouse (face_mouse.cpp), the level meter
// (level_meter.cpp), stepping between tracks (track_steps.cpp), drops, the wheel and keys
// (drop_and_keys.cpp), the face's scale (face_scale.cpp), the refresh tick
// (refresh_tick.cpp), window modes and the strip's mouse (window_modes.cpp), the skin
// commands (skin_commands.cpp) and the module sound and information commands
// (sound_commands.cpp).
#pragma once

#include <QAction>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>

#include "player/companions.h"
#include "player/display_line.h"
#include "player/face_mouse.h"
#include "player/face_view.h"
#include "player/level_strip.h"
#include "player/logic/track_list.h"
#include "player/module_sound_choice.h"
#include "player/playback.h"
#include "player/queued_track.h"
#include "player/session.h"
#include "player/settings_store.h"
#include "player/skin_sheets.h"
#include "player/tick_scheduler.h"
#include "player/track_steps.h"

namespace tavro::browser {
class PlaylistBrowser;
}

namespace tavro::testing {
class MainWindowProbe;
}

namespace tavro::player {

class OutputOpening;
class PopupMenu;

class MainWindow : public QWidget {
  Q_OBJECT
 public:
  // `dir` is the directory of the settings file and the exported skin (the
  // executable's own by default); `commandLine` holds the command-line parameters 1..N.
  explicit MainWindow(const QString& dir, const QStringList& commandLine);
  ~MainWindow() override;

  // The browser whose visibility the "Play List" item and the face's button toggle.
  void setPlaylistBrowser(tavro::browser::PlaylistBrowser* browser);
  // The output opened ahead of the window: the first show takes its outcome instead of
  // opening the output itself (when it gives one).
  void setOutputOpening(tavro::player::OutputOpening* opening) { session_.setOutputOpening(opening); }
  // The loaded track and its playback, for the desktop's controls.
  Playback& playback() { return playback_; }
  // The directory the open dialog starts in: where the last track came from.
  QString lastDirectory() const { return settings_.openDialog().folder(); }

  // Loading and transport.
  void loadTrack(const QString& fileName);
  // Files chosen together: the first is loaded; two or more are the list that Next,
  // Previous and the end of a track step through.
  void playFiles(const QStringList& files);
  void chooseTrack();
  void play();
  void pause();
  void stop();
  void next();
  void previous();
  void toggleLoop();
  // Whether stepTrack(step) would load a file now.
  bool canStep(int step) const;
  // What canStep depends on: the current file and the list's place (it lists the folder
  // to answer, so its callers ask again only when this changes).
  QString stepPlace() const;

  // Skin commands.
  void useBuiltInSkin();
  void loadSkin();
  void toggleSkinColors();
  void exportBuiltInSkin();
  void copySkin();

  // Meter colours.
  void pickHighColor();
  void pickLowColor();
  void restoreDefaultColors();

  // Window modes.
  void toggleShown();
  void playOrPause();
  void toggleWidth();
  void toggleHeight();
  void togglePlaylist();
  // "Información": shows or hides the playing track's information window.
  void toggleTrackInfo();
  // "Sonido Amiga": the Amiga's resampler for modules, on or off.
  void toggleAmigaSound();
  void minimize();
  void quit();

 protected:
  // Every event but a paint wakes a resting tick (refresh_tick.cpp), before and after
  // its handler runs.
  bool event(QEvent* event) override;
  // The browser's showing and hiding, which the face's Play List light follows.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  friend class tavro::testing::MainWindowProbe;

  // Start-up, shutdown, errors.
  void initialize();
  // Keeps what would ask the session bus from the start-up's way to the first sound.
  void holdBackSessionBus();
  void firstShow();
  void shutDown();
  // The box of a failure of the audio layer, captioned with `code` (by default the
  // layer's last error code).
  void showAudioError(const QString& msg, std::optional<int> code = std::nullopt);
  // Stores the directory of a load; a refusal is told once a run and the load goes on.
  void rememberLastDir(const QString& dir);

  // Drawing and the tick. Neither draws while the window is hidden or minimised; both
  // draw at once when it is shown again.
  void composeFace();
  void paintMeter();
  bool showsFace() const { return isVisible() && !isMinimized(); }
  void onTick();
  // The tick's reading and drawing of the face.
  void refreshFace();
  // Sets the tick to what the window and the playback need: every 25 ms while the face
  // is shown (a resting tick woken); while it is away only the watch for a track's end
  // (watchesTrackEnd), or nothing. Called as the window goes and comes back and by the
  // transport commands.
  void fitTickToWindow();
  bool watchesTrackEnd() const;
  // The tick rests while the face is shown and nothing can change what it shows but an
  // event: nothing playing, no drag, no pending stream length, no list to go on, and the
  // last tick composed nothing. Its timer is stopped, or, while the display scrolls a
  // title, set for the marquee's next step. restingTicks gives how long: 0 not at all,
  // -1 until an event, else that many ticks. Whatever may change the face wakes it
  // (tick_.wake()): the window's and the strip's events, the menu's commands, the
  // transport, a load, a composition from outside the tick, the browser shown or hidden.
  int restingTicks() const;
  // Whether the last tick's compositions changed nothing but the display's text.
  bool onlyTheMarqueeMoved(const FaceInputs& faceBefore, const MeterInputs& meterBefore) const;
  // The marquee brought to where `ticks` more ticks with nothing playing would have left it.
  void catchUpTicks(std::int64_t ticks);
  // Rebuilds the lit and unlit meter images from the settings.
  void buildMeterImages();
  void setUnlitBrightness(const QAction* item);

  // Face mouse.
  void facePressed(tavro::player::MouseButton button, int x, int y);
  void faceMoved(int x, int y);
  void faceReleased(tavro::player::MouseButton button, int x, int y);

  // The level strip's mouse.
  void stripPressed(tavro::player::MouseButton button, int x, int y);
  void stripReleased(tavro::player::MouseButton button, int x, int y);
  // Keeps the window on the primary screen when that screen changes size.
  void watchScreen();
  void keepOnScreen();

  // Next (1) or Previous (-1): through a module's subsongs, then through the files chosen
  // together, else through the current track's folder in the browser's order.
  void stepTrack(int step);
  // Subsong `subsong` of the module that plays, played from its start.
  void playSubsong(int subsong);
  // On each tick: the place the track goes on to (its next subsong, the list's next file)
  // is opened ahead and queued behind the playing track, taken as the current track once
  // its start is heard, and stepped to the usual way when a track ends with nothing queued.
  void continueChosenFiles();
  // Opens `next` and queues it behind the current track.
  void prepareNextTrack(const tavro::player::TrackPlace& next);
  // The queued place, now heard, becomes the current track.
  void takeQueuedTrack();
  // Makes `opened` (the open of `fileName`) the current track: its title on the face, the
  // window, the tray and the desktop's mixer; a failed open says so in a box.
  void becomeCurrentTrack(const QString& fileName, const tavro::player::OpenedTrack& opened);
  // The current track's full title on the window, the strip's tip and the tray, and the
  // information window following it.
  void showCurrentTrack();
  // Files dropped on the face or the strip, in their order; a folder stands for its
  // first playable file.
  void playDropped(const QStringList& paths);
  // The wheel over the face or the strip: volume steps per notch.
  void wheelTurned(QPoint angleDelta, bool inverted);
  // The volume of the loaded channel moved by `steps` volume steps, as the slot shows it.
  void stepVolume(int steps);
  // "Tamaño": the chosen scale (1, 2, 3) remembered and the face drawn at it.
  void setFaceScale(int scale);
  // The module sound `choice`: heard at once and marked in the menu; chosen, also
  // remembered. "Separación estéreo" and "Interpolación" choose the playback's sound
  // with one value changed.
  void useModuleSound(const tavro::player::ModuleSoundChoice& choice);
  void chooseModuleSound(const tavro::player::ModuleSoundChoice& choice);
  void chooseSeparation(int percent);
  void chooseInterpolation(int taps);
  // Draws the face at the remembered scale (the screen's ratio when none is), keeping
  // the window's bottom-right corner where it is.
  void applyFaceScale();
  // The face pixel under a logical point of the window.
  QPoint facePoint(QPoint logical) const;
  // The window's size in face pixels (compact or wide, collapsed or expanded), the device
  // pixels of one face pixel's square, and where the face's top-left corner stands in the
  // window's device pixels (past a sliver on a fractional ratio, see spanEndingAt).
  QSize shownFace() const;
  int shownBlock() const;
  QPoint faceLead() const;
  // The primary screen's size in device pixels.
  QSize screenDevicePixels() const;
  // Sizes the window to `face` face pixels of `block` device pixels each, its face's
  // bottom-right corner at device pixel `end` (exclusive), with the level strip over its
  // part of the face.
  void placeFace(QSize face, QPoint end, int block);
  // Resizes the face to `face` face pixels, its top-left corner kept unless the face
  // would leave the screen on the right or at the bottom.
  void resizeFace(QSize face);
  // Where the window goes while dragged by the level strip to `cursor`.
  QPoint dragPosition(QPoint cursor) const;
  // On a fractional ratio: puts the face and the meter on the window's device pixels
  // under `region` (logical pixels of the window), each face pixel a square of the
  // block, when `painter` paints on the window's backing store; false where the window's
  // scale does not call for it, or for a painter on another device (a grab).
  bool paintDevicePixels(QPainter& painter, const QRegion& region);
  // A region of the face (or of the meter, whose corner is face pixel `origin`) at the
  // view's zoom as the window's logical pixels, less `offset`: on a fractional ratio,
  // the logical pixels that cover its device pixels.
  QRegion onWindow(const QRegion& atZoom, QPoint origin = {}, QPoint offset = {}) const;

  // Builds the popup menu and wires its items to the window's commands.
  void buildMenu();

  // The objects that own the player's state.
  Playback playback_;
  tavro::player::Session session_;
  tavro::player::SettingsStore settings_;
  tavro::player::SkinSheets skin_;
  std::unique_ptr<tavro::player::LevelStripPanel> strip_;  // deleted first, by the destructor
  tavro::player::TickScheduler tick_;
  tavro::player::FaceView view_;
  tavro::player::DisplayLine display_;
  tavro::player::FaceMouse mouse_;
  std::unique_ptr<tavro::player::Companions> companions_;  // made once the resources are registered
  tavro::player::TrackSteps steps_;                        // where Next, Previous and a track's end go

  // The popup menu and its items.
  std::unique_ptr<tavro::player::PopupMenu> menu_;
};

}  // namespace tavro::player
