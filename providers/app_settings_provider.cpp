#include "providers/app_settings_provider.h"

#include "services/log.h"

#include <QSettings>

#include <memory>
#include <stdexcept>

namespace chronel::providers {

namespace {

const QString autoStartServerKey = QStringLiteral("auto_start_server");
const QString selectedNetworkInterfaceKey = QStringLiteral("selected_network_interface");
const QString timecodeNetworkInterfaceKey = QStringLiteral("timecode_network_interface");
const QString timecodeListeningKey = QStringLiteral("timecode_listening");

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The preference store is opened anew for each operation, as the platform asks.
std::unique_ptr<QSettings> openStore() {
    return std::make_unique<QSettings>(QStringLiteral("Chronel"), QStringLiteral("Chronel"));
}

void checkStatus(QSettings &settings) {
    switch (settings.status()) {
    case QSettings::NoError:
        return;
    case QSettings::AccessError:
        throw StoreError("le fichier des préférences " + settings.fileName().toStdString() +
                         " n'est pas accessible");
    case QSettings::FormatError:
        throw StoreError("le fichier des préférences " + settings.fileName().toStdString() +
                         " est mal formé");
    }
}

void commit(QSettings &settings) {
    settings.sync();
    checkStatus(settings);
}

// A boolean as the store keeps it: a real boolean or the texts "true" / "false".
std::optional<bool> readBool(QSettings &settings, const QString &key) {
    const QVariant value = settings.value(key);
    if (!value.isValid()) {
        return std::nullopt;
    }
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool();
    }
    const QString text = value.toString();
    if (text == QLatin1String("true") || text == QLatin1String("false")) {
        return text == QLatin1String("true");
    }
    throw StoreError("valeur non booléenne sous " + key.toStdString());
}

std::optional<std::string> readText(QSettings &settings, const QString &key) {
    const QVariant value = settings.value(key);
    if (!value.isValid()) {
        return std::nullopt;
    }
    return value.toString().toStdString();
}

const char *boolText(bool value) {
    return value ? "true" : "false";
}

QString errorText(const std::exception &error) {
    return QString::fromUtf8(error.what());
}

// Writes or removes one text key; throws when the store refuses.
void storeText(const QString &key, const std::optional<std::string> &value) {
    const auto store = openStore();
    QSettings &settings = *store;
    if (value) {
        settings.setValue(key, QString::fromStdString(*value));
    } else {
        settings.remove(key);
    }
    commit(settings);
}

} // namespace

AppSettingsNotifier::AppSettingsNotifier(QObject *parent) : QObject(parent) {
    _loadSettings();
}

void AppSettingsNotifier::_setState(models::AppSettings state) {
    _state = std::move(state);
    emit stateChanged(_state);
}

void AppSettingsNotifier::_loadSettings() {
    try {
        const auto store = openStore();
        QSettings &settings = *store;
        settings.sync();
        checkStatus(settings);
        const bool autoStart = readBool(settings, autoStartServerKey).value_or(false);
        std::optional<std::string> selected = readText(settings, selectedNetworkInterfaceKey);
        std::optional<std::string> timecode = readText(settings, timecodeNetworkInterfaceKey);
        logLine("AppSettings: Chargement des paramètres");
        logLine(std::string("  - auto_start_server: ") + boolText(autoStart));
        _setState({.autoStartServer = autoStart,
                   .selectedNetworkInterface = std::move(selected),
                   .timecodeNetworkInterface = std::move(timecode),
                   .timecodeListening = false});
        logLine(std::string("AppSettings: État final = autoStartServer: ") +
                boolText(_state.autoStartServer));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("Erreur lors du chargement des paramètres: ") + errorText(error));
    }
}

void AppSettingsNotifier::setAutoStartServer(bool value) {
    try {
        logLine(std::string("AppSettings: Sauvegarde auto_start_server = ") + boolText(value));
        const auto store = openStore();
        QSettings &settings = *store;
        settings.setValue(autoStartServerKey, value);
        commit(settings);
        _setState(_state.copyWith({.autoStartServer = value}));
        logLine(std::string("AppSettings: Sauvegardé avec succès, état = ") +
                boolText(_state.autoStartServer));
        logLine(std::string("AppSettings: Vérification = ") +
                boolText(readBool(settings, autoStartServerKey).value_or(false)));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("Erreur lors de la sauvegarde du paramètre auto_start_server: ") +
                errorText(error));
    }
}

void AppSettingsNotifier::setSelectedNetworkInterface(const std::optional<std::string> &value) {
    _setInterface(selectedNetworkInterfaceKey, &models::AppSettings::selectedNetworkInterface, value,
                  QStringLiteral("Erreur lors de la sauvegarde de l'interface réseau: "));
}

void AppSettingsNotifier::setTimecodeNetworkInterface(const std::optional<std::string> &value) {
    _setInterface(timecodeNetworkInterfaceKey, &models::AppSettings::timecodeNetworkInterface, value,
                  QStringLiteral("Erreur lors de la sauvegarde de l'interface timecode: "));
}

void AppSettingsNotifier::_setInterface(const QString &key, InterfaceField field,
                                        const std::optional<std::string> &value, const QString &errorPrefix) {
    try {
        storeText(key, value);
        models::AppSettings next = _state;
        next.*field = value; // none clears it, which copyWith cannot do
        _setState(std::move(next));
    } catch (const std::exception &error) {
        logLine(errorPrefix + errorText(error));
    }
}

void AppSettingsNotifier::setTimecodeListening(bool value) {
    try {
        const auto store = openStore();
        QSettings &settings = *store;
        settings.setValue(timecodeListeningKey, value);
        commit(settings);
        _setState(_state.copyWith({.timecodeListening = value}));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("Erreur lors de la sauvegarde de l'état d'écoute timecode: ") +
                errorText(error));
    }
}

} // namespace chronel::providers
