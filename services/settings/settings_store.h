#pragma once

#include <QString>

#include <optional>
#include <stdexcept>
#include <string>

namespace chronel::services {

// Why the preference store refused a read or a write, in the words of the log lines.
class SettingsStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The platform's preference store (QSettings, organization and application "Chronel"), opened anew
// for each operation. Holds nothing itself; every operation throws SettingsStoreError when the
// store cannot be read or written.
class SettingsStore {
public:
    // A boolean as the store keeps it (a real boolean or the text "true" / "false"); none when absent.
    // Any other value throws.
    [[nodiscard]] std::optional<bool> readBool(const QString &key) const;
    [[nodiscard]] std::optional<std::string> readText(const QString &key) const;
    // An integer as the store keeps it (a number or its decimal text); none when absent. Any other
    // value throws.
    [[nodiscard]] std::optional<int> readInt(const QString &key) const;

    // Written and flushed before they return.
    void writeBool(const QString &key, bool value);
    void writeInt(const QString &key, int value);
    // None removes the key.
    void writeText(const QString &key, const std::optional<std::string> &value);
};

} // namespace chronel::services
