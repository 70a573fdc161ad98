#include "services/server/http_connection.h"

#include <algorithm>

namespace chronel::services {

HttpConnection::HttpConnection(int descriptor, const ServerLimits &limits, HeadCheck checkHead,
                               RequestHandler onRequest, ClosedHandler onClosed, QObject *parent)
    : TcpChannel(descriptor, parent), _limits(limits), _checkHead(std::move(checkHead)),
      _onRequest(std::move(onRequest)), _onClosed(std::move(onClosed)) {}

void HttpConnection::onReadable() {
    // One thread: one buffer serves every connection.
    static char buffer[64 * 1024];
    const qint64 size = receive(buffer, sizeof buffer);
    if (size <= 0) {
        return;
    }
    _lastProgress = Clock::now();
    _input.append(buffer, size);
    _readNext();
}

void HttpConnection::_readNext() {
    _resumeQueued = false;
    if (!isOpen() || _answering) {
        return;
    }
    const qsizetype end = requestHeadEnd(_input, _searchedUpTo);
    if (end < 0) {
        if (_input.size() > _limits.maxRequestBytes) {
            closeNow();
        } else {
            _searchedUpTo = std::max<qsizetype>(0, _input.size() - 3);
        }
        return;
    }
    std::optional<HttpRequest> request = parseRequestHead(_input.left(end));
    if (!request) {
        closeNow();
        return;
    }
    if (_checkHead) {
        if (const std::optional<QByteArray> refusal = _checkHead(*request)) {
            _refuse(*refusal);
            return;
        }
    }
    if (request->hasTransferEncoding || end + request->contentLength > _limits.maxRequestBytes) {
        closeNow();
        return;
    }
    if (_input.size() < end + request->contentLength) {
        // The body is on its way; it belongs to this request.
        _searchedUpTo = 0;
        return;
    }
    request->body = _input.mid(end, request->contentLength);
    _input.remove(0, end + request->contentLength);
    _searchedUpTo = 0;
    _answering = true;
    setReading(false);
    _onRequest(*this, *request);
}

void HttpConnection::_refuse(const QByteArray &answer) {
    _input.clear();
    _searchedUpTo = 0;
    if (answer.isEmpty()) {
        closeNow();
        return;
    }
    _answering = true;
    setReading(false);
    this->answer(answer, false);
}

void HttpConnection::answer(const QByteArray &bytes, bool keepOpen) {
    _closeWhenSent = !keepOpen;
    if (write(bytes) && pendingBytes() == 0) {
        onDrained();
    }
}

void HttpConnection::onDrained() {
    if (!_answering) {
        return;
    }
    if (_closeWhenSent) {
        closeAfterSent();
        return;
    }
    _answering = false;
    setReading(true);
    // The next request already received is read on the next turn of the event loop, so one
    // client's pipelined requests never hold the others up.
    if (!_input.isEmpty() && !_resumeQueued) {
        _resumeQueued = true;
        QMetaObject::invokeMethod(
            this, [this] { _readNext(); }, Qt::QueuedConnection);
    }
}

void HttpConnection::onProgress() {
    _lastProgress = Clock::now();
}

std::pair<int, QByteArray> HttpConnection::takeOver() {
    QByteArray rest = std::move(_input);
    _input.clear();
    return {release(), rest};
}

void HttpConnection::onClosed() {
    if (_onClosed) {
        _onClosed(*this);
    }
}

} // namespace chronel::services
