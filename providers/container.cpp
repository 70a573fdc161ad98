/*
 * Builds the program's shared services and hands out references to them. Each is made by the first
 * call that asks for it and kept for later calls, so the order of creation follows from who asks
 * first. Several constructors take the container or call other providers, which builds what they
 * depend on along the way. The container also holds the file chooser, which the window can
 * replace, and a global pointer to the installed container.
 */
#include "providers/container.h"

#include "providers/app_settings_provider.h"
#include "providers/broker_link_provider.h"
#include "providers/broker_settings.h"
#include "providers/automation_runner.h"
#include "providers/chime_player.h"
#include "providers/display_list_provider.h"
#include "providers/osc_control_provider.h"
#include "providers/show_command_dispatcher.h"
#include "providers/remote_control_settings.h"
#include "providers/remote_refusal_log.h"
#include "providers/room_state_provider.h"
#include "providers/server_provider.h"
#include "providers/talkback_provider.h"
#include "providers/timecode_provider.h"
#include "services/log.h"
#include "services/remote/auth_rate_limiter.h"
#include "services/remote/pairing_codes.h"
#include "services/remote/remote_token_store.h"
#include "services/remote/session_store.h"
#include "services/storage/file_chooser.h"
#include "services/storage/storage_service.h"
#include "services/timecode/timecode_ingestor.h"

namespace chronel::providers {

namespace {
// Does not own the container; it is null until setInstance is called and again after the installed
// container is destroyed.
Container *installedContainer = nullptr;

// Stands in until a real chooser is installed. It logs the dialog's title and calls done at once
// with no choice, so the caller gets the same kind of answer as for a cancelled dialog instead of
// waiting for one that never comes.
class NoFileChooser final : public services::FileChooser {
public:
    void chooseSavePath(const QString &title, const QString &, const QStringList &,
                        PathChosen done) override {
        unavailable(title);
        done(std::nullopt);
    }
    void chooseOpenFile(const QString &title, const QStringList &, FilesChosen done, StartFolder) override {
        unavailable(title);
        done(std::nullopt);
    }

private:
    static void unavailable(const QString &title) {
        logLine(lcWindow(), QStringLiteral("⚠️ Pas de fenêtre pour la boîte de dialogue \"") + title +
                                QStringLiteral("\""));
    }
};

} // namespace

// Builds no service: each one waits for its first call.
Container::Container(const models::Clock &clock, QObject *parent) : QObject(parent), _clock(clock) {}

Container::~Container() {
    // Disposed of in the destructor's body, before the members start to be destroyed, so the room
    // state can still reach the other services. The test keeps the destructor from building one
    // just to dispose of it.
    if (_roomState) {
        _roomState->dispose();
    }
    // Only the installed container clears the pointer; destroying another one leaves the installed
    // one in place.
    if (installedContainer == this) {
        installedContainer = nullptr;
    }
}

services::StorageService &Container::storageServiceProvider() {
    if (!_storage) {
        _storage = std::make_unique<services::StorageService>(_clock);
    }
    return *_storage;
}

RoomStateNotifier &Container::roomStateProvider() {
    // The pattern of the providers below. The pointer is set only once the constructor has
    // returned, so a service whose constructor asked for itself, directly or through another,
    // would find it still null and build again without end. Nothing locks the test, so first calls
    // must not come from two threads at once.
    if (!_roomState) {
        _roomState = std::make_unique<RoomStateNotifier>(*this);
    }
    return *_roomState;
}

AppSettingsNotifier &Container::appSettingsProvider() {
    if (!_appSettings) {
        _appSettings = std::make_unique<AppSettingsNotifier>();
    }
    return *_appSettings;
}

ServerNotifier &Container::serverProvider() {
    if (!_server) {
        _server = std::make_unique<ServerNotifier>(*this);
    }
    return *_server;
}

DisplayListNotifier &Container::displayListProvider() {
    if (!_displayList) {
        // Asking for the list also builds the server if there is none yet.
        _displayList = std::make_unique<DisplayListNotifier>(serverProvider());
    }
    return *_displayList;
}

// Its destructor stops listening and closes the stream.
services::TimeCodeIngestor &Container::timeCodeIngestorProvider() {
    if (!_timeCodeIngestor) {
        _timeCodeIngestor = std::make_unique<services::TimeCodeIngestor>(_clock);
    }
    return *_timeCodeIngestor;
}

TimeCodeNotifier &Container::timeCodeProvider() {
    if (!_timeCode) {
        // Builds the settings and the ingestor first if needed. The notifier is given both by
        // reference, so they must not be replaced while it lives.
        _timeCode = std::make_unique<TimeCodeNotifier>(appSettingsProvider(), timeCodeIngestorProvider());
    }
    return *_timeCode;
}

RemoteControlSettings &Container::remoteControlSettingsProvider() {
    if (!_remoteControlSettings) {
        _remoteControlSettings = std::make_unique<RemoteControlSettings>();
    }
    return *_remoteControlSettings;
}

services::RemoteTokenStore &Container::remoteTokenProvider() {
    if (!_remoteToken) {
        _remoteToken = std::make_unique<services::RemoteTokenStore>();
    }
    return *_remoteToken;
}

services::SessionStore &Container::sessionStoreProvider() {
    if (!_sessionStore) {
        _sessionStore = std::make_unique<services::SessionStore>(_clock);
    }
    return *_sessionStore;
}

services::PairingCodes &Container::pairingCodesProvider() {
    if (!_pairingCodes) {
        _pairingCodes = std::make_unique<services::PairingCodes>(_clock);
    }
    return *_pairingCodes;
}

ShowCommandDispatcher &Container::showCommandDispatcherProvider() {
    if (!_showCommandDispatcher) {
        // The timecode is handed over inside this block, so each caller gets a dispatcher that
        // already has it. The first call therefore builds the room state and the whole timecode
        // chain, settings and ingestor included.
        _showCommandDispatcher = std::make_unique<ShowCommandDispatcher>(roomStateProvider());
        _showCommandDispatcher->setTimecode(&timeCodeProvider());
    }
    return *_showCommandDispatcher;
}

services::AuthRateLimiter &Container::authRateLimiterProvider() {
    if (!_authRateLimiter) {
        _authRateLimiter = std::make_unique<services::AuthRateLimiter>(_clock);
    }
    return *_authRateLimiter;
}

services::AuthRateLimiter &Container::oscAuthRateLimiterProvider() {
    if (!_oscAuthRateLimiter) {
        // An instance of its own, with its own limit on failures per second, so OSC failures are
        // not counted in the limiter above.
        _oscAuthRateLimiter = std::make_unique<services::AuthRateLimiter>(
            _clock, services::AuthRateLimiter::Options{
                        .maxFailuresPerSecond = services::AuthRateLimiter::maxForgeableFailuresPerSecond});
    }
    return *_oscAuthRateLimiter;
}

RemoteRefusalLog &Container::remoteRefusalLogProvider() {
    if (!_remoteRefusalLog) {
        _remoteRefusalLog = std::make_unique<RemoteRefusalLog>(_clock);
    }
    return *_remoteRefusalLog;
}

TalkbackNotifier &Container::talkbackProvider() {
    if (!_talkback) {
        _talkback = std::make_unique<TalkbackNotifier>(_clock);
    }
    return *_talkback;
}

services::FileChooser &Container::fileChooserProvider() {
    if (!_fileChooser) {
        _fileChooser = std::make_unique<NoFileChooser>();
    }
    return *_fileChooser;
}

void Container::installFileChooser(std::unique_ptr<services::FileChooser> chooser) {
    _fileChooser = std::move(chooser);
}

AutomationRunner &Container::automationRunnerProvider() {
    if (!_automationRunner) {
        // ChimePlayer's constructor asks for the runner too, so creating the player is enough to
        // create the runner.
        _automationRunner = std::make_unique<AutomationRunner>(*this);
    }
    return *_automationRunner;
}

ChimePlayer &Container::chimePlayerProvider() {
    if (!_chimePlayer) {
        // Its constructor calls the settings, runner and room state providers, so none of those
        // may ask for the player while being built.
        _chimePlayer = std::make_unique<ChimePlayer>(*this);
    }
    return *_chimePlayer;
}

OscControl &Container::oscControlProvider() {
    if (!_oscControl) {
        _oscControl = std::make_unique<OscControl>(*this);
    }
    return *_oscControl;
}

BrokerSettings &Container::brokerSettingsProvider() {
    if (!_brokerSettings) {
        // Uses the default password path and reads the stored settings at once, so this first call
        // touches the disk.
        _brokerSettings = std::make_unique<BrokerSettings>();
    }
    return *_brokerSettings;
}

BrokerLink &Container::brokerLinkProvider() {
    if (!_brokerLink) {
        // More than a lookup the first time: the constructor follows the settings straight away
        // and opens the connection if a broker is set. Until something calls this, the room is not
        // published.
        _brokerLink = std::make_unique<BrokerLink>(*this);
    }
    return *_brokerLink;
}

Container *Container::instance() {
    // May be null, so callers need to test it or run after setInstance.
    return installedContainer;
}

void Container::setInstance(Container *container) {
    // Replaces whatever was installed without destroying it; null uninstalls.
    installedContainer = container;
}

} // namespace chronel::providers
