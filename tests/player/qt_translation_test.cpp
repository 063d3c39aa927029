// Qt's own dialogs and boxes speak Spanish once the translation is installed, whatever
// the locale.
#include "player/qt_translation.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include "tests/util/qt_print.h"

namespace tavro::player {
namespace {

// English is made the default first, so the Spanish texts found later can come only from the
// installed translation, not from the locale of the machine running the test.
TEST(QtTranslationTest, QtsDialogsSpeakSpanishInAnyLocale) {
  const QLocale system;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  // With no translator installed, translate() hands back its source text; this is the baseline
  // that the same call is compared with after the installation.
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));

  ASSERT_TRUE(installSpanishQtTranslation(*QCoreApplication::instance()));
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Ver en:"));

  QFileDialog files;
  // A native dialog would have no Qt child widgets, and the lookups by object name below would
  // return null.
  files.setOption(QFileDialog::DontUseNativeDialog, true);
  const auto* lookIn = files.findChild<QLabel*>(QStringLiteral("lookInLabel"));
  ASSERT_NE(lookIn, nullptr);
  EXPECT_EQ(lookIn->text(), QStringLiteral("Ver en:"));
  const auto* buttons = files.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  ASSERT_NE(buttons, nullptr);
  EXPECT_EQ(buttons->button(QDialogButtonBox::Open)->text(), QStringLiteral("&Abrir"));
  EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancelar"));

  QMessageBox box(QMessageBox::Critical, QStringLiteral("Error Nº2"), QStringLiteral("x"), QMessageBox::Ok);
  EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("Aceptar"));

  // removeTranslator() uninstalls without deleting. Together with the restored default locale,
  // this keeps Spanish texts out of tests that run later in the same process.
  for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>())
    QCoreApplication::removeTranslator(t);
  QLocale::setDefault(system);
}

}  // namespace
}  // namespace tavro::player
