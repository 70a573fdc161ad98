#pragma once

#include "services/settings/settings_store.h"

#include <QObject>
#include <QString>

#include <optional>

namespace chronel::providers {

// The link to an event network's broker, as the operator set it: the broker's address (mqtt:// or
// mqtts://; empty: no link, the default), the room's name on it, the topic prefix, the user, a CA
// file for the broker's certificate (empty: the system's authorities). Kept in the preference
// store ("broker_url", "broker_room", "broker_prefix", "broker_user", "broker_ca_file"); the
// password in a file of its own beside the preferences ("broker_password"), readable by this user
// alone, like the token. Machine settings: the configuration export leaves them out. Lives on the
// main thread.
class BrokerSettings : public QObject {
    Q_OBJECT
public:
    struct Values {
        QString url{};
        QString room{};
        QString prefix{};
        QString user{};
        QString caFile{};
        bool operator==(const Values &) const = default;
    };

    // path: the password's file; the default is the one beside the preferences.
    explicit BrokerSettings(QString passwordPath = defaultPasswordPath(), QObject *parent = nullptr);

    [[nodiscard]] const Values &values() const { return _values; }
    [[nodiscard]] QString password() const { return _password; }
    [[nodiscard]] bool hasPassword() const { return !_password.isEmpty(); }
    // A broker and a room are set.
    [[nodiscard]] bool isComplete() const { return !_values.url.isEmpty() && !_values.room.isEmpty(); }

    // What is wrong with the values, in French, naming the field; none when they hold. A room is
    // required once a broker is set.
    [[nodiscard]] static std::optional<QString> problemWith(const Values &values);
    // Takes the values when they hold (and the store accepted them); otherwise the problem, and
    // nothing changes. An empty prefix stands for the default.
    std::optional<QString> setValues(Values values);
    // An empty password removes its file.
    std::optional<QString> setPassword(const QString &password);

    [[nodiscard]] static QString defaultPasswordPath();

signals:
    void changed();

private:
    void _load();

    services::SettingsStore _store;
    QString _passwordPath;
    Values _values;
    QString _password;
};

} // namespace chronel::providers
