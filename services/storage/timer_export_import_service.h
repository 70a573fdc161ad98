#pragma once

#include "models/chronel.h"
#include "models/clock.h"
#include "models/exchange/import_limits.h"
#include "models/exchange/timer_csv.h"
#include "services/storage/exchange_file.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace chronel::services {

// Where an export went: the full path of the file, or the error that stopped the write.
struct SavedFile {
    QString path{};
    std::optional<QString> error{};
    [[nodiscard]] bool ok() const { return !error.has_value(); }
};

// The timers read from an import, the lines left out and why, and the error that stopped the
// whole file (too large, for one).
struct ReadTimers {
    std::vector<models::Chronel> timers{};
    models::ImportRefusals refusals{};
    std::optional<QString> error{};
};

// Turns the running order into CSV or JSON exchange text and back, and writes exported text into
// the user's documents folder. Holds no state beyond the clock (import ids, export time, file
// names) and where the documents folder is.
class TimerExportImportService {
public:
    // documentsFolder: by default the platform's documents folder, asked on every save.
    explicit TimerExportImportService(const models::Clock &clock,
                                      std::function<QString()> documentsFolder = {});

    [[nodiscard]] QString exportToCSV(const std::vector<models::Chronel> &timers) const;
    // The file's bytes in either dialect: the French one starts with a byte-order mark, which a
    // QString would not keep.
    [[nodiscard]] QByteArray exportToCSVFile(const std::vector<models::Chronel> &timers,
                                             models::CsvDialect dialect) const;
    // Never fails: unusable lines are logged and skipped (see models/exchange/timer_csv.h).
    [[nodiscard]] std::vector<models::Chronel> importFromCSV(const QString &text) const;
    // The same, with the refused lines and the error that kept the whole text from being read.
    [[nodiscard]] ReadTimers readCSV(const QString &text) const;

    [[nodiscard]] QString exportToJSON(const std::vector<models::Chronel> &timers) const;
    // A faulty timer is logged and skipped; an unusable document gives an empty list and the log line
    // "Erreur lors du parsing JSON: ...".
    [[nodiscard]] std::vector<models::Chronel> importFromJSON(const QString &text) const;
    // The same, with the timers left out and the error that made the document unusable.
    [[nodiscard]] ReadTimers readJSON(const QString &text) const;

    // Writes the content as UTF-8 into the documents
    // folder (created when missing), replacing a file of the same name. fileName must be a plain name, not a
    // path.
    [[nodiscard]] SavedFile saveFile(const QString &content, const QString &fileName) const;
    [[nodiscard]] SavedFile saveFile(const QByteArray &content, const QString &fileName) const;

    // "timers_" + the current time in milliseconds + "." + extension ("csv" or "json").
    [[nodiscard]] QString exportFileName(const QString &extension) const;

    // Reads a picked file for importFromCSV or importFromJSON; not UTF-8 is an error.
    [[nodiscard]] static TextFile readFile(const QString &path) { return readUtf8TextFile(path); }

    [[nodiscard]] static QStringList _parseCSVLine(const QString &line);

private:
    [[nodiscard]] QString _documentsFolder() const;

    const models::Clock &_clock;
    std::function<QString()> _documents;
};

} // namespace chronel::services
