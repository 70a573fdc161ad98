/*
 * Binds the OSC receiver according to the settings and passes its commands to the show command
 * dispatcher. Each relevant settings signal leads to one method, which compares the wanted address
 * and port with the last ones asked for and rebinds only on a difference. Commands refused by the
 * receiver and those refused by the dispatcher end up in the same refusal log.
 */
#include "providers/osc_control_provider.h"

#include "models/commands/command_table.h"
#include "providers/app_settings_provider.h"
#include "providers/container.h"
#include "providers/remote_refusal_log.h"
#include "providers/show_command_dispatcher.h"
#include "providers/remote_control_settings.h"
#include "services/log.h"
#include "services/remote/osc_receiver.h"

namespace chronel::providers {

OscControl::OscControl(Container &container, QObject *parent)
    : QObject(parent), _container(container),
      _receiver(std::make_unique<services::OscReceiver>(container.clock(), container.remoteTokenProvider(),
                                                        container.oscAuthRateLimiterProvider())) {
    RemoteControlSettings &settings = container.remoteControlSettingsProvider();
    connect(&settings, &RemoteControlSettings::oscEnabledChanged, this, &OscControl::_follow);
    connect(&settings, &RemoteControlSettings::oscPortChanged, this, &OscControl::_follow);
    connect(&container.appSettingsProvider(), &AppSettingsNotifier::stateChanged, this, &OscControl::_follow);
    connect(_receiver.get(), &services::OscReceiver::commandReceived, this, &OscControl::_apply);
    // The container declares the log before its OscControl and tears down in reverse, so the
    // captured reference outlives the connection.
    RemoteRefusalLog &refusals = container.remoteRefusalLogProvider();
    connect(_receiver.get(), &services::OscReceiver::commandRefused, this,
            [&refusals](const QString &sender, const QString &reason) {
                refusals.record(QStringLiteral("OSC"), sender, reason);
            });
    // The signals tell only of later changes; this applies the settings already stored.
    _follow();
}

OscControl::~OscControl() = default;

QString OscControl::interfaceAddress() const {
    const auto &chosen = _container.appSettingsProvider().state().selectedNetworkInterface;
    return chosen ? QString::fromStdString(*chosen) : QString();
}

void OscControl::_follow() {
    const RemoteControlSettings &settings = _container.remoteControlSettingsProvider();
    if (!settings.oscEnabled()) {
        // Forgotten so that switching OSC back on with the same address and port counts as a
        // difference and binds again.
        _binding.reset();
        _receiver->close();
        return;
    }
    const Binding wanted{.address = interfaceAddress(), .port = settings.oscPort()};
    // The application settings change for other reasons too: rebinding would drop datagrams.
    if (_binding == wanted) {
        return;
    }
    // Recorded whatever listen achieves: a failed bind is not tried again at each settings change,
    // only when the address or port differs or OSC is switched off and on.
    _binding = wanted;
    // The cast loses nothing, since RemoteControlSettings only holds ports from 1 to 65535.
    _receiver->listen(wanted.address, quint16(wanted.port));
}

void OscControl::_apply(const models::RemoteCommand &command, const QString &sender) {
    const QString name = QString::fromUtf8(models::commandName(command.kind));
    const CommandResult result = _container.showCommandDispatcherProvider().dispatch(command);
    if (!result.applied()) {
        // Listed with the other refusals, worded as HTTP and WebSocket word it.
        const QString reason = QString::fromStdString(result.reason);
        logLine(lcRemote(), QStringLiteral("OSC: %1 de %2: timer inconnu").arg(name, sender));
        _container.remoteRefusalLogProvider().record(QStringLiteral("OSC"), sender, reason);
        return;
    }
    logLine(lcRemote(), QStringLiteral("OSC: %1 de %2").arg(name, sender));
}

} // namespace chronel::providers
