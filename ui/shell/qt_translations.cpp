#include "ui/shell/qt_translations.h"

#include "services/log.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace chronel::ui {

namespace {

// The file dialog's words that Qt's own French catalogues leave in English (Qt 6.4's QML file
// dialog), by context and source text.
class FileDialogFrench : public QTranslator {
public:
    using QTranslator::QTranslator;
    [[nodiscard]] bool isEmpty() const override { return false; }
    [[nodiscard]] QString translate(const char *context, const char *sourceText, const char *disambiguation,
                                    int n) const override {
        Q_UNUSED(disambiguation)
        Q_UNUSED(n)
        if (context == nullptr || sourceText == nullptr || qstrcmp(context, "FileDialog") != 0) {
            return {};
        }
        if (qstrcmp(sourceText, "File name") == 0) {
            return QStringLiteral("Nom du fichier");
        }
        if (qstrcmp(sourceText, "Filter") == 0) {
            return QStringLiteral("Filtre");
        }
        return {};
    }
};

} // namespace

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
    // Ours, whether Qt's catalogues are there or not.
    QCoreApplication::installTranslator(new FileDialogFrench(&application));
    return loaded;
}

} // namespace chronel::ui
