#include "models/clock.h"
#include "models/room_state.h"
#include "services/server/http_request.h"
#include "services/server/remote_control_endpoint.h"
#include "services/server/server_limits.h"
#include "services/server/server_routes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace chronel;
using chronel::services::HttpReply;
using chronel::services::HttpRequest;
using chronel::services::RouteAnswer;
using chronel::services::RouteRequest;

namespace {

// The request read from its head, as the connection hands it over.
HttpRequest parsed(const QByteArray &method, const QByteArray &target, const QByteArray &extraHeaders = {}) {
    const services::ParsedHead head = services::parseRequestHead(
        method + ' ' + target + " HTTP/1.1\r\nHost: x\r\n" + extraHeaders + "\r\n");
    return head.request.value_or(HttpRequest{});
}

const QByteArray handshake = "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                             "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";

enum class Headers { open, privateAnswer };

} // namespace

Q_DECLARE_METATYPE(Headers)

// The routes as a function from a request to its answer: no socket, no listening server.
class ServerRoutesTest : public QObject {
    Q_OBJECT

private:
    models::ManualClock _clock;
    services::StateSource _source = [this] { return models::RoomState::initial(_clock.nowMs()); };
    services::ServerLimits _limits;
    services::RemoteControlEndpoint _remote{_clock, _limits};
    services::ServerRoutes _routes{_source, _clock, _remote, _limits.maxCommandBodyBytes};
    QTemporaryDir _hosted;

    RouteAnswer answer(const HttpRequest &request, std::function<RouteAnswer()> upgrade = {}) {
        return _routes.answer(
            {.http = request, .peer = QHostAddress::LocalHost, .upgrade = std::move(upgrade)});
    }

    static void checkHeaders(const HttpReply &reply, Headers headers) {
        // Browsers refuse credentials beside a wildcard origin: no answer offers them.
        QCOMPARE(reply.header("Access-Control-Allow-Credentials"), QByteArray());
        if (headers == Headers::open) {
            QCOMPARE(reply.header("Access-Control-Allow-Origin"), QByteArray("*"));
        } else {
            QCOMPARE(reply.header("Access-Control-Allow-Origin"), QByteArray());
            QCOMPARE(reply.header("Cache-Control"), QByteArray("no-store"));
        }
    }

private slots:
    void initTestCase() {
        QVERIFY(_hosted.isValid());
        QFile logo(_hosted.filePath(QStringLiteral("logo.png")));
        QVERIFY(logo.open(QIODevice::WriteOnly));
        logo.write("\x89PNG");
        logo.close();
        _routes.build(_hosted.path());
    }

    void answers_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("allow");
        QTest::addColumn<Headers>("headers");

        const QByteArray read = "GET, HEAD, OPTIONS";
        const QByteArray command = "POST, OPTIONS";
        const auto row = [](const char *name, const QByteArray &method, const QByteArray &target, int status,
                            const QByteArray &allow, Headers headers) {
            QTest::newRow(name) << method << target << status << allow << headers;
        };
        row("root redirects", "GET", "/", 301, {}, Headers::open);
        row("viewer", "GET", "/viewer", 200, {}, Headers::open);
        row("viewer head", "HEAD", "/viewer", 200, {}, Headers::open);
        row("status", "GET", "/api/status", 200, {}, Headers::open);
        row("state with schedule", "GET", "/api/v1/state", 200, {}, Headers::open);
        row("diagnostic page", "GET", "/debug-sync", 200, {}, Headers::open);
        row("hosted file", "GET", "/hosted_images/logo.png", 200, {}, Headers::open);
        row("hosted miss", "GET", "/hosted_images/none.png", 404, {}, Headers::open);
        row("hosted post", "POST", "/hosted_images/logo.png", 405, read, Headers::open);
        row("unknown path", "GET", "/nope", 404, {}, Headers::open);
        row("post to viewer", "POST", "/viewer", 404, {}, Headers::open);
        row("delete status", "DELETE", "/api/status", 405, read, Headers::open);
        row("put viewer", "PUT", "/viewer", 405, read, Headers::open);
        row("trace root", "TRACE", "/", 405, read, Headers::open);
        row("delete unknown", "DELETE", "/nowhere", 404, {}, Headers::open);
        row("propfind viewer", "PROPFIND", "/viewer", 501, {}, Headers::open);
        row("propfind hosted file", "PROPFIND", "/hosted_images/logo.png", 501, {}, Headers::open);
        row("made-up method, unknown path", "BREW", "/nope", 501, {}, Headers::open);
        row("made-up method on a command", "BREW", "/api/v1/next", 501, {}, Headers::open);
        row("ws without handshake", "GET", "/ws", 426, {}, Headers::open);
        row("command, remote control off", "POST", "/api/v1/next", 403, {}, Headers::privateAnswer);
        row("command read", "GET", "/api/v1/next", 405, command, Headers::privateAnswer);
        row("command put", "PUT", "/api/v1/next", 405, command, Headers::privateAnswer);
        // Preflights name exactly the methods their route takes.
        row("preflight status", "OPTIONS", "/api/status", 200, read, Headers::open);
        row("preflight viewer", "OPTIONS", "/viewer", 200, read, Headers::open);
        row("preflight hosted", "OPTIONS", "/hosted_images/logo.png", 200, read, Headers::open);
        row("preflight command", "OPTIONS", "/api/v1/next", 200, command, Headers::privateAnswer);
        row("preflight asterisk", "OPTIONS", "*", 200, "GET, HEAD, POST, OPTIONS", Headers::open);
        row("preflight unknown", "OPTIONS", "/no/such/path", 200, {}, Headers::open);
    }

    void answers() {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(int, status);
        QFETCH(QByteArray, allow);
        QFETCH(Headers, headers);

        const RouteAnswer reply = answer(parsed(method, target));
        QVERIFY(reply.has_value());
        QCOMPARE(reply->status, status);
        QCOMPARE(reply->header("Allow"), allow);
        checkHeaders(*reply, headers);
        QVERIFY(!reply->closesConnection);
    }

    // What a preflight offers, the path takes: no method it names is refused with 405.
    void preflightOffersOnlyTakenMethods_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("status") << QByteArray("/api/status");
        QTest::newRow("viewer") << QByteArray("/viewer");
        QTest::newRow("hosted") << QByteArray("/hosted_images/logo.png");
        QTest::newRow("unknown") << QByteArray("/no/such/path");
        QTest::newRow("command") << QByteArray("/api/v1/next");
    }

    void preflightOffersOnlyTakenMethods() {
        QFETCH(QByteArray, target);
        const RouteAnswer preflight = answer(parsed("OPTIONS", target));
        QVERIFY(preflight.has_value());
        QByteArray offered = preflight->header("Access-Control-Allow-Methods");
        if (offered.isEmpty()) {
            offered = preflight->header("Allow"); // a private route offers nothing to other origins
        }
        QVERIFY(!offered.isEmpty());
        for (const QByteArray &method : offered.split(',')) {
            const QByteArray name = method.trimmed();
            if (name == "OPTIONS") {
                continue;
            }
            const RouteAnswer reply = answer(parsed(name, target));
            QVERIFY(reply.has_value());
            QVERIFY2(reply->status != 405, (name + ' ' + target).constData());
        }
        if (target != "/api/v1/next") {
            QCOMPARE(preflight->header("Access-Control-Allow-Headers"),
                     QByteArray("Content-Type, User-Agent, Origin, X-Requested-With"));
            QCOMPARE(preflight->header("Access-Control-Max-Age"), QByteArray("86400"));
        }
    }

    // The handshake hands the connection over through an explicit call; its refusal closes the
    // connection with the route's headers.
    void webSocketUpgrade_data() {
        QTest::addColumn<bool>("canUpgrade");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("status");
        QTest::newRow("taken over") << true << false << 0;
        QTest::newRow("refused at the cap") << true << true << 503;
        QTest::newRow("no connection to hand over") << false << false << 503;
    }

    void webSocketUpgrade() {
        QFETCH(bool, canUpgrade);
        QFETCH(bool, refused);
        QFETCH(int, status);
        int calls = 0;
        std::function<RouteAnswer()> upgrade;
        if (canUpgrade) {
            upgrade = [&]() -> RouteAnswer {
                ++calls;
                if (refused) {
                    HttpReply reply = HttpReply::text(503, "Service Unavailable");
                    reply.closesConnection = true;
                    return reply;
                }
                return std::nullopt;
            };
        }
        const RouteAnswer reply = answer(parsed("GET", "/ws?view=lean", handshake), upgrade);
        QCOMPARE(calls, canUpgrade ? 1 : 0);
        QCOMPARE(reply.has_value(), status != 0);
        if (reply) {
            QCOMPARE(reply->status, status);
            QVERIFY(reply->closesConnection);
            checkHeaders(*reply, Headers::open);
        }
        // Anything short of a handshake never reaches the upgrade.
        calls = 0;
        QCOMPARE(answer(parsed("GET", "/ws", "Upgrade: websocket\r\n"), upgrade)->status, 426);
        QCOMPARE(calls, 0);
    }

    // Refused from the head alone, before any body is read.
    void heads_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<int>("status");
        QTest::newRow("command with a small body")
            << QByteArray("POST") << QByteArray("/api/v1/next") << QByteArray("Content-Length: 10\r\n") << 0;
        QTest::newRow("command body past its cap") << QByteArray("POST") << QByteArray("/api/v1/next")
                                                   << QByteArray("Content-Length: 4097\r\n") << 413;
        QTest::newRow("command body chunked") << QByteArray("POST") << QByteArray("/api/v1/next")
                                              << QByteArray("Transfer-Encoding: chunked\r\n") << 411;
        QTest::newRow("route without a body")
            << QByteArray("POST") << QByteArray("/viewer") << QByteArray("Content-Length: 9999\r\n") << 0;
        QTest::newRow("unknown method with a body")
            << QByteArray("PROPFIND") << QByteArray("/viewer") << QByteArray("Content-Length: 10\r\n") << 501;
    }

    void heads() {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, headers);
        QFETCH(int, status);
        const std::optional<HttpReply> refused = _routes.checkHead(parsed(method, target, headers));
        QCOMPARE(refused.has_value(), status != 0);
        if (refused) {
            QCOMPARE(refused->status, status);
            checkHeaders(*refused, status == 501 ? Headers::open : Headers::privateAnswer);
        }
    }
};

QTEST_GUILESS_MAIN(ServerRoutesTest)
#include "tst_server_routes.moc"
