/*
 * Receives on the loopback what a test sends out, so that the test can compare it with what it
 * expected. OSC goes to an external oscdump process whose output is read back as text lines; HTTP
 * goes to a server in the test's own event loop, which cuts the byte stream into requests. A test
 * builds the receiver first, gives its port to the sender, then polls, because the HTTP side reads
 * nothing until the event loop turns.
 */
#pragma once

#include <QHostAddress>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

#include <memory>
#include <vector>

namespace chronel::tests {

// A loopback UDP port nobody holds right now.
inline quint16 freeUdpPort() {
    QUdpSocket probe;
    // Port 0 lets the system choose; the socket closes on return, which frees the port for the
    // caller.
    probe.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress);
    return probe.localPort();
}

// liblo's oscdump on a loopback port: every message it got, one line each, as
// "/address types args..." (its time tag dropped).
class OscDump {
public:
    OscDump() : port(freeUdpPort()) {
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // -L makes oscdump flush line by line; into a pipe its output would otherwise be held back
        // in blocks.
        _process.start(QStringLiteral("oscdump"), {QStringLiteral("-L"), QString::number(port)});
    }
    ~OscDump() {
        _process.kill();
        _process.waitForFinished();
    }
    // Waits until oscdump answers a probe of our own.
    [[nodiscard]] bool ready() {
        if (!_process.waitForStarted()) {
            return false;
        }
        QUdpSocket probe;
        // The size is given because the nulls would end a plain C string: 8 bytes of padded
        // address, then 4 of empty type tag.
        const QByteArray datagram("/probe\0\0,\0\0\0", 12);
        // A datagram sent before oscdump has bound its port is lost, so the probe is repeated, for
        // about 5 s at most (100 times 50 ms).
        for (int i = 0; i < 100; ++i) {
            probe.writeDatagram(datagram, QHostAddress::LocalHost, port);
            if (QTest::qWaitFor([&] { return !lines().isEmpty(); }, 50)) {
                _lines.clear();
                return true;
            }
        }
        return false;
    }
    // Returns the list itself, not a copy: it grows with later calls and empties on clear().
    const QStringList &lines() {
        while (_process.canReadLine()) {
            const QString line = QString::fromUtf8(_process.readLine()).trimmed();
            _lines << line.section(QLatin1Char(' '), 1);
        }
        // A zero timeout takes in what the pipe holds without blocking. Those lines are parsed by
        // the next call, so callers poll.
        _process.waitForReadyRead(0);
        return _lines;
    }
    // The lines of one address.
    QStringList linesOf(const QString &address) {
        QStringList found;
        for (const QString &line : lines()) {
            if (line.section(QLatin1Char(' '), 0, 0) == address) {
                found << line;
            }
        }
        return found;
    }
    // Takes in the lines already readable first, or they would turn up after the clearing.
    void clear() {
        (void)lines();
        _lines.clear();
    }

    const quint16 port;

private:
    QProcess _process;
    QStringList _lines;
};

// A small HTTP server on the loopback: it keeps every request it read whole and answers with the
// status given, or, when told to, never answers (the connection stays open).
class HttpCatcher : public QObject {
public:
    struct Request {
        QByteArray method;
        QByteArray target;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        // The first match wins, whatever its case; an absent header gives an empty value.
        QByteArray header(const QByteArray &name) const {
            for (const auto &[key, value] : headers) {
                if (key.compare(name, Qt::CaseInsensitive) == 0) {
                    return value;
                }
            }
            return {};
        }
    };

    explicit HttpCatcher(int status = 200, bool answers = true) : _status(status), _answers(answers) {
        _server.listen(QHostAddress::LocalHost, 0);
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, hence the loop.
            while (QTcpSocket *socket = _server.nextPendingConnection()) {
                ++connections;
                _sockets.emplace_back(socket);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { _read(socket); });
            }
        });
    }
    [[nodiscard]] quint16 port() const { return _server.serverPort(); }
    QList<Request> requests;
    int connections = 0;

private:
    // Runs on each arrival of bytes and returns early until a request is whole, leaving the pieces
    // in the socket's buffer.
    void _read(QTcpSocket *socket) {
        QByteArray &buffer = _buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            return;
        }
        Request request;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.front().trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        qsizetype length = 0;
        for (const QByteArray &line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
            if (line.left(colon).trimmed().toLower() == "content-length") {
                length = line.mid(colon + 1).trimmed().toLongLong();
            }
        }
        // The 4 is the blank line's "\r\n\r\n": a head of 100 bytes with a body of 17 needs 121
        // bytes.
        if (buffer.size() < end + 4 + length) {
            return;
        }
        request.body = buffer.mid(end + 4, length);
        // What follows belongs to the next request on the same connection.
        buffer.remove(0, end + 4 + length);
        requests << request;
        if (_answers) {
            const QByteArray location = _status / 100 == 3 ? "Location: /elsewhere\r\n" : "";
            socket->write("HTTP/1.1 " + QByteArray::number(_status) + " X\r\n" + location +
                          "Content-Length: 0\r\n\r\n");
        }
    }

    QTcpServer _server;
    const int _status;
    const bool _answers;
    // Declared after _server, so the sockets, which are its children, are deleted first and leave
    // their parent before it would delete them itself.
    std::vector<std::unique_ptr<QTcpSocket>> _sockets;
    QHash<QTcpSocket *, QByteArray> _buffers;
};

} // namespace chronel::tests
