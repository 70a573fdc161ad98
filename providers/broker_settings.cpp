/*
 * Keeps the broker settings in memory and on disk. The constructor loads them without a signal;
 * after that setValues and setPassword check, write, update the copy in memory and then emit
 * changed(), in that order, so listeners read values that are already stored. Both return early
 * when nothing differs, which spares the link a needless reconnection. problemWith is the one
 * check for loaded and new values alike.
 */
#include "providers/broker_settings.h"

#include "models/broker/broker_address.h"
#include "models/broker/room_topics.h"
#include "services/log.h"
#include "services/remote/private_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace chronel::providers {

namespace {

const QString urlKey = QStringLiteral("broker_url");
const QString roomKey = QStringLiteral("broker_room");
const QString prefixKey = QStringLiteral("broker_prefix");
const QString userKey = QStringLiteral("broker_user");
const QString caFileKey = QStringLiteral("broker_ca_file");

// Pairs with storedText: a missing entry reads as an empty text, and an empty text is stored as no
// entry, so both forms mean "not set".
QString textOf(const std::optional<std::string> &value) {
    return value ? QString::fromStdString(*value) : QString();
}

std::optional<std::string> storedText(const QString &value) {
    return value.isEmpty() ? std::nullopt : std::optional<std::string>(value.toStdString());
}

} // namespace

BrokerSettings::BrokerSettings(QString passwordPath, QObject *parent)
    : QObject(parent), _passwordPath(std::move(passwordPath)) {
    _load();
}

// The QSettings object serves only to learn where the preferences are kept. On Linux that is
// usually ~/.config/Chronel/Chronel.conf, which gives ~/.config/Chronel/broker_password.
QString BrokerSettings::defaultPasswordPath() {
    const QSettings preferences(QStringLiteral("Chronel"), QStringLiteral("Chronel"));
    return QFileInfo(preferences.fileName()).absolutePath() + QStringLiteral("/broker_password");
}

// Returns the first problem found, in the order of the tests. Empty fields skip their format
// tests, so values that are all empty hold, and a room without a broker holds as well; only a
// broker without a room is refused.
std::optional<QString> BrokerSettings::problemWith(const Values &values) {
    if (!values.url.isEmpty() && !models::parseBrokerUrl(values.url.toStdString())) {
        return QStringLiteral("url: adresse de broker attendue (mqtt://hôte:port ou mqtts://hôte:port)");
    }
    if (!values.room.isEmpty() && !models::isRoomSlug(values.room.toStdString())) {
        return QStringLiteral("room: de 1 à 64 caractères parmi a-z, 0-9 et « - », sans « - » au bord");
    }
    if (!values.url.isEmpty() && values.room.isEmpty()) {
        return QStringLiteral("room: un nom de salle est requis avec un broker");
    }
    if (!values.prefix.isEmpty() && !models::isTopicPrefix(values.prefix.toStdString())) {
        return QStringLiteral("prefix: niveaux de sujet sans « + », « # » ni niveau vide");
    }
    if (values.user.size() > 256 || values.caFile.size() > 4096) {
        return QStringLiteral("user: trop long");
    }
    return std::nullopt;
}

std::optional<QString> BrokerSettings::setValues(Values values) {
    // Filled in before the comparison below, so that an empty prefix and the default written out
    // count as the same and do not trigger a change.
    if (values.prefix.isEmpty()) {
        values.prefix = QString::fromUtf8(models::defaultTopicPrefix);
    }
    if (auto problem = problemWith(values)) {
        return problem;
    }
    if (values == _values) {
        return std::nullopt;
    }
    // The values in memory change only after all five writes have gone through; a store error
    // leaves them as they were and emits nothing.
    try {
        _store.writeText(urlKey, storedText(values.url));
        _store.writeText(roomKey, storedText(values.room));
        _store.writeText(prefixKey, storedText(values.prefix));
        _store.writeText(userKey, storedText(values.user));
        _store.writeText(caFileKey, storedText(values.caFile));
    } catch (const services::SettingsStoreError &error) {
        logLine(lcBroker(), QStringLiteral("Broker: réglages non enregistrés: %1").arg(error.what()));
        return QString::fromUtf8(error.what());
    }
    _values = std::move(values);
    emit changed();
    return std::nullopt;
}

std::optional<QString> BrokerSettings::setPassword(const QString &password) {
    // Setting the same password again neither rewrites the file nor reconnects the link.
    if (password == _password) {
        return std::nullopt;
    }
    if (password.isEmpty()) {
        QFile::remove(_passwordPath);
    } else if (const QString error = services::writePrivately(_passwordPath, password.toUtf8());
               !error.isEmpty()) {
        logLine(lcBroker(), QStringLiteral("Broker: mot de passe non enregistré: %1").arg(error));
        return error;
    }
    // Reached only once the file is dealt with: a failed write returns above with the old password
    // still in use.
    _password = password;
    emit changed();
    return std::nullopt;
}

void BrokerSettings::_load() {
    try {
        Values stored{.url = textOf(_store.readText(urlKey)),
                      .room = textOf(_store.readText(roomKey)),
                      .prefix = textOf(_store.readText(prefixKey)),
                      .user = textOf(_store.readText(userKey)),
                      .caFile = textOf(_store.readText(caFileKey))};
        // Done before the check and kept in memory only; the store is not written while loading.
        if (stored.prefix.isEmpty()) {
            stored.prefix = QString::fromUtf8(models::defaultTopicPrefix);
        }
        // Values edited by hand into something unusable leave the link off, as a fresh machine has it.
        if (problemWith(stored)) {
            logLine(lcBroker(), "Broker: réglages illisibles, lien désactivé");
            // Only the prefix is set, so the url and the room are empty and isComplete() is false,
            // which keeps BrokerLink from opening.
            stored = Values{.prefix = QString::fromUtf8(models::defaultTopicPrefix)};
        }
        _values = std::move(stored);
    } catch (const services::SettingsStoreError &error) {
        logLine(lcBroker(), QStringLiteral("Broker: réglages illisibles: %1").arg(error.what()));
        _values = Values{.prefix = QString::fromUtf8(models::defaultTopicPrefix)};
    }
    // Read apart from the values, so trouble with those does not lose the password. A missing file
    // leaves it empty, which hasPassword() reports as none.
    QFile file(_passwordPath);
    if (file.open(QIODevice::ReadOnly)) {
        services::keepPrivate(_passwordPath);
        _password = QString::fromUtf8(file.readAll());
    }
}

} // namespace chronel::providers
