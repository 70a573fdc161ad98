// Clients on the venue network that try to wear the server down: one that pings and never reads,
// one that fills the connection table from one address or from many, one that trickles its head,
// displays that never say hello or fall silent, one that keeps connecting while the process has no
// descriptor left, clients that ask for large hosted files and never read them or ask only for
// their heads. In each case what the server holds stays bounded and a display from elsewhere
// still gets in.
// Runs under both of Qt's Unix event dispatchers.
#include "models/chronel.h"
#include "models/clock.h"
#include "models/log_sink.h"
#include "server_test_support.h"
#include "services/server/chronel_server.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace chronel;
using chronel::services::ChronelServer;
using chronel::services::ServerLimits;
using chronel::testing::connectFrom;
using chronel::testing::DisplayClient;
using chronel::testing::RawDisplay;
using chronel::testing::RawReply;

namespace {

constexpr int firstPort = 24500;

// Whether the server has closed the connection (what it sent is read and dropped).
bool isClosedByServer(int descriptor) {
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::recv(descriptor, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got == 0) {
            return true;
        }
        if (got < 0) {
            return errno != EAGAIN && errno != EWOULDBLOCK;
        }
    }
}

class Descriptors {
public:
    ~Descriptors() {
        for (const int descriptor : list) {
            ::close(descriptor);
        }
    }
    std::vector<int> list;
};

long long residentMiB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLongLong() * sysconf(_SC_PAGESIZE) / (1024 * 1024);
}

int openDescriptorCount() {
    return static_cast<int>(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

int countLinesStarting(const LogCapture &log, std::string_view prefix) {
    return static_cast<int>(std::count_if(log.lines().begin(), log.lines().end(),
                                          [&](const std::string &line) { return line.starts_with(prefix); }));
}

// A file of that size in the hosted directory (sparse: it takes no room on the disk).
void hostFile(const QString &name, qint64 size) {
    const QString directory =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/hosted_images");
    QVERIFY(QDir().mkpath(directory));
    QFile file(directory + QLatin1Char('/') + name);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(file.resize(size));
}

// Bytes this process has read through system calls (files and sockets alike), from /proc.
qint64 bytesReadByProcess() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:")) {
            return line.mid(6).trimmed().toLongLong();
        }
    }
    return -1;
}

// Connections from the address given that each ask for the target and never read a byte of the
// answer; their receive buffers are small, so the system holds little of it for them.
void askAndNeverRead(Descriptors &clients, const char *from, quint16 port, const QByteArray &target) {
    const int client = connectFrom(from, port, 4096);
    QVERIFY(client >= 0);
    clients.list.push_back(client);
    const QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    QVERIFY(testing::waitFor(
        [&] { return ::send(client, request.constData(), request.size(), MSG_NOSIGNAL) == request.size(); }));
}

// Whether the start of a 200 answer has come (it is left where it is, unread).
bool hasAnswer(int descriptor) {
    char start[12];
    return ::recv(descriptor, start, sizeof start, MSG_PEEK | MSG_DONTWAIT) == sizeof start &&
           std::string_view(start, sizeof start) == "HTTP/1.1 200";
}

// A display from another machine, as far as the server can tell. The time it took is printed for
// the record, not judged: the fault is a display refused, not a slow one.
bool displayGetsIn(quint16 port) {
    RawDisplay display;
    QElapsedTimer elapsed;
    elapsed.start();
    const bool connected = display.open(port, QHostAddress(QStringLiteral("127.0.0.3")));
    qInfo("another display: %s after %lld ms; test process resident: %lld MiB",
          connected ? "connected" : "refused", elapsed.elapsed(), residentMiB());
    return connected;
}

// A display's hello, as a masked text frame.
const QByteArray helloFrame = RawDisplay::frame(0x81, R"({"type":"hello","data":{"client_id":"ecran"}})");

// Displays from the address given that say nothing after their handshake.
std::vector<std::unique_ptr<RawDisplay>> silentDisplays(quint16 port, const char *from, int count) {
    std::vector<std::unique_ptr<RawDisplay>> displays;
    for (int i = 0; i < count; ++i) {
        displays.push_back(std::make_unique<RawDisplay>());
        if (!displays.back()->open(port, QHostAddress(QString::fromLatin1(from)))) {
            qWarning("display %d not let in", i);
        }
    }
    return displays;
}

// Lets the server's sweep of late displays run a few times.
void letSweepsRun() {
    testing::waitFor([] { return false; }, 400);
}

std::size_t syncCount(const DisplayClient &display) {
    return static_cast<std::size_t>(
        std::count_if(display.messages().begin(), display.messages().end(),
                      [](const models::Json &m) { return m.value("type", "") == "sync"; }));
}

} // namespace

class HostileClientsTest : public QObject {
    Q_OBJECT

private:
    models::ManualClock _clock;
    std::unique_ptr<ChronelServer> _server;

    quint16 port() const { return static_cast<quint16>(_server->port()); }

    void startServer(ServerLimits limits = {}) {
        _server = std::make_unique<ChronelServer>(firstPort, _clock, limits);
        QVERIFY(_server->start().ok());
    }

private slots:
    void initTestCase() {
        QCoreApplication::setOrganizationName(QStringLiteral("Chronel"));
        QCoreApplication::setApplicationName(QStringLiteral("Chronel"));
        qInfo("event dispatcher: %s", QAbstractEventDispatcher::instance()->metaObject()->className());
    }

    void cleanup() { _server.reset(); }

    // 125-byte pings as fast as the display can send them, and nothing read: one pong is held at
    // a time, so the display's unsent bytes stay under the cap.
    void pingingDisplayThatNeverReads() {
        const qint64 cap = 256 * 1024;
        startServer({.maxPendingBytesPerDisplay = cap});
        Descriptors clients;
        const int display = connectFrom("127.0.0.2", port(), 4096);
        clients.list.push_back(display);
        QVERIFY(testing::waitFor([&] { return _server->httpConnectionCount() == 1; }));
        const QByteArray handshake = RawDisplay::handshake;
        QCOMPARE(::send(display, handshake.constData(), handshake.size(), MSG_NOSIGNAL), handshake.size());
        QVERIFY(testing::waitFor([&] { return _server->connectionCount() == 1; }));

        const QByteArray pings = RawDisplay::frame(0x89, QByteArray(125, 'p')).repeated(200);
        qint64 mostUnsent = 0;
        qint64 sent = 0;
        for (int round = 0; round < 2000 && !isClosedByServer(display); ++round) {
            sent += std::max<ssize_t>(0, ::send(display, pings.constData(), pings.size(), MSG_NOSIGNAL));
            testing::waitFor([] { return false; }, 1);
            mostUnsent = std::max(mostUnsent, _server->unsentDisplayBytes());
        }
        QVERIFY2(sent > 8 * cap, qPrintable(QString::number(sent)));
        QVERIFY2(mostUnsent <= cap, qPrintable(QString::number(mostUnsent)));
        QVERIFY(displayGetsIn(port()));
    }

    // A page of another site, straight or through DNS rebinding (its own name pointed at this
    // machine): a request naming another host is answered 421 before any route, WebSocket
    // included, so the page reads nothing and opens no display; a cross-origin read of the state
    // finds the notes blanked; the displays are never sent them. Scripts still read them.
    void pageOfAnotherSiteCannotReadTheNotes() {
        startServer();
        const std::string secret = "Loge 3, code 1234";
        _server->setGetCurrentState([&] {
            return models::RoomState::initial(_clock.nowMs())
                .copyWith({.currentId = std::string("a"),
                           .timers = models::makeTimerList({models::Chronel::create(
                               {.id = "a", .title = "Keynote", .durationMs = 60'000, .notes = secret})})});
        });
        LogCapture log;
        const QByteArray rebound = "Host: attacker.example:" + QByteArray::number(port()) + "\r\n";
        const testing::RawReply misdirected =
            testing::exchange(port(), "GET /api/status HTTP/1.1\r\n" + rebound + "\r\n");
        QCOMPARE(misdirected.status, 421);
        QVERIFY(!misdirected.body.contains("Keynote"));
        const testing::RawReply handshake =
            testing::exchange(port(), "GET /ws HTTP/1.1\r\n" + rebound +
                                          "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: "
                                          "dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\nOrigin: "
                                          "http://attacker.example\r\n\r\n");
        QCOMPARE(handshake.status, 421);
        QCOMPARE(_server->connectionCount(), std::size_t(0));
        QCOMPARE(countLinesStarting(log, "⚠️ Serveur: requête pour « attacker.example:"), 2);

        const testing::RawReply crossOrigin =
            testing::request(port(), "GET", "/api/v1/state", "Origin: http://attacker.example\r\n");
        QCOMPARE(crossOrigin.status, 200);
        QVERIFY(crossOrigin.body.contains("Keynote"));
        QVERIFY(!crossOrigin.body.contains(secret.c_str()));
        QVERIFY(testing::request(port(), "GET", "/api/status").body.contains(secret.c_str()));

        for (const QByteArray &path : {QByteArray("/ws"), QByteArray("/ws?view=lean")}) {
            DisplayClient display;
            QVERIFY(display.open(port(), path));
            display.send(models::Json{{"type", "hello"}, {"data", {{"client_id", "ecran"}}}});
            QVERIFY(display.waitForMessages(1));
            testing::waitFor([] { return false; }, 100);
            for (const models::Json &message : display.messages()) {
                QVERIFY2(models::dumpCompact(message).find(secret) == std::string::npos, path.constData());
            }
        }
    }

    // Displays that never say hello are closed once the deadline after their handshake passes, and
    // not before; the one that said hello stays.
    void silentDisplaysMeetTheHelloDeadline() {
        startServer({.displayHelloTimeoutMs = 1000});
        const auto silent = silentDisplays(port(), "127.0.0.2", 3);
        RawDisplay greeted;
        QVERIFY(greeted.open(port()));
        greeted.sendRaw(helloFrame);
        QVERIFY(testing::waitFor([&] { return testing::clientIdsOf(_server->displays()).size() == 1; }));
        QCOMPARE(_server->connectionCount(), std::size_t(4));

        _clock.advance(999);
        letSweepsRun();
        QCOMPARE(_server->connectionCount(), std::size_t(4));
        _clock.advance(1);
        for (const auto &display : silent) {
            QVERIFY(display->waitForEnd());
            QVERIFY(display->received().contains(testing::serverCloseFrame(1008)));
        }
        QCOMPARE(_server->connectionCount(), std::size_t(1));
        QCOMPARE(greeted.socket().state(), QAbstractSocket::ConnectedState);
    }

    // The table full: each newcomer takes the place of the oldest display that never said hello,
    // not of an older one that did. Once every display has said hello, the next is refused.
    void fullTableOfStrangersAdmitsANewcomer() {
        startServer({.maxDisplays = 4});
        RawDisplay greeted;
        QVERIFY(greeted.open(port(), QHostAddress(QStringLiteral("127.0.0.4"))));
        greeted.sendRaw(helloFrame);
        QVERIFY(testing::waitFor([&] { return testing::clientIdsOf(_server->displays()).size() == 1; }));
        const auto silent = silentDisplays(port(), "127.0.0.2", 3);
        QCOMPARE(_server->connectionCount(), std::size_t(4));

        std::vector<std::unique_ptr<RawDisplay>> newcomers;
        for (std::size_t i = 0; i < silent.size(); ++i) {
            newcomers.push_back(std::make_unique<RawDisplay>());
            QVERIFY(newcomers.back()->open(port(), QHostAddress(QStringLiteral("127.0.0.3"))));
            QVERIFY(silent[i]->waitForEnd());
            for (std::size_t later = i + 1; later < silent.size(); ++later) {
                QCOMPARE(silent[later]->socket().state(), QAbstractSocket::ConnectedState);
            }
            newcomers.back()->sendRaw(helloFrame);
            QVERIFY(
                testing::waitFor([&] { return testing::clientIdsOf(_server->displays()).size() == i + 2; }));
        }
        QCOMPARE(greeted.socket().state(), QAbstractSocket::ConnectedState);
        RawDisplay refused;
        QVERIFY(!refused.open(port(), QHostAddress(QStringLiteral("127.0.0.5"))));
        QVERIFY(refused.received().startsWith("HTTP/1.1 503"));
    }

    // The project's page, sending its metrics every second, is never closed; once it falls silent
    // it is. A client of another program may stay silent after its hello.
    void wellBehavedDisplayIsNeverClosed() {
        startServer({.displayHelloTimeoutMs = 1000, .displaySilenceTimeoutMs = 3000});
        DisplayClient page;
        DisplayClient fallsSilent;
        RawDisplay otherProgram;
        QVERIFY(page.open(port(), "/ws?view=lean"));
        QVERIFY(fallsSilent.open(port(), "/ws?view=lean"));
        QVERIFY(otherProgram.open(port()));
        for (DisplayClient *lean : {&page, &fallsSilent}) {
            lean->send(models::Json{{"type", "hello"}, {"data", {{"client_id", "page"}}}});
        }
        otherProgram.sendRaw(helloFrame);
        QVERIFY(testing::waitFor([&] { return testing::clientIdsOf(_server->displays()).size() == 3; }));

        for (int second = 1; second <= 8; ++second) {
            _clock.advance(1000);
            page.send(models::Json{{"type", "metrics"}, {"data", {{"t0", second}}}});
            QVERIFY(testing::waitFor([&] { return syncCount(page) == static_cast<std::size_t>(second); }));
            letSweepsRun();
            QVERIFY2(page.isConnected(), qPrintable(QString::number(second)));
            if (second < 3) {
                QVERIFY(fallsSilent.isConnected());
            } else {
                QVERIFY(fallsSilent.waitForDisconnect());
            }
        }
        QCOMPARE(otherProgram.socket().state(), QAbstractSocket::ConnectedState);
    }

    // 1,050 connections from one address that never send: the address gets its share of the
    // table, no more, and a display from another address gets in at once.
    void oneAddressCannotFillTheTable() {
        startServer();
        Descriptors idle;
        for (int i = 0; i < 1050; ++i) {
            idle.list.push_back(connectFrom("127.0.0.2", port()));
            QVERIFY(idle.list.back() >= 0);
        }
        QVERIFY(testing::waitFor([&] { return _server->httpConnectionCount() == 250; }));
        QVERIFY(displayGetsIn(port()));
        QCOMPARE(testing::request(port(), "GET", "/api/status").status, 200);
    }

    // The table full of connections from many addresses: a newcomer takes the place of the oldest
    // that never completed a request; a keep-alive client that did keeps its connection.
    void fullTableDropsTheOldestWaiting() {
        startServer({.maxHttpConnections = 20, .maxHttpConnectionsPerAddress = 5});
        Descriptors clients;
        const int keepAlive = connectFrom("127.0.0.20", port());
        clients.list.push_back(keepAlive);
        QVERIFY(testing::waitFor([&] { return _server->httpConnectionCount() == 1; }));
        const QByteArray request = "GET /api/status HTTP/1.1\r\nHost: localhost\r\n\r\n";
        QCOMPARE(::send(keepAlive, request.constData(), request.size(), MSG_NOSIGNAL), request.size());
        QByteArray answer;
        QVERIFY(testing::waitFor([&] {
            char buffer[4096];
            const ssize_t got = ::recv(keepAlive, buffer, sizeof buffer, MSG_DONTWAIT);
            answer.append(buffer, std::max<ssize_t>(0, got));
            return answer.endsWith("}");
        }));

        std::vector<int> idle;
        for (int address = 10; address < 15; ++address) {
            const QByteArray source = "127.0.0." + QByteArray::number(address);
            for (int i = 0; i < 5; ++i) {
                idle.push_back(connectFrom(source.constData(), port()));
                clients.list.push_back(idle.back());
                QVERIFY(testing::waitFor([&] {
                    return _server->httpConnectionCount() >= std::min<std::size_t>(20, idle.size() + 1);
                }));
            }
        }
        QCOMPARE(_server->httpConnectionCount(), std::size_t(20));
        QVERIFY(displayGetsIn(port()));
        QVERIFY(testing::waitFor([&] { return isClosedByServer(idle[0]) && isClosedByServer(idle[1]); }));
        QVERIFY(!isClosedByServer(keepAlive));
        QVERIFY(!isClosedByServer(idle.back()));
    }

    // A head trickled a byte at a time, and a keep-alive connection left idle: both go once the
    // request deadline passes, however often a byte comes.
    void slowHeadsMeetTheDeadline() {
        startServer({.requestTimeoutMs = 600});
        Descriptors clients;
        const int trickle = connectFrom("127.0.0.2", port());
        const int silent = connectFrom("127.0.0.4", port());
        clients.list = {trickle, silent};
        const QByteArray head =
            "GET /api/status HTTP/1.1\r\nHost: localhost\r\nX-Slow: " + QByteArray(200, 's');
        int sentBytes = 0;
        QVERIFY(testing::waitFor(
            [&] {
                if (sentBytes < head.size()) {
                    sentBytes +=
                        std::max<ssize_t>(0, ::send(trickle, head.constData() + sentBytes, 1, MSG_NOSIGNAL));
                }
                testing::waitFor([] { return false; }, 50);
                return isClosedByServer(trickle) && isClosedByServer(silent);
            },
            5000));
        QVERIFY(sentBytes < head.size());
        // The client may see its end a turn of the loop before the server counts it.
        QVERIFY(testing::waitFor([&] { return _server->httpConnectionCount() == 0; }));
        QVERIFY(displayGetsIn(port()));
    }

    // Pipelined requests sent without pause, every answer read at once: the server holds no
    // more than one request's worth of input for the connection.
    void pipelinedFloodIsBounded() {
        startServer();
        LogCapture log; // a line per request
        Descriptors clients;
        const int client = connectFrom("127.0.0.2", port());
        clients.list.push_back(client);
        const QByteArray burst =
            QByteArray("GET /api/status HTTP/1.1\r\nHost: localhost\r\n\r\n").repeated(4000);
        qint64 mostBuffered = 0;
        qsizetype offset = 0;
        qint64 received = 0;
        for (int round = 0; round < 1000 && received < 4 * 1024 * 1024; ++round) {
            const ssize_t sent =
                ::send(client, burst.constData() + offset, burst.size() - offset, MSG_NOSIGNAL);
            offset = (offset + std::max<ssize_t>(0, sent)) % burst.size();
            char buffer[64 * 1024];
            for (ssize_t got = 0; (got = ::recv(client, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) {
                received += got;
            }
            QCoreApplication::processEvents();
            mostBuffered = std::max(mostBuffered, _server->bufferedHttpBytes());
        }
        QVERIFY(received > 0);
        QVERIFY2(mostBuffered <= ServerLimits{}.maxRequestBytes, qPrintable(QString::number(mostBuffered)));
        QVERIFY(displayGetsIn(port()));
    }

    // 150 requests for a 20 MB hosted file, none of them read: the server holds a part of the file
    // for each (the one the system has not taken), not the file, and a display still gets in.
    void unreadLargeFilesAreNotHeldWhole() {
        startServer();
        hostFile(QStringLiteral("fond.png"), 20'000'000);
        const qint64 bound = 150 * (ServerLimits{}.fileChunkBytes + 1024);
        Descriptors clients;
        qint64 mostUnsent = 0;
        for (int i = 0; i < 150; ++i) {
            askAndNeverRead(clients, "127.0.0.2", port(), "/hosted_images/fond.png");
            QVERIFY(testing::waitFor([&] { return hasAnswer(clients.list.back()); }));
            mostUnsent = std::max(mostUnsent, _server->unsentHttpBytes());
            // Checked as it grows, so that a server holding whole files fails early.
            QVERIFY2(mostUnsent <= bound, qPrintable(QStringLiteral("%1 > %2").arg(mostUnsent).arg(bound)));
        }
        QCOMPARE(_server->httpConnectionCount(), std::size_t(150));
        letSweepsRun();
        mostUnsent = std::max(mostUnsent, _server->unsentHttpBytes());
        qInfo("150 unread answers of 20 MB: at most %lld bytes unsent (bound %lld)", mostUnsent, bound);
        QVERIFY2(mostUnsent <= bound, qPrintable(QString::number(mostUnsent)));
        QVERIFY(displayGetsIn(port()));
        QCOMPARE(testing::request(port(), "GET", "/api/status").status, 200);
    }

    // Unread answers of files over 2.2 MB from five addresses fill the table (a smaller one here,
    // so that a server holding the files whole fails without taking gigabytes): each newcomer
    // takes the place of the client that stopped reading longest ago, so displays and the status
    // document still get in.
    void unreadAnswersMakeRoomForNewcomers() {
        startServer({.maxHttpConnections = 40, .maxHttpConnectionsPerAddress = 10});
        hostFile(QStringLiteral("fond.jpg"), 3'000'000);
        Descriptors clients;
        for (int address = 10; address < 15; ++address) {
            const QByteArray source = "127.0.0." + QByteArray::number(address);
            for (int i = 0; i < 10; ++i) {
                askAndNeverRead(clients, source.constData(), port(), "/hosted_images/fond.jpg");
                testing::waitFor([] { return false; }, 5);
            }
        }
        QVERIFY(testing::waitFor([&] { return _server->httpConnectionCount() == 40; }));
        for (int probe = 0; probe < 3; ++probe) {
            QVERIFY(displayGetsIn(port()));
            QCOMPARE(testing::request(port(), "GET", "/api/status").status, 200);
        }
        QCOMPARE(_server->httpConnectionCount(), std::size_t(40));
    }

    // A request that arrives in the same instant as more clients that will not read, the table
    // full of answers being taken: its bytes are there, unread only because the server is still
    // accepting, so it is not the client keeping the server waiting and is not the one closed.
    void newcomerWithItsRequestStaysInAFullTable() {
        startServer({.maxHttpConnections = 20, .maxHttpConnectionsPerAddress = 10});
        hostFile(QStringLiteral("fond.jpg"), 3'000'000);
        Descriptors clients;
        for (const char *from : {"127.0.0.10", "127.0.0.11"}) {
            for (int i = 0; i < 10; ++i) {
                askAndNeverRead(clients, from, port(), "/hosted_images/fond.jpg");
            }
        }
        QVERIFY(testing::waitFor([&] { return _server->httpConnectionCount() == 20; }));
        // Sent without letting the server run in between, so that it accepts them all at once.
        const auto sendAtOnce = [&](const char *from, const QByteArray &request) {
            const int client = connectFrom(from, port(), 4096);
            clients.list.push_back(client);
            pollfd connected{client, POLLOUT, 0};
            QVERIFY(::poll(&connected, 1, 1000) == 1);
            QCOMPARE(::send(client, request.constData(), request.size(), MSG_NOSIGNAL), request.size());
        };
        sendAtOnce("127.0.0.3", "GET /api/status HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        const int status = clients.list.back();
        for (int i = 0; i < 5; ++i) {
            sendAtOnce("127.0.0.12", "GET /hosted_images/fond.jpg HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        }
        QVERIFY(testing::waitFor([&] { return hasAnswer(status) || isClosedByServer(status); }));
        QVERIFY(hasAnswer(status));
    }

    // Heads of a 64 MiB file (the largest that may be hosted) from 8 connections, and requests for
    // one a byte larger: answered from what the system says of the file, which is never read.
    void fileHeadsDoNotReadTheFile_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("status");
        const qint64 cap = 64 * 1024 * 1024;
        QTest::newRow("head at the cap") << QByteArray("HEAD") << cap << 200;
        QTest::newRow("head past the cap") << QByteArray("HEAD") << cap + 1 << 403;
        QTest::newRow("get past the cap") << QByteArray("GET") << cap + 1 << 403;
    }

    void fileHeadsDoNotReadTheFile() {
        QFETCH(QByteArray, method);
        QFETCH(qint64, size);
        QFETCH(int, status);
        startServer();
        hostFile(QStringLiteral("grand.png"), size);
        const qint64 readBefore = bytesReadByProcess();
        QVERIFY(readBefore >= 0);
        const QByteArray request = method + " /hosted_images/grand.png HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        std::vector<RawReply> replies;
        for (int connection = 0; connection < 8; ++connection) {
            replies.push_back(testing::exchange(port(), request.repeated(3), method == "HEAD"));
        }
        letSweepsRun(); // the pipelined requests after the first
        const qint64 read = bytesReadByProcess() - readBefore;
        QVERIFY2(read < 1024 * 1024, qPrintable(QString::number(read)));
        for (const RawReply &reply : replies) {
            QCOMPARE(reply.status, status);
            if (status == 200) {
                QCOMPARE(reply.header("Content-Length"), QByteArray::number(size));
                QCOMPARE(reply.header("Content-Type"), QByteArray("image/png"));
                QVERIFY(!reply.header("Last-Modified").isEmpty());
            }
        }
    }

    // Connections keep coming while the process has only a few descriptors left: the listener
    // rests between tries rather than failing an accept at every turn of the loop, closes the
    // clients it cannot take rather than leaving them waiting, says so once, and takes a display
    // again once descriptors are free.
    void outOfDescriptorsPausesAccepting() {
        startServer();
        LogCapture log;
        constexpr int arrivals = 120;
        Descriptors clients;
        // Made before the limit goes down, connected after.
        for (int i = 0; i < arrivals; ++i) {
            clients.list.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
            QVERIFY(clients.list.back() >= 0);
        }
        rlimit original{};
        QVERIFY(getrlimit(RLIMIT_NOFILE, &original) == 0);
        rlimit lowered = original;
        lowered.rlim_cur = static_cast<rlim_t>(openDescriptorCount() + 10);
        QVERIFY(setrlimit(RLIMIT_NOFILE, &lowered) == 0);
        const auto restore = qScopeGuard([&] { setrlimit(RLIMIT_NOFILE, &original); });

        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(port());
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const std::uint64_t attemptsBefore = _server->acceptAttempts();
        for (const int client : clients.list) {
            (void)::connect(client, reinterpret_cast<const sockaddr *>(&server), sizeof server);
            testing::waitFor([] { return false; }, 10);
        }
        // Every client is either taken or told to go.
        const auto closedCount = [&] {
            return std::count_if(clients.list.begin(), clients.list.end(), isClosedByServer);
        };
        QVERIFY2(testing::waitFor([&] {
                     return static_cast<std::size_t>(closedCount()) + _server->httpConnectionCount() ==
                            clients.list.size();
                 }),
                 qPrintable(QStringLiteral("%1 closed, %2 taken")
                                .arg(closedCount())
                                .arg(_server->httpConnectionCount())));
        QVERIFY(_server->httpConnectionCount() < std::size_t(arrivals));
        const std::uint64_t attempts = _server->acceptAttempts() - attemptsBefore;
        qInfo("%d arrivals: %zu taken, %lld closed, %llu accept attempts", arrivals,
              _server->httpConnectionCount(), static_cast<long long>(closedCount()),
              static_cast<unsigned long long>(attempts));
        QVERIFY2(attempts < 2 * arrivals, qPrintable(QString::number(attempts)));
        const std::string_view exhausted = "⚠️ Serveur: plus de descripteurs libres";
        const std::string_view recovered = "Serveur: descripteurs de nouveau disponibles";
        QCOMPARE(countLinesStarting(log, exhausted), 1);
        QCOMPARE(countLinesStarting(log, recovered), 0);

        for (const int client : clients.list) {
            ::close(client);
        }
        clients.list.clear();
        QVERIFY(testing::waitFor([&] { return _server->httpConnectionCount() == 0; }));
        QVERIFY(displayGetsIn(port()));
        QCOMPARE(countLinesStarting(log, exhausted), 1);
        QCOMPARE(countLinesStarting(log, recovered), 1);
    }
};

QTEST_GUILESS_MAIN(HostileClientsTest)
#include "tst_hostile_clients.moc"
