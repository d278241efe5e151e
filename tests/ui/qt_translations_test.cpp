// Qt's own texts in the operator's language: with Polish, a file dialog's buttons read as the
// rest of the window does ("Anuluj"), from Debian's qt6-translations-l10n.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTranslator>

#include "ui/main_window/qt_translations.h"

namespace {

TEST(QtTranslationsTest, PolishGivesTheFileDialogsButtonsInPolish) {
  if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_pl.qm")) {
    GTEST_SKIP() << "qt6-translations-l10n is not installed";
  }
  ASSERT_TRUE(ui::InstallQtTranslations(QLocale(QLocale::Polish, QLocale::Poland)));
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  auto* buttons = dialog.findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  ASSERT_NE(buttons->button(QDialogButtonBox::Cancel), nullptr);
  EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text().remove('&'), "Anuluj");
  for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>())
    QCoreApplication::removeTranslator(translator);
}

// A language Qt has no translation for leaves its English texts.
TEST(QtTranslationsTest, ALanguageWithoutTranslationKeepsEnglish) {
  EXPECT_FALSE(ui::InstallQtTranslations(QLocale(QLocale::Esperanto)));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
}

}  // namespace
