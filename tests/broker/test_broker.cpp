/*
 * Runs a throwaway mosquitto for a test and drives its command-line clients. start() writes a
 * configuration, launches the broker and polls its port; kill() and restart() work on the same
 * object, and so keep its folder and ports. subscribeFor() and publishTo() need just a port: each
 * runs one child process and blocks until it ends or its time runs out.
 */
#include "test_broker.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <csignal>

// Port 0 lets the system pick a number; the probe closes on return, which frees that number for
// the broker to bind.
quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

TestBroker::TestBroker(bool webSockets) : _webSockets(webSockets) {
    _process.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&_process, &QProcess::readyRead, &_process, [this] { _log += _process.readAll(); });
}

TestBroker::~TestBroker() {
    kill();
}

bool TestBroker::start() {
    // Ports are picked at the first start and kept, so clients find a restarted broker at the same
    // url.
    if (_port == 0) {
        _port = freePort();
        _webSocketPort = _webSockets ? freePort() : 0;
    }
    QByteArray config = "persistence false\nallow_anonymous true\nlog_dest stdout\n";
    config += "listener " + QByteArray::number(_port) + " 127.0.0.1\n";
    if (_webSockets) {
        config += "listener " + QByteArray::number(_webSocketPort) + "\nprotocol websockets\n";
    }
    const QString path = _dir.filePath(QStringLiteral("mosquitto.conf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(config) != config.size()) {
        return false;
    }
    file.close();
    _process.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), path});
    if (!_process.waitForStarted(5000)) {
        return false;
    }
    // A started process may not listen yet. When connections are refused, the pauses alone give it
    // 100 x 50 ms, or 5 s.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, _port);
        if (probe.waitForConnected(100)) {
            return true;
        }
        QThread::msleep(50);
    }
    return false;
}

void TestBroker::kill() {
    // processId() is 0 when nothing runs, and signalling pid 0 would hit the test's own process
    // group.
    if (_process.state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(_process.processId()), SIGKILL);
        _process.waitForFinished(5000);
    }
}

bool TestBroker::restart() {
    kill();
    return start();
}

std::vector<ReceivedMessage> subscribeFor(quint16 port, const QString &filter, int count, int seconds) {
    QProcess sub;
    sub.start(QStringLiteral("mosquitto_sub"),
              {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port),
               QStringLiteral("-t"), filter, QStringLiteral("-v"), QStringLiteral("-C"),
               QString::number(count), QStringLiteral("-W"), QString::number(seconds)});
    sub.waitForFinished((seconds + 5) * 1000);
    std::vector<ReceivedMessage> messages;
    for (const QByteArray &line : sub.readAllStandardOutput().split('\n')) {
        const qsizetype space = line.indexOf(' ');
        // Cuts at the first space, so later ones stay in the payload; the empty piece after the
        // last newline gives -1 and is skipped.
        if (space > 0) {
            messages.push_back({.topic = line.left(space), .payload = line.mid(space + 1)});
        }
    }
    return messages;
}

bool publishTo(quint16 port, const QString &topic, const QByteArray &payload, bool retain) {
    QStringList arguments{
        QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port),
        QStringLiteral("-q"), QStringLiteral("1"),         QStringLiteral("-t"), topic,
        QStringLiteral("-m"), QString::fromUtf8(payload)};
    if (retain) {
        arguments << QStringLiteral("-r");
    }
    QProcess pub;
    pub.start(QStringLiteral("mosquitto_pub"), arguments);
    return pub.waitForFinished(10'000) && pub.exitCode() == 0;
}
