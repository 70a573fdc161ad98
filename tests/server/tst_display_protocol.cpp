/*
 * Starts a real ChronelServer for each test row, connects display clients to it and checks what
 * comes back over the WebSocket: the first state, the answers to hello, metrics and resync, the
 * close codes, and the lean form that carries only changes. DisplayClient works with whole
 * messages and RawDisplay with frame bytes. The room state is shared: the server reads it through
 * a callback when it needs the whole state, and notifyStateChange gets it as an argument, so a
 * test changes _state first and notifies afterwards. Server time comes from a manual clock that
 * stands still until a test moves it.
 */
#include "models/clock.h"
#include "models/log_sink.h"
#include "models/room_state.h"
#include "server_test_support.h"
#include "services/server/chronel_server.h"
#include "services/server/state_json.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace chronel;
using chronel::models::Json;
using chronel::services::ChronelServer;
using chronel::services::ServerLimits;
using chronel::testing::DisplayClient;
using chronel::testing::RawDisplay;

namespace {

// The port handed to the server's constructor. Clients connect to the port the server reports, not
// to this constant. The second server in withoutStateSourceTheInitialStateIsSent gets a number 500
// higher, because the one started by init is still running.
constexpr int firstPort = 22000;

models::Chronel timer(const std::string &id, const std::string &title, std::int64_t durationMs) {
    return models::Chronel::create({.id = id, .title = title, .durationMs = durationMs});
}

Json helloMessage(const Json &data) {
    return Json{{"type", "hello"}, {"data", data}};
}

// Both sides of a comparison go through the same dump, and QCOMPARE prints the two strings when
// they differ, so a failure shows the JSON itself.
QString text(const Json &value) {
    return QString::fromStdString(models::dumpCompact(value));
}

// The envelope of a whole-state message, without a "seq". Comparing a received message with it
// therefore also checks that no further top-level key is present.
Json stateMessage(const Json &data) {
    return Json{{"type", "state"}, {"data", data}};
}

// A display that completes the handshake and then never reads again.
class StalledDisplay {
public:
    // Writes the upgrade request by hand on a plain socket, because a WebSocket class would go on
    // reading by itself and the server's queue for this display would never grow. Returns false
    // when the connection or the upgrade does not come about.
    bool open(quint16 port) {
        _socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (!testing::waitFor([this] { return _socket.state() == QAbstractSocket::ConnectedState; })) {
            return false;
        }
        _socket.write("GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        QByteArray answer;
        // The answer may arrive in several pieces, so they are added up until the blank line that
        // ends the HTTP headers.
        const bool upgraded = testing::waitFor([&] {
            answer += _socket.readAll();
            return answer.contains("\r\n\r\n");
        });
        // From here on the socket buffers one byte and leaves the rest to the system.
        _socket.setReadBufferSize(1);
        // The first state may already follow the headers in the same read, so only the start of
        // the answer is compared. 101 is the status for switching protocols.
        return upgraded && answer.startsWith("HTTP/1.1 101");
    }

private:
    QTcpSocket _socket;
};

} // namespace

// QTest runs the private slots as tests, takes the rows of a test from the slot of the same name
// ending in _data, and calls init and cleanup around each row. A new server per row means that
// registered ids, message budgets and sequence numbers never carry over from one row to the next.
class DisplayProtocolTest : public QObject {
    Q_OBJECT

private:
    // Moves only by advance and set. init does not put it back, so a test starts at whatever time
    // the previous ones left; expectations must be built from nowMs() or follow a call to set. The
    // clock and the state are declared before the server because members are destroyed in reverse
    // order, and the server uses both while it lives.
    models::ManualClock _clock;
    models::RoomState _state;
    std::unique_ptr<ChronelServer> _server;

    quint16 port() const { return static_cast<quint16>(_server->port()); }

    // The state source is set before start, so no display can connect while it is absent. A failed
    // QVERIFY leaves only this helper, not the test that called it. Default-constructed limits are
    // the server's own defaults; slowDisplayIsDropped passes a smaller one.
    void startServer(ServerLimits limits = {}) {
        _server = std::make_unique<ChronelServer>(firstPort, _clock, limits);
        // Returns _state as it is at the time of the call. A test can therefore change _state
        // after init has started the server and the next display to connect gets the new value,
        // without any notification.
        _server->setGetCurrentState([this] { return _state; });
        QVERIFY(_server->start().ok());
    }

    // The viewer form as the display must receive it (its bytes are checked in tst_state_encoding).
    static Json viewerForm(const models::RoomState &state) {
        // The encoded text is parsed again so that it can be placed in the state envelope and
        // dumped the same way as a received message.
        return models::parseJson(services::encodeViewerState(state));
    }

private slots:
    // Runs once, before the first server is made. Qt classes such as QSettings and QStandardPaths
    // derive their default locations from these two names.
    void initTestCase() {
        QCoreApplication::setOrganizationName(QStringLiteral("Chronel"));
        QCoreApplication::setApplicationName(QStringLiteral("Chronel"));
    }

    void init() {
        _state = models::RoomState::initial(_clock.nowMs());
        startServer();
    }

    // Runs after each row, when the clients local to the test are already destroyed. The server
    // must be gone before the next init starts another one on the same port.
    void cleanup() { _server.reset(); }

    void viewerForm_data() {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("inList");
        QTest::addColumn<bool>("running");

        QTest::newRow("no timers") << false << false << false;
        QTest::newRow("selected, stopped") << true << true << false;
        QTest::newRow("selected, running") << true << true << true;
        // The id "B" is selected but the two timers are not put in the list, so the selection
        // points at a timer the list does not hold. The display must still get a valid first
        // message.
        QTest::newRow("selection no longer listed") << true << false << false;
    }

    void viewerForm() {
        QFETCH(bool, selected);
        QFETCH(bool, inList);
        QFETCH(bool, running);
        if (inList) {
            _state.timers =
                models::makeTimerList({timer("A", "Accueil", 60'000), timer("B", "Keynote", 1'200'000)});
        }
        if (selected) {
            // "B" is the second of the two timers, so taking the first entry instead of the
            // selected one would show up in the comparison.
            _state.currentId = "B";
        }
        // A start time is given only while running; a stopped transport has none. The remaining
        // 900'000 ms are 15 of the 20 minutes of "Keynote", so the value differs from both timers'
        // durations.
        _state.transport = {.running = running,
                            .startedAt = running ? std::optional<std::int64_t>(_clock.nowMs()) : std::nullopt,
                            .remainingMs = 900'000};

        const Json expected = viewerForm(_state);

        // What a fresh connection receives first, before it says anything, and nothing else.
        DisplayClient display;
        QVERIFY(display.open(port()));
        QVERIFY(display.waitForMessages(1));
        // waitForMessages returns as soon as the first message is there. The pause gives an
        // unwanted second one time to arrive before the count is checked.
        QTest::qWait(50);
        QCOMPARE(display.messages().size(), std::size_t(1));
        QCOMPARE(text(display.messages().front()), text(stateMessage(expected)));
    }

    void withoutStateSourceTheInitialStateIsSent() {
        // A second server next to the one from init, the only one here that never gets a state
        // source. It is declared before the display, so the display is destroyed first.
        ChronelServer bare(firstPort + 500, _clock);
        QVERIFY(bare.start().ok());
        DisplayClient display;
        QVERIFY(display.open(static_cast<quint16>(bare.port())));
        QVERIFY(display.waitForMessages(1));
        QCOMPARE(text(display.messages().front()),
                 text(stateMessage(viewerForm(models::RoomState::initial(_clock.nowMs())))));

        // A hello registers but gets no reply without a state source.
        LogCapture log;
        display.send(helloMessage({{"client_id", "v-bare"}}));
        QVERIFY(testing::waitFor([&] { return log.contains("🤝 Viewer enregistré: id=v-bare, ua=n/a"); }));
        QTest::qWait(50);
        QCOMPARE(display.messages().size(), std::size_t(1));
    }

    void hello_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("logLine");
        QTest::addColumn<QString>("registeredId");

        QTest::newRow("id and agent") << R"({"client_id":"v-abc123","user_agent":"Mozilla/5.0"})"
                                      << "🤝 Viewer enregistré: id=v-abc123, ua=Mozilla/5.0"
                                      << "v-abc123";
        QTest::newRow("no agent") << R"({"client_id":"v-1"})"
                                  << "🤝 Viewer enregistré: id=v-1, ua=n/a"
                                  << "v-1";
        QTest::newRow("empty agent") << R"({"client_id":"v-2","user_agent":""})"
                                     << "🤝 Viewer enregistré: id=v-2, ua=n/a"
                                     << "v-2";
        // A numeric id is accepted and registered as its decimal text: 42 in the JSON becomes "42"
        // in the log and in the list of displays.
        QTest::newRow("id as number") << R"({"client_id":42})"
                                      << "🤝 Viewer enregistré: id=42, ua=n/a"
                                      << "42";
        // Rows without a log line and id are those where the hello must have no effect. The test
        // branches on that: no reply, no line in the log, no registration.
        QTest::newRow("empty id") << R"({"client_id":"","user_agent":"x"})" << QString() << QString();
        QTest::newRow("no id") << R"({"user_agent":"x"})" << QString() << QString();
    }

    void hello() {
        QFETCH(QString, data);
        QFETCH(QString, logLine);
        QFETCH(QString, registeredId);
        _state.timers = models::makeTimerList({timer("A", "Accueil", 60'000)});
        _state.currentId = "A";

        DisplayClient display;
        QVERIFY(display.open(port()));
        QVERIFY(display.waitForMessages(1));
        // Capturing begins after the first state has arrived, so lines logged while connecting
        // stay out of the exact comparison of the log further down.
        LogCapture log;
        display.send(QStringLiteral(R"({"type":"hello","data":%1})").arg(data));

        if (registeredId.isEmpty()) {
            QTest::qWait(100);
            QCOMPARE(display.messages().size(), std::size_t(1));
            QVERIFY(log.lines().empty());
            QVERIFY(testing::clientIdsOf(_server->displays()).empty());
            return;
        }
        QVERIFY(display.waitForMessages(2));
        // The reply has the form of every other state message the display is sent.
        QCOMPARE(text(display.messages()[1]), text(stateMessage(viewerForm(_state))));
        // Neither the state nor the clock has moved since the connection, so the reply to the
        // hello must equal the first message exactly.
        QCOMPARE(text(display.messages()[1]), text(display.messages()[0]));
        QVERIFY(display.messages()[1]["data"].contains("running"));
        QVERIFY(display.messages()[1]["data"].contains("timer"));
        // Compares the whole list, so the order counts as well: the registration is logged before
        // the sending of the state, and nothing else is logged at the default scope.
        QCOMPARE(log.lines(),
                 (std::vector<std::string>{logLine.toStdString(),
                                           "📤 État initial envoyé au viewer " + registeredId.toStdString()}));
        QCOMPARE(testing::clientIdsOf(_server->displays()),
                 std::vector<std::string>{registeredId.toStdString()});

        // The registration lives as long as the connection. Once the server has noticed the close,
        // the id must be gone without any farewell message from the display.
        display.socket().close();
        QVERIFY(testing::waitFor([&] { return _server->connectionCount() == 0; }));
        QVERIFY(testing::clientIdsOf(_server->displays()).empty());
    }

    // A display's id and agent reach the log with their control characters written out, so a client
    // cannot drive the operator's terminal or split a log line.
    void clientTextIsEscapedInTheLog() {
        DisplayClient display;
        QVERIFY(display.open(port()));
        QVERIFY(display.waitForMessages(1));
        LogCapture log(LogCapture::Scope::everything);
        // The literals are split because a hex escape takes in every hex digit that follows:
        // "\x9b31m" would be read as one escape \x9b31, and "\x7fb" as \x7fb. The NUL is added as
        // a one-character std::string because a literal converted to std::string ends at its first
        // NUL.
        display.send(helloMessage({{"client_id", "v\x1b[2J" + std::string(1, '\0') + "x\x7f"},
                                   {"user_agent", "a\xc2\x9b"
                                                  "31m\x7f"
                                                  "b"}}));
        QVERIFY(testing::waitFor([&] { return log.containsPrefix("🤝 Viewer enregistré"); }));
        QCOMPARE(log.lines().front(),
                 std::string("🤝 Viewer enregistré: id=v\\x1b[2J\\x00x\\x7f, ua=a\\u009b31m b"));
        // Covers the detail lines too, since the capture takes everything. The cast matters where
        // char is signed: the UTF-8 bytes of the emoji and accents would be negative there and
        // count as below 0x20. A line break is below 0x20 as well, so it would also fail here.
        for (const std::string &line : log.lines()) {
            QVERIFY2(std::none_of(line.begin(), line.end(),
                                  [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }),
                     line.c_str());
        }
    }

    void badMessagesKeepTheConnection_data() {
        QTest::addColumn<QString>("text");
        // Each row is a proper JSON object with one field of the wrong type. Such messages are
        // dropped and the connection stays, unlike the rows of junkClosesTheConnection, which are
        // no JSON object at all.
        QTest::newRow("type not text") << R"({"type":5,"data":{}})";
        QTest::newRow("data not an object") << R"({"type":"hello","data":"v-1"})";
        QTest::newRow("remaining as text")
            << R"({"type":"metrics","data":{"client_id":"v-1","estimated_remaining_ms":"12","local_time":1}})";
        QTest::newRow("local time as text")
            << R"({"type":"metrics","data":{"client_id":"v-1","estimated_remaining_ms":12,"local_time":"now"}})";
    }

    // A bad message is a line of detail: a display repeating it fills no log shown by default.
    void badMessagesKeepTheConnection() {
        QFETCH(QString, text);
        DisplayClient display;
        QVERIFY(display.open(port()));
        QVERIFY(display.waitForMessages(1));
        const auto sendBad = [&] { display.send(text); };
        {
            // The inner block ends this capture before the one at the default scope is made. Here
            // the detail line must appear, and exactly once for one message.
            LogCapture log(LogCapture::Scope::everything);
            sendBad();
            QVERIFY(
                testing::waitFor([&] { return log.containsPrefix("Erreur parsing message WebSocket: "); }));
            QCOMPARE(log.lines().size(), std::size_t(1));
        }
        // The two metrics rows carry a usable client_id next to the wrong field. It must not be
        // registered: a message is taken as a whole or not at all.
        QVERIFY(testing::clientIdsOf(_server->displays()).empty());

        _server->notifyStateChange(_state);
        QVERIFY(display.waitForMessages(2));
        QVERIFY(display.isConnected());

        LogCapture shown;
        for (int i = 0; i < 20; ++i) {
            sendBad();
        }
        // The hello comes after the bad messages, so they were all read when its lines are there.
        display.send(helloMessage({{"client_id", "v-after"}}));
        const std::vector<std::string> helloLines{"🤝 Viewer enregistré: id=v-after, ua=n/a",
                                                  "📤 État initial envoyé au viewer v-after"};
        // Once as many lines as the hello writes are there, the full comparison shows that none of
        // the twenty bad messages before it added a line. The hello being handled also shows that
        // the connection outlived them.
        QVERIFY(testing::waitFor([&] { return shown.lines().size() >= helloLines.size(); }));
        QCOMPARE(shown.lines(), helloLines);
    }

    void junkClosesTheConnection_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("not JSON") << "hello?";
        QTest::newRow("not an object") << "[1,2,3]";
        QTest::newRow("binary frame") << QString();
    }

    // A message that is no JSON object is a line of detail; a few of them close the connection.
    void junkClosesTheConnection() {
        QFETCH(QString, text);
        DisplayClient display;
        QVERIFY(display.open(port()));
        QVERIFY(display.waitForMessages(1));
        // The binary row has no text, and sendJunk then sends two bytes as a binary frame. That
        // goes through the socket itself, because DisplayClient::send is used for text.
        const auto sendJunk = [&] {
            if (text.isEmpty()) {
                display.socket().sendBinaryMessage("\x01\x02");
            } else {
                display.send(text);
            }
        };
        {
            LogCapture log(LogCapture::Scope::everything);
            sendJunk();
            QVERIFY(
                testing::waitFor([&] { return log.containsPrefix("Erreur parsing message WebSocket: "); }));
            QCOMPARE(log.lines().size(), std::size_t(1));
        }
        // One junk message was sent above, so counting from 2 up to but not including the limit
        // brings the total to one below it. With a limit of 5 the loop would send the second,
        // third and fourth, and the sendJunk after the hello would be the fifth, which closes the
        // connection.
        const int allowed = ServerLimits{}.maxInvalidDisplayMessages;
        for (int i = 2; i < allowed; ++i) {
            sendJunk();
        }
        // Messages are handled in order, so the reply to this hello shows that the junk before it
        // was read and tolerated.
        display.send(helloMessage({{"client_id", "v-1"}}));
        QVERIFY(display.waitForMessages(2));
        QVERIFY(display.isConnected());

        sendJunk();
        // What follows in the same read is left unread.
        for (int i = 0; i < 1000; ++i) {
            sendJunk();
        }
        QVERIFY(display.waitForDisconnect());
        QCOMPARE(display.socket().closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
        QVERIFY(testing::waitFor([&] { return _server->connectionCount() == 0; }));
    }

    // Past its budget of messages a display is closed, however harmless each message is.
    void floodOfMessagesClosesTheConnection() {
        DisplayClient display;
        QVERIFY(display.open(port()));
        QVERIFY(display.waitForMessages(1));
        // A display that did not ask for the lean form gets no answer to metrics, so the message
        // count stays at 1 until the hello is answered.
        const Json metrics{{"type", "metrics"},
                           {"data", {{"client_id", "v-1"}, {"estimated_remaining_ms", 0}}}};
        // The clock does not move in this test, so all messages fall into one window. The loop
        // sends one message less than the budget and the hello uses up the last place: with a
        // budget of 100 that is 99 metrics and the hello, and the metrics after it are the 101st
        // message.
        const int budget = ServerLimits{}.maxDisplayMessagesPerWindow;
        for (int i = 1; i < budget; ++i) {
            display.send(metrics);
        }
        // The last message the budget allows is still answered.
        display.send(helloMessage({{"client_id", "v-1"}}));
        QVERIFY(display.waitForMessages(2));
        QVERIFY(display.isConnected());

        display.send(metrics);
        QVERIFY(display.waitForDisconnect());
        QCOMPARE(display.socket().closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    }

    // The page: a hello, metrics every second, a resync now and then, for minutes on end.
    void wellBehavedDisplayStaysConnected() {
        DisplayClient lean;
        QVERIFY(lean.open(port(), "/ws?view=lean"));
        QVERIFY(lean.waitForMessages(1));
        lean.send(helloMessage({{"client_id", "v-page"}, {"user_agent", "page"}}));
        // Counts the answers due so far, starting with the first state. Each metrics message adds
        // one and each resync one more: resyncs go out at seconds 5, 35, 65, 95, 125 and 155, so
        // it ends at 1 + 180 + 6 = 187.
        std::size_t expected = 1;
        for (int second = 0; second < 180; ++second) {
            if (second % 30 == 5) {
                lean.send(Json{{"type", "resync"}, {"data", Json::object()}});
                ++expected;
            }
            lean.send(
                Json{{"type", "metrics"},
                     {"data", {{"client_id", "v-page"}, {"estimated_remaining_ms", 0}, {"t0", second}}}});
            ++expected;
            // Waiting for the answers keeps the server reading along with the sender before the
            // clock jumps by a second. Without it, messages meant for many seconds could be read
            // at one clock time and use up the budget of a single window.
            QVERIFY(lean.waitForMessages(expected));
            _clock.advance(1000);
        }
        QVERIFY(lean.isConnected());
        QCOMPARE(testing::clientIdsOf(_server->displays()), std::vector<std::string>{"v-page"});
    }

    void wholeStateAskedAgainAndAgain_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("type");
        QTest::newRow("resync of a lean display") << QByteArray("/ws?view=lean") << "resync";
        QTest::newRow("hello of a display") << QByteArray("/ws") << "hello";
    }

    // Asked many times within a second, the whole state goes out once; asked again within it, once
    // more when the second is up.
    void wholeStateAskedAgainAndAgain() {
        QFETCH(QByteArray, path);
        QFETCH(QString, type);
        DisplayClient display;
        QVERIFY(display.open(port(), path));
        QVERIFY(display.waitForMessages(1));
        // Counts only whole states, so that messages of other types cannot disturb the figures.
        const auto states = [&] {
            return std::count_if(display.messages().begin(), display.messages().end(),
                                 [](const Json &message) { return message["type"] == "state"; });
        };
        LogCapture log;
        const Json request{{"type", type.toStdString()}, {"data", {{"client_id", "v-1"}}}};
        for (int i = 0; i < 30; ++i) {
            display.send(request);
        }
        // The first state came with the connection, the second answers the first of the thirty
        // requests. The others are held back together as one pending answer. It stays pending
        // through the real 100 ms below, because the waiting time is measured on the manual clock.
        QVERIFY(testing::waitFor([&] { return states() == 2; }));
        QTest::qWait(100);
        QCOMPARE(states(), 2);
        QVERIFY(display.isConnected());
        // Nor does each hello take a line of the log.
        QCOMPARE(static_cast<int>(std::count_if(
                     log.lines().begin(), log.lines().end(),
                     [](const std::string &line) { return line.starts_with("🤝 Viewer enregistré"); })),
                 type == "hello" ? 1 : 0);

        // One second on the manual clock releases the pending answer. The count stops at three, so
        // the 29 requests held back produced one state between them, not one each.
        _clock.advance(1000);
        QVERIFY(testing::waitFor([&] { return states() == 3; }));
        QTest::qWait(100);
        QCOMPARE(states(), 3);
    }

    void ignoredMessages_data() {
        QTest::addColumn<QString>("text");
        // These messages have nothing the server can act on, and they must pass without a reply or
        // a line at the default log scope.
        QTest::newRow("unknown type") << R"({"type":"reload","data":{"client_id":"v-1"}})";
        QTest::newRow("no type") << R"({"data":{"client_id":"v-1"}})";
        QTest::newRow("hello without data") << R"({"type":"hello"})";
        QTest::newRow("metrics without data") << R"({"type":"metrics","data":null})";
        QTest::newRow("metrics without estimate") << R"({"type":"metrics","data":{"client_id":"v-1"}})";
    }

    void ignoredMessages() {
        QFETCH(QString, text);
        DisplayClient display;
        QVERIFY(display.open(port()));
        QVERIFY(display.waitForMessages(1));
        LogCapture log;
        display.send(text);
        // A later hello is handled, so the ignored message was processed before it.
        display.send(helloMessage({{"client_id", "v-later"}}));
        QVERIFY(display.waitForMessages(2));
        // The first line captured belongs to the later hello, so the ignored message before it
        // wrote none.
        QCOMPARE(log.lines().front(), std::string("🤝 Viewer enregistré: id=v-later, ua=n/a"));
        QCOMPARE(testing::clientIdsOf(_server->displays()), std::vector<std::string>{"v-later"});
    }

    void metricsRegisterTheConnection() {
        DisplayClient display;
        QVERIFY(display.open(port()));
        QVERIFY(display.waitForMessages(1));
        // The estimate 1.5e300 is far beyond the 64-bit integer range, which ends near 9.2e18, yet
        // the message must still register the display. The second message leaves out local_time
        // and has another id.
        display.send(
            Json{{"type", "metrics"},
                 {"data", {{"client_id", "v-m"}, {"estimated_remaining_ms", 1.5e300}, {"local_time", 1.0}}}});
        // Nothing is sent back to metrics.
        display.send(
            Json{{"type", "metrics"}, {"data", {{"client_id", "v-other"}, {"estimated_remaining_ms", 10}}}});
        QVERIFY(testing::waitFor([&] { return !testing::clientIdsOf(_server->displays()).empty(); }));
        QTest::qWait(50);
        // The first id stays although the second metrics message named another one. Only a hello
        // replaces an id, as helloWithANewIdReplacesTheOld shows.
        QCOMPARE(testing::clientIdsOf(_server->displays()), std::vector<std::string>{"v-m"});
        QCOMPARE(display.messages().size(), std::size_t(1));

        display.socket().close();
        QVERIFY(testing::waitFor([&] { return _server->connectionCount() == 0; }));
        QVERIFY(testing::clientIdsOf(_server->displays()).empty());
    }

    void helloWithANewIdReplacesTheOld() {
        DisplayClient display;
        QVERIFY(display.open(port()));
        display.send(helloMessage({{"client_id", "v-first"}}));
        display.send(helloMessage({{"client_id", "v-second"}}));
        // Two messages are the first state and the reply to the first hello. The reply to the
        // second may be held back, as the clock stands still and whole states go out at most once
        // a second, so the new id is looked up on the server instead.
        QVERIFY(display.waitForMessages(2));
        QVERIFY(testing::waitFor([&] {
            return testing::clientIdsOf(_server->displays()) == std::vector<std::string>{"v-second"};
        }));
    }

    void closedDisplaysAreNotSentTo() {
        DisplayClient staying;
        DisplayClient leaving;
        QVERIFY(staying.open(port()));
        QVERIFY(leaving.open(port()));
        QVERIFY(staying.waitForMessages(1) && leaving.waitForMessages(1));
        QCOMPARE(_server->hub().size(), std::size_t(2));

        // abort drops the connection without a WebSocket close, so the server has to notice the
        // loss from the socket. Both the connection count and the hub must let go of the display.
        leaving.socket().abort();
        QVERIFY(testing::waitFor([&] { return _server->connectionCount() == 1; }));
        QCOMPARE(_server->hub().size(), std::size_t(1));

        _state.blackout = true;
        _server->notifyStateChange(_state);
        QVERIFY(staying.waitForMessages(2));
        QCOMPARE(text(staying.messages()[1]), text(stateMessage(viewerForm(_state))));
        QCOMPARE(leaving.messages().size(), std::size_t(1));
    }

    void oversizedMessageClosesOnlyItsConnection_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("frameSize");
        QTest::addColumn<bool>("closed");
        // Each "x" is one byte in UTF-8, so the size in characters is the size in bytes: 65536
        // passes and 65537 closes. The accepted message is still no JSON, which is why the test
        // waits for a parse error line in that row.
        QTest::newRow("64 KiB") << 64 * 1024 << 512 * 1024 << false;
        QTest::newRow("one byte more") << 64 * 1024 + 1 << 512 * 1024 << true;
        // No single frame is over the limit; the sum is. Four frames of 16 KiB make exactly 64
        // KiB, and the fifth goes past it, so the limit must hold for the joined message and not
        // just for each frame.
        QTest::newRow("in small frames") << 80 * 1024 << 16 * 1024 << true;
        QTest::newRow("one megabyte") << 1024 * 1024 << 512 * 1024 << true;
    }

    void oversizedMessageClosesOnlyItsConnection() {
        QFETCH(int, size);
        QFETCH(int, frameSize);
        QFETCH(bool, closed);
        DisplayClient other;
        DisplayClient sender;
        QVERIFY(other.open(port()));
        QVERIFY(sender.open(port()));
        QVERIFY(other.waitForMessages(1) && sender.waitForMessages(1));

        LogCapture log(LogCapture::Scope::everything);
        sender.socket().setOutgoingFrameSize(static_cast<quint64>(frameSize));
        sender.send(QString(size, QLatin1Char('x')));
        if (closed) {
            QVERIFY(sender.waitForDisconnect());
        } else {
            QVERIFY(
                testing::waitFor([&] { return log.containsPrefix("Erreur parsing message WebSocket: "); }));
            QVERIFY(sender.isConnected());
        }
        QVERIFY(testing::waitFor([&] { return _server->connectionCount() == (closed ? 1u : 2u); }));
        _server->notifyStateChange(_state);
        QVERIFY(other.waitForMessages(2));
        QVERIFY(other.isConnected());
    }

    void slowDisplayIsDropped() {
        // The server from init goes first, so that the new one is not built for a port the old one
        // still holds. The limit of 256 * 1024 is the 262144 in the log line checked below.
        _server.reset();
        startServer({.maxPendingBytesPerDisplay = 256 * 1024});
        // A state of some 100 KB, so the stalled display's buffers fill after a few broadcasts.
        std::vector<models::Chronel> timers;
        for (int i = 0; i < 50; ++i) {
            timers.push_back(timer(std::to_string(i), std::string(2000, 'n'), 60'000));
        }
        _state.timers = models::makeTimerList(std::move(timers));
        StalledDisplay stalled;
        QVERIFY(stalled.open(port()));
        DisplayClient healthy;
        QVERIFY(healthy.open(port()));
        QVERIFY(healthy.waitForMessages(1));
        QVERIFY(testing::waitFor([&] { return _server->hub().size() == 2; }));

        LogCapture log;
        int sent = 0;
        // Runs until the hub drops the stalled display; the cap of 400 ends the loop if that never
        // happens. Waiting for the healthy display in each round keeps its own queue short, so
        // that only the stalled one can go over the limit. The changing utcNow marks each state
        // with its round.
        while (_server->hub().size() == 2 && sent < 400) {
            _state.utcNow = ++sent;
            _server->notifyStateChange(_state);
            QVERIFY(healthy.waitForMessages(1 + static_cast<std::size_t>(sent)));
        }
        QCOMPARE(_server->hub().size(), std::size_t(1));
        QVERIFY(log.contains("⚠️ Viewer déconnecté: plus de 262144 octets en attente d'envoi"));
        QVERIFY(testing::waitFor([&] { return _server->connectionCount() == 1; }));

        // The same state is sent once more after the drop. The healthy display gets it although
        // nothing changed, which makes 1 + sent + 1 messages, the last one still carrying the
        // final round's number.
        _server->notifyStateChange(_state);
        QVERIFY(healthy.waitForMessages(2 + static_cast<std::size_t>(sent)));
        QCOMPARE(healthy.messages().back()["data"]["utc_now"].get<int>(), sent);
    }

    // Frames no display may send close its connection with the matching code; the others go on.
    void framesOutsideTheProtocol_data() {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("code");
        // The first byte holds the final-frame bit (0x80), three reserved bits and the opcode in
        // the low four. 0x81 is a complete text frame, 0xC1 the same with a reserved bit, 0x80 a
        // continuation with nothing to continue, 0x83 an undefined opcode and 0x09 a ping without
        // the final bit. Frames from a client must be masked, hence the row that is not.
        const auto frame = [](int first, const QByteArray &payload, bool masked = true) {
            return RawDisplay::frame(static_cast<quint8>(first), payload, masked);
        };
        QTest::newRow("unmasked") << frame(0x81, "{}", false) << 1002;
        QTest::newRow("reserved bit") << frame(0xC1, "{}") << 1002;
        QTest::newRow("continuation first") << frame(0x80, "{}") << 1002;
        QTest::newRow("unknown opcode") << frame(0x83, "{}") << 1002;
        QTest::newRow("fragmented ping") << frame(0x09, "p") << 1002;
        QTest::newRow("invalid UTF-8") << frame(0x81, "\"\xff\xfe\"") << 1007;
        // 127, then a 64-bit length whose most significant bit is set.
        QTest::newRow("64-bit length, top bit") << QByteArray("\x81\xff\x80\0\0\0\0\0\0\0", 10) << 1002;
        // A close is answered with the display's code when an endpoint may send it.
        QTest::newRow("close 1000") << frame(0x88, "\x03\xe8") << 1000;
        // The close code is the payload's first two bytes, high byte first: 0x0fa0 is 4000 and
        // 0x03e8 is 1000. The reason stands in its own literal because the "b" of "bye" is a hex
        // digit and would be drawn into the escape.
        QTest::newRow("close 4000 with a reason") << frame(0x88, "\x0f\xa0"
                                                                 "bye")
                                                  << 4000;
        QTest::newRow("close without a code") << frame(0x88, "") << 1000;
        QTest::newRow("close of one byte") << frame(0x88, "\x03") << 1002;
        // 1005, 1006 and 1015 are reserved for local use and may not be sent in a frame. The rows
        // after them lie outside the usable ranges. All of them are answered with 1002 instead of
        // being echoed.
        QTest::newRow("close 1005") << frame(0x88, "\x03\xed") << 1002;
        QTest::newRow("close 1006") << frame(0x88, "\x03\xee") << 1002;
        QTest::newRow("close 1015") << frame(0x88, "\x03\xf7") << 1002;
        QTest::newRow("close 999") << frame(0x88, "\x03\xe7") << 1002;
        QTest::newRow("close 2999") << frame(0x88, "\x0b\xb7") << 1002;
        QTest::newRow("close 5000") << frame(0x88, "\x13\x88") << 1002;
        QTest::newRow("close reason not UTF-8") << frame(0x88, "\x03\xe8\xff") << 1007;
    }

    void framesOutsideTheProtocol() {
        QFETCH(QByteArray, frame);
        QFETCH(int, code);
        DisplayClient other;
        QVERIFY(other.open(port()));
        RawDisplay raw;
        QVERIFY(raw.open(port()));
        // Both connections must be counted before the frame goes out, otherwise the later wait for
        // a count of 1 could be met before the raw display was even accepted.
        QVERIFY(testing::waitFor([&] { return _server->connectionCount() == 2; }));

        raw.sendRaw(frame);
        QVERIFY(raw.waitForEnd());
        // The received bytes may also hold messages sent before the close, so only the end is
        // compared: the close frame must be the last thing the server sends.
        QVERIFY2(raw.received().endsWith(testing::serverCloseFrame(code)),
                 raw.received().right(8).toHex().constData());
        QVERIFY(testing::waitFor([&] { return _server->connectionCount() == 1; }));
        _server->notifyStateChange(_state);
        QVERIFY(other.waitForMessages(2));
    }

    // The display page asks for the lean form: the whole state once, then only what changed,
    // numbered; a change costs the same bytes whatever the length of the running order.
    void leanDisplayGetsOnlyChanges() {
        std::vector<models::Chronel> timers;
        for (int i = 0; i < 200; ++i) {
            timers.push_back(timer("t" + std::to_string(i), "Session " + std::to_string(i), 600000));
        }
        _state = _state.copyWith({.currentId = "t10", .timers = models::makeTimerList(std::move(timers))});
        DisplayClient lean;
        DisplayClient whole;
        QVERIFY(lean.open(port(), "/ws?view=lean"));
        QVERIFY(whole.open(port()));
        QVERIFY(lean.waitForMessages(1) && whole.waitForMessages(1));
        QVERIFY(lean.messages()[0]["type"] == "state");
        QVERIFY(lean.messages()[0]["seq"] == 0);
        QVERIFY(!lean.messages()[0]["data"].contains("timers"));
        QVERIFY(lean.messages()[0]["data"]["current"]["title"] == "Session 10");
        QVERIFY(!whole.messages()[0].contains("seq"));

        const auto change = [&](const models::RoomState &next) {
            _state = next;
            _server->notifyStateChange(_state);
        };
        // Started, then the same run taken again three seconds later, then a message.
        change(_state.copyWith(
            {.transport = models::TransportState{.running = true, .startedAt = 5000, .remainingMs = 600000},
             .utcNow = 5000}));
        // Both transports describe the same run: 5000 + 600000 and 8000 + 597000 both end at
        // 605000. A lean display has nothing to learn from it and gets no message, while the
        // whole-state display does. That is why four messages are awaited from one and three from
        // the other.
        change(_state.copyWith(
            {.transport = models::TransportState{.running = true, .startedAt = 8000, .remainingMs = 597000},
             .utcNow = 8000}));
        change(_state.copyWith(
            {.message = models::SpeakerMessage{.text = "Plus que 5 minutes", .visible = true}}));
        QVERIFY(whole.waitForMessages(4));
        QVERIFY(lean.waitForMessages(3));
        const Json &started = lean.messages()[1];
        const Json &message = lean.messages()[2];
        QVERIFY(started["type"] == "changes");
        QVERIFY(started["seq"] == 1);
        QVERIFY(started["data"]["running"] == true);
        QVERIFY(started["data"]["started_at"] == 5000);
        QVERIFY(message["seq"] == 2);
        // Only the message field is in there, so a field that did not change is not repeated.
        QCOMPARE(message["data"].size(), std::size_t(1));
        QVERIFY(message["data"]["message"]["text"] == "Plus que 5 minutes");
        for (const Json &sent : {started, message}) {
            QVERIFY2(models::dumpCompact(sent).size() <= 512, models::dumpCompact(sent).c_str());
        }
        QVERIFY(models::dumpCompact(whole.messages()[3]).size() > 20000);

        // Another timer selected: the current and next timers come whole, the order does not.
        change(_state.copyWith({.currentId = "t11"}));
        QVERIFY(lean.waitForMessages(4));
        QVERIFY(lean.messages()[3]["data"]["current"]["title"] == "Session 11");
        QVERIFY(lean.messages()[3]["data"]["next"]["title"] == "Session 12");
        QVERIFY(!lean.messages()[3]["data"].contains("timers"));

        // A display that missed one asks again and gets the whole state, numbered as the last.
        lean.send(Json{{"type", "resync"}});
        QVERIFY(lean.waitForMessages(5));
        QVERIFY(lean.messages()[4]["type"] == "state");
        // The answer to a resync takes no new number; it repeats that of the last change sent. The
        // display can then go on with the next number as if it had missed nothing.
        QVERIFY(lean.messages()[4]["seq"] == 3);
        QVERIFY(lean.messages()[4]["data"]["current_id"] == "t11");
        // Whole-state clients never get the lean messages nor answer a resync.
        whole.send(Json{{"type", "resync"}});
        QTest::qWait(100);
        // The first state and the four changes. The whole-state display's resync added nothing.
        QCOMPARE(whole.messages().size(), std::size_t(5));
    }

    // A display that connects late, or asks again, gets the view the others hold and nothing of
    // the running order: a reconnection over a weak network costs what a change costs, and the
    // late display then shows what one that followed every change shows.
    void aLateDisplayHoldsWhatAFollowerHolds() {
        std::vector<models::Chronel> timers;
        for (int i = 0; i < 10'000; ++i) {
            timers.push_back(models::Chronel::create({.id = "t" + std::to_string(i),
                                                      .title = "Session " + std::to_string(i),
                                                      .speaker = "Intervenant " + std::to_string(i),
                                                      .durationMs = 600'000,
                                                      .notes = "Micro HF 2, retour plateau"}));
        }
        _state = _state.copyWith({.currentId = "t10", .timers = models::makeTimerList(std::move(timers))});
        DisplayClient follower;
        QVERIFY(follower.open(port(), "/ws?view=lean"));
        QVERIFY(follower.waitForMessages(1));
        const auto change = [&](const models::RoomState &next) {
            _state = next;
            _server->notifyStateChange(_state);
        };
        change(_state.copyWith(
            {.transport = models::TransportState{.running = true, .startedAt = 5000, .remainingMs = 600'000},
             .utcNow = 5000}));
        change(_state.copyWith({.message = models::SpeakerMessage{.text = "Plus que 5 minutes",
                                                                  .color = models::MessageColor::orange,
                                                                  .visible = true}}));
        change(_state.copyWith({.currentId = "t11"}));
        // Set on _state directly and passed on by the copyWith that follows, so it reaches the
        // displays together with that change. 14 * 60 is 840 minutes.
        _state.plannedStartMinutes = 14 * 60;
        change(_state.copyWith({.overtime = true,
                                .customization = models::ViewerCustomization{.showCurrentTime = true},
                                .timecode = models::TimeCodeSignal{.tc = "01:00:00:00",
                                                                   .fps = models::FrameRate::fps25,
                                                                   .timestamp = 9000},
                                .utcNow = 9000}));
        change(_state.copyWith({.blackout = true, .utcNow = 9500}));
        // The source sends no more frames: the displays are told it stopped.
        QVERIFY(testing::waitFor([&] {
            // Seven messages: the first state, the five changes above and the timecode stop, which
            // the server sends by itself. The late display must connect after that, or it could be
            // compared with a follower that still lacks the stop.
            return follower.messages().size() == 7 &&
                   follower.messages().back()["data"]["timecode"].value("stopped", false);
        }));

        DisplayClient late;
        QVERIFY(late.open(port(), "/ws?view=lean"));
        QVERIFY(late.waitForMessages(1));
        const Json &first = late.messages()[0];
        const std::size_t bytes = models::dumpCompact(first).size();
        QVERIFY2(bytes <= 2048, std::to_string(bytes).c_str());
        QVERIFY(first["seq"] == follower.messages().back()["seq"]);

        // Rebuilds what a following display holds: update replaces whole top-level fields with
        // those of each change, in the order received. A nested object such as the transport's
        // timecode must therefore always be sent complete, as its old parts are not kept.
        Json followed = follower.messages()[0]["data"];
        for (std::size_t i = 1; i < follower.messages().size(); ++i) {
            followed.update(follower.messages()[i]["data"]);
        }
        Json joined = first["data"];
        // The time of sending differs: each message carries its own.
        followed.erase("utc_now");
        joined.erase("utc_now");
        QCOMPARE(text(joined), text(followed));

        // A follower that asks again is given the same.
        follower.send(Json{{"type", "resync"}});
        QVERIFY(follower.waitForMessages(8));
        Json resent = follower.messages()[7]["data"];
        resent.erase("utc_now");
        QCOMPARE(text(resent), text(followed));
    }

    // A lean display's metrics are answered with the server's time, its contact and clock sample.
    void leanDisplayMetricsAreAnswered() {
        DisplayClient lean;
        QVERIFY(lean.open(port(), "/ws?view=lean"));
        QVERIFY(lean.waitForMessages(1));
        // Set before the message goes out. The clock then stands still, so t1 and t2 are equal
        // here, and t0 has to come back unchanged, fraction included.
        _clock.set(42000);
        lean.send(Json{{"type", "metrics"},
                       {"data", {{"client_id", "v-1"}, {"estimated_remaining_ms", 0}, {"t0", 123.5}}}});
        QVERIFY(lean.waitForMessages(2));
        const Json &sync = lean.messages()[1];
        QVERIFY(sync["type"] == "sync");
        QVERIFY(sync["data"]["t0"] == 123.5);
        QVERIFY(sync["data"]["t1"] == 42000);
        QVERIFY(sync["data"]["t2"] == 42000);
    }

    // Timecode at 30 frames a second: about one anchor a second, then the stop two frames after
    // the last frame, with the last value.
    void leanDisplayGetsTimecodeAnchors() {
        DisplayClient lean;
        QVERIFY(lean.open(port(), "/ws?view=lean"));
        QVERIFY(lean.waitForMessages(1));
        QElapsedTimer elapsed;
        elapsed.start();
        for (int frame = 0; frame < 60; ++frame) {
            // Seconds and frames come from the frame number: frame 45 gives 45 / 30 = 1 and 45 %
            // 30 = 15, so "01:00:01:15" with the timestamp 11500. The last frame, 59, gives the
            // "01:00:01:29" expected at the end.
            const std::string label = QStringLiteral("01:00:%1:%2")
                                          .arg(frame / 30, 2, 10, QLatin1Char('0'))
                                          .arg(frame % 30, 2, 10, QLatin1Char('0'))
                                          .toStdString();
            _state =
                _state.copyWith({.timecode = models::TimeCodeSignal{.tc = label,
                                                                    .fps = models::FrameRate::fps30,
                                                                    .source = "UDP 6454",
                                                                    .timestamp = 10000 + frame * 1000 / 30}});
            _server->notifyStateChange(_state);
            // Paces the loop in real time, since the stop is noticed in real time while the manual
            // clock stands still. Each frame waits for its place counted from the start, 33 ms
            // after the first and 1000 ms after the thirtieth, so small delays do not add up. The
            // result is not needed.
            testing::waitFor([&] { return elapsed.elapsed() >= (frame + 1) * 1000 / 30; });
        }
        QVERIFY(testing::waitFor([&] {
            return !lean.messages().empty() &&
                   lean.messages().back()["data"]["timecode"].value("stopped", false);
        }));
        // The anchors of the running source: one at its start, then about one a second. A busy
        // machine that holds a frame back past two frames' time makes a stop and a fresh start,
        // which are not counted.
        int anchors = 0;
        bool afterStop = false;
        // Starts at 1 to leave out the whole state sent on connecting. An anchor right after a
        // stop is a restart and is skipped, so an interrupted run is not counted as having too
        // many.
        for (std::size_t i = 1; i < lean.messages().size(); ++i) {
            const bool stopped = lean.messages()[i]["data"]["timecode"].value("stopped", false);
            anchors += !stopped && !afterStop ? 1 : 0;
            afterStop = stopped;
        }
        QVERIFY2(anchors >= 2 && anchors <= 3, qPrintable(QString::number(anchors)));
        QVERIFY(lean.messages().back()["data"]["timecode"]["tc"] == "01:00:01:29");
        QVERIFY(lean.messages()[1]["data"]["timecode"]["tc"] == "01:00:00:00");

        // A display that comes alone once the source has stopped learns it stopped: it does not
        // run the last frame on.
        lean.socket().close();
        QVERIFY(lean.waitForDisconnect());
        // The server must have forgotten the first display before the next one connects. Only then
        // does the test show that the stop is remembered with no display there to follow it.
        QVERIFY(testing::waitFor([&] { return _server->displays().empty(); }));
        DisplayClient later;
        QVERIFY(later.open(port(), "/ws?view=lean"));
        QVERIFY(later.waitForMessages(1));
        QVERIFY(later.messages()[0]["data"]["timecode"]["tc"] == "01:00:01:29");
        QVERIFY(later.messages()[0]["data"]["timecode"].value("stopped", false));
    }

    void pingsAreAnsweredAndFragmentsJoined() {
        RawDisplay raw;
        QVERIFY(raw.open(port()));
        // 0x89 is a ping and 0x8a the pong that answers it, with the length 4 and the same
        // payload. "beat" is added separately below because its first three letters are hex digits
        // and would be drawn into the escape \x04.
        raw.send(0x89, "beat");
        QVERIFY(raw.waitForBytes(QByteArray("\x8a\x04", 2) + "beat"));

        // A hello in three frames, a ping between two of them.
        LogCapture log;
        // 0x01 opens a text message without ending it, 0x00 continues it and 0x80 is the last
        // part. The JSON is complete only after the third, so the registered id shows that the
        // parts were joined in order and that the ping between them did not get into the text.
        raw.send(0x01, R"({"type":"hello",)");
        raw.send(0x00, R"("data":{"client_id":)");
        raw.send(0x89, "");
        raw.send(0x80, R"("v-parts"}})");
        QVERIFY(
            testing::waitFor([&] { return log.contains("🤝 Viewer enregistré: id=v-parts, ua=n/a"); }));
        QCOMPARE(testing::clientIdsOf(_server->displays()), std::vector<std::string>{"v-parts"});
    }
};

// Provides a main with a QCoreApplication, whose event loop the sockets need, but without a GUI.
// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_GUILESS_MAIN(DisplayProtocolTest)
#include "tst_display_protocol.moc"
