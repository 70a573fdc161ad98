/*
 * Runs headless programs as child processes against a real broker, or a TCP server that stays
 * silent, and checks what they show from outside. Each test starts its broker first, then one or
 * two Room objects pointed at it. Results are read three ways: retained messages through a new
 * subscriber, HTTP replies from the room's own port, and the text the program prints. Publishing
 * and linking happen in other processes, so most checks poll with waitFor() instead of expecting
 * an immediate result.
 */
#include "headless_program.h"
#include "models/json_read.h"
#include "test_broker.h"

#include <QFile>
#include <QTcpServer>
#include <QTest>

#include <csignal>
#include <memory>

using chronel::testing::exchange;
using chronel::testing::request;
using chronel::testing::waitFor;

namespace {

const QString prefix = QStringLiteral("chronel/v1/rooms/");

// A headless Chronel in a home of its own, publishing a room on the broker.
struct Room {
    // Must stay above program: members are built in declaration order and program takes home.
    // Destruction runs the other way, so the folder outlives it.
    QTemporaryDir home;
    HeadlessProgram program{home};
    quint16 port = 0;

    // Each room gets its own free HTTP port, so several can run side by side. startServing()
    // returning 0 counts as a failed start.
    bool start(const QString &broker, const QString &room, const QStringList &more = {}) {
        port = program.startServing(QStringList{QStringLiteral("--headless"), QStringLiteral("--port"),
                                                QString::number(freePort()), QStringLiteral("--broker"),
                                                broker, QStringLiteral("--room"), room} +
                                    more);
        return port != 0;
    }
    // Read from the file at each call, so it needs a room that has already started; empty when the
    // file cannot be opened.
    QByteArray token() const {
        QFile file(home.filePath(QStringLiteral(".config/Chronel/remote_token")));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    }
    // This body runs before the members are destroyed, so the process has been killed and waited
    // for by the time its home folder is removed.
    ~Room() {
        program.process.kill();
        program.process.waitForFinished(5000);
    }
};

// The room's retained message on a topic, read by a subscriber that comes now; empty when none
// came within the seconds given.
QByteArray retained(quint16 brokerPort, const QString &room, const QString &leaf, int seconds = 5) {
    // Asking for one message ends the wait as soon as it arrives; a topic with nothing retained
    // costs the full number of seconds.
    const auto messages = subscribeFor(brokerPort, prefix + room + QLatin1Char('/') + leaf, 1, seconds);
    return messages.empty() ? QByteArray() : messages.front().payload;
}

// Parsing with exceptions off turns bad JSON into a value that is no object. That, or another
// type, gives a null Json, so callers need just one is_object() check.
chronel::models::Json stateData(const QByteArray &payload) {
    const auto message = chronel::models::Json::parse(payload.toStdString(), nullptr, false);
    return message.is_object() && message.value("type", "") == "state" ? message["data"]
                                                                       : chronel::models::Json();
}

} // namespace

// Each private slot is one test with its own broker and rooms, so nothing retained carries over
// from one to the next.
class TstBrokerRooms : public QObject {
    Q_OBJECT

private slots:
    // Two rooms on one broker, each with its retained state, schedule and presence; a command reaches a
    // room only with that room's token.
    void roomsPublishAndObeyTheirTokenOnly() {
        TestBroker broker;
        QVERIFY(broker.start());
        Room a;
        Room b;
        QVERIFY2(a.start(broker.url(), QStringLiteral("salle-a")), a.program.output.constData());
        QVERIFY2(b.start(broker.url(), QStringLiteral("salle-b")), b.program.output.constData());

        // The + stands for exactly one topic level, so one subscription gathers the presence of
        // both rooms, and it ends at the second message.
        const auto presence = subscribeFor(broker.port(), prefix + QStringLiteral("+/presence"), 2, 10);
        QCOMPARE(presence.size(), 2u);
        for (const ReceivedMessage &message : presence) {
            QCOMPARE(message.payload, QByteArray("online"));
        }
        const chronel::models::Json state =
            stateData(retained(broker.port(), QStringLiteral("salle-a"), "state"));
        QVERIFY(state.is_object());
        QVERIFY(state.contains("remaining_ms"));
        QVERIFY(state.contains("utc_now"));
        const auto schedule = chronel::models::Json::parse(
            retained(broker.port(), QStringLiteral("salle-a"), "schedule").toStdString(), nullptr, false);
        QVERIFY(schedule.is_object() && schedule["timers"].is_array() && schedule["schedule"].is_object());

        const QString commands = prefix + QStringLiteral("salle-a/commands");
        // Fields without their braces, so that each case below can put a different token, or none,
        // in front of the same command.
        const QByteArray message =
            "\"command\":\"message\",\"text\":\"Bonjour la régie\",\"color\":\"orange\"";
        struct Refused {
            QByteArray payload;
            QByteArray logged;
        };
        // The first three rows fail on the token and the fourth on parsing. The last two carry the
        // right token, so their refusal must come from the command's own fields.
        const Refused refusals[] = {
            {"{" + message + "}", "token: missing"},
            {"{\"token\":\"00000000000000000000000000000000\"," + message + "}", "token: wrong"},
            // Room b's token does not open room a.
            {"{\"token\":\"" + b.token() + "\"," + message + "}", "token: wrong"},
            {"not json", "invalid JSON"},
            {"{\"token\":\"" + a.token() + "\",\"command\":\"warp\"}", "command:"},
            {"{\"token\":\"" + a.token() + "\",\"command\":\"addtime\",\"ms\":-5}", "ms:"},
        };
        for (const Refused &refused : refusals) {
            QVERIFY(publishTo(broker.port(), commands, refused.payload));
            QVERIFY2(
                waitFor([&] { return a.program.output.contains("commande refusée (" + refused.logged); }),
                refused.payload.constData());
            // Without this, a row could pass on the line logged for the one before: the second and
            // third both expect "token: wrong".
            a.program.output.clear();
        }
        // The token refusals carried this text, so its absence shows that they were not applied as
        // well as logged.
        QVERIFY(!retained(broker.port(), QStringLiteral("salle-a"), "state").contains("Bonjour"));

        // Same fields as the refused ones; the token alone makes the difference.
        QVERIFY(publishTo(broker.port(), commands, "{\"token\":\"" + a.token() + "\"," + message + "}"));
        QVERIFY(waitFor(
            [&] { return retained(broker.port(), QStringLiteral("salle-a"), "state").contains("Bonjour"); }));
        // The command came through the broker, yet the room's own HTTP state shows it too, while
        // the other room's stays as it was.
        QVERIFY(request(a.port, "GET", "/api/v1/state").body.contains("Bonjour"));
        QVERIFY(!request(b.port, "GET", "/api/v1/state").body.contains("Bonjour"));
    }

    // A broker replaced (its retained messages gone) gets every room again, and a room whose
    // machine dies shows as gone within the keep-alive.
    void roomsRepublishAfterARestartAndShowTheirDeath() {
        TestBroker broker;
        QVERIFY(broker.start());
        Room a;
        auto b = std::make_unique<Room>();
        QVERIFY(a.start(broker.url(), QStringLiteral("salle-a")));
        QVERIFY(b->start(broker.url(), QStringLiteral("salle-b")));
        QCOMPARE(subscribeFor(broker.port(), prefix + QStringLiteral("+/presence"), 2, 10).size(), 2u);

        QVERIFY(broker.restart());
        // restart() keeps the port, so the rooms' url still holds; 20 s leaves them time to notice
        // the drop and link again.
        QCOMPARE(subscribeFor(broker.port(), prefix + QStringLiteral("+/presence"), 2, 20).size(), 2u);
        QVERIFY(stateData(retained(broker.port(), QStringLiteral("salle-b"), "state")).is_object());

        ::kill(static_cast<pid_t>(b->program.process.processId()), SIGKILL);
        // The broker's keep-alive runs out at one and a half times the 10 s the room asked for.
        QVERIFY(waitFor(
            [&] { return retained(broker.port(), QStringLiteral("salle-b"), "presence", 1) == "offline"; },
            20'000));
        // One room's death must leave the other's presence alone.
        QCOMPARE(retained(broker.port(), QStringLiteral("salle-a"), "presence"), QByteArray("online"));

        // A room that stops cleanly says it is gone at once.
        a.program.process.terminate();
        // Waiting for the exit first means the presence read next is what the room left behind.
        QVERIFY(a.program.process.waitForFinished(10'000));
        QCOMPARE(retained(broker.port(), QStringLiteral("salle-a"), "presence"), QByteArray("offline"));
    }

    // The panel's settings over HTTP: read with the status, changed all or nothing, the password
    // never shown; a new room name is published at once.
    void settingsOverTheApi() {
        TestBroker broker;
        QVERIFY(broker.start());
        Room room;
        QVERIFY(room.start(broker.url(), QStringLiteral("salle-a"), {QStringLiteral("--remote-http")}));
        const QByteArray bearer = "Authorization: Bearer " + room.token() + "\r\n";
        // Builds the request by hand, with the token in each one. Content-Length follows the body,
        // so a GET without one sends 0.
        const auto call = [&](const QByteArray &method, const QByteArray &body = {}) {
            return exchange(room.port, method + " /api/v1/broker HTTP/1.1\r\nHost: 127.0.0.1\r\n" + bearer +
                                           "Content-Type: application/json\r\nContent-Length: " +
                                           QByteArray::number(body.size()) + "\r\n\r\n" + body);
        };
        // The room serves HTTP before its broker link is necessarily up, so the status is polled
        // until it says so.
        QVERIFY(waitFor([&] { return call("GET").body.contains("\"connected\":true"); }));
        const auto status = chronel::models::Json::parse(call("GET").body.toStdString());
        QCOMPARE(status["room"].get<std::string>(), "salle-a");
        QCOMPARE(status["prefix"].get<std::string>(), "chronel/v1");
        QCOMPARE(status["url"].get<std::string>(), broker.url().toStdString());
        // A lower bound, since the room may publish more while the test runs.
        QVERIFY(status["messages_out"].get<int>() >= 3);
        // The same path as call("GET"), but with no token given.
        QCOMPARE(request(room.port, "GET", "/api/v1/broker").status, 401);

        struct Refused {
            QByteArray body;
            QByteArray error;
        };
        // The second row pairs a bad url with a valid room name: if fields were applied one by
        // one, salle-b would stick. The GET after the loop checks that salle-a is still there.
        const Refused refusals[] = {
            {"{\"room\":\"Salle A\"}", "room:"},
            {"{\"url\":\"ftp://x\",\"room\":\"salle-b\"}", "url:"},
            {"{\"prefix\":\"a/#\"}", "prefix:"},
            {"{\"room\":7}", "room: expected a text"},
            {"{\"colour\":\"red\"}", "colour: unknown field"},
        };
        for (const Refused &refused : refusals) {
            const auto reply = call("PATCH", refused.body);
            QCOMPARE(reply.status, 400);
            QVERIFY2(reply.body.contains(refused.error), reply.body.constData());
        }
        QVERIFY(call("GET").body.contains("\"room\":\"salle-a\""));

        const auto moved = call("PATCH", "{\"room\":\"salle-c\",\"user\":\"regie\",\"password\":\"s3cret\"}");
        QCOMPARE(moved.status, 200);
        QVERIFY(moved.body.contains("\"password_set\":true"));
        QVERIFY(!moved.body.contains("s3cret"));
        // Nothing is retained under the new name until the room links again, so each try waits 1 s
        // instead of the default 5 and several fit in the 10 s.
        QVERIFY(waitFor(
            [&] { return retained(broker.port(), QStringLiteral("salle-c"), "presence", 1) == "online"; },
            10'000));
        // The room it left says it is gone.
        QCOMPARE(retained(broker.port(), QStringLiteral("salle-a"), "presence"), QByteArray("offline"));
    }

    // A broker that takes the TCP connection and never answers: the show and its displays go on.
    void aSilentBrokerNeverHoldsTheShow() {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        // Holds the accepted sockets open: letting them go would close the connections, and the
        // room would see a drop instead of silence. Declared after the server, they are deleted
        // before it.
        std::vector<std::unique_ptr<QTcpSocket>> taken;
        connect(&silent, &QTcpServer::newConnection, this, [&] {
            while (silent.hasPendingConnections()) {
                taken.emplace_back(silent.nextPendingConnection());
            }
        });
        Room room;
        QVERIFY2(room.start(QStringLiteral("mqtt://127.0.0.1:%1").arg(silent.serverPort()),
                            QStringLiteral("salle-a")),
                 room.program.output.constData());
        // Makes sure the room is really waiting on the silent broker before its pages are timed
        // against it.
        QVERIFY(waitFor([&] { return !taken.empty(); }));
        // Five rounds 200 ms apart spread the requests over about a second rather than testing a
        // single instant.
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(request(room.port, "GET", "/api/v1/state").status, 200);
            QCOMPARE(request(room.port, "GET", "/viewer").status, 200);
            QTest::qWait(200);
        }
        // The room gives up on the link in its own time and prints this; the state must still be
        // served afterwards.
        QVERIFY2(waitFor([&] { return room.program.output.contains("pas de réponse du broker"); }, 20'000),
                 room.program.output.constData());
        QCOMPARE(request(room.port, "GET", "/api/v1/state").status, 200);
    }
};

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TstBrokerRooms)
#include "tst_broker_rooms.moc"
