#pragma once

#include "models/clock.h"
#include "models/json_read.h"
#include "models/room_state.h"
#include "services/hosting/file_hosting_service.h"
#include "services/remote/osc_drop_log.h"
#include "services/network/network_interfaces.h"
#include "services/server/display_connection.h"
#include "services/server/display_info.h"
#include "services/server/http_reply.h"
#include "services/server/remote_access.h"
#include "services/server/remote_control_endpoint.h"
#include "services/server/route_table.h"
#include "services/server/server_limits.h"
#include "services/server/websocket_hub.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace chronel::services {

class ConnectionListener;
class HttpConnection;
struct HttpRequest;

// The embedded web server the displays follow the show through: the viewer page, the WebSocket
// that carries every state to them, a read-only status document, the hosted images and two
// diagnostic pages, on every IPv4 interface. It reads the show through the state source and
// pushes what it is given; the only changes it passes on are the remote commands of controllers
// that present the token (POST /api/v1/<command>, or an authenticated WebSocket), handed to the
// engine through the remote access. Lives on the main thread; every request, message and
// broadcast is an event of that loop. HTTP and WebSocket are spoken on the bare connections, so
// that a thousand displays cost little more than the system's own work of sending to them.
class ChronelServer : public QObject, private DisplayEvents {
    Q_OBJECT
public:
    using StateSource = std::function<models::RoomState()>;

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
    [[nodiscard]] bool isRunning() const { return _listener != nullptr; }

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
    // How remote commands are checked and applied; without it they are all refused as disabled.
    void setRemoteAccess(RemoteAccess access) { _remote.setAccess(std::move(access)); }
    // WebSocket controllers go back to displays and must authenticate again (the token changed,
    // or remote control was switched off).
    void revokeControllers();

    // Sends the viewer form of the state to every display.
    void notifyStateChange(const models::RoomState &state);

    [[nodiscard]] const WebSocketHub &hub() const { return _hub; }
    // WebSocket connections, displays and controllers.
    [[nodiscard]] std::size_t connectionCount() const { return _connections.size(); }
    [[nodiscard]] std::size_t controllerCount() const;
    // HTTP connections open, and the bytes of their answers not yet taken by the system.
    [[nodiscard]] std::size_t httpConnectionCount() const { return _httpConnections.size(); }
    [[nodiscard]] qint64 unsentHttpBytes() const;
    // Bytes received on HTTP connections and not yet handled, and bytes of the displays not yet
    // taken by the system: what clients make the server hold.
    [[nodiscard]] qint64 bufferedHttpBytes() const;
    [[nodiscard]] qint64 unsentDisplayBytes() const;
    // Ids of the displays that introduced themselves, sorted.
    [[nodiscard]] std::vector<std::string> clientIds() const;
    // Every connected display (controllers aside), in no particular order.
    [[nodiscard]] std::vector<DisplayInfo> displays() const;
    // Shows the name full screen on that display for a few seconds; false when it is gone.
    bool identify(std::uint64_t displayId, const std::string &name);

    // Bounds on what a display says of itself.
    static constexpr std::size_t maxClientIdBytes = 128;
    static constexpr std::size_t maxViewBytes = 256;
    static constexpr std::size_t maxUserAgentBytes = 512;
    static constexpr double maxRttMs = 60'000;
    static constexpr double maxClockOffsetMs = 1e12; // about thirty years either way

signals:
    // A display connected, introduced itself, or sent its figures.
    void displayChanged(const chronel::services::DisplayInfo &display);
    // A display went, or became a controller.
    void displayClosed(std::uint64_t displayId);

private:
    // What is kept of a display that introduced itself; nothing reads it but the logs of a
    // debugging session.
    struct _ClientInfo {
        std::string userAgent{};
        std::int64_t since{};
        std::optional<std::int64_t> estimatedRemainingMs{};
    };
    // One WebSocket connection: a display, or a controller once it presented the token.
    struct _Connection {
        bool controller = false;
        // Takes only what changed, numbered (the project's own display page).
        bool lean = false;
        // What it said of itself; its clientId is the id it announced (or its metrics named),
        // empty when none.
        DisplayInfo display{};
    };

    [[nodiscard]] models::RoomState _currentState() const;
    void _mountHostedImages();
    void _buildRoutes();
    void _accept(int descriptor);
    // Closes the connection that makes room for a newcomer when the table is full; false when
    // every connection is answering a request.
    bool _dropOldestWaiting();
    void _removeHttp(HttpConnection *connection);
    [[nodiscard]] std::optional<QByteArray> _checkHead(const HttpRequest &request) const;
    void _onRequest(HttpConnection &connection, const HttpRequest &request);
    [[nodiscard]] HttpReply _preflight(const QString &path) const;
    [[nodiscard]] HttpReply _status() const;
    // The state with "schedule": where the show stands against its plan, in local time.
    [[nodiscard]] HttpReply _stateWithSchedule() const;
    [[nodiscard]] HttpReply _webSocket(const HttpRequest &request) const;
    [[nodiscard]] HttpReply _control(const RouteRequest &request);
    // The reply as sent: 101 once the connection is a display's, or 503 at the displays' cap.
    HttpReply _upgrade(HttpConnection &connection, const HttpRequest &request);
    void _logRequest(const HttpRequest &request, int status, std::int64_t startedAt) const;
    void _onHttpClosed(HttpConnection &connection);
    void _closeStalledConnections();

    void onDisplayText(DisplayConnection &display, const QByteArray &text) override;
    void onDisplayBinary(DisplayConnection &display) override;
    void onDisplayClosed(DisplayConnection &display) override;
    void _handleHello(DisplayConnection *display, const models::Json &data);
    void _handleMetrics(DisplayConnection *display, const models::Json &data);
    void _handleAuth(DisplayConnection *display, const models::Json &message);
    void _handleCommand(DisplayConnection *display, const models::Json &message);
    // The whole state to one lean display, numbered as the last change sent.
    void _sendLeanState(DisplayConnection *display);
    void _broadcastLeanChanges(const models::RoomState &state);
    // Sends the lean displays what changed between what they hold and the view, if anything.
    void _sendLeanChanges(const models::Json &view);
    // Each new timecode frame arms the stop: no frame for two frames' time and the lean displays
    // stop running the timecode on.
    void _watchTimecode(const models::Json &timecode);
    void _onTimecodeStalled();
    void _reply(DisplayConnection *display, const RemoteControlEndpoint::Result &result);
    void _forget(DisplayConnection *display);
    void _shutDown();

    int _port;
    const models::Clock &_clock;
    ServerLimits _limits;
    std::unique_ptr<ConnectionListener> _listener;
    QTimer _stallSweep;
    WebSocketHub _hub;
    StateSource _getCurrentState;
    InterfaceEnumerator _enumerate = systemInterfaces;
    FileHostingService _hosting;
    QString _hostedImagesRoot; // empty when not mounted
    RouteTable _routes;
    RemoteControlEndpoint _remote;
    // Every open connection; owned here (children of this object).
    std::unordered_set<HttpConnection *> _httpConnections;
    std::unordered_map<DisplayConnection *, _Connection> _connections;
    // Connections of each kind from each address, for the per-address shares.
    QHash<QHostAddress, std::size_t> _httpPerAddress;
    QHash<QHostAddress, std::size_t> _displaysPerAddress;
    // Refused and dropped connections, logged a few lines a minute at most.
    OscDropLog _refusals;
    // What the lean displays hold (the display view as sent), the number of the last change sent
    // to them, and the last timecode seen, for its stop.
    models::Json _heldView;
    std::uint64_t _viewSeq = 0;
    models::Json _lastTimecode;
    bool _timecodeStopped = false;
    QTimer _timecodeStall;
    // The displays that introduced themselves, by id; two connections may share an id.
    std::map<std::string, _ClientInfo> _clients;
    std::uint64_t _lastDisplayId = 0;
};

} // namespace chronel::services
