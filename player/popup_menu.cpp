// The popup menu shared by the tray icon and the level strip: every command of the
// player, built from one table of names, captions, tags and commands.
#include "player/popup_menu.h"

#include <QActionGroup>
#include <memory>
#include <vector>

#include "player/main_window.h"

namespace tavro::player {

namespace {

using Item = PopupMenu::Item;
using Submenu = PopupMenu::Submenu;

// Selects the constructor's branch for a table row, and with it which fields of the row are read.
enum class Kind {
  Plain,
  Check,
  Background,
  Size,
  Separation,
  Interpolation,
  Separator,
  SubmenuBegin,
  SubmenuEnd
};

// One row of the menu table. The macros fill the fields a kind does not use with neutral values,
// and Item{} and Submenu{} equal Play and Settings, so `item` counts only for plain and checked
// rows and `submenu` only for SubmenuBegin.
struct MenuEntry {
  Kind kind;
  const char* name;
  const char* caption;
  int tag;                        // a background's brightness, a size's scale, a sound setting's value
  Item item;                      // an item's place among the items
  Submenu submenu;                // a submenu's place among the submenus
  void (MainWindow::*command)();  // the command of a plain or checked item
};

// The first argument is pasted after Item:: and the second is turned into the object name's text,
// so ITEM(Play, playAction, ...) gives Item::Play and "playAction".
#define ITEM(item, name, caption, command) \
  { Kind::Plain, #name, caption, 0, Item::item, Submenu{}, command }
#define CHECK(item, name, caption, command) \
  { Kind::Check, #name, caption, 0, Item::item, Submenu{}, command }
#define SEP \
  { Kind::Separator, "", "-", 0, Item{}, Submenu{}, nullptr }
// An item of the "Fondo" submenu: its tag is the brightness of the unlit meter, in percent.
#define BACKGROUND(caption, tag) \
  { Kind::Background, "backgroundAction" #tag, caption, tag, Item{}, Submenu{}, nullptr }
// An item of the "Tamaño" submenu: its tag is the face's scale.
#define SIZE(caption, tag) \
  { Kind::Size, "sizeAction" #tag, caption, tag, Item{}, Submenu{}, nullptr }
// Items of the "Sonido" submenus: the separation in percent, the interpolation's taps.
#define SEPARATION(caption, tag) \
  { Kind::Separation, "separationAction" #tag, caption, tag, Item{}, Submenu{}, nullptr }
// The tag serves twice, as the number stored and as the tail of the object name: tag 8 gives
// "interpolationAction8".
#define INTERPOLATION(caption, tag) \
  { Kind::Interpolation, "interpolationAction" #tag, caption, tag, Item{}, Submenu{}, nullptr }
// Rows after this one go into the new submenu until its matching END, so the two must stay
// balanced.
#define SUB(submenu, name, caption) \
  { Kind::SubmenuBegin, #name, caption, 0, Item{}, Submenu::submenu, nullptr }
#define END \
  { Kind::SubmenuEnd, "", "", 0, Item{}, Submenu{}, nullptr }

// Row order is the order on screen. The background, size, separation and interpolation rows must
// not outnumber kBackgrounds, kSizes, kSeparations and kInterpolations, because the constructor
// fills those arrays without a bounds check. Each Item needs its row too: one left out keeps a
// null action, which isChecked and setChecked would dereference.
const MenuEntry kEntries[] = {
    ITEM(Play, playAction, "Play", &MainWindow::play),
    ITEM(Pause, pauseAction, "Pause", &MainWindow::pause),
    ITEM(Stop, stopAction, "Stop", &MainWindow::stop),
    ITEM(Next, nextAction, "-->", &MainWindow::next),
    ITEM(Previous, previousAction, "<--", &MainWindow::previous),
    CHECK(Loop, loopAction, "Loop", &MainWindow::toggleLoop),
    SEP,
    ITEM(Load, loadAction, "Cargar", &MainWindow::chooseTrack),
    CHECK(PlayList, playListAction, "Play List", &MainWindow::togglePlaylist),
    CHECK(Information, informationAction, "Información", &MainWindow::toggleTrackInfo),
    SUB(Settings, settingsMenu, "Configuración"),
    ITEM(HighColor, highColorAction, "Color de Alto nivel", &MainWindow::pickHighColor),
    ITEM(LowColor, lowColorAction, "Color de Bajo nivel", &MainWindow::pickLowColor),
    SUB(Background, backgroundMenu, "Fondo"),
    BACKGROUND("70%", 70),
    BACKGROUND("60%", 60),
    BACKGROUND("50%", 50),
    BACKGROUND("40%", 40),
    BACKGROUND("30%", 30),
    BACKGROUND("20%", 20),
    BACKGROUND("10%", 10),
    BACKGROUND("Negro", 0),
    END,
    ITEM(DefaultColors, defaultColorsAction, "Color predeterminado", &MainWindow::restoreDefaultColors),
    SEP,
    CHECK(SkinColors, skinColorsAction, "Colores de la piel", &MainWindow::toggleSkinColors),
    ITEM(DefaultSkin, defaultSkinAction, "Piel predeterminada", &MainWindow::useBuiltInSkin),
    ITEM(LoadSkin, loadSkinAction, "Cargar piel ...", &MainWindow::loadSkin),
    SEP,
    ITEM(ExportSkin, exportSkinAction, "Editar piel predeterminada", &MainWindow::exportBuiltInSkin),
    ITEM(CopySkin, copySkinAction, "Copiar piel", &MainWindow::copySkin),
    SEP,
    SUB(Size, sizeMenu, "Tamaño"),
    SIZE("1x", 1),
    SIZE("2x", 2),
    SIZE("3x", 3),
    END,
    SUB(Sound, soundMenu, "Sonido"),
    SUB(Separation, separationMenu, "Separación estéreo"),
    SEPARATION("0 %", 0),
    SEPARATION("25 %", 25),
    SEPARATION("50 %", 50),
    SEPARATION("75 %", 75),
    SEPARATION("100 %", 100),
    SEPARATION("150 %", 150),
    SEPARATION("200 %", 200),
    END,
    SUB(Interpolation, interpolationMenu, "Interpolación"),
    INTERPOLATION("Ninguna", 1),
    INTERPOLATION("Lineal", 2),
    INTERPOLATION("Cúbica", 4),
    INTERPOLATION("Sinc (8 puntos)", 8),
    END,
    CHECK(AmigaSound, amigaSoundAction, "Sonido Amiga", &MainWindow::toggleAmigaSound),
    END,
    END,
    SEP,
    ITEM(Minimize, minimizeAction, "Minimizar", &MainWindow::minimize),
    ITEM(Quit, quitAction, "Salir", &MainWindow::quit),
};

#undef ITEM
#undef CHECK
#undef SEP
#undef BACKGROUND
#undef SIZE
#undef SEPARATION
#undef INTERPOLATION
#undef SUB
#undef END

}  // namespace

// Walks the table once, creating the actions and filing each pointer in the array the accessors
// read. Every choice reaches the window through the `run` hook, which receives the actual work as
// a callable.
PopupMenu::PopupMenu(MainWindow& window, Hooks hooks) {
  menu_ = new QMenu(&window);
  menu_->setObjectName(QStringLiteral("popupMenu"));
  // The hooks live as long as the menu's connections, which the menu's objects own.
  auto shared = std::make_shared<const Hooks>(std::move(hooks));
  // Only the top menu is connected: a submenu has an aboutToShow of its own, so unfolding one does
  // not call `opening`.
  QObject::connect(menu_, &QMenu::aboutToShow, menu_, [shared] { shared->opening(); });
  // The chain of menus being filled, innermost last. Inside "Separación estéreo" it holds four:
  // the top menu, Settings, Sound and Separation.
  std::vector<QMenu*> open{menu_};
  // Next free slot in each array; slots therefore follow the table's order.
  std::size_t background = 0;
  std::size_t size = 0;
  std::size_t separation = 0;
  std::size_t interpolation = 0;
  // Action groups are exclusive by default, so checking one member unchecks the previous one. The
  // menu owns both groups.
  auto* separationGroup = new QActionGroup(menu_);
  auto* interpolationGroup = new QActionGroup(menu_);
  for (const MenuEntry& e : kEntries) {
    // Taken before the switch, so that a SubmenuBegin row adds its submenu to the enclosing menu
    // and only then becomes the innermost one.
    QMenu* menu = open.back();
    switch (e.kind) {
      case Kind::SubmenuBegin: {
        QMenu* sub = menu->addMenu(QString::fromUtf8(e.caption));
        sub->setObjectName(QString::fromUtf8(e.name));
        submenus_[std::size_t(e.submenu)] = sub;
        open.push_back(sub);
        break;
      }
      case Kind::SubmenuEnd:
        open.pop_back();
        break;
      case Kind::Separator:
        menu->addSeparator();
        break;
      case Kind::Background: {
        QAction* a = menu->addAction(QString::fromUtf8(e.caption));
        a->setObjectName(QString::fromUtf8(e.name));
        a->setData(e.tag);
        backgrounds_[background++] = a;
        // The hook gets the action itself, not the number; the percentage travels as the action's
        // data.
        QObject::connect(a, &QAction::triggered, menu_,
                         [shared, a] { shared->run([&] { shared->background(a); }); });
        break;
      }
      case Kind::Size: {
        QAction* a = menu->addAction(QString::fromUtf8(e.caption));
        a->setObjectName(QString::fromUtf8(e.name));
        a->setData(e.tag);
        // Sizes have no action group: a click toggles the clicked item and leaves the others as
        // they were, and markSize brings back a single mark.
        a->setCheckable(true);
        sizes_[size++] = a;
        const int scale = e.tag;
        QObject::connect(a, &QAction::triggered, menu_,
                         [shared, scale] { shared->run([&] { shared->size(scale); }); });
        break;
      }
      case Kind::Separation:
      case Kind::Interpolation: {
        QAction* a = menu->addAction(QString::fromUtf8(e.caption));
        a->setObjectName(QString::fromUtf8(e.name));
        a->setData(e.tag);
        a->setCheckable(true);
        // Both sound settings share this branch; the flag picks the group, the array and the hook.
        const bool separates = e.kind == Kind::Separation;
        (separates ? separationGroup : interpolationGroup)->addAction(a);
        if (separates) {
          separations_[separation++] = a;
        } else {
          interpolations_[interpolation++] = a;
        }
        const int value = e.tag;
        // Connected to triggered, which a click emits and setChecked does not, so markSeparation
        // and markInterpolation can set marks without running the hooks again.
        QObject::connect(a, &QAction::triggered, menu_, [shared, separates, value] {
          shared->run([&] { separates ? shared->separation(value) : shared->interpolation(value); });
        });
        break;
      }
      case Kind::Plain:
      case Kind::Check: {
        QAction* a = menu->addAction(QString::fromUtf8(e.caption));
        a->setObjectName(QString::fromUtf8(e.name));
        // The check mark is the item's own state; its command sets it, Qt must not.
        a->setCheckable(e.kind == Kind::Check);
        items_[std::size_t(e.item)] = a;
        const auto command = e.command;
        MainWindow* w = &window;
        // Qt flips a checkable item before it emits triggered, so the flip is reversed first and
        // the command starts from the old state. With Loop off, a click reports `marked` true,
        // then false, then whatever change the command makes.
        QObject::connect(a, &QAction::triggered, menu_, [shared, a, command, w] {
          if (a->isCheckable()) a->setChecked(!a->isChecked());  // undo Qt's own toggle
          shared->run([&] { (w->*command)(); });
        });
        if (e.kind == Kind::Check) {
          const Item item = e.item;
          // toggled fires on a change of state from either source, a click or setChecked, and
          // stays silent when the state is already the one asked for.
          QObject::connect(a, &QAction::toggled, menu_,
                           [shared, item](bool on) { shared->marked(item, on); });
        }
        break;
      }
    }
  }
}

// Looks the item up by its stored data, not by position: 0 finds "Negro", while 65 matches no item
// and gives nullptr.
QAction* PopupMenu::backgroundAction(int percent) const {
  for (QAction* a : backgrounds_) {
    if (a != nullptr && a->data().toInt() == percent) return a;
  }
  return nullptr;
}

// Visits every item, so a percentage outside the table, such as 60, leaves none checked.
void PopupMenu::markSeparation(int percent) const {
  for (QAction* a : separations_) {
    if (a != nullptr) a->setChecked(a->data().toInt() == percent);
  }
}

// Matches on the taps, not on the position: 4 checks "Cúbica", the third item, and 3 clears them
// all.
void PopupMenu::markInterpolation(int taps) const {
  for (QAction* a : interpolations_) {
    if (a != nullptr) a->setChecked(a->data().toInt() == taps);
  }
}

// The loop itself keeps the mark single: for 2 it unchecks "1x", checks "2x" and unchecks "3x".
void PopupMenu::markSize(int scale) const {
  for (QAction* a : sizes_) {
    if (a != nullptr) a->setChecked(a->data().toInt() == scale);
  }
}

}  // namespace tavro::player
