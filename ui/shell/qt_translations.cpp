#include "ui/shell/qt_translations.h"

#include "services/log.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace chronel::ui {

QStringList installQtTranslations(QCoreApplication &application) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    QStringList loaded;
    for (const QString &catalogue : {QStringLiteral("qtbase_fr"), QStringLiteral("qtdeclarative_fr")}) {
        // Owned by the application, which keeps it installed for the whole run.
        auto *translator = new QTranslator(&application);
        if (!translator->load(catalogue, folder)) {
            logLine(lcWindow(), QStringLiteral("⚠️ Traductions de Qt introuvables: ") + catalogue +
                                    QStringLiteral(" dans ") + folder);
            delete translator;
            continue;
        }
        QCoreApplication::installTranslator(translator);
        loaded << catalogue;
    }
    return loaded;
}

} // namespace chronel::ui
