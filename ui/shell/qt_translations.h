#pragma once

#include <QStringList>

class QCoreApplication;

namespace chronel::ui {

// Qt's own French texts (the file dialogs' buttons, columns and messages), from the translations
// the system packages with Qt. Returns the catalogues that were loaded ("qtbase_fr", ...); one that
// is missing is logged and left out, and the dialogs then keep Qt's English for it. The few words of
// the file dialog that Qt leaves in English are put in French here in any case.
QStringList installQtTranslations(QCoreApplication &application);

} // namespace chronel::ui
