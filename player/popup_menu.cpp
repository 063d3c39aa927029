// The popup menu shared by the tray icon and the level strip: every command of the
// player, built from one table of names, captions, tags and handlers.
#include <QMenu>

#include "player/exception_box.h"
#include "player/main_window.h"

namespace tavro::player {

namespace {

enum class Kind { Item, Check, Background, Size, Separator, SubmenuBegin, SubmenuEnd };

struct MenuEntry {
  Kind kind;
  const char* name;
  const char* caption;
  int tag;                        // the brightness of a background item
  QAction* MainWindow::*item;     // where the action is kept
  QMenu* MainWindow::*submenu;    // where a submenu is kept
  void (MainWindow::*handler)();  // the handler of a plain item
};

#define ITEM(name, caption, handler) \
  { Kind::Item, #name, caption, 0, &MainWindow::name, nullptr, handler }
#define CHECK(name, caption, handler) \
  { Kind::Check, #name, caption, 0, &MainWindow::name, nullptr, handler }
#define SEP \
  { Kind::Separator, "", "-", 0, nullptr, nullptr, nullptr }
// An item of the "Fondo" submenu: its tag is the brightness of the unlit meter, in percent.
#define BACKGROUND(caption, tag) \
  { Kind::Background, "backgroundAction" #tag, caption, tag, nullptr, nullptr, nullptr }
// An item of the "Tamaño" submenu: its tag is the face's scale.
#define SIZE(caption, tag) \
  { Kind::Size, "sizeAction" #tag, caption, tag, nullptr, nullptr, nullptr }
#define SUB(name, caption) \
  { Kind::SubmenuBegin, #name, caption, 0, nullptr, &MainWindow::name, nullptr }
#define END \
  { Kind::SubmenuEnd, "", "", 0, nullptr, nullptr, nullptr }

}  // namespace

// The table lives in a nested class of the window, which may name its private members.
struct MainWindow::Menu {
  static const MenuEntry kEntries[];
  // Runs an item's command. The face may change: the tick is woken before it (the
  // marquee caught up first) and after it (past a dialog it ran, during which the tick
  // may have rested).
  template <typename Command>
  static void run(MainWindow& w, Command&& command) {
    runHandler([&w] { w.wakeTick(); });
    runHandler(command);
    runHandler([&w] { w.wakeTick(); });
  }
};

const MenuEntry MainWindow::Menu::kEntries[] = {
    ITEM(playAction, "Play", &MainWindow::play),
    ITEM(pauseAction, "Pause", &MainWindow::pause),
    ITEM(stopAction, "Stop", &MainWindow::stop),
    ITEM(nextAction, "-->", &MainWindow::next),
    ITEM(previousAction, "<--", &MainWindow::previous),
    CHECK(loopAction, "Loop", &MainWindow::toggleLoop),
    SEP,
    ITEM(loadAction, "Cargar", &MainWindow::chooseTrack),
    CHECK(playListAction, "Play List", &MainWindow::togglePlaylist),
    SUB(settingsMenu, "Configuración"),
    ITEM(highColorAction, "Color de Alto nivel", &MainWindow::pickHighColor),
    ITEM(lowColorAction, "Color de Bajo nivel", &MainWindow::pickLowColor),
    SUB(backgroundMenu, "Fondo"),
    BACKGROUND("70%", 70),
    BACKGROUND("60%", 60),
    BACKGROUND("50%", 50),
    BACKGROUND("40%", 40),
    BACKGROUND("30%", 30),
    BACKGROUND("20%", 20),
    BACKGROUND("10%", 10),
    BACKGROUND("Negro", 0),
    END,
    ITEM(defaultColorsAction, "Color predeterminado", &MainWindow::restoreDefaultColors),
    SEP,
    CHECK(skinColorsAction, "Colores de la piel", &MainWindow::toggleSkinColors),
    ITEM(defaultSkinAction, "Piel predeterminada", &MainWindow::useBuiltInSkin),
    ITEM(loadSkinAction, "Cargar piel ...", &MainWindow::loadSkin),
    SEP,
    ITEM(exportSkinAction, "Editar piel predeterminada", &MainWindow::exportBuiltInSkin),
    ITEM(copySkinAction, "Copiar piel", &MainWindow::copySkin),
    SEP,
    SUB(sizeMenu, "Tamaño"),
    SIZE("1x", 1),
    SIZE("2x", 2),
    SIZE("3x", 3),
    END,
    END,
    SEP,
    ITEM(minimizeAction, "Minimizar", &MainWindow::minimize),
    ITEM(quitAction, "Salir", &MainWindow::quit),
};

#undef ITEM
#undef CHECK
#undef SEP
#undef BACKGROUND
#undef SIZE
#undef SUB
#undef END

void MainWindow::buildMenu() {
  popupMenu = new QMenu(this);
  popupMenu->setObjectName(QStringLiteral("popupMenu"));
  // The open menu takes the mouse, so the strip never sees the release of a left button
  // held when it opened: opening it ends a drag of the window.
  connect(popupMenu, &QMenu::aboutToShow, this, [this] {
    state.dragAnchorX = 0;
    state.dragAnchorY = 0;
  });
  std::vector<QMenu*> open{popupMenu};
  std::size_t background = 0;
  std::size_t size = 0;
  for (const MenuEntry& e : Menu::kEntries) {
    QMenu* menu = open.back();
    switch (e.kind) {
      case Kind::SubmenuBegin: {
        QMenu* sub = menu->addMenu(QString::fromUtf8(e.caption));
        sub->setObjectName(QString::fromUtf8(e.name));
        this->*e.submenu = sub;
        open.push_back(sub);
        break;
      }
      case Kind::SubmenuEnd:
        open.pop_back();
        break;
      case Kind::Separator: {
        menu->addSeparator();
        break;
      }
      case Kind::Background: {
        QAction* a = menu->addAction(QString::fromUtf8(e.caption));
        a->setObjectName(QString::fromUtf8(e.name));
        a->setData(e.tag);
        backgroundActions[background++] = a;
        connect(a, &QAction::triggered, this,
                [this, a] { Menu::run(*this, [this, a] { setUnlitBrightness(a); }); });
        break;
      }
      case Kind::Size: {
        QAction* a = menu->addAction(QString::fromUtf8(e.caption));
        a->setObjectName(QString::fromUtf8(e.name));
        a->setData(e.tag);
        a->setCheckable(true);
        sizeActions[size++] = a;
        const int scale = e.tag;
        connect(a, &QAction::triggered, this,
                [this, scale] { Menu::run(*this, [this, scale] { setFaceScale(scale); }); });
        break;
      }
      case Kind::Item:
      case Kind::Check: {
        QAction* a = menu->addAction(QString::fromUtf8(e.caption));
        a->setObjectName(QString::fromUtf8(e.name));
        // The check mark is the item's own state; its handler sets it, Qt must not.
        a->setCheckable(e.kind == Kind::Check);
        this->*e.item = a;
        const auto handler = e.handler;
        connect(a, &QAction::triggered, this, [this, a, handler] {
          if (a->isCheckable()) a->setChecked(!a->isChecked());  // undo Qt's own toggle
          Menu::run(*this, [this, handler] { (this->*handler)(); });
        });
        break;
      }
    }
  }
  // The tick reads the marks from here; a mark set from anywhere may change the face.
  connect(loopAction, &QAction::toggled, this, [this](bool on) {
    playback_.setLoop(on);
    runHandler([this] { wakeTick(); });
  });
  connect(skinColorsAction, &QAction::toggled, this, [this](bool on) {
    skinColorsMarked = on;
    runHandler([this] { wakeTick(); });
  });
}

QAction* MainWindow::backgroundAction(int percent) const {
  for (QAction* a : backgroundActions) {
    if (a != nullptr && a->data().toInt() == percent) return a;
  }
  return nullptr;
}

}  // namespace tavro::player
