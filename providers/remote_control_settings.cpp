/*
 * Loads the remote-control switches and the OSC port from the preference store, and writes each
 * change back. Every setter follows the same order: store, then member, then signal, so listeners
 * hear only of values that were saved. A write that throws ends the setter with the old value
 * still in force.
 */
#include "providers/remote_control_settings.h"

#include "services/log.h"

namespace chronel::providers {

namespace {

// The choices are stored under these names: changing one would make the program miss what the
// operator saved and fall back to the default.
const QString httpEnabledKey = QStringLiteral("remote_http_enabled");
const QString oscEnabledKey = QStringLiteral("remote_osc_enabled");
const QString oscPortKey = QStringLiteral("remote_osc_port");

// Port 0 is left out because binding to it lets the system pick a port, which no controller would
// know.
bool isPort(int port) {
    return port >= 1 && port <= 65535;
}

QString errorText(const std::exception &error) {
    return QString::fromUtf8(error.what());
}

} // namespace

RemoteControlSettings::RemoteControlSettings(QObject *parent) : QObject(parent) {
    _load();
}

// Each key on its own, so one bad value leaves the others as stored.
void RemoteControlSettings::_load() {
    try {
        _httpEnabled = _store.readBool(httpEnabledKey).value_or(false);
    } catch (const std::exception &error) {
        logLine(lcRemote(), QStringLiteral("Erreur lors du chargement des paramètres de télécommande: ") +
                                errorText(error));
    }
    try {
        _oscEnabled = _store.readBool(oscEnabledKey).value_or(false);
    } catch (const std::exception &error) {
        logLine(lcRemote(), QStringLiteral("Erreur lors du chargement des paramètres de télécommande: ") +
                                errorText(error));
    }
    try {
        const int port = _store.readInt(oscPortKey).value_or(defaultOscPort);
        // A stored number out of range, say 70000, gives the default 8000 in memory; the stored
        // value is not rewritten.
        _oscPort = isPort(port) ? port : defaultOscPort;
    } catch (const std::exception &error) {
        logLine(lcRemote(), QStringLiteral("Erreur lors du chargement des paramètres de télécommande: ") +
                                errorText(error));
    }
}

void RemoteControlSettings::setHttpEnabled(bool value) {
    try {
        _store.writeBool(httpEnabledKey, value);
    } catch (const std::exception &error) {
        logLine(lcRemote(),
                QStringLiteral("Erreur lors de la sauvegarde du paramètre remote_http_enabled: ") +
                    errorText(error));
        return;
    }
    // The value is written even when unchanged, but the log line and the signal come only with a
    // real change.
    if (value != _httpEnabled) {
        _httpEnabled = value;
        logLine(lcRemote(), value ? "Télécommande: contrôle HTTP et WebSocket activé"
                                  : "Télécommande: contrôle HTTP et WebSocket désactivé");
        emit httpEnabledChanged(value);
    }
}

void RemoteControlSettings::setOscEnabled(bool value) {
    try {
        _store.writeBool(oscEnabledKey, value);
    } catch (const std::exception &error) {
        logLine(lcRemote(), QStringLiteral("Erreur lors de la sauvegarde du paramètre remote_osc_enabled: ") +
                                errorText(error));
        return;
    }
    if (value != _oscEnabled) {
        // Set before the signal, because OscControl reads oscEnabled() again while handling it.
        _oscEnabled = value;
        logLine(lcRemote(),
                value ? "Télécommande: contrôle OSC activé" : "Télécommande: contrôle OSC désactivé");
        emit oscEnabledChanged(value);
    }
}

void RemoteControlSettings::setOscPort(int port) {
    // Checked before the store is touched, so a bad port is neither saved nor announced.
    if (!isPort(port)) {
        return;
    }
    try {
        _store.writeInt(oscPortKey, port);
    } catch (const std::exception &error) {
        logLine(lcRemote(), QStringLiteral("Erreur lors de la sauvegarde du paramètre remote_osc_port: ") +
                                errorText(error));
        return;
    }
    if (port != _oscPort) {
        // The member comes first here too: the listener takes the new port from oscPort(), not
        // from the signal's argument.
        _oscPort = port;
        emit oscPortChanged(port);
    }
}

} // namespace chronel::providers
