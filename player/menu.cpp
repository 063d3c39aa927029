// The popup menu shared by the tray icon and the level strip: every command of the
// player, built from one table of names, captions, tags and handlers.
#include <QMenu>

#include "player/td.h"

namespace {

// Separator, Item and Check rows fill the item member, SubmenuBegin fills the submenu member, and
// SubmenuEnd fills neither. BuildMenu writes through these pointers without testing them, so a row
// must set the one its kind uses.
enum class Kind { Item, Check, Separator, SubmenuBegin, SubmenuEnd };

struct MenuEntry {
  Kind kind;
  const char* name;
  const char* caption;
  // Kept as the action's data. FondoNeggr reads it back as an integer and stores it under
  // keys::kDark, so the "70%" row stores 70.
  int tag;
  QAction* TD::*item;     // where the action is kept
  QMenu* TD::*submenu;    // where a submenu is kept
  // Null on a Separator, SubmenuBegin or SubmenuEnd row, where it is not read; null on an Item row
  // sends the click to FondoNeggr instead.
  void (TD::*handler)();  // the handler of a plain item
};

// The name serves twice, as the object name text and as the TD member that receives the action, so
// it must be a QAction* member of TD.
#define ITEM(name, caption, handler) \
  { Kind::Item, #name, caption, 0, &TD::name, nullptr, handler }
#define CHECK(name, caption, handler) \
  { Kind::Check, #name, caption, 0, &TD::name, nullptr, handler }
#define SEP(name) \
  { Kind::Separator, #name, "-", 0, &TD::name, nullptr, nullptr }
#define FONDO(name, caption, tag) \
  { Kind::Item, #name, caption, tag, &TD::name, nullptr, nullptr }
#define SUB(name, caption) \
  { Kind::SubmenuBegin, #name, caption, 0, nullptr, &TD::name, nullptr }
#define END \
  { Kind::SubmenuEnd, "", "", 0, nullptr, nullptr, nullptr }

// Row order is the order on screen. Each SUB needs its own END: a surplus one would pop TrayMenu
// itself and leave the next row without a menu to go into.
const MenuEntry kMenu[] = {
    ITEM(Play1, "Play", &TD::PlayBClick),
    ITEM(Pausa1, "Pause", &TD::PauseBClick),
    ITEM(Parar1, "Stop", &TD::StopBClick),
    ITEM(N1, "-->", &TD::N1Click),
    ITEM(N5, "<--", &TD::N5Click),
    CHECK(Loop1, "Loop", &TD::Loop1Click),
    SEP(N2),
    ITEM(Cargar1, "Cargar", &TD::LoadBClick),
    CHECK(PlayList1, "Play List", &TD::PlayList1Click),
    SUB(Configuracin1, "Configuración"),
    ITEM(ColordeAltonivel1, "Color de Alto nivel", &TD::ColordeAltonivel1Click),
    ITEM(ColordeBajonivel1, "Color de Bajo nivel", &TD::ColordeBajonivel1Click),
    SUB(Fondo1, "Fondo"),
    FONDO(N701, "70%", 70),
    FONDO(N601, "60%", 60),
    FONDO(N501, "50%", 50),
    FONDO(N401, "40%", 40),
    FONDO(N301, "30%", 30),
    FONDO(N201, "20%", 20),
    FONDO(N101, "10%", 10),
    FONDO(Negro1, "Negro", 0),
    END,
    ITEM(Predeterminado1, "Color predeterminado", &TD::Predeterminado1Click),
    SEP(N4),
    CHECK(DelSkin, "Colores de la piel", &TD::DelSkinClick),
    ITEM(Predeterminada1, "Piel predeterminada", &TD::Predeterminada1Click),
    ITEM(Cargarpiel1, "Cargar piel ...", &TD::Cargarpiel1Click),
    SEP(N6),
    ITEM(Editarpielpredeterminada1, "Editar piel predeterminada", &TD::Editarpielpredeterminada1Click),
    ITEM(Copiarpiel1, "Copiar piel", &TD::Copiarpiel1Click),
    END,
    SEP(N3),
    ITEM(Minimizar1, "Minimizar", &TD::Minimizar1Click),
    ITEM(Salir1, "Salir", &TD::Salir1Click),
};

#undef ITEM
#undef CHECK
#undef SEP
#undef FONDO
#undef SUB
#undef END

}  // namespace

// Must run before PBPaint draws a visible window or Predeterminado1Click is called, since they use
// DelSkin and N401, which are set here.
void TD::BuildMenu() {
  TrayMenu = new QMenu(this);
  TrayMenu->setObjectName(QStringLiteral("TrayMenu"));
  // A stack of the menus being filled, innermost last. At the "70%" row it holds TrayMenu,
  // Configuracin1 and Fondo1; the END after "Negro" drops Fondo1, so "Color predeterminado" lands
  // in Configuracin1.
  std::vector<QMenu*> open{TrayMenu};
  for (const MenuEntry& e : kMenu) {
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
        QAction* a = menu->addSeparator();
        a->setObjectName(QString::fromUtf8(e.name));
        this->*e.item = a;
        break;
      }
      case Kind::Item:
      case Kind::Check: {
        QAction* a = menu->addAction(QString::fromUtf8(e.caption));
        a->setObjectName(QString::fromUtf8(e.name));
        a->setData(e.tag);
        // The check mark is the item's own state; its handler sets it, Qt must not.
        a->setCheckable(e.kind == Kind::Check);
        this->*e.item = a;
        if (e.handler != nullptr) {
          // Copied out of the row so that the lambda, which outlives the loop, holds the member
          // pointer by value.
          const auto handler = e.handler;
          // Qt flips a checkable action before it emits triggered. A click on a checked Loop1
          // therefore arrives unchecked, is checked again, and the handler sees the state from
          // before the click. setChecked emits toggled, not triggered, so this does not recurse.
          connect(a, &QAction::triggered, this, [this, a, handler] {
            if (a->isCheckable()) a->setChecked(!a->isChecked());  // undo Qt's own toggle
            RunHandler([this, handler] { (this->*handler)(); });
          });
        } else {
          // The action itself is passed because its tag tells the shades apart.
          // Predeterminado1Click also comes this way, through N401->trigger(), which stores 40.
          connect(a, &QAction::triggered, this, [this, a] { RunHandler([this, a] { FondoNeggr(a); }); });
        }
        break;
      }
    }
  }
}
