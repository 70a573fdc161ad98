/*
 * Drives a running server over raw HTTP and WebSocket as an unknown caller, a paired browser of
 * each role or the holder of the token, and checks what each one gets. A session is made in two
 * requests: the token buys a pairing code for a role, then the code is exchanged for a cookie that
 * later requests carry. The HTTP helper moves the shared manual clock on by one second before each
 * request, so tests about time must count those seconds as well as their own. Sessions are kept in
 * a file between servers, so it is removed around each test.
 */
#include "api_show.h"
#include "providers/talkback_provider.h"
#include "services/remote/pairing_codes.h"
#include "services/remote/session_store.h"

#include <QCoreApplication>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>

using namespace chronel;
using chronel::models::Json;
using chronel::testing::RawReply;

namespace {

constexpr int firstPort = 23800;
// Has no port, just like the Host line that send() writes. A WebSocket names the port in its Host,
// so BrowserSocket builds its own origin with the port in it.
const QByteArray ownOrigin = "Origin: http://127.0.0.1\r\n";

// JSON written with ' for ", so that it reads in a plain literal.
QByteArray json(const char *text) {
    // Every ' is replaced, so the text itself cannot hold an apostrophe: {'id': 1} becomes {"id":
    // 1}.
    return QByteArray(text).replace('\'', '"');
}

Json bodyOf(const RawReply &reply) {
    // A body that is not JSON gives a discarded value instead of an exception here, but calling
    // value() on it throws, as it does on anything that is not an object.
    return Json::parse(reply.body.toStdString(), nullptr, false);
}

// A browser's WebSocket, with the cookie and Origin a page would send.
struct BrowserSocket {
    QWebSocket socket;
    // Every message received, in order of arrival. Nothing is taken out, as ask() finds its reply
    // by position.
    std::vector<Json> messages;

    // origin: empty for this server's own (its address and port, as the browser names it).
    BrowserSocket(const QString &origin, quint16 port, const QByteArray &cookie)
        : socket(origin.isEmpty() ? QStringLiteral("http://127.0.0.1:%1").arg(port) : origin) {
        // The lambda holds this, so the object must stay where it was built.
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString &text) {
            messages.push_back(Json::parse(text.toStdString(), nullptr, false));
        });
        // The cookie travels with the opening handshake and must be the bare name=value, without
        // the "Cookie: " in front.
        QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port)));
        if (!cookie.isEmpty()) {
            request.setRawHeader("Cookie", cookie);
        }
        // open() returns before the connection is made, so connected() must be waited for before
        // the first ask().
        socket.open(request);
    }
    bool connected() {
        return testing::waitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; });
    }
    // The next reply to what was sent.
    std::optional<Json> ask(const Json &message) {
        // Taken before sending, so that replies to earlier messages are not mistaken for this one.
        // Messages of other types are stepped over: with 3 messages already there, a state update
        // at index 3 is skipped and a reply at index 4 returned. Replies are not matched to their
        // requests, so ask one thing at a time. When nothing new comes in time the result is
        // empty.
        const std::size_t before = messages.size();
        socket.sendTextMessage(QString::fromStdString(models::dumpCompact(message)));
        for (std::size_t seen = before;;) {
            if (!testing::waitFor([&] { return messages.size() > seen; })) {
                return std::nullopt;
            }
            for (; seen < messages.size(); ++seen) {
                if (messages[seen].value("type", "") == "reply") {
                    return messages[seen];
                }
            }
        }
    }
};

} // namespace

// Browsers let in by pairing: what each role may do on every route, the pairing's single use and
// expiry, revocation closing connections, and other sites' pages kept out.
class BrowserAccessTest : public QObject {
    Q_OBJECT

private:
    // Declared before _show, so that it is destroyed after the container built on it.
    models::ManualClock _clock;
    testing::ApiShow _show;

    RawReply call(const QByteArray &method, const QByteArray &target, const QByteArray &headers,
                  const QByteArray &body = {}) {
        // A body is labelled as JSON unless the caller gave a Content-Type of its own, which is
        // how the form POST row sends text/plain.
        QByteArray lines = headers;
        if (!body.isEmpty() && !lines.contains("Content-Type")) {
            lines += "Content-Type: application/json\r\n";
        }
        // A second apart: the command rate never gets in the way.
        _clock.advance(1'000);
        return _show.send(method, target, lines, body);
    }

    // A new pairing code for the role, made with the token.
    QByteArray codeFor(const QByteArray &role) {
        // The role is closed in by two literals, as json() takes only plain text. If the pairing
        // is refused with a JSON error the code comes back empty, and the exchange that follows
        // fails in its turn.
        const RawReply made =
            call("POST", "/api/v1/pairings", _show.bearer(), json("{'role': '") + role + json("'}"));
        return QByteArray::fromStdString(bodyOf(made).value("code", ""));
    }

    // The Cookie line of a browser paired with the role.
    QByteArray pairAs(const QByteArray &role) {
        // Two requests are made here, one for the code and one for the exchange, so the clock
        // moves on by two seconds.
        const RawReply paired = call("POST", "/api/v1/pair", ownOrigin,
                                     json("{'code': '") + codeFor(role) + json("', 'name': 'Tablette'}"));
        const QByteArray cookie = paired.header("Set-Cookie");
        // A browser sends back only the name and value, so the attributes after the first ; are
        // cut off. The result is a whole header line, ready to be joined to others, or nothing
        // when no cookie was set.
        return cookie.isEmpty() ? QByteArray() : "Cookie: " + cookie.left(cookie.indexOf(';')) + "\r\n";
    }

    // The header lines of a caller: "none", a role's session (with this server's Origin) or "token".
    QByteArray as(const QByteArray &caller) {
        // Any other word is taken for a role, and each call pairs a new browser. The session goes
        // with the Origin line because its changes are refused without it; the token is sent
        // without one.
        if (caller == "none") {
            return ownOrigin;
        }
        if (caller == "token") {
            return _show.bearer();
        }
        return pairAs(caller) + ownOrigin;
    }

private slots:
    void initTestCase() {
        QCoreApplication::setOrganizationName(QStringLiteral("Chronel"));
        QCoreApplication::setApplicationName(QStringLiteral("Chronel"));
    }

    void init() {
        // A session left by an earlier run would otherwise be loaded by the new server and counted
        // in the sessions list.
        QFile::remove(services::SessionStore::defaultPath());
        QVERIFY(_show.start(_clock, firstPort));
    }
    void cleanup() {
        _show.stop();
        QFile::remove(services::SessionStore::defaultPath());
    }

    // Every route × caller: the token and the roles allowed get the route's answer, the other
    // roles 403, nobody 401; the open routes answer everyone.
    void contract_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("caller");
        QTest::addColumn<int>("status");
        // Letters of the roles that may: r(égie), p(lateau), l(ecture); "*": open to all.
        const auto route = [](const char *method, const char *target, const QByteArray &body, int status,
                              const char *allowed) {
            // Each route gives five rows, one for each caller. The status passed in is the one an
            // allowed caller gets.
            for (const char *caller : {"none", "lecture", "plateau", "regie", "token"}) {
                const QByteArray who(caller);
                int expected = status;
                if (QByteArray(allowed) != "*" && who != "token") {
                    // Roles are told apart by their first letter alone. With "rp" allowed and
                    // status 200, none expects 401, lecture 403, and plateau and regie 200. A new
                    // role needs a first letter of its own.
                    expected = who == "none" ? 401 : QByteArray(allowed).contains(who.at(0)) ? status : 403;
                }
                QTest::addRow("%s %s as %s", method, target, caller)
                    << QByteArray(method) << QByteArray(target) << body << who << expected;
            }
        };
        const QByteArray timer = json("{'title': 'D', 'duration_ms': 5000}");
        route("GET", "/api/status", {}, 200, "*");
        route("GET", "/viewer", {}, 200, "*");
        route("GET", "/pair", {}, 200, "*");
        route("GET", "/api/v1/openapi.json", {}, 200, "*");
        route("GET", "/api/v1/show", {}, 200, "rpl");
        route("GET", "/api/v1/timers", {}, 200, "rpl");
        route("GET", "/api/v1/timers/export?format=csv", {}, 200, "rpl");
        route("GET", "/api/v1/settings", {}, 200, "rpl");
        route("GET", "/api/v1/look", {}, 200, "rpl");
        // The automations name the venue's machines and may hold their credentials: Régie only.
        route("GET", "/api/v1/automations", {}, 200, "r");
        route("PUT", "/api/v1/automations", json("{'rules': [{'when': 'zero', 'actions': []}]}"), 200, "r");
        route("POST", "/api/v1/timers", timer, 201, "r");
        route("PATCH", "/api/v1/timers/A", json("{'title': 'A2'}"), 200, "r");
        route("DELETE", "/api/v1/timers/A", {}, 200, "r");
        route("POST", "/api/v1/timers/A/move", json("{'position': 2}"), 200, "r");
        route("DELETE", "/api/v1/timers", {}, 200, "r");
        route("PATCH", "/api/v1/settings", json("{'auto_advance': true}"), 200, "r");
        route("GET", "/api/v1/timecode", {}, 200, "rpl");
        route("PATCH", "/api/v1/timecode", json("{'priority': ['ltc']}"), 200, "r");
        route("PATCH", "/api/v1/look", json("{'show_current_time': true}"), 200, "r");
        route("POST", "/api/v1/start", {}, 200, "r");
        route("POST", "/api/v1/blackout", {}, 200, "r");
        route("POST", "/api/v1/message", json("{'text': 'Bravo', 'color': 'green'}"), 200, "rp");
        route("POST", "/api/v1/pairings", json("{'role': 'lecture'}"), 201, "r");
        route("GET", "/api/v1/sessions", {}, 200, "r");
        route("DELETE", "/api/v1/sessions", {}, 200, "r");
        // Nothing has this id, so an allowed caller gets 404 while the other roles still get 403:
        // the role is judged before the target is looked up. The rows for display 999 and note 999
        // work in the same way.
        route("DELETE", "/api/v1/sessions/0123456789abcdef", {}, 404, "r");
        route("GET", "/api/v1/displays", {}, 200, "rpl");
        route("PATCH", "/api/v1/displays/999", json("{'name': 'A'}"), 404, "r");
        route("POST", "/api/v1/displays/999/identify", {}, 404, "r");
        route("POST", "/api/v1/displays/999/message", json("{'text': 'A'}"), 404, "r");
        route("DELETE", "/api/v1/displays/999/message", {}, 404, "r");
        route("GET", "/api/v1/talkback", {}, 200, "rpl");
        route("POST", "/api/v1/talkback", json("{'text': 'Micro HS'}"), 201, "rp");
        route("POST", "/api/v1/talkback/999/ack", {}, 404, "r");
    }

    void contract() {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, caller);
        QFETCH(int, status);
        const QByteArray headers = as(caller);
        if (caller != "none" && caller != "token") {
            // Without this check a failed pairing would send the Origin line alone, and the row
            // would fail as if the role had been refused.
            QVERIFY2(headers.contains("Cookie"), "pairing failed");
        }
        const RawReply reply = call(method, target, headers, body);
        // The message carries the answer's body, as the status alone would not say why a row
        // failed.
        QVERIFY2(reply.status == status, qPrintable(QStringLiteral("%1, expected %2: %3")
                                                        .arg(reply.status)
                                                        .arg(status)
                                                        .arg(QString::fromUtf8(reply.body))));
    }

    void pairingSetsAPrivateCookieOnce() {
        const RawReply made = call("POST", "/api/v1/pairings", _show.bearer(), json("{'role': 'plateau'}"));
        QCOMPARE(made.status, 201);
        const Json pairing = bodyOf(made);
        const std::string code = pairing.value("code", "");
        // The code stands after the #, a part of the address that browsers do not send to the
        // server. The address has no port although the server listens on one: it matches the Host
        // line of the request.
        QCOMPARE(pairing.value("url", ""), "http://127.0.0.1/pair#" + code);
        QVERIFY(!pairing.value("expires_at", "").empty());

        const QByteArray exchange =
            json("{'code': '") + QByteArray::fromStdString(code) + json("', 'name': 'iPad'}");
        // The exchange needs no token and no earlier session: the code is the only proof it gives.
        const RawReply paired = call("POST", "/api/v1/pair", ownOrigin, exchange);
        QCOMPARE(paired.status, 201);
        const QByteArray cookie = paired.header("Set-Cookie");
        QVERIFY(cookie.startsWith("chronel_session="));
        // HttpOnly hides the cookie from the page's scripts, SameSite=Strict keeps it out of
        // requests from other sites, and Path=/ has it sent to every route.
        for (const char *attribute : {"; HttpOnly", "; SameSite=Strict", "; Path=/"}) {
            QVERIFY2(cookie.contains(attribute), cookie.constData());
        }
        // The name and its = take 16 characters, so this is the start of the value, up to 32
        // characters of it. The answer's body must not repeat it, or scripts could read what
        // HttpOnly hides.
        const QByteArray secret = cookie.mid(16, 32);
        QVERIFY2(!paired.body.contains(secret), "the identifier is readable by the page's scripts");
        QCOMPARE(bodyOf(paired).value("role", ""), "plateau");
        QCOMPARE(bodyOf(paired).value("name", ""), "iPad");

        // Once only.
        const RawReply again = call("POST", "/api/v1/pair", ownOrigin, exchange);
        QCOMPARE(again.status, 403);
        QCOMPARE(bodyOf(again).value("error", ""), "code: unknown, already used or expired");
        QVERIFY(again.header("Set-Cookie").isEmpty());

        // Ten minutes.
        const QByteArray late = codeFor("lecture");
        // call() adds a second of its own, so the code is tried one second past its lifetime and
        // not right at the limit.
        _clock.advance(services::PairingCodes::lifetimeMs);
        QCOMPARE(call("POST", "/api/v1/pair", ownOrigin, json("{'code': '") + late + json("'}")).status, 403);
    }

    void guessingCodesIsLimitedPerAddress() {
        // Made before the wrong guesses, so that a code known to be good is at hand for the last
        // try.
        const QByteArray code = codeFor("regie");
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(call("POST", "/api/v1/pair", ownOrigin, json("{'code': 'AAAA-AAAA'}")).status, 403);
        }
        // The eleventh try carries the good code and is still refused, so the limit comes before
        // the code is looked at. The eleven tries are a second apart and span ten seconds, which
        // the limit's window has to cover.
        const RawReply blocked =
            call("POST", "/api/v1/pair", ownOrigin, json("{'code': '") + code + json("'}"));
        QCOMPARE(blocked.status, 429);
        QVERIFY(!blocked.header("Retry-After").isEmpty());
    }

    // Another site's page: a simple POST (no preflight), a request that a preflight would guard,
    // and a WebSocket, each carrying the session's cookie, as a same-site page on another port
    // would send it.
    void otherOriginsAreRefused_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<QByteArray>("body");
        // A browser sends text/plain without asking first, so no preflight stands in the way. This
        // origin differs from the server's own only by its port, which SameSite does not take into
        // account, so the cookie would be sent and the Origin check has to refuse the request.
        QTest::newRow("simple form POST") << QByteArray("POST") << QByteArray("/api/v1/start")
                                          << QByteArray("Origin: http://127.0.0.1:8080\r\n"
                                                        "Content-Type: text/plain\r\n")
                                          << QByteArray("{}");
        QTest::newRow("JSON edit") << QByteArray("PATCH") << QByteArray("/api/v1/timers/A")
                                   << QByteArray("Origin: http://evil.example\r\n")
                                   << QByteArray(json("{'title': 'X'}"));
        // A missing Origin counts as foreign for a session's change: the server cannot tell which
        // page it came from.
        QTest::newRow("no Origin") << QByteArray("DELETE") << QByteArray("/api/v1/timers") << QByteArray()
                                   << QByteArray();
        // Browsers send the word null for pages without an origin of their own, such as a
        // sandboxed frame.
        QTest::newRow("null Origin") << QByteArray("POST") << QByteArray("/api/v1/pairings")
                                     << QByteArray("Origin: null\r\n")
                                     << QByteArray(json("{'role': 'regie'}"));
    }

    void otherOriginsAreRefused() {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, headers);
        QFETCH(QByteArray, body);
        // Régie may do all of these, so the 403 can only come from the origin, as the error text
        // then confirms.
        const QByteArray cookie = pairAs("regie");
        const RawReply reply = call(method, target, cookie + headers, body);
        QCOMPARE(reply.status, 403);
        QCOMPARE(bodyOf(reply).value("error", ""),
                 "origin: a session's changes must come from this server's pages");
        // The status alone would not show that nothing was done: three timers left means that the
        // refused DELETE did not empty the list.
        QCOMPARE(_show.container->roomStateProvider().getSynchronizedState().timers->size(), std::size_t{3});
    }

    void preflightLetsNoOtherOriginIn() {
        const RawReply reply =
            call("OPTIONS", "/api/v1/timers/A",
                 "Origin: http://evil.example\r\nAccess-Control-Request-Method: PATCH\r\n");
        // Without these headers a browser does not go on to send the PATCH. The status is left
        // open, as the browser's decision rests on the headers.
        QVERIFY(reply.header("Access-Control-Allow-Origin").isEmpty());
        QVERIFY(reply.header("Access-Control-Allow-Credentials").isEmpty());
    }

    void pairingFromAnotherOriginIsRefused() {
        // The code is freshly made and good, so the refusal comes from the origin. No cookie may
        // be set, or the other site's page would have opened a session.
        const RawReply reply = call("POST", "/api/v1/pair", "Origin: http://evil.example\r\n",
                                    json("{'code': '") + codeFor("regie") + json("'}"));
        QCOMPARE(reply.status, 403);
        QVERIFY(reply.header("Set-Cookie").isEmpty());
    }

    void webSocketTakesTheSessionWithItsRole_data() {
        QTest::addColumn<QByteArray>("role");
        QTest::addColumn<QString>("origin");
        QTest::addColumn<bool>("authenticated");
        QTest::addColumn<bool>("mayStart");
        // An empty origin stands for the server's own, which BrowserSocket fills in with the port.
        QTest::newRow("régie") << QByteArray("regie") << QString() << true << true;
        QTest::newRow("plateau") << QByteArray("plateau") << QString() << true << false;
        QTest::newRow("lecture") << QByteArray("lecture") << QString() << true << false;
        QTest::newRow("other origin")
            << QByteArray("regie") << QStringLiteral("http://127.0.0.1:8080") << false << false;
    }

    void webSocketTakesTheSessionWithItsRole() {
        QFETCH(QByteArray, role);
        QFETCH(QString, origin);
        QFETCH(bool, authenticated);
        QFETCH(bool, mayStart);
        // pairAs() returns a header line: mid(8) drops "Cookie: " and trimmed() the line end,
        // leaving name=value.
        const QByteArray cookie = pairAs(role).mid(8).trimmed();
        BrowserSocket browser(origin, static_cast<quint16>(_show.server->port()), cookie);
        // The handshake is expected to succeed for the foreign origin too; the refusal comes with
        // the answer to auth.
        QVERIFY(browser.connected());
        // The message holds no token, so only the cookie and Origin of the handshake can let this
        // connection in.
        const std::optional<Json> auth = browser.ask({{"type", "auth"}});
        QVERIFY(auth);
        QCOMPARE(auth->value("ok", false), authenticated);
        const std::optional<Json> start = browser.ask({{"type", "command"}, {"command", "start"}});
        QVERIFY(start);
        // The default is true here, so that a reply without ok fails the rows that expect a
        // refusal.
        QCOMPARE(start->value("ok", true), mayStart);
        // 403 is for a known session whose role falls short. The foreign origin has no session on
        // this connection, and only its refusal is checked, not the status.
        if (authenticated && !mayStart) {
            QCOMPARE(start->value("status", 0), 403);
        }
        // Checked on the show itself, so that a reply saying no while the timer starts would be
        // caught.
        QCOMPARE(_show.container->roomStateProvider().getSynchronizedState().transport.running, mayStart);
    }

    void revokingClosesTheSessionsConnections() {
        const QByteArray cookie = pairAs("regie");
        // A second session, there to show that revoking the first leaves the others alone.
        const QByteArray other = pairAs("lecture");
        BrowserSocket browser(QString(), static_cast<quint16>(_show.server->port()), cookie.mid(8).trimmed());
        QVERIFY(browser.connected());
        QVERIFY(browser.ask({{"type", "auth"}}).value_or(Json()).value("ok", false));
        const Json sessions = bodyOf(call("GET", "/api/v1/sessions", cookie + ownOrigin));
        QCOMPARE(sessions["sessions"].size(), std::size_t{2});
        std::string id;
        // The list is the only source of the id that the DELETE route needs. Each of the two
        // sessions has its own role, so the role is enough to find the right one.
        for (const Json &session : sessions["sessions"]) {
            QCOMPARE(session.value("address", ""), "127.0.0.1");
            if (session.value("role", "") == "regie") {
                id = session.value("id", "");
            }
        }

        // A browser keeps its HTTP connection open between requests.
        QTcpSocket kept;
        kept.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(_show.server->port()));
        QVERIFY(kept.waitForConnected(5000));
        // HTTP/1.1 keeps a connection open unless told otherwise, and no Connection line is sent,
        // so this one is idle but alive when the session is revoked.
        kept.write("GET /api/v1/show HTTP/1.1\r\nHost: 127.0.0.1\r\n" + cookie + "\r\n");
        QByteArray received;
        QVERIFY(testing::waitFor([&] {
            // The answer may come in pieces, so each turn adds what has arrived until the blank
            // line that ends the headers.
            received += kept.readAll();
            return received.contains("\r\n\r\n");
        }));
        QVERIFY2(received.startsWith("HTTP/1.1 200"), received.constData());

        // Revoked with the token, so the request does not depend on the session it ends.
        const RawReply revoked =
            call("DELETE", "/api/v1/sessions/" + QByteArray::fromStdString(id), _show.bearer());
        QCOMPARE(revoked.status, 204);
        QVERIFY(
            testing::waitFor([&] { return browser.socket.state() == QAbstractSocket::UnconnectedState; }));
        // Both the WebSocket and the idle HTTP connection must be closed by the server, as the
        // test closes neither.
        QVERIFY(testing::waitFor([&] { return kept.state() == QAbstractSocket::UnconnectedState; }));
        const RawReply after = call("GET", "/api/v1/show", cookie);
        QCOMPARE(after.status, 401);
        QCOMPARE(bodyOf(after).value("error", ""), "invalid or revoked session");
        QCOMPARE(call("GET", "/api/v1/show", other).status, 200);

        // Régie's session is already gone, so only the one for lecture is left to count.
        QCOMPARE(bodyOf(call("DELETE", "/api/v1/sessions", _show.bearer())).value("revoked", 0), 1);
        QCOMPARE(call("GET", "/api/v1/show", other).status, 401);
    }

    void sessionsOutliveARestart() {
        const QByteArray cookie = pairAs("plateau");
        // Taken down by hand instead of with _show.stop(), which would also clear the preferences.
        // The container goes before start() builds the next, so nothing in memory carries over.
        // start() empties the application data folder and removes the token file, so the sessions
        // file must not be among what it deletes.
        _show.server->stop();
        _show.container.reset();
        // call() follows the new server's port, and the Host and Origin lines name none, so the
        // same header lines still fit.
        QVERIFY(_show.start(_clock, firstPort + 1));
        QCOMPARE(call("GET", "/api/v1/show", cookie).status, 200);
        // 403 shows that the role came back with the session: a lost session would give 401, and a
        // wider role would start the timer.
        QCOMPARE(call("POST", "/api/v1/start", cookie + ownOrigin).status, 403);
    }

    // A note from the stage names its session; the sender is held to its rate; the desk's "seen"
    // is what the sender reads back.
    void talkbackFromTheStage() {
        const QByteArray stage = pairAs("plateau") + ownOrigin;
        const RawReply sent = call("POST", "/api/v1/talkback", stage, json("{'text': 'Speaker prêt'}"));
        QCOMPARE(sent.status, 201);
        const Json note = bodyOf(sent);
        // The sender is the name that pairAs() gave when pairing, as the note itself holds only a
        // text.
        QCOMPARE(note.value("sender", ""), "Tablette");
        QCOMPARE(note.value("acknowledged", true), false);
        const auto &desk = _show.container->talkbackProvider().state();
        QCOMPARE(desk.notes().size(), std::size_t(1));
        QCOMPARE(desk.notes().back().text, std::string("Speaker prêt"));

        // Half a second later: too soon.
        _clock.advance(-500);
        // The clock was put back 500 ms and call() adds 1,000, so this note comes 500 ms after the
        // first.
        const RawReply early = call("POST", "/api/v1/talkback", stage, json("{'text': 'Micro HS'}"));
        QCOMPARE(early.status, 429);
        QCOMPARE(early.header("Retry-After"), QByteArray("2"));
        // Sent one second after an answer that asked for two, yet 400 is expected and not 429.
        QCOMPARE(call("POST", "/api/v1/talkback", stage, json("{'text': ''}")).status, 400);
        QCOMPARE(call("POST", "/api/v1/talkback", stage, json("{'note': 'x'}")).status, 400);

        const QByteArray ack = "/api/v1/talkback/" + QByteArray::number(note.value("id", 0)) + "/ack";
        // The stage may send notes but not mark them as seen, so its own note is refused to it
        // here and only the token's request counts.
        QCOMPARE(call("POST", ack, stage).status, 403);
        QCOMPARE(call("POST", ack, _show.bearer()).status, 200);
        const Json notes = bodyOf(call("GET", "/api/v1/talkback", stage));
        // Still one note: the one sent too soon and the two badly formed ones were not kept.
        QCOMPARE(notes["notes"].size(), std::size_t(1));
        QCOMPARE(notes["notes"][0].value("acknowledged", false), true);
        QVERIFY(notes["presets"][0] == Json("Speaker prêt"));
        QCOMPARE(notes.value("max_chars", 0), 200);
    }
};

// The sockets need an event loop but no display, so a main without a GUI is enough. The class is
// declared in a .cpp file, so its moc output is included below.
QTEST_GUILESS_MAIN(BrowserAccessTest)
#include "tst_browser_access.moc"
