#pragma once

#include "services/server/http_request.h"
#include "services/server/server_limits.h"
#include "services/server/tcp_channel.h"

#include <QByteArray>
#include <QFile>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace chronel::services {

// One HTTP connection: reads one request at a time and hands it to the server, which answers it
// (or takes the connection over for a WebSocket). While an answer is unsent nothing more is read,
// and never more than the request cap is held, so a client that sends and never reads holds one
// answer and at most one request here and the rest waits in its own buffers. The head is read
// once, when it is complete; the server sees it before its body is read and may refuse the request
// there. A head that breaks the rules of HTTP/1.1 or the limits is answered with its error status
// (400, 411, 413, 414, 417, 431, 501, 505), then the connection closes. A head that expects
// 100-continue and is taken gets that interim answer before its body is read.
class HttpConnection : public TcpChannel {
    Q_OBJECT
public:
    using RequestHandler = std::function<void(HttpConnection &, const HttpRequest &)>;
    using ClosedHandler = std::function<void(HttpConnection &)>;
    // What the routes make of a head: nothing to go on reading the request, otherwise the answer
    // that ends the connection before the body is read (empty: closed without an answer); and how
    // large the body may be when its route takes more than the request cap leaves (0: the cap).
    struct HeadVerdict {
        std::optional<QByteArray> refusal{};
        qint64 maxBodyBytes = 0;
    };
    using HeadCheck = std::function<HeadVerdict(const HttpRequest &)>;
    using Clock = std::chrono::steady_clock;

    HttpConnection(int descriptor, const ServerLimits &limits, HeadCheck checkHead, RequestHandler onRequest,
                   ClosedHandler onClosed, QObject *parent = nullptr);

    // Answers the request being handled; the connection closes once the answer is sent when
    // keepOpen is false. A file's body follows the bytes, read a part at a time (the limits' file
    // chunk) and only once the system has taken all that went before, so an answer left unread
    // holds one part here; a file found shorter than announced ends the connection.
    void answer(const QByteArray &bytes, bool keepOpen, std::shared_ptr<QFile> file = {},
                qint64 fileSize = 0);
    // Gives the descriptor up for a WebSocket, with the bytes received after the request head.
    [[nodiscard]] std::pair<int, QByteArray> takeOver();

    // The last time the client sent something or took something sent.
    [[nodiscard]] Clock::time_point lastProgress() const { return _lastProgress; }
    // When the request now awaited began to be awaited: the connection's start, or the moment the
    // previous answer was all sent.
    [[nodiscard]] Clock::time_point requestAwaitedSince() const { return _requestAwaitedSince; }
    // Whether an answer is on its way (the client is then judged on reading it, not on sending).
    [[nodiscard]] bool isAnswering() const { return _answering; }
    [[nodiscard]] bool hasCompletedRequest() const { return _completedRequests > 0; }
    // Bytes received and not yet handled; never more than the request cap.
    [[nodiscard]] qsizetype bufferedBytes() const { return _input.size(); }

protected:
    void onReadable() override;
    void onDrained() override;
    void onClosed() override;
    void onProgress() override;

private:
    void _readNext();
    // Reads the head once it is complete; false while it is not, or when the request was refused.
    bool _readHead();
    void _refuse(const QByteArray &answer);
    // Sends what follows of the file while the system takes it whole, a few parts a turn of the
    // event loop; true once the file is all sent and taken.
    bool _sendFile();
    void _finishAnswer();
    void _fail(int status, const QByteArray &reason);

    ServerLimits _limits;
    // What the request being read may hold, head and body: the request cap, or more for a route
    // that takes a larger body.
    qint64 _requestCap = 0;
    HeadCheck _checkHead;
    RequestHandler _onRequest;
    ClosedHandler _onClosed;
    QByteArray _input;
    // Where the searches for the end of the head and of the request line go on from.
    qsizetype _searchedUpTo = 0;
    qsizetype _lineSearchedUpTo = 0;
    qsizetype _requestLineEnd = -1;
    // The head of the request whose body is on its way, and where that body starts.
    std::optional<HttpRequest> _head;
    qsizetype _headEnd = 0;
    // The file whose body is being sent, and how much of it is left to read.
    std::shared_ptr<QFile> _file;
    qint64 _fileLeft = 0;
    bool _fileTurnQueued = false;
    bool _answering = false;
    bool _closeWhenSent = false;
    bool _resumeQueued = false;
    int _completedRequests = 0;
    Clock::time_point _lastProgress = Clock::now();
    Clock::time_point _requestAwaitedSince = _lastProgress;
};

} // namespace chronel::services
