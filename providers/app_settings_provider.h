#pragma once

#include "models/app_settings.h"
#include "services/settings/settings_store.h"

#include <QObject>

#include <optional>
#include <string>

namespace chronel::providers {

// Holds the operator's machine-level choices and writes each one at once to the preference store
// (services/settings/settings_store.h). A setter changes the state only after the store accepted
// the write; every failure is logged here and reaches no caller.
class AppSettingsNotifier : public QObject {
    Q_OBJECT
public:
    explicit AppSettingsNotifier(QObject *parent = nullptr);

    [[nodiscard]] const models::AppSettings &state() const { return _state; }

    void setAutoStartServer(bool value);
    void setSelectedNetworkInterface(const std::optional<std::string> &value);
    void setTimecodeNetworkInterface(const std::optional<std::string> &value);
    void setTimecodeListening(bool value);
    // Every timecode setting at once; only the keys that changed are written.
    void setTimecode(const models::TimeCodeSettings &value);
    // The port the viewer server bound; the next start tries it first.
    void setServerPort(int port);
    // Names the machine is also reached by (see models::AppSettings::allowedHostNames).
    void setAllowedHostNames(const std::string &names);
    // The window's server and screens panels folded or open.
    void setServerPanelCollapsed(bool value);
    void setScreensPanelCollapsed(bool value);
    // The audio output of the chimes, by its system id; empty: the default one.
    void setSoundOutput(const std::string &id);

signals:
    // By value: a slot that calls a setter still holds the settings it was sent.
    void stateChanged(chronel::models::AppSettings state);

private:
    void _loadSettings();
    [[nodiscard]] models::TimeCodeSettings _loadTimecode(models::TimeCodeSettings settings) const;
    using InterfaceField = std::optional<std::string> models::AppSettings::*;
    void _setInterface(const QString &key, InterfaceField field, const std::optional<std::string> &value,
                       const QString &errorPrefix);
    void _setState(models::AppSettings state);
    using FlagField = bool models::AppSettings::*;
    void _setFlag(const QString &key, FlagField field, bool value);

    services::SettingsStore _store;
    models::AppSettings _state{};
};

} // namespace chronel::providers
