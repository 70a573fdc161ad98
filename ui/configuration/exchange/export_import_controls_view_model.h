#pragma once

#include "models/exchange/configuration_document.h"
#include "services/storage/export_import_service.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace chronel::providers {
class Container;
} // namespace chronel::providers

namespace chronel::ui {

// The whole configuration saved to one file or loaded from one: the running order and the
// automatic advance. An import replaces the running order only once the operator confirmed it.
class ExportImportControlsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    static constexpr int messageMs = 4000;

    explicit ExportImportControlsViewModel(QObject *parent = nullptr);

    // "Exporter": the save dialog, then the file.
    Q_INVOKABLE void exportConfiguration();
    // "Importer": the open dialog, then the file read; a readable file asks for confirmation.
    Q_INVOKABLE void importConfiguration();
    // The confirmation's "Importer": the file's timers replace the running order and its automatic
    // advance is applied. Nothing when no import waits for confirmation.
    Q_INVOKABLE void applyImport();

    [[nodiscard]] static QString confirmationText(std::size_t timerCount);

signals:
    // A transient bar at the bottom of the window; kind is "success", "warning" or "error".
    void message(const QString &text, const QString &kind, int durationMs);
    // An import is read and waits for the operator's answer; the panel asks with this text.
    void confirmationRequested(const QString &text);

private:
    void _onExported(const services::ConfigurationExport &result);
    void _onImported(services::ConfigurationImport result);

    providers::Container &_container;
    // The import the confirmation dialog asks about.
    std::optional<models::ImportedConfiguration> _pending;
};

} // namespace chronel::ui
