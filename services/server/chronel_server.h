#pragma once

#include "models/clock.h"
#include "models/room_state.h"
#include "services/hosting/file_hosting_service.h"
#include "services/network/network_interfaces.h"
#include "services/remote/osc_drop_log.h"
#include "services/server/display_directory.h"
#include "services/server/display_hub.h"
#include "services/server/display_info.h"
#include "services/server/display_messages.h"
#include "services/server/http_front.h"
#include "services/server/remote_access.h"
#include "services/server/remote_control_endpoint.h"
#include "services/server/server_limits.h"
#include "services/server/server_routes.h"
#include "services/server/state_source.h"
#include "services/server/websocket_hub.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace chronel::services {

// The embedded web server the displays follow the show through: the viewer page, the WebSocket
// that carries every state to them, a read-only status document, the hosted images and two
// diagnostic pages, on every IPv4 interface. It reads the show through the state source and
// pushes what it is given; the only changes it passes on are the remote commands of controllers
// that present the token (POST /api/v1/<command>, or an authenticated WebSocket), handed to the
// engine through the remote access. Lives on the main thread; every request, message and
// broadcast is an event of that loop. The work is done by its parts: the listening front, the
// routes, the display hub (with the lean feed and remote control over WebSocket).
class ChronelServer : public QObject {
    Q_OBJECT
public:
    using StateSource = services::StateSource;

    struct StartResult {
        std::optional<QString> error{};
        [[nodiscard]] bool ok() const { return !error.has_value(); }
    };

    // The clock is not owned and must outlive the server.
    ChronelServer(int port, const models::Clock &clock, ServerLimits limits = {}, QObject *parent = nullptr);
    ~ChronelServer() override;

    // Binds 0.0.0.0 on port, or on the next free port when it is taken; fails with the bind error
    // (or when no port up to 65535 is free) and stays stopped.
    StartResult start();
    // Closes the listener and every connection, displays included.
    void stop();
    [[nodiscard]] bool isRunning() const { return _front.isListening(); }

    // The port bound by the last successful start, or the one to try.
    [[nodiscard]] int port() const { return _port; }
    // "http://" + getLocalIpAddress() + ":" + port + "/viewer".
    [[nodiscard]] QString viewerUrl() const;
    // The first IPv4 address that is not loopback, in the system's order; "localhost" when none.
    [[nodiscard]] QString getLocalIpAddress() const;

    // Where every answer and state comes from; without one the initial state is used.
    void setGetCurrentState(StateSource source) { _getCurrentState = std::move(source); }
    [[nodiscard]] bool hasStateSource() const { return static_cast<bool>(_getCurrentState); }
    void setInterfaceEnumerator(InterfaceEnumerator enumerate) { _enumerate = std::move(enumerate); }
    // Names the machine is also reached by (see HostPolicy::setExtraNames): requests naming
    // anything else than this machine are answered 421.
    void setAllowedHostNames(const QString &names) { _routes.hosts().setExtraNames(names); }
    // How remote commands are checked and applied; without it they are all refused as disabled.
    void setRemoteAccess(RemoteAccess access) { _remote.setAccess(std::move(access)); }
    // WebSocket controllers go back to displays and must authenticate again (the token changed,
    // or remote control was switched off).
    void revokeControllers() { _displays.revokeControllers(); }
    // The revoked sessions' connections, HTTP and WebSocket, close now.
    void closeSessions(const QStringList &sessionIds, const QList<QByteArray> &secretHashes) {
        _displays.closeSessions(sessionIds);
        _front.closeSessions(secretHashes);
    }

    // Sends the viewer form of the state to every display.
    void notifyStateChange(const models::RoomState &state) { _displays.notifyStateChange(state); }

    [[nodiscard]] const WebSocketHub &hub() const { return _displays.hub(); }
    // The routes as they are tried (built at each start).
    [[nodiscard]] const RouteTable &routes() const { return _routes.table(); }
    // WebSocket connections, displays and controllers.
    [[nodiscard]] std::size_t connectionCount() const { return _displays.connectionCount(); }
    [[nodiscard]] std::size_t controllerCount() const { return _displays.controllerCount(); }
    // HTTP connections open, and the bytes of their answers not yet taken by the system.
    [[nodiscard]] std::size_t httpConnectionCount() const { return _front.connectionCount(); }
    [[nodiscard]] qint64 unsentHttpBytes() const { return _front.unsentBytes(); }
    // Calls to accept() on the listening socket since the start, successful or not.
    [[nodiscard]] std::uint64_t acceptAttempts() const { return _front.acceptAttempts(); }
    // Bytes received on HTTP connections and not yet handled, and bytes of the displays not yet
    // taken by the system: what clients make the server hold.
    [[nodiscard]] qint64 bufferedHttpBytes() const { return _front.bufferedBytes(); }
    [[nodiscard]] qint64 unsentDisplayBytes() const { return _displays.unsentBytes(); }
    // Every connected display (controllers aside), in no particular order.
    [[nodiscard]] std::vector<DisplayInfo> displays() const { return _displays.displays(); }
    // Shows the name full screen on that display for a few seconds; false when it is gone.
    bool identify(std::uint64_t displayId, const std::string &name) {
        return _displays.identify(displayId, name);
    }
    // Tells that display the part the operator gave it; false when it is gone or takes no roles.
    bool sendRole(std::uint64_t displayId, const models::DisplayRole &role) {
        return _displays.sendRole(displayId, role);
    }

    // Shows the text on that display alone until an empty text hides it; false when it is gone or
    // takes no messages of its own.
    bool sendMessage(std::uint64_t displayId, const std::string &text, models::MessageColor color) {
        return _displays.sendMessage(displayId, text, color);
    }
    // The operator's list of displays, for /api/v1/displays.
    void setDisplayDirectory(DisplayDirectory directory) {
        _routes.setDisplayDirectory(std::move(directory));
    }
    // The event network's broker, for /api/v1/broker.
    void setBrokerControl(BrokerControl control) { _routes.setBrokerControl(std::move(control)); }
    // The desk's notes from the stage, for /api/v1/talkback.
    void setTalkbackDesk(TalkbackDesk desk) { _routes.setTalkbackDesk(std::move(desk)); }

    // Bounds on what a display says of itself.
    static constexpr std::size_t maxClientIdBytes = display_messages::maxClientIdBytes;
    static constexpr std::size_t maxViewBytes = display_messages::maxViewBytes;
    static constexpr std::size_t maxUserAgentBytes = display_messages::maxUserAgentBytes;
    static constexpr double maxRttMs = display_messages::maxRttMs;
    static constexpr double maxClockOffsetMs = display_messages::maxClockOffsetMs;

signals:
    // A display connected, introduced itself, or sent its figures.
    void displayChanged(const chronel::services::DisplayInfo &display);
    // A display went, or became a controller.
    void displayClosed(std::uint64_t displayId);

private:
    // The hosted images' directory, or empty when it cannot be served.
    [[nodiscard]] QString _mountHostedImages();
    void _shutDown();

    int _port;
    const models::Clock &_clock;
    ServerLimits _limits;
    StateSource _getCurrentState;
    InterfaceEnumerator _enumerate = systemInterfaces;
    FileHostingService _hosting;
    RemoteControlEndpoint _remote;
    // Refused and dropped connections, logged a few lines a minute at most.
    OscDropLog _refusals;
    ServerRoutes _routes;
    DisplayHub _displays;
    HttpFront _front;
};

} // namespace chronel::services
