#pragma once

#include "models/chronel.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace chronel::providers {
class Container;
} // namespace chronel::providers

namespace chronel::ui {

// The running order exported to a CSV or JSON file in the documents folder, and timers added from
// such a file. Export and import each have a busy flag of their own, shown as the spinner of their
// two buttons.
class TimerExportImportViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool exporting READ exporting NOTIFY exportingChanged)
    Q_PROPERTY(bool importing READ importing NOTIFY importingChanged)
public:
    static constexpr int messageMs = 4000;
    // Long enough to read the refused lines.
    static constexpr int refusalMessageMs = 10000;

    explicit TimerExportImportViewModel(QObject *parent = nullptr);

    [[nodiscard]] bool exporting() const { return _exporting; }
    [[nodiscard]] bool importing() const { return _importing; }

    // format: "CSV" or "JSON"; anything else does nothing. semicolons: the CSV that spreadsheets set
    // to French read (semicolons, decimal commas, byte-order mark).
    Q_INVOKABLE void exportTimers(const QString &format, bool semicolons = false);
    Q_INVOKABLE void importTimers(const QString &format);

signals:
    void exportingChanged();
    void importingChanged();
    // A transient bar at the bottom of the window; kind is "success" or "error".
    void message(const QString &text, const QString &kind, int durationMs);

private:
    void _importFile(const QString &format, const QString &path);
    void _setExporting(bool value);
    void _setImporting(bool value);
    void _showMessage(const QString &text, bool isError = false, int durationMs = messageMs);

    providers::Container &_container;
    bool _exporting = false;
    bool _importing = false;
};

} // namespace chronel::ui
