// Tray clicks, the level strip's mouse and the window modes.
#include "player/td.h"

void TD::TrayClick() {}  // TODO(tray)
void TD::TrayDblClick() {}
void TD::PBMouseDown(std::uint8_t, int, int) {}
void TD::PBMouseUp(std::uint8_t, int, int) {}
void TD::PBDblClick() {}
void TD::PlayList1Click() {}
void TD::Minimizar1Click() {}
void TD::Salir1Click() {}
