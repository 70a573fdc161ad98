// Arbitrary bytes sent to the server's two kinds of connection over a socket pair, once whole and
// once in pieces: an HTTP connection hands over the same requests and sends the same answers, a
// display connection passes on the same messages and sends the same frames back, whatever the
// pieces. The first byte picks the connection and the size of the pieces.
#include "services/server/display_connection.h"
#include "services/server/http_connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstddef>
#include <cstdint>
#include <memory>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace chronel::services;

struct Run {
    QByteArray events; // what the connection handed over, in order
    QByteArray sent;   // what it sent back
    bool operator==(const Run &) const = default;
};

class Events : public DisplayEvents {
public:
    explicit Events(QByteArray &log) : _log(log) {}
    void onDisplayText(DisplayConnection &, const QByteArray &text) override { _log += "T:" + text + '\n'; }
    void onDisplayBinary(DisplayConnection &) override { _log += "B\n"; }
    void onDisplayClosed(DisplayConnection &) override { _log += "C\n"; }

private:
    QByteArray &_log;
};

void drain(int descriptor, QByteArray &into) {
    char buffer[16 * 1024];
    for (;;) {
        const ssize_t got = ::recv(descriptor, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got <= 0) {
            return;
        }
        into.append(buffer, got);
    }
}

// Runs the loop until neither side has anything more to do.
void settle(int client, Run &run) {
    for (int quiet = 0, turns = 0; quiet < 3 && turns < 200; ++turns) {
        const qsizetype before = run.events.size() + run.sent.size();
        QCoreApplication::processEvents();
        drain(client, run.sent);
        quiet = run.events.size() + run.sent.size() == before ? quiet + 1 : 0;
    }
}

Run drive(bool display, const QByteArray &bytes, qsizetype piece) {
    Run run;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) {
        __builtin_trap();
    }
    fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
    ServerLimits limits;
    limits.maxRequestBytes = 512;
    limits.maxTargetBytes = 64;
    Events events(run.events);
    std::unique_ptr<TcpChannel> channel;
    if (display) {
        channel = std::make_unique<DisplayConnection>(ends[0], 128, 64 * 1024, events);
    } else {
        channel = std::make_unique<HttpConnection>(
            ends[0], limits,
            [](const HttpRequest &request) -> HttpConnection::HeadVerdict {
                // Bodies on /refuse are refused before they are read, as the remote commands' are.
                if (request.target == "/refuse") {
                    return {.refusal =
                                QByteArray("HTTP/1.1 413 Content Too Large\r\nContent-Length: 0\r\n\r\n")};
                }
                return {};
            },
            [&run](HttpConnection &connection, const HttpRequest &request) {
                run.events += request.method + ' ' + request.target + ' ' +
                              QByteArray::number(request.body.size()) + ':' + request.body + '\n';
                connection.answer("HTTP/1.1 204 No Content\r\n\r\n", request.keepAlive());
            },
            [&run](HttpConnection &) { run.events += "C\n"; });
    }
    for (qsizetype offset = 0; offset < bytes.size(); offset += piece) {
        const QByteArray part = bytes.mid(offset, piece);
        if (::send(ends[1], part.constData(), static_cast<size_t>(part.size()), MSG_NOSIGNAL) !=
            part.size()) {
            break; // the server closed: what remains is not read in either run
        }
        settle(ends[1], run);
    }
    settle(ends[1], run);
    channel.reset();
    drain(ends[1], run.sent);
    ::close(ends[1]);
    return run;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1 || size > 4096) {
        return 0;
    }
    const bool display = (data[0] & 0x80) != 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    QElapsedTimer elapsed;
    elapsed.start();
    const Run whole = drive(display, bytes, std::max<qsizetype>(1, bytes.size()));
    const Run pieces = drive(display, bytes, 1 + (data[0] & 0x7f) % 23);
    // A connection that ends after an answer reads on for TcpChannel::lingerMs of wall time, then
    // closes. On a machine starved enough for the runs to last that long, the close may fall at
    // another point of each run: those are not compared.
    if (elapsed.elapsed() >= TcpChannel::lingerMs) {
        return 0;
    }
    if (!(whole == pieces)) {
        __builtin_trap();
    }
    return 0;
}
