/*
 * Reads and writes single preferences through a QSettings object that lives for one operation.
 * Reads go through openForReading, which syncs and checks the status before a value is looked up.
 * Writes change the value in memory and then go through commit, which flushes it and checks the
 * status again. In both directions a bad status becomes a SettingsStoreError.
 */
#include "services/settings/settings_store.h"

#include <QSettings>
#include <QVariant>

#include <memory>

namespace chronel::services {

namespace {

// Opened anew for each operation, as the platform asks; the status is checked before any read.
std::unique_ptr<QSettings> openStore() {
    return std::make_unique<QSettings>(QStringLiteral("Chronel"), QStringLiteral("Chronel"));
}

void checkStatus(const QSettings &settings) {
    switch (settings.status()) {
    case QSettings::NoError:
        return;
    case QSettings::AccessError:
        throw SettingsStoreError("le fichier des préférences " + settings.fileName().toStdString() +
                                 " n'est pas accessible");
    case QSettings::FormatError:
        throw SettingsStoreError("le fichier des préférences " + settings.fileName().toStdString() +
                                 " est mal formé");
    }
}

std::unique_ptr<QSettings> openForReading() {
    auto store = openStore();
    // The sync brings in changes made by other processes and brings the status up to date for the
    // check below.
    store->sync();
    checkStatus(*store);
    return store;
}

void commit(QSettings &settings) {
    // setValue and remove do not report a write error. Syncing here makes it show in the status
    // while the caller can still be told.
    settings.sync();
    checkStatus(settings);
}

} // namespace

std::optional<bool> SettingsStore::readBool(const QString &key) const {
    const QVariant value = openForReading()->value(key);
    // An invalid variant means that the key is absent, which is not an error.
    if (!value.isValid()) {
        return std::nullopt;
    }
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool();
    }
    const QString text = value.toString();
    // A store kept as text gives a boolean back as a string. The match is exact, so "TRUE" or "1"
    // throws.
    if (text == QLatin1String("true") || text == QLatin1String("false")) {
        return text == QLatin1String("true");
    }
    throw SettingsStoreError("valeur non booléenne sous " + key.toStdString());
}

std::optional<std::string> SettingsStore::readText(const QString &key) const {
    const QVariant value = openForReading()->value(key);
    if (!value.isValid()) {
        return std::nullopt;
    }
    // The value is converted to text whatever its stored type, so a stored number 5 is read as
    // "5".
    return value.toString().toStdString();
}

std::optional<int> SettingsStore::readInt(const QString &key) const {
    const QVariant value = openForReading()->value(key);
    if (!value.isValid()) {
        return std::nullopt;
    }
    bool ok = false;
    // Going through text treats a stored 42 and a stored "42" alike. Text such as "12.5", or a
    // number outside the range of int, leaves ok false.
    const int number = value.toString().toInt(&ok);
    if (!ok) {
        throw SettingsStoreError("valeur non entière sous " + key.toStdString());
    }
    return number;
}

void SettingsStore::writeInt(const QString &key, int value) {
    const auto store = openStore();
    store->setValue(key, value);
    commit(*store);
}

void SettingsStore::writeBool(const QString &key, bool value) {
    const auto store = openStore();
    store->setValue(key, value);
    commit(*store);
}

void SettingsStore::writeText(const QString &key, const std::optional<std::string> &value) {
    const auto store = openStore();
    // An empty string is a value and is stored; only nullopt removes the key, after which readText
    // gives nullopt.
    if (value) {
        store->setValue(key, QString::fromStdString(*value));
    } else {
        store->remove(key);
    }
    commit(*store);
}

} // namespace chronel::services
