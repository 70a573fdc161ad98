#pragma once

#include "models/clock.h"
#include "models/display/display_profiles.h"
#include "models/json_read.h"
#include "models/room_state.h"
#include "services/remote/osc_drop_log.h"
#include "services/remote/sender_rate_limiter.h"
#include "services/server/display_connection.h"
#include "services/server/display_info.h"
#include "services/server/lean_feed.h"
#include "services/server/server_limits.h"
#include "services/server/state_source.h"
#include "services/server/websocket_control.h"
#include "services/server/websocket_hub.h"
#include "services/server/websocket_upgrade.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace chronel::services {

// The displays once their handshake is accepted: the caps on them, the state they are sent at
// connection and at every change (whole, or the lean feed), what they say of themselves (hello,
// metrics) kept as the registry the operator sees, and the controllers among them, which remote
// control turned from displays. Owns the display connections (children of this object). Lives on
// the main thread.
class DisplayHub : public QObject, public WebSocketUpgrade, private DisplayEvents {
    Q_OBJECT
public:
    // The clock, the source, the endpoint and the refusals' log are not owned and must outlive the
    // hub.
    DisplayHub(const models::Clock &clock, const ServerLimits &limits, const StateSource &source,
               RemoteControlEndpoint &remote, OscDropLog &refusals, QObject *parent = nullptr);
    ~DisplayHub() override;

    [[nodiscard]] std::optional<HttpReply> refusal(const QHostAddress &peer) const override;
    void adopt(int descriptor, const QByteArray &early, const HttpRequest &request) override;

    // Sends the state to every display, in the form it takes.
    void notifyStateChange(const models::RoomState &state);
    // Closes every display connection.
    void closeAll();

    // Every connected display (controllers aside), in no particular order.
    [[nodiscard]] std::vector<DisplayInfo> displays() const;
    // Shows the name full screen on that display for a few seconds; false when it is gone.
    bool identify(std::uint64_t displayId, const std::string &name);
    // Tells that display (the project's page only: other clients know no roles) the part the
    // operator gave it; false when it is gone or takes no roles.
    bool sendRole(std::uint64_t displayId, const models::DisplayRole &role);
    // Shows the text on that display alone, over the show's message, until an empty text hides it
    // (the project's page only); false when it is gone or takes no messages of its own.
    bool sendMessage(std::uint64_t displayId, const std::string &text, models::MessageColor color);
    // Controllers go back to displays and must authenticate again.
    void revokeControllers();
    // Closes every connection whose handshake carried one of the sessions.
    void closeSessions(const QStringList &sessionIds);

    [[nodiscard]] const WebSocketHub &hub() const { return _hub; }
    [[nodiscard]] std::size_t connectionCount() const { return _connections.size(); }
    [[nodiscard]] std::size_t controllerCount() const;
    [[nodiscard]] qint64 unsentBytes() const;

signals:
    void displayChanged(const chronel::services::DisplayInfo &display);
    void displayClosed(std::uint64_t displayId);

private:
    // One WebSocket connection: a display, or a controller once it presented the token.
    struct _Connection {
        bool controller = false;
        // The session its handshake's cookie named, sent by a page of this server; and who
        // authenticated it as a controller.
        std::optional<QString> sessionId{};
        RemoteControlEndpoint::Caller caller{};
        // Takes only what changed, numbered (the project's own display page).
        bool lean = false;
        // Said hello or authenticated: it has earned its place in a full table.
        bool introduced = false;
        // Gave the name its address holds in a hello already.
        bool askedName = false;
        // What it said of itself; its clientId is the id it announced (or its metrics named),
        // empty when none.
        DisplayInfo display{};
        // Messages that were no JSON object.
        int invalidMessages = 0;
        // When its last request for the whole state was answered, and whether one waits.
        std::optional<std::int64_t> wholeAnsweredAt{};
        bool wholeDue = false;
    };

    void onDisplayText(DisplayConnection &display, const QByteArray &text) override;
    void onDisplayBinary(DisplayConnection &display) override;
    void onDisplayClosed(DisplayConnection &display) override;
    // The connection when it may be read, nothing when it is unknown (dismissed, its input left
    // unread) or just dismissed for sending more than its budget.
    _Connection *_readable(DisplayConnection &display);
    // Counts a message that was no JSON object; the connection closes after a few.
    void _invalid(DisplayConnection &display, _Connection &connection, const std::string &why);
    // The whole state, now or when its interval is up.
    void _answerWhole(DisplayConnection &socket, _Connection &connection);
    void _answerDueWholes();
    void _dispatch(DisplayConnection &socket, _Connection &connection, const models::Json &message);
    void _handleHello(DisplayConnection &socket, _Connection &connection, const models::Json &data);
    void _handleMetrics(DisplayConnection &socket, _Connection &connection, const models::Json &data);
    void _handleAuth(DisplayConnection &socket, _Connection &connection, const models::Json &message);
    // Emits displayChanged unless the connection is a controller's.
    void _changed(const _Connection &connection);
    void _forget(DisplayConnection *display);
    // Sends to the display of that id unless it is a controller (or, leanOnly, no lean display).
    bool _sendTo(std::uint64_t displayId, const models::Json &message, bool leanOnly);
    // The oldest display that has not introduced itself; null when there is none.
    [[nodiscard]] DisplayConnection *_oldestStranger() const;
    // Closes the displays past their hello deadline, and the lean ones silent for too long.
    void _closeLateDisplays();
    // Frees its place at once and ends the connection.
    void _dismiss(DisplayConnection *display, const QString &reason);

    const models::Clock &_clock;
    const ServerLimits &_limits;
    const StateSource &_source;
    OscDropLog &_refusals;
    WebSocketHub _hub;
    LeanFeed _lean;
    WebSocketControl _control;
    // Messages of each display, by its id.
    SenderRateLimiter _messageBudget;
    QTimer _wholeDueTimer;
    std::unordered_map<DisplayConnection *, _Connection> _connections;
    // Displays from each address, for the per-address share.
    QHash<QHostAddress, std::size_t> _perAddress;
    QTimer _lateSweep;
    std::uint64_t _lastDisplayId = 0;
};

} // namespace chronel::services
