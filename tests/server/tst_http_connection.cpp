// One HTTP connection driven over a socket pair, byte by byte or in floods: the head is read once
// however its request arrives, and what the connection holds stays under the request cap whatever
// order the event loop runs its events in (the test runs under both of Qt's Unix dispatchers).
#include "server_test_support.h"
#include "services/server/http_connection.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTest>

#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

using chronel::services::HttpConnection;
using chronel::services::HttpRequest;
using chronel::services::ServerLimits;

namespace {

const QByteArray okAnswer = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";

// A connection on one end of a socket pair; the test is the client on the other.
class Harness {
public:
    explicit Harness(const ServerLimits &limits) {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) {
            return;
        }
        _client = ends[1];
        fcntl(_client, F_SETFL, fcntl(_client, F_GETFL) | O_NONBLOCK);
        _connection = std::make_unique<HttpConnection>(
            ends[0], limits,
            [this](const HttpRequest &) {
                ++headChecks;
                return HttpConnection::HeadVerdict{};
            },
            [this](HttpConnection &connection, const HttpRequest &request) {
                requests.push_back(request);
                mostBuffered = std::max(mostBuffered, connection.bufferedBytes());
                connection.answer(okAnswer, true);
            },
            [this](HttpConnection &) { closed = true; });
    }
    ~Harness() {
        _connection.reset();
        if (_client >= 0) {
            ::close(_client);
        }
    }
    Harness(const Harness &) = delete;
    Harness &operator=(const Harness &) = delete;

    [[nodiscard]] bool isReady() const { return _client >= 0; }
    // What the system takes of the bytes now.
    qsizetype send(const char *data, qsizetype size) {
        const ssize_t sent = ::send(_client, data, static_cast<size_t>(size), MSG_NOSIGNAL);
        return sent < 0 ? 0 : sent;
    }
    // Reads and drops every answer that has arrived.
    void drain() {
        char buffer[64 * 1024];
        while (::recv(_client, buffer, sizeof buffer, 0) > 0) {
        }
    }
    // Every byte that has arrived from the connection.
    QByteArray received() {
        QByteArray bytes;
        char buffer[4096];
        for (ssize_t size = 0; (size = ::recv(_client, buffer, sizeof buffer, 0)) > 0;) {
            bytes.append(buffer, size);
        }
        return bytes;
    }
    void turn() {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        mostBuffered = std::max(mostBuffered, _connection->bufferedBytes());
    }

    int headChecks = 0;
    std::vector<HttpRequest> requests;
    qsizetype mostBuffered = 0;
    bool closed = false;

private:
    int _client = -1;
    std::unique_ptr<HttpConnection> _connection;
};

} // namespace

class HttpConnectionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        qInfo("event dispatcher: %s", QAbstractEventDispatcher::instance()->metaObject()->className());
    }

    // A large head, then its body one byte at a time: the head is read once, when it is complete,
    // not again at every byte of the body.
    void headIsReadOnce() {
        Harness harness(ServerLimits{});
        QVERIFY(harness.isReady());
        QByteArray head = "POST /api/v1/next HTTP/1.1\r\nHost: localhost\r\n";
        for (int i = 0; i < 300; ++i) {
            head += "X-Line-" + QByteArray::number(i) + ": value\r\n";
        }
        const QByteArray body(2000, 'b');
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
        QCOMPARE(harness.send(head.constData(), head.size()), head.size());
        for (const char byte : body) {
            QCOMPARE(harness.send(&byte, 1), qsizetype(1));
            harness.turn();
        }
        QVERIFY(chronel::testing::waitFor([&] { return !harness.requests.empty(); }));
        QCOMPARE(harness.headChecks, 1);
        QCOMPARE(harness.requests.front().body, body);
        QCOMPARE(harness.requests.front().headers.size(), qsizetype(302));
    }

    // A client that expects 100-continue holds its body back: it is told to go on when the request
    // is taken, and gets the refusal instead when it is not.
    void expectContinue_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("bodyWithHead");
        // What arrives before the body is sent; empty: nothing.
        QTest::addColumn<QByteArray>("interim");
        const QByteArray post = "POST /api/v1/next HTTP/1.1\r\nHost: localhost\r\nContent-Length: 5\r\n";
        QTest::newRow("taken") << post + "Expect: 100-continue\r\n\r\n"
                               << false << QByteArray("HTTP/1.1 100 Continue\r\n\r\n");
        QTest::newRow("token case") << post + "Expect: 100-Continue\r\n\r\n"
                                    << false << QByteArray("HTTP/1.1 100 Continue\r\n\r\n");
        QTest::newRow("body already sent") << post + "Expect: 100-continue\r\n\r\n" << true << QByteArray();
        QTest::newRow("no expectation") << post + "\r\n" << false << QByteArray();
        QTest::newRow("HTTP/1.0 ignores it")
            << QByteArray("POST /api/v1/next HTTP/1.0\r\nContent-Length: 5\r\nExpect: 100-continue\r\n\r\n")
            << false << QByteArray();
        QTest::newRow("unknown expectation") << post + "Expect: 200-ok\r\n\r\n"
                                             << false << QByteArray("HTTP/1.1 417 ");
        QTest::newRow("body past the cap")
            << QByteArray("POST /api/v1/next HTTP/1.1\r\nHost: localhost\r\nContent-Length: 999999999\r\n"
                          "Expect: 100-continue\r\n\r\n")
            << false << QByteArray("HTTP/1.1 413 ");
    }

    void expectContinue() {
        QFETCH(QByteArray, head);
        QFETCH(bool, bodyWithHead);
        QFETCH(QByteArray, interim);
        Harness harness(ServerLimits{});
        QVERIFY(harness.isReady());
        const QByteArray body = "hello";
        const QByteArray first = bodyWithHead ? head + body : head;
        QCOMPARE(harness.send(first.constData(), first.size()), first.size());
        QByteArray before;
        for (int i = 0; i < 20 && !harness.closed && harness.requests.empty(); ++i) {
            harness.turn();
            before += harness.received();
        }
        if (interim.startsWith("HTTP/1.1 4")) {
            QVERIFY(chronel::testing::waitFor([&] {
                before += harness.received();
                return before.contains("\r\n\r\n");
            }));
            QVERIFY2(before.startsWith(interim), before.constData());
            QVERIFY(harness.requests.empty());
            return;
        }
        QCOMPARE(before, bodyWithHead ? okAnswer : interim);
        if (!bodyWithHead) {
            QVERIFY(harness.requests.empty());
            QCOMPARE(harness.send(body.constData(), body.size()), body.size());
        }
        QVERIFY(chronel::testing::waitFor([&] { return !harness.requests.empty(); }));
        QCOMPARE(harness.requests.front().body, body);
    }

    // A client that pipelines requests as fast as it can and reads every answer at once: the
    // connection reads on only as it handles them, never holding more than the cap.
    void pipelinedInputStaysUnderTheCap() {
        ServerLimits limits;
        limits.maxRequestBytes = 4096;
        Harness harness(limits);
        QVERIFY(harness.isReady());
        const QByteArray burst =
            QByteArray("GET /api/status HTTP/1.1\r\nHost: localhost\r\n\r\n").repeated(2000);
        qsizetype offset = 0;
        for (int round = 0; round < 3000 && harness.requests.size() < 1500 && !harness.closed; ++round) {
            offset =
                (offset + harness.send(burst.constData() + offset, burst.size() - offset)) % burst.size();
            harness.drain();
            harness.turn();
        }
        QVERIFY(!harness.closed);
        QVERIFY(harness.requests.size() >= 1500);
        QVERIFY2(harness.mostBuffered <= limits.maxRequestBytes,
                 qPrintable(QString::number(harness.mostBuffered)));
    }
};

QTEST_GUILESS_MAIN(HttpConnectionTest)
#include "tst_http_connection.moc"
