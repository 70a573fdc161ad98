#pragma once

#include "models/chronel.h"
#include "models/clock.h"
#include "models/json_read.h"
#include "services/save_result.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace chronel::services {

// Keeps the running order ("timers.json") and the show settings ("app_settings.json") in the
// per-user application-support directory. Loads never fail: an unreadable file gives an empty
// result and a log line. A file that failed to load is moved aside to "<name>.bad-<ms>" before the
// first save over it, so a bad file never costs the operator the data it still holds; the window
// tells the operator which file it was and the name it is kept under. Writes are
// atomic (temporary file in the same folder, then rename).
class StorageService {
public:
    // directory: where the files live; by default the platform's application-support directory,
    // asked on every call.
    explicit StorageService(const models::Clock &clock, std::function<QString()> directory = {});

    [[nodiscard]] std::vector<models::Chronel> loadTimers();
    [[nodiscard]] SaveResult saveTimers(const std::vector<models::Chronel> &timers);

    // The show settings object; an empty object when missing or unreadable.
    [[nodiscard]] models::Json loadSettings();
    [[nodiscard]] SaveResult saveSettings(const models::Json &settings);

    // A show file that could not be read at its last load: where it is, why, and the name it is
    // kept under (moved there before the first save over it).
    struct UnreadFile {
        QString path;
        QString reason;
        QString keptPath;
    };
    [[nodiscard]] const std::optional<UnreadFile> &unreadTimersFile() const { return _timersUnread; }
    [[nodiscard]] const std::optional<UnreadFile> &unreadSettingsFile() const { return _settingsUnread; }

    // Marks the settings file as not read in full, so that it is kept aside before the next save.
    void keepSettingsFileBeforeNextSave(const QString &reason = {});

    [[nodiscard]] QString timersPath() const;
    [[nodiscard]] QString settingsPath() const;

private:
    struct FileText {
        bool exists = false;
        QByteArray bytes;
    };

    [[nodiscard]] QString _localPath() const;
    [[nodiscard]] QString _timersFile() const;
    [[nodiscard]] QString _settingsFile() const;
    [[nodiscard]] static QString _locate(const QString &path);
    [[nodiscard]] static FileText _read(const QString &path);
    [[nodiscard]] UnreadFile _unread(const QString &path, const QString &reason) const;
    [[nodiscard]] SaveResult _write(const QString &path, const QByteArray &bytes, bool &keepOldFile,
                                    const std::optional<UnreadFile> &unread);

    const models::Clock &_clock;
    std::function<QString()> _directory;
    bool _timersFileUnread = false;
    bool _settingsFileUnread = false;
    std::optional<UnreadFile> _timersUnread;
    std::optional<UnreadFile> _settingsUnread;
};

} // namespace chronel::services
