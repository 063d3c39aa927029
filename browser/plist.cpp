// The playlist browser.
#include "browser/plist.h"

TDList* DList = nullptr;

TDList::TDList(QWidget* parent) : QWidget(parent) { DList = this; }  // TODO(browser)
