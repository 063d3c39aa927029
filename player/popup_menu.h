// The popup menu shared by the tray icon and the level strip: every command of the
// player as one table of items (popup_menu.cpp), which this class builds and keeps. An
// item runs its command on the main window through the hook the window gives; the
// window reads and sets the check marks here.
#pragma once

#include <QAction>
#include <QMenu>
#include <array>
#include <cstddef>
#include <functional>

class QWidget;

namespace tavro::player {

class MainWindow;

class PopupMenu {
 public:
  // The menu's items with a command of their own, in the menu's order.
  enum class Item {
    Play,
    Pause,
    Stop,
    Next,
    Previous,
    Loop,
    Load,
    PlayList,
    Information,
    HighColor,
    LowColor,
    DefaultColors,
    SkinColors,
    DefaultSkin,
    LoadSkin,
    ExportSkin,
    CopySkin,
    AmigaSound,
    Minimize,
    Quit,
  };
  static constexpr std::size_t kItems = std::size_t(Item::Quit) + 1;
  enum class Submenu { Settings, Background, Sound, Separation, Interpolation, Size };
  static constexpr std::size_t kSubmenus = std::size_t(Submenu::Size) + 1;
  // "Fondo": 70% down to "Negro", each with its percentage as its data. "Tamaño": 1x,
  // 2x, 3x, each with its scale as its data.
  static constexpr std::size_t kBackgrounds = 8;
  static constexpr std::size_t kSizes = 3;
  // "Sonido" › "Separación estéreo": 0 % to 200 %, each with its percentage as its data;
  // "Interpolación": each with the filter's taps as its data. Radio items.
  static constexpr std::size_t kSeparations = 7;
  static constexpr std::size_t kInterpolations = 4;

  struct Hooks {
    // Runs a command an item chose; the window wraps it in what every command needs.
    std::function<void(const std::function<void()>&)> run;
    // The chosen "Fondo" item and "Tamaño" scale.
    std::function<void(const QAction*)> background;
    std::function<void(int)> size;
    // The chosen stereo separation (percent) and interpolation (taps).
    std::function<void(int)> separation;
    std::function<void(int)> interpolation;
    // A check mark set, by its item or by the window.
    std::function<void(Item, bool)> marked;
    // The menu is about to open.
    std::function<void()> opening;
  };

  // Builds the menu, a child of `window`, whose commands the items run.
  PopupMenu(MainWindow& window, Hooks hooks);

  QMenu* menu() const { return menu_; }
  QAction* action(Item item) const { return items_[std::size_t(item)]; }
  QMenu* submenu(Submenu which) const { return submenus_[std::size_t(which)]; }
  bool isChecked(Item item) const { return action(item)->isChecked(); }
  void setChecked(Item item, bool on) const { action(item)->setChecked(on); }
  const std::array<QAction*, kBackgrounds>& backgroundActions() const { return backgrounds_; }
  // The "Fondo" item of `percent` (70, 60, ... 10, 0 for "Negro"); nullptr for another value.
  QAction* backgroundAction(int percent) const;
  const std::array<QAction*, kSizes>& sizeActions() const { return sizes_; }
  // Checks the "Tamaño" item of `scale` alone.
  void markSize(int scale) const;
  // Checks the "Separación estéreo" item of `percent`, the "Interpolación" item of `taps`.
  void markSeparation(int percent) const;
  void markInterpolation(int taps) const;
  const std::array<QAction*, kSeparations>& separationActions() const { return separations_; }
  const std::array<QAction*, kInterpolations>& interpolationActions() const { return interpolations_; }

 private:
  QMenu* menu_ = nullptr;
  std::array<QAction*, kItems> items_{};
  std::array<QMenu*, kSubmenus> submenus_{};
  std::array<QAction*, kBackgrounds> backgrounds_{};
  std::array<QAction*, kSizes> sizes_{};
  std::array<QAction*, kSeparations> separations_{};
  std::array<QAction*, kInterpolations> interpolations_{};
};

}  // namespace tavro::player
