#pragma once

#include "models/clock.h"

#include <QObject>

#include <memory>

namespace chronel::services {
class AuthRateLimiter;
class FileChooser;
class PairingCodes;
class RemoteTokenStore;
class SessionStore;
class StorageService;
class TimeCodeIngestor;
} // namespace chronel::services

namespace chronel::providers {

class AppSettingsNotifier;
class BrokerLink;
class BrokerSettings;
class AutomationRunner;
class ChimePlayer;
class DisplayListNotifier;
class OscControl;
class ShowCommandDispatcher;
class TimeCodeNotifier;
class RemoteControlSettings;
class RemoteRefusalLog;
class RoomStateNotifier;
class ServerNotifier;
class TalkbackNotifier;

// The shared-state container: owns every long-lived object of the program. Entries are created on
// first use and kept until the container goes. Lives on the main thread.
class Container : public QObject {
    Q_OBJECT
public:
    // The clock is not owned and must outlive the container.
    explicit Container(const models::Clock &clock, QObject *parent = nullptr);
    ~Container() override;

    [[nodiscard]] const models::Clock &clock() const { return _clock; }

    services::StorageService &storageServiceProvider();
    RoomStateNotifier &roomStateProvider();
    AppSettingsNotifier &appSettingsProvider();
    ServerNotifier &serverProvider();
    // The displays connected to the current server, with the names the operator gave them.
    DisplayListNotifier &displayListProvider();
    services::TimeCodeIngestor &timeCodeIngestorProvider();
    // The timecode settings, applied to the ingestor: the one way the window, the API and the
    // command line change them.
    TimeCodeNotifier &timeCodeProvider();
    // Remote control: the switches, the token, the one dispatcher of show commands and the failed
    // authentications: one limiter for HTTP and WebSocket, another for OSC, whose UDP senders can be
    // forged and so must never lock a controller out of the other two.
    RemoteControlSettings &remoteControlSettingsProvider();
    services::RemoteTokenStore &remoteTokenProvider();
    // Browsers let in by pairing, and the pairing codes waiting.
    services::SessionStore &sessionStoreProvider();
    services::PairingCodes &pairingCodesProvider();
    ShowCommandDispatcher &showCommandDispatcherProvider();
    services::AuthRateLimiter &authRateLimiterProvider();
    services::AuthRateLimiter &oscAuthRateLimiterProvider();
    // The last remote commands refused, over HTTP, WebSocket and OSC.
    RemoteRefusalLog &remoteRefusalLogProvider();
    // The notes the stage sends to the desk today.
    TalkbackNotifier &talkbackProvider();
    // The file dialogs of the window. Until one is installed, every dialog answers "cancelled" at
    // once (with a log line): a program without a window has no dialogs.
    services::FileChooser &fileChooserProvider();
    // main installs the window's dialogs once the window is loaded; tests install scripted ones.
    // Replaces the one before; a dialog it left open never answers.
    void installFileChooser(std::unique_ptr<services::FileChooser> chooser);
    // OSC remote control: main creates it at start-up so that it follows the settings at once.
    OscControl &oscControlProvider();
    // The room on an event network's broker: its settings, and the link main creates at start-up,
    // which stays idle while no broker is set.
    BrokerSettings &brokerSettingsProvider();
    BrokerLink &brokerLinkProvider();
    // The rules that cue the venue and the OSC state feed: main creates it at start-up.
    AutomationRunner &automationRunnerProvider();
    // The window's chimes; the headless program makes none.
    ChimePlayer &chimePlayerProvider();

    // The program's own container, for the window and its view models; null until one is installed.
    static Container *instance();
    static void setInstance(Container *container);

private:
    const models::Clock &_clock;
    // Declaration order is teardown order reversed: the server and the ingestor go before the engine
    // that feeds or follows them, and the engine before the storage it uses.
    std::unique_ptr<services::StorageService> _storage;
    std::unique_ptr<AppSettingsNotifier> _appSettings;
    std::unique_ptr<RemoteControlSettings> _remoteControlSettings;
    std::unique_ptr<services::RemoteTokenStore> _remoteToken;
    std::unique_ptr<services::SessionStore> _sessionStore;
    std::unique_ptr<services::PairingCodes> _pairingCodes;
    std::unique_ptr<services::AuthRateLimiter> _authRateLimiter;
    std::unique_ptr<services::AuthRateLimiter> _oscAuthRateLimiter;
    std::unique_ptr<RemoteRefusalLog> _remoteRefusalLog;
    std::unique_ptr<TalkbackNotifier> _talkback;
    std::unique_ptr<RoomStateNotifier> _roomState;
    std::unique_ptr<ShowCommandDispatcher> _showCommandDispatcher;
    std::unique_ptr<ServerNotifier> _server;
    std::unique_ptr<DisplayListNotifier> _displayList;
    std::unique_ptr<OscControl> _oscControl;
    std::unique_ptr<BrokerSettings> _brokerSettings;
    std::unique_ptr<BrokerLink> _brokerLink;
    std::unique_ptr<AutomationRunner> _automationRunner;
    std::unique_ptr<ChimePlayer> _chimePlayer;
    std::unique_ptr<services::TimeCodeIngestor> _timeCodeIngestor;
    std::unique_ptr<TimeCodeNotifier> _timeCode;
    std::unique_ptr<services::FileChooser> _fileChooser;
};

} // namespace chronel::providers
