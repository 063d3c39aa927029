// Qt's own Spanish: the translation of Qt's dialogs, boxes and buttons ("Abrir",
// "Cancelar", "Ver en:"), so that they speak the player's language whatever the user's.
#pragma once

class QCoreApplication;

namespace tavro::player {

// Installs Qt's Spanish translation (qtbase_es.qm from Qt's translations folder) in
// `app`, whatever the user's locale. False when that file is not there: Qt's texts then
// stay as Qt has them.
bool installSpanishQtTranslation(QCoreApplication& app);

}  // namespace tavro::player
