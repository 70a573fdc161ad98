/*
 * Carries bytes over a non-blocking socket, driven by Qt's event loop. Writing tries the system
 * first and queues the remainder, which a write notifier then flushes as room appears; reading is
 * left to the subclass, called when input arrives. An ending goes either straight to _close() or
 * through a lingering phase that discards input first. Closing disables the notifiers, resets the
 * queue and announces onClosed() once through the event loop, so a subclass can still be running
 * its own code when the channel closes under it.
 */
#include "services/server/tcp_channel.h"

#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace chronel::services {

namespace {

// EINTR counts as "nothing now" too: the call is not repeated at once but left to the next
// notifier signal.
bool wouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

} // namespace

QHostAddress peerAddressOf(int descriptor) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (::getpeername(descriptor, reinterpret_cast<sockaddr *>(&address), &size) != 0 ||
        (address.ss_family != AF_INET && address.ss_family != AF_INET6)) {
        return {};
    }
    return QHostAddress(reinterpret_cast<const sockaddr *>(&address));
}

// The peer's address is read here because the system may no longer give it once the connection has
// ended.
TcpChannel::TcpChannel(int descriptor, QObject *parent)
    : QObject(parent), _descriptor(descriptor), _peerAddress(peerAddressOf(descriptor)),
      _readNotifier(descriptor, QSocketNotifier::Read) {
    // receive() calls recv() without MSG_DONTWAIT, so a blocking descriptor could stall the whole
    // event loop.
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK) == 0) {
        fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
    }
    connect(&_readNotifier, &QSocketNotifier::activated, this, [this] {
        if (_lingering) {
            _discardInput();
        } else {
            onReadable();
        }
    });
}

// Closes without calling onClosed(): the subclass part is already destroyed here. After release()
// the descriptor is -1 and stays open for its new holder.
TcpChannel::~TcpChannel() {
    _readNotifier.setEnabled(false);
    _dropWriteNotifier();
    if (_descriptor >= 0) {
        ::close(_descriptor);
    }
}

// An ended connection with nothing left to read also gives false, so this does not tell whether
// the peer is still there.
bool TcpChannel::hasUnreadInput() const {
    int bytes = 0;
    return _descriptor >= 0 && ::ioctl(_descriptor, FIONREAD, &bytes) == 0 && bytes > 0;
}

bool TcpChannel::write(const QByteArray &bytes) {
    if (!isOpen()) {
        return false;
    }
    if (bytes.isEmpty()) {
        return true;
    }
    qsizetype sent = 0;
    // Sending directly is allowed only with an empty queue; otherwise these bytes would overtake
    // the ones waiting.
    if (_queue.isEmpty()) {
        const ssize_t result = ::send(_descriptor, bytes.constData(), static_cast<size_t>(bytes.size()),
                                      MSG_NOSIGNAL | MSG_DONTWAIT);
        if (result < 0 && !wouldBlock(errno)) {
            _close();
            return false;
        }
        sent = result < 0 ? 0 : static_cast<qsizetype>(result);
        if (sent > 0) {
            onProgress();
        }
        if (sent == bytes.size()) {
            return true;
        }
        // The array is queued whole and shared, with an offset instead of a trimmed copy: if 6000
        // of 10000 bytes were taken, _sentOfFirst is 6000 and _pendingBytes grows by 4000.
        _sentOfFirst = sent;
    }
    _queue.append(bytes);
    _pendingBytes += bytes.size() - sent;
    if (!_writeNotifier) {
        // A child, so it goes with the channel whatever happens.
        _writeNotifier = new QSocketNotifier(_descriptor, QSocketNotifier::Write, this);
        connect(_writeNotifier, &QSocketNotifier::activated, this, [this] { _flush(); });
    }
    _writeNotifier->setEnabled(true);
    return true;
}

void TcpChannel::_flush() {
    while (!_queue.isEmpty()) {
        const QByteArray &first = _queue.first();
        const qsizetype left = first.size() - _sentOfFirst;
        const ssize_t result = ::send(_descriptor, first.constData() + _sentOfFirst,
                                      static_cast<size_t>(left), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (result < 0) {
            if (!wouldBlock(errno)) {
                _close();
            }
            return;
        }
        _pendingBytes -= result;
        if (result > 0) {
            onProgress();
        }
        // A short send means the system is full for now. The offset moves on, say from 6000 to
        // 7500 after 1500 bytes, and the notifier, still enabled, resumes from there.
        if (result < left) {
            _sentOfFirst += result;
            return;
        }
        _queue.removeFirst();
        _sentOfFirst = 0;
    }
    // An idle socket is nearly always writable, so a notifier left enabled would fire
    // continuously. It is kept for the next write that has to queue.
    _writeNotifier->setEnabled(false);
    onDrained();
}

// The size must be above 0: recv() returns 0 for an empty buffer as well as for the peer's end,
// and 0 closes the channel here.
qint64 TcpChannel::receive(char *buffer, qint64 size) {
    if (!isOpen()) {
        return -1;
    }
    const ssize_t result = ::recv(_descriptor, buffer, static_cast<size_t>(size), 0);
    if (result > 0) {
        return result;
    }
    if (result < 0 && wouldBlock(errno)) {
        return 0;
    }
    _close();
    return -1;
}

void TcpChannel::setReading(bool reading) {
    _readNotifier.setEnabled(reading && isOpen());
}

void TcpChannel::closeNow() {
    _close();
}

// A second call returns early, so the linger timer is started only once.
void TcpChannel::closeAfterSent() {
    if (!isOpen() || _lingering) {
        return;
    }
    ::shutdown(_descriptor, SHUT_WR);
    _dropWriteNotifier();
    _queue.clear();
    _sentOfFirst = 0;
    _pendingBytes = 0;
    // Input left unread at the close would make the system reset the connection, which can
    // destroy the answer on its way: what the client still sends is read and dropped until it ends
    // the connection, for a short while at most.
    _lingering = true;
    // When the peer has already ended, the channel is closed by now and needs no timer. Otherwise
    // reading is turned on even if setReading(false) had paused it, since the peer's end is
    // noticed by reading.
    if (!_discardInput()) {
        _readNotifier.setEnabled(true);
        QTimer::singleShot(lingerMs, this, [this] { _close(); });
    }
}

bool TcpChannel::_discardInput() {
    char discard[16 * 1024];
    for (;;) {
        const ssize_t result = ::recv(_descriptor, discard, sizeof discard, MSG_DONTWAIT);
        if (result > 0) {
            continue;
        }
        if (result < 0 && wouldBlock(errno)) {
            return false;
        }
        _close();
        return true;
    }
}

// Marking the close as announced keeps onClosed() from being called for a connection that lives on
// elsewhere. The caller now has to close the descriptor.
int TcpChannel::release() {
    const int descriptor = _descriptor;
    _readNotifier.setEnabled(false);
    _dropWriteNotifier();
    _descriptor = -1;
    _closeAnnounced = true;
    return descriptor;
}

void TcpChannel::_dropWriteNotifier() {
    if (_writeNotifier) {
        _writeNotifier->setEnabled(false);
        // Later: this may run inside the notifier's own signal.
        _writeNotifier->deleteLater();
        _writeNotifier = nullptr;
    }
}

// May be called repeatedly, as by the linger timer after the peer has ended: a descriptor of -1
// makes it return at once.
void TcpChannel::_close() {
    if (_descriptor < 0) {
        return;
    }
    // The notifiers go before the descriptor, so the event loop never watches a closed one.
    _readNotifier.setEnabled(false);
    _dropWriteNotifier();
    ::close(_descriptor);
    _descriptor = -1;
    _queue.clear();
    _sentOfFirst = 0;
    _pendingBytes = 0;
    if (!_closeAnnounced) {
        // Set before the call is queued, so it is queued once. With this object as its context,
        // the call is dropped if the channel is destroyed first.
        _closeAnnounced = true;
        // After the current event: the owner may be in the middle of a loop over its connections.
        QMetaObject::invokeMethod(
            this, [this] { onClosed(); }, Qt::QueuedConnection);
    }
}

} // namespace chronel::services
