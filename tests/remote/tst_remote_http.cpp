#include "models/clock.h"
#include "models/log_sink.h"
#include "providers/container.h"
#include "providers/remote_control_settings.h"
#include "providers/room_state_provider.h"
#include "providers/server_provider.h"
#include "remote_show.h"
#include "server_test_support.h"
#include "services/remote/auth_rate_limiter.h"
#include "services/remote/remote_token_store.h"
#include "services/server/chronel_server.h"
#include "services/server/state_json.h"
#include "models/schedule/schedule_projection.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTest>

#include <memory>

using namespace chronel;
using chronel::models::Json;
using chronel::providers::Container;
using chronel::testing::DisplayClient;
using chronel::testing::RawReply;

namespace {

constexpr int firstPort = 23400;

QByteArray commandRequest(const QByteArray &name, const QByteArray &body, const QByteArray &headers) {
    return "POST /api/v1/" + name + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers +
           "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QByteArray text(const Json &value) {
    return QByteArray::fromStdString(models::dumpCompact(value));
}

Json bodyOf(const RawReply &reply) {
    return Json::parse(reply.body.toStdString(), nullptr, false);
}

} // namespace

// Remote commands over HTTP and WebSocket, from the socket to the engine's state.
class RemoteHttpTest : public QObject {
    Q_OBJECT

private:
    models::ManualClock _clock;
    std::unique_ptr<Container> _container;
    services::ChronelServer *_server = nullptr;

    providers::RoomStateNotifier &engine() { return _container->roomStateProvider(); }
    quint16 port() const { return static_cast<quint16>(_server->port()); }
    QByteArray token() { return _container->remoteTokenProvider().token().toLatin1(); }
    QByteArray bearer() { return "Authorization: Bearer " + token() + "\r\n"; }
    std::string show() { return testing::describeShow(*engine().state(), _clock.nowMs()); }

    RawReply post(const QByteArray &name, const QByteArray &body = {},
                  std::optional<QByteArray> headers = {}) {
        return testing::exchange(port(), commandRequest(name, body, headers.value_or(bearer())));
    }

    // Whether the answer is the control routes' own: JSON, private, no open cross-origin headers.
    static bool isControlAnswer(const RawReply &reply) {
        return reply.header("Content-Type") == "application/json" &&
               reply.header("Cache-Control") == "no-store" &&
               reply.headerCount("Access-Control-Allow-Origin") == 0 &&
               reply.headerCount("Access-Control-Allow-Credentials") == 0;
    }

    // The error's sentence, checked to be an object with one "error" text.
    static QByteArray errorOf(const RawReply &reply) {
        const Json body = bodyOf(reply);
        if (!body.is_object() || body.size() != 1 || !body.contains("error") || !body["error"].is_string()) {
            return "<not an error body: " + reply.body + ">";
        }
        return QByteArray::fromStdString(body["error"].get<std::string>());
    }

    Json command(DisplayClient &client, Json message) {
        const std::size_t before = client.messages().size();
        client.send(message);
        return lastReply(client, before);
    }

    DisplayClient &controller(DisplayClient &client) {
        [&] {
            if (!client.isConnected()) {
                QVERIFY(client.open(port()));
                QVERIFY(client.waitForMessages(1));
            }
            QCOMPARE(text(command(client, {{"type", "auth"}, {"token", token().toStdString()}})),
                     text(Json{{"type", "reply"}, {"ok", true}}));
        }();
        return client;
    }

    // The reply to the last message sent, skipping the states that the command broadcast.
    static Json lastReply(DisplayClient &client, std::size_t before) {
        testing::waitFor([&] {
            for (std::size_t i = before; i < client.messages().size(); ++i) {
                if (client.messages()[i].value("type", "") == "reply") {
                    return true;
                }
            }
            return false;
        });
        for (std::size_t i = before; i < client.messages().size(); ++i) {
            if (client.messages()[i].value("type", "") == "reply") {
                return client.messages()[i];
            }
        }
        return {};
    }

private slots:
    void initTestCase() {
        QCoreApplication::setOrganizationName(QStringLiteral("Chronel"));
        QCoreApplication::setApplicationName(QStringLiteral("Chronel"));
    }

    // A, B, C of 10 s, 20 s and 30 s with A current and stopped; remote control on.
    void init() {
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
        QFile::remove(services::RemoteTokenStore::defaultPath());
        _container = std::make_unique<Container>(_clock);
        _container->remoteControlSettingsProvider().setHttpEnabled(true);
        _server = &_container->serverProvider().createServer(firstPort);
        QVERIFY(_server->start().ok());
        QVERIFY(engine().replaceAllTimers(testing::threeRemoteTimers()).ok());
    }

    void cleanup() {
        _server = nullptr;
        _container.reset();
        // The switch is a preference: the next test starts from a clean store.
        QSettings(QStringLiteral("Chronel"), QStringLiteral("Chronel")).clear();
    }

    void commands_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("expected"); // the show after it, or the error's sentence
        const QByteArray unchanged = "A stopped 10000 | - green hidden |";

        QTest::newRow("start") << QByteArray("start") << QByteArray() << 200
                               << QByteArray("A running 10000 | - green hidden |");
        QTest::newRow("toggle with {}") << QByteArray("toggle") << QByteArray("{}") << 200
                                        << QByteArray("A running 10000 | - green hidden |");
        QTest::newRow("next") << QByteArray("next") << QByteArray() << 200
                              << QByteArray("B stopped 20000 | - green hidden |");
        QTest::newRow("select by index") << QByteArray("select") << QByteArray(R"({"index": 3})") << 200
                                         << QByteArray("C stopped 30000 | - green hidden |");
        QTest::newRow("select by id") << QByteArray("select") << QByteArray(R"({"id": "B"})") << 200
                                      << QByteArray("B stopped 20000 | - green hidden |");
        QTest::newRow("addtime") << QByteArray("addtime") << QByteArray(R"({"ms": 60000})") << 200
                                 << QByteArray("A stopped 70000 | - green hidden |");
        QTest::newRow("message") << QByteArray("message")
                                 << QByteArray(R"({"text": "Plus que 5 min", "color": "orange"})") << 200
                                 << QByteArray("A stopped 10000 | Plus que 5 min orange shown |");
        QTest::newRow("blackout") << QByteArray("blackout") << QByteArray(R"({"value": true})") << 200
                                  << QByteArray("A stopped 10000 | - green hidden | blackout");
        QTest::newRow("autoadvance toggled") << QByteArray("autoadvance") << QByteArray() << 200
                                             << QByteArray("A stopped 10000 | - green hidden | auto");
        QTest::newRow("go") << QByteArray("go") << QByteArray() << 200
                            << QByteArray("B running 20000 | - green hidden |");

        QTest::newRow("unknown timer id") << QByteArray("select") << QByteArray(R"({"id": "Z"})") << 404
                                          << QByteArray("id: no timer has this id");
        QTest::newRow("index past the end") << QByteArray("select") << QByteArray(R"({"index": 4})") << 404
                                            << QByteArray("index: no timer at this position");
        QTest::newRow("unknown command")
            << QByteArray("launch") << QByteArray() << 400
            << QByteArray("command: unknown command; expected one of start, pause, "
                          "toggle, reset, next, previous, select, addtime, "
                          "subtracttime, message, hidemessage, flash, blackout, "
                          "autoadvance, go, preset");
        QTest::newRow("no command") << QByteArray("") << QByteArray() << 400
                                    << QByteArray("command: unknown command; "
                                                  "expected one of start, "
                                                  "pause, toggle, reset, "
                                                  "next, previous, select, "
                                                  "addtime, subtracttime, "
                                                  "message, hidemessage, "
                                                  "flash, blackout, "
                                                  "autoadvance, go, preset");
        QTest::newRow("wrong type") << QByteArray("addtime") << QByteArray(R"({"ms": "60000"})") << 400
                                    << QByteArray("ms: expected an integer between 1 and 86400000");
        QTest::newRow("huge number") << QByteArray("addtime") << QByteArray(R"({"ms": 1e400})") << 400
                                     << QByteArray("body: expected a JSON object");
        QTest::newRow("past 64 bits")
            << QByteArray("subtracttime") << QByteArray(R"({"ms": 123456789012345678901234})") << 400
            << QByteArray("ms: expected an integer between 1 and 86400000");
        QTest::newRow("missing argument") << QByteArray("message") << QByteArray(R"({"color": "red"})") << 400
                                          << QByteArray("text: expected a text");
        QTest::newRow("non-UTF-8 text") << QByteArray("message") << QByteArray("{\"text\": \"caf\xe9\"}")
                                        << 400 << QByteArray("body: text is not valid UTF-8");
        QTest::newRow("escaped lone surrogate")
            << QByteArray("message") << QByteArray(R"({"text": "\ud800"})") << 400
            << QByteArray("body: expected a JSON object");
        QTest::newRow("not JSON") << QByteArray("addtime") << QByteArray("ms=60000") << 400
                                  << QByteArray("body: expected a JSON object");
        QTest::newRow("an array") << QByteArray("next") << QByteArray("[]") << 400
                                  << QByteArray("body: expected a JSON object");
        QTest::newRow("unknown argument") << QByteArray("start") << QByteArray(R"({"force": true})") << 400
                                          << QByteArray("force: unknown argument for start");
        QTest::newRow("text over 500 characters")
            << QByteArray("message") << QByteArray("{\"text\": \"") + QByteArray(501, 'a') + "\"}" << 400
            << QByteArray("text: expected a text of 1 to 500 characters");
        Q_UNUSED(unchanged);
    }

    void commands() {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QByteArray, expected);
        const models::RoomStatePtr before = engine().state();

        const RawReply reply = post(name, body);
        QVERIFY(reply.complete);
        QCOMPARE(reply.status, status);
        QVERIFY(isControlAnswer(reply));
        if (status == 200) {
            QCOMPARE(QByteArray::fromStdString(show()), expected);
            // The synchronized state, as /api/status would answer it now.
            QCOMPARE(reply.body,
                     QByteArray::fromStdString(services::encodeState(engine().getSynchronizedState())));
        } else {
            QCOMPARE(errorOf(reply), expected);
            QCOMPARE(engine().state(), before);
        }
    }

    void authentication_data() {
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<bool>("regenerate");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("error");
        QTest::newRow("right token") << QByteArray("Authorization: Bearer <token>\r\n") << QByteArray()
                                     << false << 200 << QByteArray();
        QTest::newRow("scheme in lower case") << QByteArray("Authorization: bearer <token>\r\n")
                                              << QByteArray() << false << 200 << QByteArray();
        QTest::newRow("token in the query")
            << QByteArray() << QByteArray("?token=<token>") << false << 200 << QByteArray();
        QTest::newRow("no token") << QByteArray() << QByteArray() << false << 401
                                  << QByteArray("missing token");
        QTest::newRow("wrong token") << QByteArray(
                                            "Authorization: Bearer 00000000000000000000000000000000\r\n")
                                     << QByteArray() << false << 401 << QByteArray("invalid token");
        QTest::newRow("token in capitals") << QByteArray("Authorization: Bearer <TOKEN>\r\n") << QByteArray()
                                           << false << 401 << QByteArray("invalid token");
        QTest::newRow("other scheme") << QByteArray("Authorization: Basic <token>\r\n") << QByteArray()
                                      << false << 401 << QByteArray("invalid token");
        QTest::newRow("empty query token")
            << QByteArray() << QByteArray("?token=") << false << 401 << QByteArray("invalid token");
        QTest::newRow("old token after regeneration")
            << QByteArray("Authorization: Bearer <token>\r\n") << QByteArray() << true << 401
            << QByteArray("invalid token");
        QTest::newRow("old token in the query after regeneration")
            << QByteArray() << QByteArray("?token=<token>") << true << 401 << QByteArray("invalid token");
    }

    void authentication() {
        QFETCH(QByteArray, headers);
        QFETCH(QByteArray, query);
        QFETCH(bool, regenerate);
        QFETCH(int, status);
        QFETCH(QByteArray, error);
        const QByteArray presented = token();
        if (regenerate) {
            _container->remoteTokenProvider().regenerate();
        }
        headers.replace("<token>", presented).replace("<TOKEN>", presented.toUpper());
        query.replace("<token>", presented);
        LogCapture log;

        const RawReply reply = post("start" + query, {}, headers);
        QCOMPARE(reply.status, status);
        QVERIFY(isControlAnswer(reply));
        QCOMPARE(engine().state()->transport.running, status == 200);
        if (status == 401) {
            QCOMPARE(errorOf(reply), error);
            QCOMPARE(reply.header("WWW-Authenticate"), QByteArray("Bearer"));
            QVERIFY(log.contains("⚠️ Télécommande: authentification refusée pour 127.0.0.1"));
        }
        // Neither the token nor the query that may hold it reaches the log.
        for (const std::string &line : log.lines()) {
            QVERIFY2(!QByteArray::fromStdString(line).contains(presented), line.c_str());
            QVERIFY2(!QByteArray::fromStdString(line).contains("token="), line.c_str());
        }
    }

    void switchedOffRefusesEverything() {
        _container->remoteControlSettingsProvider().setHttpEnabled(false);
        const RawReply reply = post("start");
        QCOMPARE(reply.status, 403);
        QVERIFY(isControlAnswer(reply));
        QCOMPARE(errorOf(reply), QByteArray("remote control disabled"));
        QVERIFY(!engine().state()->transport.running);
        // The public state stays public.
        QCOMPARE(testing::request(port(), "GET", "/api/v1/state").status, 200);
    }

    void failedAuthenticationsAreLimited() {
        const QByteArray wrong = "Authorization: Bearer ffffffffffffffffffffffffffffffff\r\n";
        for (int i = 0; i < services::AuthRateLimiter::maxFailures; ++i) {
            QCOMPARE(post("start", {}, wrong).status, 401);
            _clock.advance(1'000);
        }
        // Blocked: even the right token is refused, and the engine never hears of it.
        const RawReply blocked = post("start");
        QCOMPARE(blocked.status, 429);
        QVERIFY(isControlAnswer(blocked));
        QCOMPARE(blocked.header("Retry-After"), QByteArray("60"));
        DisplayClient socket;
        QVERIFY(socket.open(port()));
        QVERIFY(socket.waitForMessages(1));
        QCOMPARE(text(command(socket, {{"type", "auth"}, {"token", token().toStdString()}})),
                 text(Json{{"type", "reply"},
                           {"ok", false},
                           {"status", 429},
                           {"error", "too many failed authentications; try again in a minute"}}));
        QVERIFY(!engine().state()->transport.running);

        _clock.advance(60'000);
        QCOMPARE(post("start").status, 200);
        QVERIFY(engine().state()->transport.running);
    }

    // What any web page the operator opens can send to this machine: no header, no token.
    void requestsWithoutCredentialsLockNobodyOut() {
        for (int i = 0; i < 2 * services::AuthRateLimiter::maxFailures; ++i) {
            QCOMPARE(post("start", {}, QByteArray()).status, 401);
        }
        QCOMPARE(post("start").status, 200);
        QVERIFY(engine().state()->transport.running);
    }

    void commandsArePaced() {
        const int allowed = services::ServerLimits{}.maxRemoteCommandsPerSecond;
        for (int i = 0; i < allowed; ++i) {
            QCOMPARE(post("toggle").status, 200);
        }
        const RawReply refused = post("toggle");
        QCOMPARE(refused.status, 429);
        QCOMPARE(errorOf(refused), QByteArray("too many commands; at most 50 per second"));
        _clock.advance(1'000);
        QCOMPARE(post("toggle").status, 200);
    }

    void bodiesAreBounded_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("error");
        QTest::newRow("4 KiB body") << commandRequest("next", "{}" + QByteArray(4094, ' '), "") << 401
                                    << QByteArray("missing token");
        QTest::newRow("body past 4 KiB") << commandRequest("next", "{}" + QByteArray(4095, ' '), "") << 413
                                         << QByteArray("body: larger than 4096 bytes");
        QTest::newRow("1 MiB announced, nothing sent")
            << QByteArray("POST /api/v1/next HTTP/1.1\r\nHost: localhost\r\nContent-Length: 1048576\r\n\r\n")
            << 413 << QByteArray("body: larger than 4096 bytes");
        QTest::newRow("chunked")
            << QByteArray(
                   "POST /api/v1/next HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\n\r\n"
                   "2\r\n{}\r\n0\r\n\r\n")
            << 411 << QByteArray("body: send it with a Content-Length, not chunked");
        QTest::newRow("chunked and a length")
            << QByteArray(
                   "POST /api/v1/next HTTP/1.1\r\nHost: localhost\r\nContent-Length: 2\r\nTransfer-Encoding: "
                   "chunked\r\n\r\n{}")
            << 411 << QByteArray("body: send it with a Content-Length, not chunked");
    }

    void bodiesAreBounded() {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QFETCH(QByteArray, error);
        const RawReply reply = testing::exchange(port(), request);
        QVERIFY(reply.complete);
        QCOMPARE(reply.status, status);
        QVERIFY(isControlAnswer(reply));
        QCOMPARE(errorOf(reply), error);
        QCOMPARE(engine().state()->currentId.value_or(""), std::string("A"));
        // The server still serves everyone else.
        QCOMPARE(post("next").status, 200);
    }

    void keepAliveCarriesManyCommands() {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), port());
        QVERIFY(socket.waitForConnected(5000));
        socket.write(commandRequest("next", {}, bearer()) +
                     commandRequest("addtime", R"({"ms": 1000})", bearer()) +
                     commandRequest("next", {}, bearer()));
        QByteArray data;
        QVERIFY(testing::waitFor([&] {
            data += socket.readAll();
            return data.count("HTTP/1.1 200 OK") == 3;
        }));
        QCOMPARE(QByteArray::fromStdString(show()), QByteArray("C stopped 30000 | - green hidden |"));
    }

    void stateAndOtherMethods() {
        _clock.advance(5);
        const RawReply state = testing::request(port(), "GET", "/api/v1/state");
        const RawReply status = testing::request(port(), "GET", "/api/status");
        QCOMPARE(state.status, 200);
        // The same state with one member more: where the show stands against its plan.
        Json answered = bodyOf(state);
        const Json schedule = answered.at("schedule");
        answered.erase("schedule");
        QCOMPARE(QByteArray::fromStdString(models::dumpCompact(answered)), status.body);
        for (const QByteArray name : {"Content-Type", "Cache-Control", "Access-Control-Allow-Origin"}) {
            QCOMPARE(state.header(name), status.header(name));
        }
        QCOMPARE(schedule.at("projected_end").get<std::int64_t>(),
                 models::projectSchedule(*engine().state(), _clock.nowMs(), 0).projectedEndMs.value_or(-1));
        QVERIFY(schedule.at("late_by_ms").is_null());
        QVERIFY(schedule.at("time_of_day").is_string());

        // A timer past zero with overtime on: the state says so, and by how much.
        engine().setOvertime(true);
        engine().start();
        _clock.advance(engine().state()->transport.remainingMs + 4'000);
        const Json overtime = bodyOf(testing::request(port(), "GET", "/api/v1/state"));
        QCOMPARE(overtime.at("overtime").get<bool>(), true);
        QCOMPARE(overtime.at("transport").at("overtime_ms").get<std::int64_t>(), 4'000);
        engine().pause();

        const RawReply get = testing::request(port(), "GET", "/api/v1/next", bearer());
        QCOMPARE(get.status, 405);
        QVERIFY(isControlAnswer(get));
        QCOMPARE(get.header("Allow"), QByteArray("POST, OPTIONS"));
        QCOMPARE(engine().state()->currentId.value_or(""), std::string("A"));

        const RawReply preflight = testing::request(port(), "OPTIONS", "/api/v1/next");
        QCOMPARE(preflight.status, 200);
        QCOMPARE(preflight.headerCount("Access-Control-Allow-Origin"), 0);
        QCOMPARE(preflight.header("Allow"), QByteArray("POST, OPTIONS"));
        QCOMPARE(testing::request(port(), "OPTIONS", "/api/v1/state").header("Access-Control-Allow-Origin"),
                 QByteArray("*"));
    }

    void webSocketCommands_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray ok = R"({"type":"reply","ok":true})";
        QTest::newRow("start") << QByteArray(R"({"type": "command", "command": "start"})") << ok
                               << QByteArray("A running 10000 | - green hidden |");
        QTest::newRow("next") << QByteArray(R"({"type": "command", "command": "next"})") << ok
                              << QByteArray("B stopped 20000 | - green hidden |");
        QTest::newRow("select") << QByteArray(R"({"type": "command", "command": "select", "index": 3})") << ok
                                << QByteArray("C stopped 30000 | - green hidden |");
        QTest::newRow("subtracttime")
            << QByteArray(R"({"type": "command", "command": "subtracttime", "ms": 4000})") << ok
            << QByteArray("A stopped 6000 | - green hidden |");
        QTest::newRow("flash")
            << QByteArray(R"({"type": "command", "command": "flash", "text": "Stop", "color": "red"})") << ok
            << QByteArray("A stopped 10000 | Stop red shown flash |");
        QTest::newRow("blackout") << QByteArray(
                                         R"({"type": "command", "command": "blackout", "value": "toggle"})")
                                  << ok << QByteArray("A stopped 10000 | - green hidden | blackout");
        QTest::newRow("unknown timer")
            << QByteArray(R"({"type": "command", "command": "select", "id": "Z"})")
            << QByteArray(R"({"type":"reply","ok":false,"status":404,"error":"id: no timer has this id"})")
            << QByteArray("A stopped 10000 | - green hidden |");
        QTest::newRow("bad argument")
            << QByteArray(R"({"type": "command", "command": "addtime", "ms": -1})")
            << QByteArray(
                   R"({"type":"reply","ok":false,"status":400,"error":"ms: expected an integer between 1 and 86400000"})")
            << QByteArray("A stopped 10000 | - green hidden |");
        QTest::newRow("huge number")
            << QByteArray(R"({"type": "command", "command": "addtime", "ms": 1e300})")
            << QByteArray(
                   R"({"type":"reply","ok":false,"status":400,"error":"ms: expected an integer between 1 and 86400000"})")
            << QByteArray("A stopped 10000 | - green hidden |");
        QTest::newRow("no name") << QByteArray(R"({"type": "command", "ms": 1000})")
                                 << QByteArray("{\"type\":\"reply\",\"ok\":false,\"status\":400,\"error\":"
                                               "\"command: expected the command's name "
                                               "as a text\"}")
                                 << QByteArray("A stopped 10000 | - green hidden |");
        QTest::newRow("unknown argument")
            << QByteArray(R"({"type": "command", "command": "next", "data": {}})")
            << QByteArray(
                   R"({"type":"reply","ok":false,"status":400,"error":"data: unknown argument for next"})")
            << QByteArray("A stopped 10000 | - green hidden |");
    }

    void webSocketCommands() {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, expected);
        DisplayClient client;
        controller(client);
        QCOMPARE(_server->controllerCount(), std::size_t(1));
        const std::size_t before = client.messages().size();
        client.send(QString::fromUtf8(message));
        QCOMPARE(QByteArray::fromStdString(models::dumpCompact(lastReply(client, before))), reply);
        QCOMPARE(QByteArray::fromStdString(show()), expected);
        // A controller still follows the show like a display.
        if (reply.contains("\"ok\":true")) {
            QCOMPARE(client.messages().at(before).value("type", ""), std::string("state"));
        }
    }

    void displaysCannotCommand() {
        DisplayClient display;
        QVERIFY(display.open(port()));
        QVERIFY(display.waitForMessages(1));
        display.send(Json{{"type", "hello"}, {"data", {{"client_id", "v-1"}, {"user_agent", "test"}}}});
        QVERIFY(display.waitForMessages(2));
        QCOMPARE(
            text(command(display, {{"type", "command"}, {"command", "start"}})),
            text(Json{{"type", "reply"},
                      {"ok", false},
                      {"status", 401},
                      {"error", "not authenticated; send {\"type\": \"auth\", \"token\": \"...\"} first"}}));
        QVERIFY(!engine().state()->transport.running);
        QCOMPARE(_server->controllerCount(), std::size_t(0));
        // A failed authentication leaves it a display.
        QCOMPARE(text(command(display, {{"type", "auth"}, {"token", "0123"}})),
                 text(Json{{"type", "reply"}, {"ok", false}, {"status", 401}, {"error", "invalid token"}}));
        QCOMPARE(text(command(display, {{"type", "auth"}, {"token", 5}})),
                 text(Json{{"type", "reply"}, {"ok", false}, {"status", 401}, {"error", "missing token"}}));
        QCOMPARE(command(display, {{"type", "command"}, {"command", "start"}}).value("status", 0), 401);
        QVERIFY(!engine().state()->transport.running);
        // Still a display: it gets the states and keeps its registration.
        QCOMPARE(testing::clientIdsOf(_server->displays()), std::vector<std::string>{"v-1"});
        engine().next();
        QVERIFY(testing::waitFor([&] { return display.messages().back().value("type", "") == "state"; }));
    }

    void controllersLoseTheirRightWithTheToken() {
        DisplayClient client;
        controller(client);
        _container->remoteTokenProvider().regenerate();
        QCOMPARE(command(client, {{"type", "command"}, {"command", "start"}}).value("status", 0), 401);
        QVERIFY(!engine().state()->transport.running);

        controller(client);
        _container->remoteControlSettingsProvider().setHttpEnabled(false);
        QCOMPARE(command(client, {{"type", "command"}, {"command", "start"}}).value("status", 0), 401);
        QCOMPARE(
            text(command(client, {{"type", "auth"}, {"token", token().toStdString()}})),
            text(Json{
                {"type", "reply"}, {"ok", false}, {"status", 403}, {"error", "remote control disabled"}}));
        // Back on, the old authentication does not come back by itself.
        _container->remoteControlSettingsProvider().setHttpEnabled(true);
        QCOMPARE(command(client, {{"type", "command"}, {"command", "start"}}).value("status", 0), 401);
        QVERIFY(!engine().state()->transport.running);
    }
};

QTEST_GUILESS_MAIN(RemoteHttpTest)
#include "tst_remote_http.moc"
