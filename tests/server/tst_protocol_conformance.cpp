// Request framing by the rules of RFC 9112 and the WebSocket protocol of RFC 6455, checked from a
// raw socket against the running server: what a browser never sends but a script on the venue
// network can.
#include "models/clock.h"
#include "models/room_state.h"
#include "server_test_support.h"
#include "services/server/chronel_server.h"

#include <QCoreApplication>
#include <QTcpSocket>
#include <QTest>

#include <memory>

using namespace chronel;
using chronel::services::ChronelServer;
using chronel::testing::RawDisplay;
using chronel::testing::RawReply;

namespace {

// The port asked for, not necessarily the one bound, so the tests connect through port() instead.
constexpr int firstPort = 23500;

// Reads one answer from the socket, then whether the server closed the connection after it.
struct Outcome {
    // Filled from the first answer alone; what comes back for the follow-up request is only
    // searched, not parsed.
    RawReply reply;
    // True when the follow-up request got no 200, whether the socket ended or the wait ran out.
    bool closed = false;
};

// Writes the bytes exactly as given, parses the answer, then sends a plain second request on the
// same socket to learn whether the connection is still usable.
Outcome send(quint16 port, const QByteArray &bytes) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    // Without a connection closed stays false, as if the socket had been kept open, so a caller
    // has to look at the reply first.
    if (!testing::waitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; })) {
        return {};
    }
    socket.write(bytes);
    QByteArray data;
    Outcome outcome;
    // Runs again at each poll: data grows until the head and then the announced body are there.
    testing::waitFor([&] {
        data += socket.readAll();
        const qsizetype headEnd = data.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            // No head yet: go on waiting while connected, but give up once the socket has ended,
            // since no more bytes can come.
            return socket.state() != QAbstractSocket::ConnectedState;
        }
        // Splitting on the line feed leaves a CR at the end of each line, which trimmed() takes
        // off below. The code is the second word of the status line: "HTTP/1.1 200 OK" gives 200,
        // a line without a second word gives 0.
        const QList<QByteArray> lines = data.left(headEnd).split('\n');
        outcome.reply.status = lines.first().split(' ').value(1).toInt();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            // Only the first colon separates, so a value that holds colons stays whole.
            outcome.reply.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
        }
        const qint64 length = outcome.reply.header("Content-Length").toLongLong();
        // The 4 is the blank line's "\r\n\r\n": with headEnd at 100 and a length of 20, the reply
        // is complete at 124 bytes.
        outcome.reply.complete = data.size() - headEnd - 4 >= length;
        return outcome.reply.complete;
    });
    // A connection kept open serves a second request; a closed one ends.
    socket.write("GET /api/status HTTP/1.1\r\nHost: localhost\r\n\r\n");
    // A buffer of its own, so that the 200 of the first reply is not taken for the answer to the
    // second request.
    QByteArray after;
    testing::waitFor([&] {
        after += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState || after.contains("HTTP/1.1 200");
    });
    // Judged by the second answer rather than the socket state, which can still read as connected
    // just before a close arrives.
    outcome.closed = !after.contains("HTTP/1.1 200");
    return outcome;
}

// The last CRLF ends the head, so each header passed in needs its own CRLF. A body is appended by
// the caller after the call.
QByteArray get(const QByteArray &headers) {
    return "GET /api/status HTTP/1.1\r\nHost: localhost\r\n" + headers + "\r\n";
}

} // namespace

// Qt Test runs init and cleanup around each data row, so every row meets a new server and no
// broken connection carries over to the next.
class ProtocolConformanceTest : public QObject {
    Q_OBJECT

private:
    // Declared before the server so that it is destroyed after it. No test here moves it.
    models::ManualClock _clock;
    std::unique_ptr<ChronelServer> _server;

    quint16 port() const { return static_cast<quint16>(_server->port()); }

private slots:
    void initTestCase() {
        // QSettings and QStandardPaths derive their locations from these names, so they are set
        // before the first server exists.
        QCoreApplication::setOrganizationName(QStringLiteral("Chronel"));
        QCoreApplication::setApplicationName(QStringLiteral("Chronel"));
    }

    void init() {
        _server = std::make_unique<ChronelServer>(firstPort, _clock);
        QVERIFY(_server->start().ok());
    }

    void cleanup() { _server.reset(); }

    // Each request gets an answer; a malformed one is answered with its error, then closed.
    void requestFraming_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        // The value send() is expected to report: true when the follow-up request gets no 200.
        QTest::addColumn<bool>("closed");
        QTest::newRow("plain") << get("") << 200 << false;
        // A line feed alone ends a line, and two in a row end the head.
        QTest::newRow("bare line feeds")
            << QByteArray("GET /api/status HTTP/1.1\nHost: localhost\n\n") << 200 << false;
        QTest::newRow("empty line first") << "\r\n" + get("") << 200 << false;
        QTest::newRow("absolute form")
            << QByteArray("GET http://localhost/api/status HTTP/1.1\r\nHost: localhost\r\n\r\n") << 200
            << false;
        // Host is required from HTTP/1.1 on, and a 1.0 connection ends after its answer unless
        // keep-alive was asked for: the one accepted request here that closes.
        QTest::newRow("HTTP/1.0 without Host")
            << QByteArray("GET /api/status HTTP/1.0\r\n\r\n") << 200 << true;
        // A higher minor version is still served; another major version gets 505 further down.
        QTest::newRow("HTTP/1.2 read as 1.1")
            << QByteArray("GET /api/status HTTP/1.2\r\nHost: localhost\r\n\r\n") << 200 << false;
        QTest::newRow("length zero") << get("Content-Length: 0\r\n") << 200 << false;
        // The body has to be consumed although GET ignores it. Left in the stream, it would turn
        // the follow-up into "abcGET /api/status" and lose its 200.
        QTest::newRow("length and its body") << get("Content-Length: 3\r\n") + "abc" << 200 << false;

        // A length is digits only. When it can't be read, the end of the request is unknown and
        // the next bytes can't be framed, hence the close after each 400.
        QTest::newRow("length with a sign") << get("Content-Length: +5\r\n") << 400 << true;
        QTest::newRow("length negative") << get("Content-Length: -1\r\n") << 400 << true;
        QTest::newRow("length with a space") << get("Content-Length: 1 0\r\n") << 400 << true;
        QTest::newRow("length in hex") << get("Content-Length: 0x5\r\n") << 400 << true;
        QTest::newRow("length empty") << get("Content-Length: \r\n") << 400 << true;
        // Larger than 9223372036854775807, so it overflows a signed 64-bit integer; expected as
        // 400, not as a length that is too large.
        QTest::newRow("length of 20 digits")
            << get("Content-Length: 12345678901234567890\r\n") << 400 << true;
        // Still fits a signed 64-bit integer, but adding even one byte of head to it would
        // overflow.
        QTest::newRow("length at the 64-bit top")
            << get("Content-Length: 9223372036854775807\r\n") << 400 << true;
        // One more than 65536. The number is well formed, so the answer is 413 instead of 400, and
        // it comes from the header alone: no body is sent.
        QTest::newRow("length past the cap") << get("Content-Length: 65537\r\n") << 413 << true;
        QTest::newRow("length as a list") << get("Content-Length: 5, 5\r\n") << 400 << true;
        // Repeating the same value is refused like two that differ.
        QTest::newRow("length twice") << get("Content-Length: 5\r\nContent-Length: 5\r\n") << 400 << true;
        QTest::newRow("lengths that differ")
            << get("Content-Length: 5\r\nContent-Length: 6\r\n") << 400 << true;
        // The transfer coding decides, not the length beside it: the answer is the same 411 as for
        // chunked alone.
        QTest::newRow("chunked and length")
            << get("Transfer-Encoding: chunked\r\nContent-Length: 5\r\n") << 411 << true;
        // A valid, empty chunked body: the server asks for a length rather than decoding chunks.
        QTest::newRow("chunked") << get("Transfer-Encoding: chunked\r\n") + "0\r\n\r\n" << 411 << true;
        // With chunked last the framing is legal and only the coding is unsupported, so 501. In
        // the next row chunked is not last, the end of the body can't be found, and it is 400.
        QTest::newRow("gzip then chunked") << get("Transfer-Encoding: gzip, chunked\r\n") << 501 << true;
        QTest::newRow("chunked not last") << get("Transfer-Encoding: chunked, gzip\r\n") << 400 << true;
        QTest::newRow("chunked in HTTP/1.0")
            << QByteArray("GET /api/status HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n") << 400 << true;

        QTest::newRow("folded line") << get("X-A: 1\r\n  continued\r\n") << 400 << true;
        QTest::newRow("space before colon") << get("X-A : 1\r\n") << 400 << true;
        // The literal is split because "\x01A" would be read as one hex escape that takes in the
        // A.
        QTest::newRow("control byte in a name") << get("X\x01"
                                                       "A: 1\r\n")
                                                << 400 << true;
        // The size is given because a plain C string would end at the NUL: ten bytes, counting the
        // NUL, CR and LF.
        QTest::newRow("NUL in a value") << get(QByteArray("X-A: a\0b\r\n", 10)) << 400 << true;
        QTest::newRow("bare CR in a value") << get("X-A: a\rb\r\n") << 400 << true;
        QTest::newRow("no Host") << QByteArray("GET /api/status HTTP/1.1\r\n\r\n") << 400 << true;
        // get() already supplies a Host, so this makes a second one.
        QTest::newRow("two Hosts") << get("Host: y\r\n") << 400 << true;

        // A well-formed version with another major number gets 505; "HTTP/1" and "http/1.1" below
        // are not well formed and get 400.
        QTest::newRow("HTTP/2.0") << QByteArray("GET /api/status HTTP/2.0\r\nHost: localhost\r\n\r\n") << 505
                                  << true;
        QTest::newRow("HTTP/1") << QByteArray("GET /api/status HTTP/1\r\nHost: localhost\r\n\r\n") << 400
                                << true;
        QTest::newRow("lower-case version")
            << QByteArray("GET /api/status http/1.1\r\nHost: localhost\r\n\r\n") << 400 << true;
        QTest::newRow("two spaces") << QByteArray("GET  /api/status HTTP/1.1\r\nHost: localhost\r\n\r\n")
                                    << 400 << true;
        QTest::newRow("no version") << QByteArray("GET /api/status\r\nHost: localhost\r\n\r\n") << 400
                                    << true;
        // The asterisk is a target for OPTIONS only; methods_data has it answered with 200.
        QTest::newRow("asterisk for GET")
            << QByteArray("GET * HTTP/1.1\r\nHost: localhost\r\n\r\n") << 400 << true;
        QTest::newRow("not HTTP") << QByteArray("\x16\x03\x01\x02\x05 hello\r\n\r\n") << 400 << true;
        // A long target gets 414, not the 431 of long headers, even at 100,000 bytes, more than
        // the header row below sends in all.
        QTest::newRow("100,000-byte target")
            << "GET /" + QByteArray(100'000, 'a') + " HTTP/1.1\r\nHost: localhost\r\n\r\n"
            << 414 << true;
        QTest::newRow("9 KiB target")
            << "GET /" + QByteArray(9 * 1024, 'a') + " HTTP/1.1\r\nHost: localhost\r\n\r\n"
            << 414 << true;
        // 750 lines of 109 bytes, 81,750 in total: each line is short, and it is their sum that is
        // refused.
        QTest::newRow("80 KB of headers")
            << get(QByteArray("X-Pad: " + QByteArray(100, 'p') + "\r\n").repeated(750)) << 431 << true;
    }

    void requestFraming() {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QFETCH(bool, closed);
        const Outcome outcome = send(port(), request);
        // Checked first, because status and closed mean nothing without a whole reply.
        QVERIFY(outcome.reply.complete);
        QCOMPARE(outcome.reply.status, status);
        QCOMPARE(outcome.closed, closed);
        // The server still serves everyone else.
        QCOMPARE(testing::request(port(), "GET", "/api/status").status, 200);
    }

    // A known path names its methods; another method gets 405 rather than 404.
    void methods_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("status");
        // Compared as one string, so the order of the methods counts too.
        QTest::addColumn<QByteArray>("allow");
        QTest::newRow("OPTIONS status")
            << QByteArray("OPTIONS") << QByteArray("/api/status") << 200 << QByteArray("GET, HEAD, OPTIONS");
        QTest::newRow("OPTIONS command")
            << QByteArray("OPTIONS") << QByteArray("/api/v1/next") << 200 << QByteArray("POST, OPTIONS");
        // Asks about the server as a whole, so the list is wider than that of any single path
        // here.
        QTest::newRow("OPTIONS asterisk") << QByteArray("OPTIONS") << QByteArray("*") << 200
                                          << QByteArray("GET, HEAD, POST, DELETE, PATCH, PUT, OPTIONS");
        QTest::newRow("PUT status") << QByteArray("PUT") << QByteArray("/api/status") << 405
                                    << QByteArray("GET, HEAD, OPTIONS");
        QTest::newRow("DELETE viewer")
            << QByteArray("DELETE") << QByteArray("/viewer") << 405 << QByteArray("GET, HEAD, OPTIONS");
        QTest::newRow("TRACE root") << QByteArray("TRACE") << QByteArray("/") << 405
                                    << QByteArray("GET, HEAD, OPTIONS");
        QTest::newRow("PUT command") << QByteArray("PUT") << QByteArray("/api/v1/next") << 405
                                     << QByteArray("POST, OPTIONS");
        // The path is judged before the method: an unknown one has no methods to name, and Allow
        // is expected to be empty.
        QTest::newRow("DELETE unknown")
            << QByteArray("DELETE") << QByteArray("/nowhere") << 404 << QByteArray();
    }

    void methods() {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(int, status);
        QFETCH(QByteArray, allow);
        // Written out by hand because get() fixes both the method and the target.
        const RawReply reply =
            testing::exchange(port(), method + ' ' + target + " HTTP/1.1\r\nHost: localhost\r\n\r\n");
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.header("Allow"), allow);
    }

    void webSocketHandshake_data() {
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<int>("status");
        const QByteArray upgrade = "Upgrade: websocket\r\nConnection: Upgrade\r\n";
        // The accept value expected in webSocketHandshake is derived from this key, so the two can
        // only change together.
        const QByteArray key = "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
        QTest::newRow("complete") << upgrade + key + "Sec-WebSocket-Version: 13\r\n" << 101;
        // Both headers are lists whose tokens compare without regard to case.
        QTest::newRow("tokens in lists") << "Upgrade: foo, WebSocket\r\nConnection: keep-alive, upgrade\r\n" +
                                                key + "Sec-WebSocket-Version: 13\r\n"
                                         << 101;
        QTest::newRow("version 8") << upgrade + key + "Sec-WebSocket-Version: 8\r\n" << 426;
        QTest::newRow("no version") << upgrade + key << 426;
        QTest::newRow("no key") << upgrade + "Sec-WebSocket-Version: 13\r\n" << 426;
        // Eight base64 characters with one pad hold 5 bytes, where a key must hold 16.
        QTest::newRow("short key") << upgrade + "Sec-WebSocket-Key: c2hvcnQ=\r\nSec-WebSocket-Version: 13\r\n"
                                   << 426;
    }

    void webSocketHandshake() {
        QFETCH(QByteArray, headers);
        QFETCH(int, status);
        const RawReply reply = testing::request(port(), "GET", "/ws", headers);
        QCOMPARE(reply.status, status);
        if (status == 101) {
            QCOMPARE(reply.header("Sec-WebSocket-Accept"), QByteArray("s3pPLMBiTxaQ9kYGzzhZRbK+xOo="));
        } else {
            // Every refusal names the version the server speaks, even when the key was at fault.
            QCOMPARE(reply.header("Sec-WebSocket-Version"), QByteArray("13"));
        }
    }

    // Frame sequences: the code the server closes with, or 0 when the connection stays (checked
    // with a ping that must come back).
    void webSocketFrames_data() {
        QTest::addColumn<QByteArray>("frames");
        QTest::addColumn<int>("code");
        // In the first byte 0x80 marks the final fragment and the low four bits are the opcode:
        // 0x01 opens a text, 0x00 continues it, 0x80 ends it, and 0x81 is a whole text in one
        // frame.
        const auto frame = [](int first, const QByteArray &payload) {
            return RawDisplay::frame(static_cast<quint8>(first), payload);
        };
        const QByteArray euro = "\xe2\x82\xac";
        // The pieces join to {"a":"b"}; none of them is valid JSON alone.
        QTest::newRow("text in three fragments")
            << frame(0x01, "{\"a\":") + frame(0x00, "\"b") + frame(0x80, "\"}") << 0;
        // Cut after the first and second byte of a three-byte character, so UTF-8 can only be
        // judged across the whole message.
        QTest::newRow("UTF-8 split across fragments")
            << frame(0x01, "\"" + euro.left(1)) + frame(0x00, euro.mid(1, 1)) +
                   frame(0x80, euro.mid(2) + "\"")
            << 0;
        QTest::newRow("ping between fragments")
            << frame(0x01, "\"a") + frame(0x89, "x") + frame(0x80, "\"") << 0;
        QTest::newRow("empty ping") << frame(0x89, "") << 0;
        // 125 bytes is the largest payload a control frame may carry.
        QTest::newRow("125-byte ping") << frame(0x89, QByteArray(125, 'p')) << 0;
        QTest::newRow("unsolicited pong") << frame(0x8A, "x") << 0;
        // Built by hand: 0xfe is the mask bit plus 126, which puts the length in the next two
        // bytes, 0x007e, followed by four mask bytes. The size 8 keeps the zero bytes in the
        // array.
        QTest::newRow("126-byte ping")
            << QByteArray("\x89\xfe\x00\x7e\x00\x00\x00\x00", 8) + QByteArray(126, 'p') << 1002;
        // 0x08 is a close without the final bit, and control frames may not be fragmented.
        QTest::newRow("fragmented close") << frame(0x08, "\x03\xe8") << 1002;
        QTest::newRow("continuation without a start") << frame(0x80, "x") << 1002;
        QTest::newRow("text inside a text") << frame(0x01, "a") + frame(0x81, "b") << 1002;
        // After e2 82 a byte from 0x80 to 0xbf has to follow, and 0x41 is not one.
        QTest::newRow("bad UTF-8 across fragments") << frame(0x01, "\xe2\x82") + frame(0x80, "\x41") << 1007;
        QTest::newRow("truncated UTF-8 at the end") << frame(0x81, "\xe2\x82") << 1007;
        // These bytes would encode U+D800, half of a surrogate pair.
        QTest::newRow("surrogate in UTF-8") << frame(0x81, "\xed\xa0\x80") << 1007;
        // Two bytes for 0x2f, a slash, which fits in one.
        QTest::newRow("overlong UTF-8") << frame(0x81, "\xc0\xaf") << 1007;
        // 0xB1 is final (0x80) and text (0x01) with 0x20 and 0x10 set as well.
        QTest::newRow("reserved bits 2 and 3") << frame(0xB1, "a") << 1002;
        QTest::newRow("reserved control opcode") << frame(0x8B, "") << 1002;
        QTest::newRow("reserved data opcode") << frame(0x87, "") << 1002;
    }

    void webSocketFrames() {
        QFETCH(QByteArray, frames);
        QFETCH(int, code);
        RawDisplay raw;
        QVERIFY(raw.open(port()));
        raw.sendRaw(frames);
        if (code == 0) {
            // Sent behind the frames under test, so its pong shows they were taken without a
            // close.
            raw.send(0x89, "still-there");
            // 0x8a is a final pong and 0x0b the 11 bytes of the text; a server's frames carry no
            // mask.
            QVERIFY(raw.waitForBytes(QByteArray("\x8a\x0b", 2) + "still-there"));
            return;
        }
        QVERIFY(raw.waitForEnd());
        // Other messages may come before it, so only the end is compared: the close frame has to
        // be the last thing sent. A failure prints the last 8 bytes in hex.
        QVERIFY2(raw.received().endsWith(testing::serverCloseFrame(code)),
                 raw.received().right(8).toHex().constData());
    }
};

QTEST_GUILESS_MAIN(ProtocolConformanceTest)
#include "tst_protocol_conformance.moc"
