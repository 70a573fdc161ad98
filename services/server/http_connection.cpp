#include "services/server/http_connection.h"

#include "services/server/http_reply.h"

#include <algorithm>

namespace chronel::services {

namespace {

// Method, spaces and version around the target on the request line.
constexpr qsizetype requestLineExtraBytes = 64;

} // namespace

HttpConnection::HttpConnection(int descriptor, const ServerLimits &limits, HeadCheck checkHead,
                               RequestHandler onRequest, ClosedHandler onClosed, QObject *parent)
    : TcpChannel(descriptor, parent), _limits(limits), _requestCap(limits.maxRequestBytes),
      _checkHead(std::move(checkHead)), _onRequest(std::move(onRequest)), _onClosed(std::move(onClosed)) {}

void HttpConnection::onReadable() {
    // Whatever order the event loop runs its events in, nothing is read while an answer is on its
    // way, and never past the request cap: what the client sends beyond waits in its own buffers.
    const qint64 room = _requestCap - _input.size();
    if (_answering || room <= 0) {
        setReading(false);
        return;
    }
    // One thread: one buffer serves every connection.
    static char buffer[64 * 1024];
    const qint64 size = receive(buffer, std::min<qint64>(room, sizeof buffer));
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
    if (!_head && !_readHead()) {
        return;
    }
    const qsizetype total = _headEnd + _head->contentLength;
    if (_input.size() < total) {
        // The body is on its way; it belongs to this request.
        return;
    }
    HttpRequest request = std::move(*_head);
    _head.reset();
    request.body = _input.mid(_headEnd, request.contentLength);
    // Qt drops the front of a byte array without moving the rest.
    _input.remove(0, total);
    _searchedUpTo = 0;
    _lineSearchedUpTo = 0;
    _requestLineEnd = -1;
    _requestCap = _limits.maxRequestBytes;
    _answering = true;
    setReading(false);
    _onRequest(*this, request);
}

bool HttpConnection::_readHead() {
    // The request line ends within its limit, however the bytes came: searched for once.
    if (_requestLineEnd < 0) {
        _requestLineEnd = _input.indexOf('\n', _lineSearchedUpTo);
        _lineSearchedUpTo = _input.size();
    }
    const qsizetype lineLimit = _limits.maxTargetBytes + requestLineExtraBytes;
    if (_requestLineEnd > lineLimit || (_requestLineEnd < 0 && _input.size() > lineLimit)) {
        _fail(414, "request target too long");
        return false;
    }
    const qsizetype end = requestHeadEnd(_input, _searchedUpTo);
    if (end < 0) {
        _searchedUpTo = std::max<qsizetype>(0, _input.size() - 3);
        if (_input.size() >= _limits.maxRequestBytes) {
            _fail(431, "request head too large");
        }
        return false;
    }
    ParsedHead parsed = parseRequestHead(_input.left(end), _limits.maxTargetBytes);
    if (!parsed.request) {
        _fail(parsed.error.status, parsed.error.reason);
        return false;
    }
    qint64 maxBodyBytes = _limits.maxRequestBytes - end;
    if (_checkHead) {
        const HeadVerdict verdict = _checkHead(*parsed.request);
        if (verdict.refusal) {
            _refuse(*verdict.refusal);
            return false;
        }
        maxBodyBytes = std::max(maxBodyBytes, verdict.maxBodyBytes);
    }
    if (parsed.request->hasTransferEncoding) {
        _fail(411, "send the body with a Content-Length");
        return false;
    }
    // Compared without a sum, which a huge length would overflow.
    if (parsed.request->contentLength > maxBodyBytes) {
        _fail(413, "request larger than " + QByteArray::number(_limits.maxRequestBytes) + " bytes");
        return false;
    }
    // An HTTP/1.0 client cannot be waiting for an interim answer: its expectation is ignored.
    const QByteArray expectation = parsed.request->value("expect");
    const bool expectsContinue = parsed.request->minorVersion >= 1 && !expectation.isEmpty();
    if (expectsContinue && expectation.compare("100-continue", Qt::CaseInsensitive) != 0) {
        _fail(417, "only 100-continue can be expected");
        return false;
    }
    // The request is taken: a client holding its body back until told to go on is told so, unless
    // the body is already all here.
    if (expectsContinue && parsed.request->contentLength > 0 &&
        _input.size() < end + parsed.request->contentLength) {
        write("HTTP/1.1 100 Continue\r\n\r\n");
    }
    _requestCap = std::max(_limits.maxRequestBytes, end + parsed.request->contentLength);
    _head = std::move(parsed.request);
    _headEnd = end;
    return true;
}

void HttpConnection::_fail(int status, const QByteArray &reason) {
    HttpReply reply = HttpReply::text(status, reason + "\n");
    reply.setHeader("Connection", "close");
    _refuse(serializeReply(reply, true));
}

void HttpConnection::_refuse(const QByteArray &answer) {
    _input.clear();
    _requestCap = _limits.maxRequestBytes;
    _head.reset();
    _searchedUpTo = 0;
    if (answer.isEmpty()) {
        closeNow();
        return;
    }
    _answering = true;
    setReading(false);
    this->answer(answer, false);
}

void HttpConnection::answer(const QByteArray &bytes, bool keepOpen, std::shared_ptr<QFile> file,
                            qint64 fileSize) {
    _closeWhenSent = !keepOpen;
    if (file && fileSize > 0) {
        _file = std::move(file);
        _fileLeft = fileSize;
    }
    if (write(bytes) && pendingBytes() == 0) {
        onDrained();
    }
}

void HttpConnection::onDrained() {
    if (_answering && (!_file || _sendFile())) {
        _finishAnswer();
    }
}

bool HttpConnection::_sendFile() {
    // A few parts a turn, so that one fast reader does not hold the others up while the system
    // keeps taking what it is given.
    constexpr int partsPerTurn = 8;
    for (int part = 0; part < partsPerTurn; ++part) {
        if (!isOpen() || pendingBytes() > 0) {
            // Closed, or the system is full: onDrained() comes back here once it has taken it all.
            return false;
        }
        if (_fileLeft == 0) {
            _file.reset();
            return true;
        }
        const QByteArray bytes = _file->read(std::min(_fileLeft, _limits.fileChunkBytes));
        if (bytes.isEmpty()) {
            // Shortened or unreadable since it was opened: the client learns from the early end.
            _file.reset();
            closeNow();
            return false;
        }
        _fileLeft -= bytes.size();
        if (!write(bytes)) {
            return false;
        }
    }
    if (pendingBytes() == 0 && !_fileTurnQueued) {
        _fileTurnQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                _fileTurnQueued = false;
                if (_answering && _file && _sendFile()) {
                    _finishAnswer();
                }
            },
            Qt::QueuedConnection);
    }
    return false;
}

void HttpConnection::_finishAnswer() {
    if (_closeWhenSent) {
        closeAfterSent();
        return;
    }
    _answering = false;
    ++_completedRequests;
    _requestAwaitedSince = Clock::now();
    setReading(_input.size() < _limits.maxRequestBytes);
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
