#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSocketNotifier>

namespace chronel::services {

// The address of the other end of a connected socket; a null address when it has none.
[[nodiscard]] QHostAddress peerAddressOf(int descriptor);

// One accepted TCP connection on its bare descriptor, without Qt's socket buffers: what the
// system takes at once is handed to it, only the rest is queued (as shared byte arrays, so one
// message queued for many connections is held once). The server's connections, HTTP and display,
// are built on it. Lives on the main thread.
class TcpChannel : public QObject {
    Q_OBJECT
public:
    // Takes the descriptor over; it is closed with the channel.
    explicit TcpChannel(int descriptor, QObject *parent = nullptr);
    ~TcpChannel() override;

    TcpChannel(const TcpChannel &) = delete;
    TcpChannel &operator=(const TcpChannel &) = delete;

    [[nodiscard]] bool isOpen() const { return _descriptor >= 0; }
    // The address of the other end, as it was when the connection was accepted.
    [[nodiscard]] const QHostAddress &peerAddress() const { return _peerAddress; }
    // Bytes given to write and not yet taken by the system.
    [[nodiscard]] qint64 pendingBytes() const { return _pendingBytes; }
    // Whether the system holds bytes from the peer that have not been read yet.
    [[nodiscard]] bool hasUnreadInput() const;

    // Sends what the system takes now and queues the rest; false when the connection is broken
    // (it is then closed).
    bool write(const QByteArray &bytes);
    // Closes at once; what is queued is dropped. Calls onClosed() once, after the current event.
    void closeNow();
    // Ends the connection after what the system has taken (an orderly end rather than a reset);
    // what is still queued is dropped. The channel stays open, reading and dropping what the peer
    // still sends, until the peer ends too or lingerMs have passed; onClosed() comes then.
    void closeAfterSent();
    static constexpr int lingerMs = 2000;
    // Gives the descriptor up without closing it (for another channel to take over); nothing
    // must be queued.
    [[nodiscard]] int release();

protected:
    // The connection has bytes to read (or has ended): read them with receive().
    virtual void onReadable() = 0;
    // Everything queued has been taken by the system.
    virtual void onDrained() {}
    // The connection is closed, by either side; called once.
    virtual void onClosed() {}
    // The system took some of the bytes given, at once or from the queue.
    virtual void onProgress() {}

    // Reads into the buffer: the number of bytes, 0 when nothing is there now, -1 when the
    // connection has ended (the channel is then closed).
    qint64 receive(char *buffer, qint64 size);
    void setReading(bool reading);

private:
    void _flush();
    void _close();
    // Reads and drops what has arrived; true when the connection has ended (it is then closed).
    bool _discardInput();
    void _dropWriteNotifier();

    int _descriptor;
    QHostAddress _peerAddress;
    QSocketNotifier _readNotifier;
    QSocketNotifier *_writeNotifier = nullptr; // only while something is queued
    QList<QByteArray> _queue;
    qsizetype _sentOfFirst = 0;
    qint64 _pendingBytes = 0;
    bool _closeAnnounced = false;
    bool _lingering = false;
};

} // namespace chronel::services
