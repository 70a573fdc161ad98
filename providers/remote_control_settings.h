#pragma once

#include "services/settings/settings_store.h"

#include <QObject>

namespace chronel::providers {

// The operator's remote-control switches: HTTP and WebSocket control, OSC control and its UDP port.
// Both switches are off until the operator turns them on. Each choice is written at once to the
// preference store ("remote_http_enabled", "remote_osc_enabled", "remote_osc_port") and kept
// across launches; a setter changes the value only after the store accepted it (failures are
// logged). These are machine settings: the configuration export leaves them out, as it leaves out
// the token. Lives on the main thread.
class RemoteControlSettings : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultOscPort = 8000;

    explicit RemoteControlSettings(QObject *parent = nullptr);

    [[nodiscard]] bool httpEnabled() const { return _httpEnabled; }
    [[nodiscard]] bool oscEnabled() const { return _oscEnabled; }
    [[nodiscard]] int oscPort() const { return _oscPort; }

    void setHttpEnabled(bool value);
    void setOscEnabled(bool value);
    // A port outside 1 to 65535 is ignored.
    void setOscPort(int port);

signals:
    void httpEnabledChanged(bool value);
    void oscEnabledChanged(bool value);
    void oscPortChanged(int port);

private:
    void _load();

    services::SettingsStore _store;
    bool _httpEnabled = false;
    bool _oscEnabled = false;
    int _oscPort = defaultOscPort;
};

} // namespace chronel::providers
