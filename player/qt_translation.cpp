// Qt's own Spanish, loaded from the translations Qt was installed with.
#include "player/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace tavro::player {

bool installSpanishQtTranslation(QCoreApplication& app) {
  auto* translator = new QTranslator(&app);
  // By file name, not by the locale: the player is in Spanish for every user.
  if (!translator->load(QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return false;
  }
  return true;
}

}  // namespace tavro::player
