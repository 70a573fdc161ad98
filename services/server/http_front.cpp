/*
 * Keeps the table of open HTTP connections and steers each one from accept to close. A descriptor
 * from the listener enters through _accept, which applies the caps and builds a connection whose
 * callbacks lead back here: the head check, then _onRequest, then _onClosed. _onRequest gets an
 * answer from the responder and gives it to the connection, unless _handOver has passed the
 * descriptor on for a WebSocket. The connection set, the per-address counts and the session hashes
 * must agree, so a single connection leaves them through _remove.
 */
#include "services/server/http_front.h"

#include "services/log.h"
#include "services/remote/session_store.h"
#include "services/server/browser_credentials.h"
#include "services/server/connection_listener.h"
#include "services/server/http_connection.h"

#include <algorithm>
#include <array>
#include <vector>

#include <unistd.h>

namespace chronel::services {

namespace {

constexpr int maxPort = 65535;
// A client being answered that has taken nothing for this long is not reading, as far as making
// room for a newcomer goes.
constexpr int notReadingAfterMs = 1000;

} // namespace

// limits is held by reference like the clock, so it must outlive the front too. checkHead and
// respond are called without a test and must be set, while an empty bodyCap stands for the
// ordinary request cap.
HttpFront::HttpFront(const models::Clock &clock, const ServerLimits &limits, HeadCheck checkHead,
                     BodyCap bodyCap, Responder respond, WebSocketUpgrade &upgrade, OscDropLog &refusals,
                     QObject *parent)
    : QObject(parent), _clock(clock), _limits(limits), _checkHead(std::move(checkHead)),
      _bodyCap(std::move(bodyCap)), _respond(std::move(respond)), _upgrade(upgrade), _refusals(refusals) {
    connect(&_stallSweep, &QTimer::timeout, this, &HttpFront::_closeStalledConnections);
}

// ~QObject deletes the children only after this class's members are gone, when a closing
// connection could call back into destroyed tables.
HttpFront::~HttpFront() {
    close();
}

// port is changed in place: with 8080 and 8081 taken, the loop ends on 8082 and the caller reads
// that value. Only an address in use moves it on; other bind errors end the search at once.
std::optional<QString> HttpFront::listen(int &port) {
    if (port < 1 || port > maxPort) {
        return QStringLiteral("Port invalide: %1 (de 1 à %2)").arg(port).arg(maxPort);
    }
    raiseOpenFileLimit();
    std::unique_ptr<ConnectionListener> listener;
    for (;;) {
        listener = std::make_unique<ConnectionListener>([this](int descriptor) { _accept(descriptor); });
        // Room for a whole wall of displays reconnecting at once.
        listener->setListenBacklogSize(1024);
        if (listener->open(QHostAddress::AnyIPv4, static_cast<quint16>(port))) {
            break;
        }
        if (listener->serverError() != QAbstractSocket::AddressInUseError) {
            return listener->errorString();
        }
        if (port >= maxPort) {
            logLine(lcServer(), QStringLiteral("Port %1 occupé, plus aucun port à essayer").arg(port));
            return QStringLiteral("Aucun port libre jusqu'à %1").arg(maxPort);
        }
        logLine(lcServer(), QStringLiteral("Port %1 occupé, essai du port %2").arg(port).arg(port + 1));
        ++port;
    }
    _listener = std::move(listener);
    // A stalled connection goes within a quarter of its time limit after it passes it.
    _stallSweep.start(std::max(1, std::min(_limits.idleTimeoutMs, _limits.requestTimeoutMs) / 4));
    return std::nullopt;
}

void HttpFront::close() {
    _listener.reset();
    _stallSweep.stop();
    // The set and the counts are emptied before the deletions, so an _onClosed call coming out of
    // one finds no entry and queues no second deletion.
    const std::vector<HttpConnection *> connections(_connections.begin(), _connections.end());
    _connections.clear();
    _perAddress.clear();
    for (HttpConnection *connection : connections) {
        delete connection;
    }
}

// The descriptor belongs to this method until a connection takes it, hence the close on both
// refusals. The per-address share is checked first, so an address that has used up its share
// cannot push out another's connection. With a share of 8, the eighth connection finds a count of
// 7 and enters; the ninth finds 8 and is refused.
void HttpFront::_accept(int descriptor) {
    const QHostAddress peer = peerAddressOf(descriptor);
    if (_perAddress.value(peer) >= _limits.maxHttpConnectionsPerAddress) {
        ::close(descriptor);
        _refusals.log(
            QStringLiteral("⚠️ Serveur: connexion refusée, %1 connexions déjà ouvertes depuis %2")
                .arg(_limits.maxHttpConnectionsPerAddress)
                .arg(peer.toString()));
        return;
    }
    if (_connections.size() >= _limits.maxHttpConnections && !_dropOldestWaiting()) {
        ::close(descriptor);
        _refusals.log(QStringLiteral("⚠️ Serveur: connexion refusée, %1 connexions déjà ouvertes")
                          .arg(_connections.size()));
        return;
    }
    auto *connection = new HttpConnection(
        descriptor, _limits,
        [this, peer](const HttpRequest &request) -> HttpConnection::HeadVerdict {
            const std::optional<HttpReply> refused = _checkHead(request, peer);
            if (!refused) {
                return {.maxBodyBytes = _bodyCap ? _bodyCap(request) : 0};
            }
            _logRequest(request, refused->status, _clock.nowMs());
            return {.refusal = serializeReply(*refused, true)};
        },
        [this](HttpConnection &from, const HttpRequest &request) { _onRequest(from, request); },
        [this](HttpConnection &closed) { _onClosed(closed); }, this);
    _connections.insert(connection);
    // _remove gives this count back under the connection's own peerAddress(), which must therefore
    // equal peer.
    ++_perAddress[peer];
}

bool HttpFront::_dropOldestWaiting() {
    // First the clients that keep the server waiting: for a first request, or for taking their
    // answer (since the last bytes they took); then the idle keep-alive ones; last the answers
    // being taken now. Within a rank, the one waiting longest.
    const auto now = HttpConnection::Clock::now();
    const auto readingSince = now - std::chrono::milliseconds(notReadingAfterMs);
    // The lowest rank is closed first. A client that last took bytes 1500 ms ago ranks 0, one that
    // did so 400 ms ago ranks 2, and an idle one already served ranks 1.
    const auto rank = [&](const HttpConnection *connection) {
        if (connection->isAnswering()) {
            return connection->lastProgress() < readingSince ? 0 : 2;
        }
        return connection->hasCompletedRequest() ? 1 : 0;
    };
    const auto waitingSince = [](const HttpConnection *connection) {
        return connection->isAnswering() ? connection->lastProgress() : connection->requestAwaitedSince();
    };
    // A newcomer whose request is already in the system's buffer is not keeping anyone waiting:
    // the server is, still accepting the connections that came with it. Only the connection about
    // to be closed is asked, and a few at most, so a flood costs no call per connection.
    constexpr int maxSpared = 4;
    std::array<const HttpConnection *, maxSpared> spared{};
    int sparedCount = 0;
    const auto isSpared = [&](const HttpConnection *connection) {
        return std::find(spared.begin(), spared.begin() + sparedCount, connection) !=
               spared.begin() + sparedCount;
    };
    HttpConnection *oldest = nullptr;
    // Each turn finds the best candidate; a newcomer with unread input is set aside and the search
    // starts again. Once four are spared, the fifth candidate is taken unasked, which also keeps
    // the writes inside the array.
    for (;;) {
        oldest = nullptr;
        int oldestRank = 0;
        for (HttpConnection *connection : _connections) {
            if (isSpared(connection)) {
                continue;
            }
            const int connectionRank = rank(connection);
            if (oldest == nullptr || connectionRank < oldestRank ||
                (connectionRank == oldestRank && waitingSince(connection) < waitingSince(oldest))) {
                oldest = connection;
                oldestRank = connectionRank;
            }
        }
        const bool newcomer = oldest != nullptr && !oldest->isAnswering() && !oldest->hasCompletedRequest();
        if (!newcomer || sparedCount == maxSpared || !oldest->hasUnreadInput()) {
            break;
        }
        spared[static_cast<std::size_t>(sparedCount++)] = oldest;
    }
    // Nothing is left to close when the table is empty, or when it held at most four connections
    // and each was spared; _accept then refuses the newcomer.
    if (oldest == nullptr) {
        return false;
    }
    _refusals.log(
        QStringLiteral("⚠️ Serveur: %1 connexions ouvertes, la plus ancienne en attente (%2) fermée")
            .arg(_connections.size())
            .arg(oldest->peerAddress().toString()));
    // Out of the table now, so the newcomer fits; its end is announced later and finds it gone.
    _remove(oldest);
    oldest->closeNow();
    oldest->deleteLater();
    return true;
}

// Closing and deleting stay with the caller. A second call finds nothing to erase and returns, so
// the address is not counted down twice. An address leaves the map when its count reaches 0.
void HttpFront::_remove(HttpConnection *connection) {
    if (_connections.erase(connection) == 0) {
        return;
    }
    _sessionHashes.remove(connection);
    const auto count = _perAddress.find(connection->peerAddress());
    if (count != _perAddress.end() && --count.value() == 0) {
        _perAddress.erase(count);
    }
}

void HttpFront::_onRequest(HttpConnection &connection, const HttpRequest &request) {
    const std::int64_t startedAt = _clock.nowMs();
    if (const std::optional<QString> cookie = browser_credentials::sessionCookie(request)) {
        _sessionHashes.insert(&connection, SessionStore::hashOf(*cookie));
    }
    // The route may call closeSessions for the very session it is answering. _answering lets that
    // call recognise this connection and set _closeAnswering instead of cutting it off before its
    // answer; the flag then makes keepOpen false below.
    _answering = &connection;
    _closeAnswering = false;
    const RouteAnswer answer = _respond({.http = request, .peer = connection.peerAddress(), .upgrade = [&]() {
                                             return _handOver(connection, request);
                                         }});
    _answering = nullptr;
    // An empty answer is how _handOver reports success: the connection has given up its descriptor
    // and awaits deletion, so it must not be used again.
    if (!answer) {
        _logRequest(request, 101, startedAt);
        return;
    }
    const bool withBody = request.method != "HEAD";
    const bool fromFile = withBody && answer->fileBody;
    connection.answer(serializeReply(*answer, withBody),
                      request.keepAlive() && !answer->closesConnection && !_closeAnswering,
                      fromFile ? answer->fileBody->file : nullptr, fromFile ? answer->fileBody->size : 0);
    _logRequest(request, answer->status, startedAt);
}

RouteAnswer HttpFront::_handOver(HttpConnection &connection, const HttpRequest &request) {
    if (std::optional<HttpReply> refused = _upgrade.refusal(connection.peerAddress())) {
        refused->closesConnection = true;
        return refused;
    }
    _remove(&connection);
    const auto [descriptor, early] = connection.takeOver();
    // This runs inside the connection's own request callback, so deleting it at once would destroy
    // an object still in use up the stack.
    connection.deleteLater();
    _upgrade.adopt(descriptor, early, request);
    return std::nullopt;
}

// A connection dropped for a newcomer or handed over has left the table with its deletion already
// queued, so it is not removed again. The listener is null once close() has begun.
void HttpFront::_onClosed(HttpConnection &connection) {
    if (_connections.contains(&connection)) {
        _remove(&connection);
        connection.deleteLater();
    }
    if (_listener) {
        _listener->resumeIfPaused();
    }
}

// A connection goes when its request has not arrived whole in time (however slowly its bytes
// trickle), or when its client has taken nothing of an answer for the idle time.
void HttpFront::closeSessions(const QList<QByteArray> &secretHashes) {
    // Collected first, since closing can lead through _onClosed to _remove, which erases from the
    // hash being walked.
    std::vector<HttpConnection *> closing;
    for (auto it = _sessionHashes.cbegin(); it != _sessionHashes.cend(); ++it) {
        if (secretHashes.contains(it.value())) {
            closing.push_back(it.key());
        }
    }
    for (HttpConnection *connection : closing) {
        if (connection == _answering) {
            _closeAnswering = true;
        } else {
            connection->closeNow();
        }
    }
}

// With an idle limit of 30 s and a request limit of 10 s, a client sending one byte a second keeps
// lastProgress fresh but is closed once its request has been awaited for 10 s. During an answer
// only the idle limit applies, so a long download may go on while bytes are taken.
void HttpFront::_closeStalledConnections() {
    const auto now = HttpConnection::Clock::now();
    const auto idleSince = now - std::chrono::milliseconds(_limits.idleTimeoutMs);
    const auto awaitedSince = now - std::chrono::milliseconds(_limits.requestTimeoutMs);
    std::vector<HttpConnection *> stalled;
    for (HttpConnection *connection : _connections) {
        if (connection->lastProgress() < idleSince ||
            (!connection->isAnswering() && connection->requestAwaitedSince() < awaitedSince)) {
            stalled.push_back(connection);
        }
    }
    for (HttpConnection *connection : stalled) {
        connection->closeNow();
    }
}

std::uint64_t HttpFront::acceptAttempts() const {
    return _listener ? _listener->acceptAttempts() : 0;
}

qint64 HttpFront::unsentBytes() const {
    qint64 total = 0;
    for (const HttpConnection *connection : _connections) {
        total += connection->pendingBytes();
    }
    return total;
}

qint64 HttpFront::bufferedBytes() const {
    qint64 total = 0;
    for (const HttpConnection *connection : _connections) {
        total += connection->bufferedBytes();
    }
    return total;
}

void HttpFront::_logRequest(const HttpRequest &request, int status, std::int64_t startedAt) const {
    // The path only: a query may hold a token.
    logDebug(lcServer(), QStringLiteral("HTTP %1 %2 → %3 (%4 ms)")
                             .arg(QString::fromLatin1(request.method), request.url.path())
                             .arg(status)
                             .arg(_clock.nowMs() - startedAt));
}

} // namespace chronel::services
