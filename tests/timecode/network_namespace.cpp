/*
 * Builds the two-sided test network step by step in the constructor: it checks rights and tools,
 * moves the calling thread into a new namespace, starts a child for the other side, then links the
 * two with ip commands. A step that fails leaves its reason in _unavailable and ends the work
 * there, so the destructor has to cope with a half-built object. gearSocket() later uses the two
 * namespace descriptors to step over to the other side and back.
 */
#include "network_namespace.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QUdpSocket>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace {

QString namespaceOf(const QString &pid) {
    return QFile::symLinkTarget(QStringLiteral("/proc/%1/ns/net").arg(pid));
}

// Runs the rest of the scope in another network namespace; sockets made there stay there.
class NamespaceVisit {
public:
    // Both descriptors are borrowed and stay open. When setns fails the thread has not moved, so
    // the destructor has nothing to undo.
    NamespaceVisit(int target, int home) : _home(home) { _entered = ::setns(target, CLONE_NEWNET) == 0; }
    ~NamespaceVisit() {
        if (_entered) {
            ::setns(_home, CLONE_NEWNET);
        }
    }
    NamespaceVisit(const NamespaceVisit &) = delete;
    NamespaceVisit &operator=(const NamespaceVisit &) = delete;

private:
    int _home;
    bool _entered = false;
};

} // namespace

NetworkNamespace::NetworkNamespace() {
    if (::geteuid() != 0) {
        _unavailable = QStringLiteral("making a network namespace needs root");
        return;
    }
    // The tools are looked for before unshare, so that a missing one leaves the thread in its
    // original network.
    for (const char *tool : {"ip", "unshare", "nsenter", "sleep"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            _unavailable = QStringLiteral("the tool %1 is missing (iproute2, util-linux)").arg(tool);
            return;
        }
    }
    if (::unshare(CLONE_NEWNET) != 0) {
        _unavailable = QStringLiteral("network namespaces are not allowed here: ") +
                       QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    // unshare moves only the calling thread, hence thread-self: the path of the process would name
    // the main thread's namespace. The descriptor is the way back for NamespaceVisit.
    _ownNamespace = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);

    _gear = std::make_unique<QProcess>();
    // unshare replaces itself with sleep and keeps its process id, so that id serves for the /proc
    // path, for nsenter and for the kill. The sleep ends by itself after 600 seconds even if the
    // destructor never runs.
    _gear->start(QStringLiteral("unshare"),
                 {QStringLiteral("-n"), QStringLiteral("sleep"), QStringLiteral("600")});
    if (!_gear->waitForStarted()) {
        _unavailable = QStringLiteral("could not start the gear side: ") + _gear->errorString();
        return;
    }
    const QString gearPid = QString::number(_gear->processId());
    const QString own = namespaceOf(QStringLiteral("thread-self"));
    // unshare has its own namespace once it runs sleep.
    QDeadlineTimer deadline(10'000);
    while (namespaceOf(gearPid) == own && !deadline.hasExpired()) {
        QThread::msleep(10);
    }
    if (namespaceOf(gearPid) == own) {
        _unavailable = QStringLiteral("the gear side did not get a namespace of its own");
        return;
    }
    _gearNamespace = ::open(QStringLiteral("/proc/%1/ns/net").arg(gearPid).toLocal8Bit().constData(),
                            O_RDONLY | O_CLOEXEC);

    // The order matters: a device must exist before it gets an address. Each far end is created
    // directly in the child's namespace, so v1 and w1 can only be set up through _runOnGear(). The
    // chain stops at the first failure, which keeps that command's message. "broadcast +" derives
    // the broadcast address by setting the host bits, so a /24 ends in 255.
    const bool made = _run({"link", "set", "lo", "up"}) &&
                      _run({"link", "add", "v0", "type", "veth", "peer", "name", "v1", "netns", gearPid}) &&
                      _run({"link", "add", "w0", "type", "veth", "peer", "name", "w1", "netns", gearPid}) &&
                      _run({"address", "add", "10.99.0.1/24", "broadcast", "+", "dev", "v0"}) &&
                      _run({"address", "add", "10.98.0.1/24", "broadcast", "+", "dev", "w0"}) &&
                      _run({"link", "set", "v0", "up"}) && _run({"link", "set", "w0", "up"}) &&
                      _runOnGear({"link", "set", "lo", "up"}) &&
                      _runOnGear({"address", "add", "10.99.0.2/24", "broadcast", "+", "dev", "v1"}) &&
                      _runOnGear({"address", "add", "10.98.0.2/24", "broadcast", "+", "dev", "w1"}) &&
                      _runOnGear({"link", "set", "v1", "up"}) && _runOnGear({"link", "set", "w1", "up"});
    if (!made && _unavailable.isEmpty()) {
        _unavailable = QStringLiteral("the veth pairs could not be made");
    }
}

NetworkNamespace::~NetworkNamespace() {
    // Null when the constructor stopped before starting the child; likewise a descriptor still at
    // -1 was never opened.
    if (_gear) {
        _gear->kill();
        _gear->waitForFinished();
    }
    for (const int fd : {_ownNamespace, _gearNamespace}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

// The child process inherits the namespace of the thread that starts it, so ip acts on this side's
// network.
bool NetworkNamespace::_run(const QStringList &command) {
    QProcess ip;
    ip.start(QStringLiteral("ip"), command);
    // waitForFinished() is also false when ip could not start or took too long. The exit code
    // counts only after a normal exit.
    if (!ip.waitForFinished() || ip.exitStatus() != QProcess::NormalExit || ip.exitCode() != 0) {
        _unavailable =
            QStringLiteral("ip %1 failed: %2")
                .arg(command.join(' '), QString::fromLocal8Bit(ip.readAllStandardError()).trimmed());
        return false;
    }
    return true;
}

bool NetworkNamespace::_runOnGear(QStringList command) {
    QProcess nsenter;
    // nsenter joins the network namespace of the sleeping child, then runs ip there with the given
    // arguments.
    nsenter.start(QStringLiteral("nsenter"),
                  QStringList{QStringLiteral("-t"), QString::number(_gear->processId()), QStringLiteral("-n"),
                              QStringLiteral("ip")} +
                      command);
    if (!nsenter.waitForFinished() || nsenter.exitStatus() != QProcess::NormalExit ||
        nsenter.exitCode() != 0) {
        _unavailable =
            QStringLiteral("ip %1 on the gear side failed: %2")
                .arg(command.join(' '), QString::fromLocal8Bit(nsenter.readAllStandardError()).trimmed());
        return false;
    }
    return true;
}

// Needs an empty unavailableReason(), as both descriptors must be open. A socket belongs to the
// namespace in which its descriptor was made, so it still sends from the gear side after the visit
// has ended and the thread is home again.
std::unique_ptr<QUdpSocket> NetworkNamespace::gearSocket() const {
    auto socket = std::make_unique<QUdpSocket>();
    const NamespaceVisit visit(_gearNamespace, _ownNamespace);
    // Bound now, so that its descriptor is made inside the gear namespace.
    socket->bind(QHostAddress(QHostAddress::AnyIPv4), 0);
    return socket;
}
