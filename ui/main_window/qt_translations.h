// Qt's own texts (file dialogs' "Anuluj", the edit fields' menus) in the operator's language,
// from the translations Debian ships in qt6-translations-l10n.
#pragma once

#include <QLocale>

namespace ui {

// Installs Qt's translation for `locale` on the application; false where none is installed
// (English then stays, as without the package).
bool InstallQtTranslations(const QLocale& locale = QLocale());

}  // namespace ui
