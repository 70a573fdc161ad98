/*
 * Holds the table of open WebSocket connections and drives each entry through its life: refusal()
 * decides before the handshake, adopt() admits, and _forget() takes the entry out again. Incoming
 * text and binary messages pass through _readable(), which notes the contact and charges the
 * budget, before _dispatch() hands them to a handler by type. State goes out through _hub, either
 * whole or by way of _lean, and a client that asks for it again is answered at a limited rate.
 * Closing a connection erases its table entry at once, so loops that may close something collect
 * their targets first, and a _Connection reference must not be used after _dismiss().
 */
#include "services/server/display_hub.h"

#include "models/display/display_profiles.h"
#include "services/log.h"
#include "services/remote/sender_rate_limiter.h"
#include "services/server/display_messages.h"
#include "services/server/state_json.h"
#include "services/server/websocket_frames.h"

#include <QUrlQuery>

#include <algorithm>

namespace chronel::services {

using display_messages::oneLine;
using models::Json;

// _lean is built on _hub, so _hub must stay declared before it in the class. The clock, limits,
// source and log are kept as references and are read for as long as the hub lives.
DisplayHub::DisplayHub(const models::Clock &clock, const ServerLimits &limits, const StateSource &source,
                       RemoteControlEndpoint &remote, OscDropLog &refusals, QObject *parent)
    : QObject(parent), _clock(clock), _limits(limits), _source(source), _refusals(refusals),
      _hub(limits.maxPendingBytesPerDisplay), _lean(_hub), _control(remote),
      _messageBudget(clock, {.limit = limits.maxDisplayMessagesPerWindow,
                             .windowMs = limits.displayMessageWindowMs,
                             .maxSenders = limits.maxDisplays}) {
    // The sweep runs at a quarter of the shorter limit: with 10,000 ms for the hello and 60,000 ms
    // of silence it fires every 2,500 ms. The lower bound of 1 keeps very small limits from giving
    // a zero interval, which would fire at every turn of the event loop.
    connect(&_lateSweep, &QTimer::timeout, this, &DisplayHub::_closeLateDisplays);
    // A late display goes within a quarter of its time limit after it passes it.
    _lateSweep.start(std::max(1, std::min(limits.displayHelloTimeoutMs, limits.displaySilenceTimeoutMs) / 4));
    // Single shot, because _answerWhole() starts it only while an answer is being held back.
    _wholeDueTimer.setSingleShot(true);
    connect(&_wholeDueTimer, &QTimer::timeout, this, &DisplayHub::_answerDueWholes);
}

// QObject would delete the child connections only after this class's members are gone, so they are
// taken out of the tables and deleted while those tables still exist.
DisplayHub::~DisplayHub() {
    closeAll();
}

// Only judges, changing no connection: a full table still accepts a newcomer when some display has
// not introduced itself, and adopt() then closes that one to make room.
std::optional<HttpReply> DisplayHub::refusal(const QHostAddress &peer) const {
    if (_connections.size() >= _limits.maxDisplays && _oldestStranger() == nullptr) {
        _refusals.log(QStringLiteral("⚠️ Serveur: viewer refusé, %1 viewers déjà connectés")
                          .arg(_connections.size()));
        return HttpReply::text(503, "Service Unavailable");
    }
    // The count covers connections already adopted, so with a share of 4 the fifth from one
    // address is refused. An address without an entry counts as 0.
    if (_perAddress.value(peer) >= _limits.maxDisplaysPerAddress) {
        _refusals.log(QStringLiteral("⚠️ Serveur: viewer refusé, %1 viewers déjà connectés depuis %2")
                          .arg(_limits.maxDisplaysPerAddress)
                          .arg(peer.toString()));
        return HttpReply::text(503, "Service Unavailable");
    }
    return std::nullopt;
}

// The order matters: room is made, the entry is filled, the handshake reply goes out, then the
// state, and last the early bytes are read. Reading them sooner could run a message's handler
// before the display has its entry or its first state.
void DisplayHub::adopt(int descriptor, const QByteArray &early, const HttpRequest &request) {
    if (_connections.size() >= _limits.maxDisplays) {
        if (DisplayConnection *stranger = _oldestStranger()) {
            _dismiss(stranger, QStringLiteral("remplacé par un nouveau viewer, aucun hello"));
        }
    }
    // The hub is both the parent, which owns the connection, and the receiver of its events.
    auto *display = new DisplayConnection(descriptor, _limits.maxIncomingMessageBytes,
                                          _limits.maxPendingBytesPerDisplay, *this, this);
    // The display page asks for the lean form; every other client gets whole states.
    const bool lean = QUrlQuery(request.url).queryItemValue(QStringLiteral("view")) == QLatin1String("lean");
    const std::int64_t now = _clock.nowMs();
    // Filled in place rather than from a designated temporary, which g++ 12 at -O3 misreads as
    // an optional left uninitialised.
    _Connection &entry = _connections[display];
    // Ids start at 1 and only grow, so a smaller id means an older connection; _oldestStranger()
    // relies on this.
    entry.sessionId = _control.sessionOf(request);
    entry.lean = lean;
    entry.display = {.id = ++_lastDisplayId,
                     .address = display->peerAddress().toString(),
                     .connectedAt = now,
                     .lastContactAt = now};
    emit displayChanged(entry.display);
    ++_perAddress[display->peerAddress()];
    // The client expects the HTTP reply before any frame, so it is sent before the display joins
    // _hub and can be reached by a broadcast.
    display->send(serializeReply(switchingProtocols(request), false));
    const models::RoomState state = currentStateOf(_source, _clock);
    if (lean) {
        _hub.addClient(display, WebSocketHub::Form::lean);
        _lean.sendWhole(display, state);
    } else {
        _hub.addClient(display);
        _hub.send(display, encodeStateMessage(encodeViewerState(state)));
    }
    // Sending the reply or the state may already have ended the connection, in which case the
    // early bytes are dropped.
    if (display->isOpen()) {
        display->readEarly(early);
    }
}

// Each form is prepared only when somebody takes it. size() counts the lean clients too: with 10
// clients of which 10 are lean, the whole state is not encoded at all.
void DisplayHub::notifyStateChange(const models::RoomState &state) {
    if (_hub.leanCount() > 0) {
        _lean.broadcast(state);
    }
    if (_hub.size() > _hub.leanCount()) {
        _hub.broadcastState(encodeViewerState(state));
    }
}

// Gate for incoming messages. Controllers are exempt from the budget; a display is charged under
// its connection id, so a new connection starts with a fresh one. The returned pointer is good
// only until the entry is erased.
DisplayHub::_Connection *DisplayHub::_readable(DisplayConnection &display) {
    const auto known = _connections.find(&display);
    if (known == _connections.end()) {
        return nullptr;
    }
    _Connection &connection = known->second;
    connection.display.lastContactAt = _clock.nowMs();
    // Counted before it is read: past the budget, reading is what costs.
    if (!connection.controller && !_messageBudget.tryRecord(QString::number(connection.display.id))) {
        _dismiss(&display, QStringLiteral("trop de messages"));
        return nullptr;
    }
    return &connection;
}

void DisplayHub::_invalid(DisplayConnection &display, _Connection &connection, const std::string &why) {
    logDebug(lcServer(), "Erreur parsing message WebSocket: " + why);
    // The count is never reset, so it covers the whole life of the connection: with a limit of 3,
    // the third such message closes it, however many good ones came between. The entry may be gone
    // when this returns.
    if (++connection.invalidMessages >= _limits.maxInvalidDisplayMessages) {
        _dismiss(&display, QStringLiteral("messages illisibles"));
    }
}

void DisplayHub::onDisplayBinary(DisplayConnection &display) {
    if (_Connection *connection = _readable(display)) {
        _invalid(display, *connection, "message binaire, texte JSON attendu");
    }
}

void DisplayHub::onDisplayText(DisplayConnection &display, const QByteArray &text) {
    _Connection *connection = _readable(display);
    if (!connection) {
        return;
    }
    // Parsing and handling fail differently: text that is no JSON object counts towards closing
    // the connection, while an object whose fields a handler rejects is only logged below.
    Json message;
    try {
        message =
            models::parseJson(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
        models::requireObject(message, "message");
    } catch (const std::exception &error) {
        _invalid(display, *connection, error.what());
        return;
    }
    try {
        _dispatch(display, *connection, message);
    } catch (const std::exception &error) {
        logDebug(lcServer(), std::string("Erreur parsing message WebSocket: ") + error.what());
    }
}

// Limits how often one connection gets the whole state on request. The state sent by adopt() does
// not count, so the first request is answered at once. With an interval of 1,000 ms, an answer at
// 5,000 and a new request at 5,300, the wait is 700 ms; further requests meanwhile merge into that
// one pending answer.
void DisplayHub::_answerWhole(DisplayConnection &socket, _Connection &connection) {
    const std::int64_t now = _clock.nowMs();
    if (connection.wholeAnsweredAt) {
        const std::int64_t wait = *connection.wholeAnsweredAt + _limits.wholeStateAnswerIntervalMs - now;
        if (wait > 0) {
            connection.wholeDue = true;
            // One timer serves all connections, so it is only ever moved to an earlier time; a
            // later one would delay somebody already waiting.
            if (!_wholeDueTimer.isActive() || _wholeDueTimer.remainingTime() > wait) {
                _wholeDueTimer.start(static_cast<int>(wait));
            }
            return;
        }
    }
    // Both fields are set before sending, because the send may close the connection and erase this
    // entry.
    connection.wholeDue = false;
    connection.wholeAnsweredAt = now;
    if (connection.lean) {
        // Without a source a client of whole states is sent nothing here, though its interval
        // still starts anew.
        _lean.sendWhole(&socket, currentStateOf(_source, _clock));
    } else if (_source && _hub.send(&socket, encodeStateMessage(encodeViewerState(_source())))) {
        logLine(lcServer(), "📤 État initial envoyé au viewer " + oneLine(connection.display.clientId));
    }
}

void DisplayHub::_answerDueWholes() {
    // An answer may close its connection, which leaves the table: the due ones are taken first.
    std::vector<DisplayConnection *> due;
    for (const auto &[socket, connection] : _connections) {
        if (connection.wholeDue) {
            due.push_back(socket);
        }
    }
    // A connection whose wait is not over yet goes through _answerWhole() as well, which starts
    // the timer again. If one is due now and another in 400 ms, the first is answered and the
    // timer is set for 400.
    for (DisplayConnection *socket : due) {
        const auto it = _connections.find(socket);
        if (it != _connections.end()) {
            _answerWhole(*socket, it->second);
        }
    }
}

// The first three types read the message itself and return early; hello and metrics need a "data"
// object. Unknown types are ignored without being counted as invalid.
void DisplayHub::_dispatch(DisplayConnection &socket, _Connection &connection, const Json &message) {
    const std::optional<std::string> type = models::optionalString(message, "type");
    if (type == "auth") {
        _handleAuth(socket, connection, message);
        return;
    }
    if (type == "command") {
        // Commands from plain displays get here too: the controller flag is passed along, and the
        // result goes back on the same socket either way.
        _hub.send(&socket, WebSocketControl::reply(_control.command(
                               socket.peerAddress(), connection.controller, message, connection.caller)));
        return;
    }
    // A lean display that missed a change asks for the whole state again.
    if (type == "resync") {
        if (connection.lean) {
            _answerWhole(socket, connection);
        }
        return;
    }
    // A null "data" is treated as missing and the message is ignored, whereas a value of another
    // kind throws and is logged by onDisplayText().
    const auto data = message.find("data");
    const bool hasData = data != message.end() && !data->is_null();
    if (hasData && !data->is_object()) {
        throw models::JsonFormatError("clé \"data\": objet attendu");
    }
    if (!type || !hasData) {
        return;
    }
    if (*type == "hello") {
        _handleHello(socket, connection, *data);
    } else if (*type == "metrics") {
        _handleMetrics(socket, connection, *data);
    }
}

// A hello without a usable client id changes nothing, so the connection stays a stranger and its
// hello deadline keeps running. A later valid hello replaces the id, user agent and view.
void DisplayHub::_handleHello(DisplayConnection &socket, _Connection &connection, const Json &data) {
    const std::optional<display_messages::Hello> hello = display_messages::readHello(data);
    if (!hello) {
        return;
    }
    const bool firstHello = !connection.introduced;
    connection.introduced = true;
    connection.display.clientId = hello->clientId;
    connection.display.userAgent = hello->userAgent;
    connection.display.view = hello->view;
    // One name from the address a connection: a page that names a new id at every hello would
    // otherwise write the preferences at every message.
    connection.display.askedName = connection.askedName ? std::string() : hello->name;
    // Set after the name above was chosen, or the first name would be lost. A hello without a name
    // does not use up the one chance: "", "A", "B" yields "", "A", "".
    connection.askedName = connection.askedName || !hello->name.empty();
    _changed(connection);
    // Once a connection: a display that says hello in a loop must not fill the log.
    if (firstHello) {
        logLine(lcServer(), "🤝 Viewer enregistré: id=" + oneLine(hello->clientId) +
                                ", ua=" + (hello->userAgent.empty() ? "n/a" : oneLine(hello->userAgent)));
    }
    // A lean display took the whole state when it connected; it takes nothing but changes after.
    // The others get the state again, in the form of every state they are sent.
    if (!connection.lean) {
        _answerWhole(socket, connection);
    }
}

// Metrics may supply a client id but do not mark the connection as introduced, so a display that
// sends only metrics still meets the hello deadline. The time of receipt is taken first, so that
// the work done here falls between t1 and t2.
void DisplayHub::_handleMetrics(DisplayConnection &socket, _Connection &connection, const Json &data) {
    const std::int64_t receivedAt = _clock.nowMs();
    display_messages::applyMetrics(connection.display, data);
    _changed(connection);
    if (connection.lean) {
        // The lean display's contact with the server, and a sample for its clock: its own send
        // time comes back with the server's time of receipt and of answer.
        const Json sync{{"type", "sync"},
                        {"data",
                         {{"t0", models::optionalNumber(data, "t0").value_or(0)},
                          {"t1", receivedAt},
                          {"t2", _clock.nowMs()}}}};
        _hub.send(&socket, models::dumpCompact(sync));
    }
}

// The connection becomes a controller, or stays a display.
void DisplayHub::_handleAuth(DisplayConnection &socket, _Connection &connection, const Json &message) {
    // An empty result means accepted. The previous role is kept because signals go out only when
    // the role changes, while the reply is sent in all cases.
    const WebSocketControl::Result refused =
        _control.authenticate(socket.peerAddress(), message, connection.sessionId, connection.caller);
    const bool wasController = connection.controller;
    connection.controller = !refused;
    connection.introduced = connection.introduced || !refused;
    // A failed attempt by a controller demotes it to a display, and this signal puts it back on
    // the list.
    if (refused && wasController) {
        emit displayChanged(connection.display);
    }
    // For listeners the display has gone, although its connection stays open.
    if (!refused && !wasController) {
        emit displayClosed(connection.display.id);
        logLine(lcRemote(),
                QStringLiteral("🎛️ Télécommande: contrôleur WebSocket authentifié depuis %1")
                    .arg(SenderRateLimiter::senderKey(socket.peerAddress())));
    }
    _hub.send(&socket, WebSocketControl::reply(refused));
}

// A controller has been announced as closed, and a change signal would bring it back. Its details
// are still recorded and go out in full if it is demoted.
void DisplayHub::_changed(const _Connection &connection) {
    if (!connection.controller) {
        emit displayChanged(connection.display);
    }
}

// The connections stay open and count as introduced, but lean ones are again subject to the
// silence limit. The signal is emitted while the table is being walked, so a directly connected
// slot must not add or close connections.
void DisplayHub::revokeControllers() {
    for (auto &[socket, connection] : _connections) {
        if (connection.controller) {
            connection.controller = false;
            emit displayChanged(connection.display);
        }
    }
}

// Matches the session from the handshake as well as the one recorded for the caller. Targets are
// collected first because _dismiss() erases from the table being walked.
void DisplayHub::closeSessions(const QStringList &sessionIds) {
    std::vector<DisplayConnection *> closing;
    for (const auto &[socket, connection] : _connections) {
        if ((connection.sessionId && sessionIds.contains(*connection.sessionId)) ||
            (connection.caller.sessionId && sessionIds.contains(*connection.caller.sessionId))) {
            closing.push_back(socket);
        }
    }
    for (DisplayConnection *socket : closing) {
        _dismiss(socket, QStringLiteral("session révoquée"));
    }
}

std::size_t DisplayHub::controllerCount() const {
    return static_cast<std::size_t>(std::count_if(_connections.begin(), _connections.end(),
                                                  [](const auto &entry) { return entry.second.controller; }));
}

// Covers connections in the table only; what a dismissed one has yet to send is not included.
qint64 DisplayHub::unsentBytes() const {
    qint64 total = 0;
    for (const auto &entry : _connections) {
        total += entry.first->pendingBytes();
    }
    return total;
}

void DisplayHub::onDisplayClosed(DisplayConnection &display) {
    // A dismissed display was forgotten already.
    if (_connections.contains(&display)) {
        _forget(&display);
    }
    // The display may still be running its own code when it reports this, so its deletion is left
    // to the event loop.
    display.deleteLater();
}

// The table has no order, so all of it is searched for the lowest id: if 4 has introduced itself
// and 7 and 9 have not, 7 is chosen.
DisplayConnection *DisplayHub::_oldestStranger() const {
    DisplayConnection *oldest = nullptr;
    std::uint64_t oldestId = 0;
    for (const auto &[socket, connection] : _connections) {
        if (!connection.introduced && (oldest == nullptr || connection.display.id < oldestId)) {
            oldest = socket;
            oldestId = connection.display.id;
        }
    }
    return oldest;
}

// Strangers are timed from their connection, so other messages do not buy them time; introduced
// lean displays are timed from their last message. Other introduced clients and controllers are
// not closed for silence. With a hello limit of 10,000 ms, a stranger connected at 5,000 is late
// from 15,000 on.
void DisplayHub::_closeLateDisplays() {
    const std::int64_t now = _clock.nowMs();
    std::vector<std::pair<DisplayConnection *, QString>> late;
    for (const auto &[socket, connection] : _connections) {
        if (!connection.introduced && now - connection.display.connectedAt >= _limits.displayHelloTimeoutMs) {
            late.emplace_back(
                socket, QStringLiteral("aucun hello en %1 s").arg(_limits.displayHelloTimeoutMs / 1000));
        } else if (connection.introduced && connection.lean && !connection.controller &&
                   now - connection.display.lastContactAt >= _limits.displaySilenceTimeoutMs) {
            late.emplace_back(socket,
                              QStringLiteral("muet depuis %1 s").arg(_limits.displaySilenceTimeoutMs / 1000));
        }
    }
    for (const auto &[socket, reason] : late) {
        _dismiss(socket, reason);
    }
}

void DisplayHub::_dismiss(DisplayConnection *display, const QString &reason) {
    _refusals.log(QStringLiteral("⚠️ Serveur: viewer %1 fermé, %2")
                      .arg(display->peerAddress().toString(), reason));
    // Forgotten before it is closed: its place is free at once, input still arriving finds no
    // entry in _readable(), and onDisplayClosed() has only the deletion left to do.
    _forget(display);
    display->close(websocket::policyViolation);
}

// Harmless to repeat, since a display without an entry changes no count and emits no signal.
void DisplayHub::_forget(DisplayConnection *display) {
    const auto it = _connections.find(display);
    if (it != _connections.end()) {
        // Copied out because the erase destroys the entry. The signal follows the erase, so a slot
        // that calls displays() no longer finds this one.
        const std::uint64_t id = it->second.display.id;
        const bool controller = it->second.controller;
        _connections.erase(it);
        // A controller's closing was already announced when it authenticated.
        if (!controller) {
            emit displayClosed(id);
        }
        // The address is dropped at zero, so the table does not grow with every address ever seen.
        const auto count = _perAddress.find(display->peerAddress());
        if (count != _perAddress.end() && --count.value() == 0) {
            _perAddress.erase(count);
        }
    }
    _hub.removeClient(display);
}

// Deletes at once, without a close frame or a wait for the event loop, so it must not be called
// from within a display's own event. The pointers are copied first because _forget() erases from
// the table.
void DisplayHub::closeAll() {
    std::vector<DisplayConnection *> displays;
    displays.reserve(_connections.size());
    for (const auto &entry : _connections) {
        displays.push_back(entry.first);
    }
    for (DisplayConnection *display : displays) {
        _forget(display);
        delete display;
    }
}

std::vector<DisplayInfo> DisplayHub::displays() const {
    std::vector<DisplayInfo> list;
    list.reserve(_connections.size());
    for (const auto &[socket, connection] : _connections) {
        if (!connection.controller) {
            list.push_back(connection.display);
        }
    }
    return list;
}

// Goes to clients of either form, unlike roles and messages, which only lean displays are sent.
// The name is cut to the same bound as a stored display name.
bool DisplayHub::identify(std::uint64_t displayId, const std::string &name) {
    const Json message{
        {"type", "identify"},
        {"data", {{"name", models::boundedText(name, models::DisplayProfiles::maxNameBytes)}}}};
    return _sendTo(displayId, message, false);
}

bool DisplayHub::sendRole(std::uint64_t displayId, const models::DisplayRole &role) {
    return _sendTo(displayId, Json{{"type", "role"}, {"data", role.toJson()}}, true);
}

bool DisplayHub::sendMessage(std::uint64_t displayId, const std::string &text, models::MessageColor color) {
    const Json message{{"type", "display_message"},
                       {"data", {{"text", text}, {"color", std::string(models::messageColorName(color))}}}};
    return _sendTo(displayId, message, true);
}

// Ids are unique, so the first match settles it. False covers an unknown id, a controller, a
// client of the wrong form and a failed send alike. Returning straight after the send also means
// the loop never continues over a table that the send may have changed.
bool DisplayHub::_sendTo(std::uint64_t displayId, const Json &message, bool leanOnly) {
    for (const auto &[socket, connection] : _connections) {
        if (connection.display.id == displayId && !connection.controller) {
            return (!leanOnly || connection.lean) && _hub.send(socket, models::dumpCompact(message));
        }
    }
    return false;
}

} // namespace chronel::services
