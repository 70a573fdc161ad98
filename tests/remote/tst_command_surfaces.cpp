/*
 * Sends the same command through the window's view models, HTTP, WebSocket and OSC, and compares
 * what each leaves behind: the show as a line of text, the number of states made and the refusal
 * listed. For each surface, run() calls prepare() for a new container and server, sends the
 * command, gathers an Outcome and releases everything, so no surface sees the effects of another.
 * The clock moves only when prepare() advances it, which makes the remaining times in the table
 * exact to the millisecond.
 */
#include "models/clock.h"
#include "osc_datagrams.h"
#include "providers/container.h"
#include "providers/osc_control_provider.h"
#include "providers/remote_control_settings.h"
#include "providers/remote_refusal_log.h"
#include "providers/room_state_provider.h"
#include "providers/server_provider.h"
#include "remote_show.h"
#include "server_test_support.h"
#include "services/remote/osc_receiver.h"
#include "services/remote/remote_token_store.h"
#include "services/server/chronel_server.h"
#include "ui/controller/advanced_controls_view_model.h"
#include "ui/controller/message_controls_view_model.h"
#include "ui/controller/transport_view_model.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QUdpSocket>

#include <memory>

using namespace chronel;
using chronel::models::Json;
using chronel::providers::Container;

// Lets the state pointer travel in a QVariant, which QSignalSpy needs to record the argument of
// stateChanged. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(chronel::models::RoomStatePtr)

namespace {

// Only handed to createServer(); clients ask the running server for its port instead of assuming
// this one.
constexpr int firstPort = 23700;

// Binding to port 0 makes the system pick a free port. The probe closes on return, which leaves
// the port to the OSC receiver.
quint16 freeUdpPort() {
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress);
    return probe.localPort();
}

// What a command came to on one surface: the show after it, how many states it made, and the
// refusal it left in the remote panel's list ("" for none).
struct Outcome {
    QByteArray show{};
    int states = 0;
    QString refusal{};
};

} // namespace

// The same command gives the same show from the window's view models, HTTP, WebSocket and OSC:
// every surface hands it to the one dispatcher.
class CommandSurfacesTest : public QObject {
    Q_OBJECT

private:
    // Declared before the container that works on it, so it is destroyed after it. Advancing it
    // here moves the time the engine sees.
    models::ManualClock _clock;
    std::unique_ptr<Container> _container;
    // Not owned: the server comes from the container's provider, and the pointer is cleared before
    // the container goes.
    services::ChronelServer *_server = nullptr;

    providers::RoomStateNotifier &engine() { return _container->roomStateProvider(); }
    QByteArray token() { return _container->remoteTokenProvider().token().toLatin1(); }

    // A, B, C of 10 s, 20 s and 30 s, and then
    //   "stopped": A current, stopped;     "running": A running for 2 s;
    //   "auto": B running for 2 s with automatic advance on;
    //   "message": A stopped, "Salut" in orange shown.
    void prepare(const QByteArray &setup) {
        // Starts from an empty data folder, so nothing an earlier run saved there enters this one.
        // The path depends on the names set in initTestCase().
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
        _container = std::make_unique<Container>(_clock);
        // The view models in window() are built without being given a container, so the instance
        // is in place before any of them exists.
        Container::setInstance(_container.get());
        _container->remoteControlSettingsProvider().setHttpEnabled(true);
        _server = &_container->serverProvider().createServer(firstPort);
        QVERIFY(_server->start().ok());
        // The port is chosen before OSC is enabled, so the receiver opens on the free one.
        _container->remoteControlSettingsProvider().setOscPort(freeUdpPort());
        _container->remoteControlSettingsProvider().setOscEnabled(true);
        QVERIFY(_container->oscControlProvider().receiver().isListening());
        QVERIFY(engine().replaceAllTimers(testing::threeRemoteTimers()).ok());
        if (setup == "running") {
            // A starts with 10 s and the clock moves 2 s, hence the 8000 in the rows that use this
            // setup.
            engine().start();
            _clock.advance(2'000);
        } else if (setup == "auto") {
            engine().setAutoAdvance(true);
            engine().selectTimer("B");
            engine().start();
            _clock.advance(2'000);
        } else if (setup == "message") {
            engine().showMessage("Salut", models::MessageColor::orange);
        }
    }

    // The shared instance is cleared before the container is destroyed, so it does not point to a
    // dead object. Calling this twice does no harm: run() and cleanup() both do.
    void release() {
        _server = nullptr;
        Container::setInstance(nullptr);
        _container.reset();
    }

    // "addTime 60000", "show Bonjour red": the window's verb, on a fresh panel as the window has.
    void window(const QByteArray &verb) {
        // Words are cut at every space, so a message text in the table is a single word.
        const QList<QByteArray> words = verb.split(' ');
        const QByteArray &name = words.front();
        ui::TransportViewModel transport;
        ui::MessageControlsViewModel message;
        ui::AdvancedControlsViewModel advanced;
        // show() and flash() take no argument and use what the panel holds, so text and colour go
        // in first. With no third word the colour is green.
        if (words.size() > 1 && (name == "show" || name == "flash")) {
            message.setText(QString::fromUtf8(words.at(1)));
            message.chooseColor(QString::fromUtf8(words.value(2, "green")));
        }
        if (name == "togglePlay") {
            transport.togglePlay();
        } else if (name == "next") {
            transport.next();
        } else if (name == "previous") {
            transport.previous();
        } else if (name == "go") {
            transport.go();
        } else if (name == "reset") {
            transport.reset();
        } else if (name == "addTime") {
            transport.addTime(words.at(1).toLongLong());
        } else if (name == "subtractTime") {
            transport.subtractTime(words.at(1).toLongLong());
        } else if (name == "show") {
            message.show();
        } else if (name == "hide") {
            message.hide();
        } else if (name == "flash") {
            message.flash();
        } else if (name == "blackout") {
            advanced.setBlackout(true);
        } else if (name == "autoAdvance") {
            advanced.setAutoAdvance(true);
        } else {
            // An unknown verb fails here; otherwise it would do nothing, and a row that expects an
            // unchanged show would pass.
            QFAIL(("no window verb " + verb).constData());
        }
    }

    // Waits for the complete reply, so the command has been handled on return. The status is not
    // checked because refused commands pass here too; run() reads the refusal from the log.
    void http(const QByteArray &name, const QByteArray &body) {
        const QByteArray request =
            "POST /api/v1/" + name + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token() +
            "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        QVERIFY(testing::exchange(quint16(_server->port()), request).complete);
    }

    // Connects and signs in before sending the command: one message is awaited after opening and a
    // second after the token.
    void webSocket(const QByteArray &name, const QByteArray &body, QSignalSpy &states) {
        testing::DisplayClient client;
        QVERIFY(client.open(quint16(_server->port())));
        QVERIFY(client.waitForMessages(1));
        client.send(Json{{"type", "auth"}, {"token", token().toStdString()}});
        QVERIFY(client.waitForMessages(2));
        // States made while connecting do not belong to the command and must not be counted.
        states.clear();
        // The command's fields sit beside "type" and "command" in one object, so an empty body
        // still needs an object to start from.
        Json message = body.isEmpty() ? Json::object() : Json::parse(body.toStdString());
        message["type"] = "command";
        message["command"] = name.toStdString();
        // Only messages after this position are searched, so something received earlier cannot
        // pass for the reply.
        const std::size_t before = client.messages().size();
        client.send(message);
        QVERIFY(testing::waitFor([&] {
            for (std::size_t i = before; i < client.messages().size(); ++i) {
                if (client.messages()[i].value("type", "") == "reply") {
                    return true;
                }
            }
            return false;
        }));
    }

    // "select 99", "message Bonjour red": numbers go as integers, the rest as texts.
    void osc(const QByteArray &words) {
        const QList<QByteArray> parts = words.split(' ');
        // "select 99" becomes the address /chronel/select, with the token as first argument and
        // the integer 99 as second.
        tests::OscBuilder message("/chronel/" + parts.front().toStdString());
        message.text(token().constData());
        for (const QByteArray &word : parts.mid(1)) {
            bool isNumber = false;
            const int number = word.toInt(&isNumber);
            // Both branches are cast to void because their results are not needed.
            isNumber ? (void)message.integer(number) : (void)message.text(word.constData());
        }
        services::OscReceiver &receiver = _container->oscControlProvider().receiver();
        // OSC sends nothing back here, so the receiver's datagram count is the sign of arrival. It
        // is read before sending, and the wait ends when it has grown by one.
        const quint64 before = receiver.datagramCount();
        QUdpSocket sender;
        sender.writeDatagram(message.bytes(), QHostAddress::LocalHost, receiver.localPort());
        QTRY_COMPARE(receiver.datagramCount(), before + 1);
    }

    // Runs one command on one surface, from a fresh setup to its release. "select 99" over OSC
    // from "running" gives the show unchanged with A at 8000, 0 states, and a refusal that starts
    // with "OSC: ".
    Outcome run(const QByteArray &surface, const QByteArray &setup, const QByteArray &name,
                const QByteArray &body, const QByteArray &oscWords, const QByteArray &verb) {
        prepare(setup);
        // Counted after the setup, so only a refusal caused by the command makes the list longer.
        const std::size_t refusals = _container->remoteRefusalLogProvider().entries().size();
        // Attached after prepare(), whose loading and starting of timers also make states.
        QSignalSpy states(&engine(), &providers::RoomStateNotifier::stateChanged);
        if (surface == "window") {
            window(verb);
        } else if (surface == "HTTP") {
            http(name, body);
        } else if (surface == "WebSocket") {
            webSocket(name, body, states);
        } else {
            osc(oscWords);
        }
        // Taken before release(), which destroys the engine; the outcome keeps its own copy of the
        // text.
        Outcome outcome{
            .show = QByteArray::fromStdString(testing::describeShow(*engine().state(), _clock.nowMs())),
            .states = int(states.count())};
        const auto &entries = _container->remoteRefusalLogProvider().entries();
        // The list has grown, so its front entry is taken as the one this command left.
        if (entries.size() > refusals) {
            outcome.refusal = entries.front().transport + QStringLiteral(": ") + entries.front().reason;
        }
        release();
        return outcome;
    }

private slots:
    // The names decide where the data folder and the settings lie, so they are set before the
    // first container is built.
    void initTestCase() {
        qRegisterMetaType<models::RoomStatePtr>();
        QCoreApplication::setOrganizationName(QStringLiteral("Chronel"));
        QCoreApplication::setApplicationName(QStringLiteral("Chronel"));
    }

    // Runs after each row, failed ones too. The container goes first, so nothing of it is left to
    // write settings or token again once they are cleared.
    void cleanup() {
        release();
        QSettings(QStringLiteral("Chronel"), QStringLiteral("Chronel")).clear();
        QFile::remove(services::RemoteTokenStore::defaultPath());
    }

    // A row writes one command in the form of each surface and gives the single result they must
    // share.
    void sameShowFromEverySurface_data() {
        QTest::addColumn<QByteArray>("setup");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("osc");
        QTest::addColumn<QByteArray>("window"); // the window's verb; empty when it has none
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<int>("states");      // -1: not counted (a flash pulses on its own)
        QTest::addColumn<QString>("refusal"); // the reason listed, after "<transport>: " and the status

        // Converts to the exact types of the columns, which QFETCH requires; the refusal may be
        // left out when none is expected.
        const auto row = [](const char *tag, const char *setup, const char *name, const char *body,
                            const char *osc, const char *window, const char *expected, int states,
                            const char *refusal = "") {
            QTest::newRow(tag) << QByteArray(setup) << QByteArray(name) << QByteArray(body) << QByteArray(osc)
                               << QByteArray(window) << QByteArray(expected) << states
                               << QString::fromUtf8(refusal);
        };
        // The expected text reads: current timer, its state and remaining milliseconds, then
        // message, colour and visibility, then the switches that are on. A dash means no message
        // text.
        row("toggle starts", "stopped", "toggle", "", "toggle", "togglePlay",
            "A running 10000 | - green hidden |", 1);
        row("toggle pauses", "running", "toggle", "", "toggle", "togglePlay",
            "A stopped 8000 | - green hidden |", 1);
        // Nothing changes, so no state may be made. The window has no verb for a plain start, and
        // the row runs on the other three surfaces.
        row("start while running keeps the time", "running", "start", "", "start", "",
            "A running 8000 | - green hidden |", 0);
        row("next", "stopped", "next", "", "next", "next", "B stopped 20000 | - green hidden |", 1);
        // B is running in this setup; next moves to C with its full 30 s and keeps running, while
        // the row above leaves B stopped.
        row("next with automatic advance starts at once", "auto", "next", "", "next", "next",
            "C running 30000 | - green hidden | auto", 1);
        row("previous with automatic advance starts at once", "auto", "previous", "", "previous", "previous",
            "A running 10000 | - green hidden | auto", 1);
        // Automatic advance is off here, yet B runs: go starts the next timer by itself.
        row("go", "running", "go", "", "go", "go", "B running 20000 | - green hidden |", 1);
        row("reset", "running", "reset", "", "reset", "reset", "A stopped 10000 | - green hidden |", 1);
        // 8000 left plus 60000 added gives 68000, more than the timer's own 10 s.
        row("addtime", "running", "addtime", R"({"ms": 60000})", "addtime 60000", "addTime 60000",
            "A running 68000 | - green hidden |", 1);
        // 10000 less 60000 would be -50000; the time is held at 0.
        row("subtracttime stops at zero", "stopped", "subtracttime", R"({"ms": 60000})", "subtracttime 60000",
            "subtractTime 60000", "A stopped 0 | - green hidden |", 1);
        row("message", "stopped", "message", R"({"text": "Bonjour", "color": "red"})", "message Bonjour red",
            "show Bonjour red", "A stopped 10000 | Bonjour red shown |", 1);
        row("hidemessage", "message", "hidemessage", "", "hidemessage", "hide",
            "A stopped 10000 | Salut orange hidden |", 1);
        row("flash", "stopped", "flash", R"({"text": "Stop", "color": "red"})", "flash Stop red",
            "flash Stop red", "A stopped 10000 | Stop red shown flash |", -1);
        // The JSON true is the integer 1 over OSC, where the words of the table hold only numbers
        // and texts.
        row("blackout", "stopped", "blackout", R"({"value": true})", "blackout 1", "blackout",
            "A stopped 10000 | - green hidden | blackout", 1);
        row("autoadvance", "stopped", "autoadvance", R"({"value": true})", "autoadvance 1", "autoAdvance",
            "A stopped 10000 | - green hidden | auto", 1);
        // Positions count from 1, so 3 is C. Choosing it while A runs leaves the show stopped.
        row("select", "running", "select", R"({"index": 3})", "select 3", "",
            "C stopped 30000 | - green hidden |", 1);
        row("select past the end is refused", "running", "select", R"({"index": 99})", "select 99", "",
            "A running 8000 | - green hidden |", 0, "index: no timer at this position");
        // "Z" is not a number, so osc() sends it as text, and the command takes it as an id and
        // not as a position.
        row("select an unknown id is refused", "running", "select", R"({"id": "Z"})", "select Z", "",
            "A running 8000 | - green hidden |", 0, "id: no timer has this id");
    }

    void sameShowFromEverySurface() {
        QFETCH(QByteArray, setup);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, osc);
        QFETCH(QByteArray, window);
        QFETCH(QByteArray, expected);
        QFETCH(int, states);
        QFETCH(QString, refusal);
        QList<QByteArray> surfaces{"HTTP", "WebSocket", "OSC"};
        // Rows without a window verb run on the three network surfaces only.
        if (!window.isEmpty()) {
            surfaces.prepend("window");
        }
        for (const QByteArray &surface : surfaces) {
            const Outcome outcome = run(surface, setup, name, body, osc, window);
            QVERIFY2(outcome.show == expected, surface + ": " + outcome.show);
            if (states >= 0) {
                QVERIFY2(outcome.states == states,
                         surface + ": " + QByteArray::number(outcome.states) + " states");
            }
            // Each transport lists its refusals, with the same reason (HTTP and WebSocket put their
            // status before it).
            const QString listed = refusal.isEmpty() ? QString() : QString::fromUtf8(surface) + ": ";
            // A refusal that was not expected fails the row even when the show is right. An
            // expected one is checked at both ends, leaving room for the status in between.
            QVERIFY2(refusal.isEmpty()
                         ? outcome.refusal.isEmpty()
                         : outcome.refusal.startsWith(listed) && outcome.refusal.endsWith(refusal),
                     qPrintable(surface + ": " + outcome.refusal));
        }
    }
};

QTEST_GUILESS_MAIN(CommandSurfacesTest)
#include "tst_command_surfaces.moc"
