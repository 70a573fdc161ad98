#pragma once

#include "services/server/http_request.h"
#include "services/server/server_limits.h"
#include "services/server/tcp_channel.h"

#include <QByteArray>

#include <chrono>
#include <functional>
#include <optional>

namespace chronel::services {

// One HTTP connection: reads one request at a time and hands it to the server, which answers it
// (or takes the connection over for a WebSocket). While an answer is unsent nothing more is read,
// so a client that sends and never reads holds one answer here and the rest waits in its own
// buffers. The server sees each head before its body is read and may refuse the request there.
// A request larger than the limit, one that cannot be read, one with a transfer coding, or the
// end of the connection closes it without an answer.
class HttpConnection : public TcpChannel {
    Q_OBJECT
public:
    using RequestHandler = std::function<void(HttpConnection &, const HttpRequest &)>;
    using ClosedHandler = std::function<void(HttpConnection &)>;
    // Nothing to go on reading the request; otherwise the answer that ends the connection before
    // the body is read (empty: closed without an answer).
    using HeadCheck = std::function<std::optional<QByteArray>(const HttpRequest &)>;
    using Clock = std::chrono::steady_clock;

    HttpConnection(int descriptor, const ServerLimits &limits, HeadCheck checkHead, RequestHandler onRequest,
                   ClosedHandler onClosed, QObject *parent = nullptr);

    // Answers the request being handled; the connection closes once the answer is sent when
    // keepOpen is false.
    void answer(const QByteArray &bytes, bool keepOpen);
    // Gives the descriptor up for a WebSocket, with the bytes received after the request head.
    [[nodiscard]] std::pair<int, QByteArray> takeOver();

    // The last time the client sent something or took something sent.
    [[nodiscard]] Clock::time_point lastProgress() const { return _lastProgress; }

protected:
    void onReadable() override;
    void onDrained() override;
    void onClosed() override;
    void onProgress() override;

private:
    void _readNext();
    void _refuse(const QByteArray &answer);

    ServerLimits _limits;
    HeadCheck _checkHead;
    RequestHandler _onRequest;
    ClosedHandler _onClosed;
    QByteArray _input;
    qsizetype _searchedUpTo = 0;
    bool _answering = false;
    bool _closeWhenSent = false;
    bool _resumeQueued = false;
    Clock::time_point _lastProgress = Clock::now();
};

} // namespace chronel::services
