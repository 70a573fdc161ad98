#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QProcess;
class QUdpSocket;

// Moves the test process into a network namespace of its own and builds a small network in it that
// stands for the show's: two veth pairs whose far ends live in a second namespace, the "gear" side.
//
//   this process             gear (a sleeping child process)
//   v0 10.99.0.1/24  <---->  v1 10.99.0.2/24
//   w0 10.98.0.1/24  <---->  w1 10.98.0.2/24
//
// Nothing of it reaches the machine's own network, and it all goes when the process ends.
class NetworkNamespace {
public:
    NetworkNamespace();
    ~NetworkNamespace();
    NetworkNamespace(const NetworkNamespace &) = delete;
    NetworkNamespace &operator=(const NetworkNamespace &) = delete;

    // Empty when the network is up; otherwise why it could not be made (not root, namespaces not
    // allowed, a missing tool), for a skip message.
    [[nodiscard]] const QString &unavailableReason() const { return _unavailable; }

    // A UDP socket of the gear side, to send from; the caller owns it.
    [[nodiscard]] std::unique_ptr<QUdpSocket> gearSocket() const;

private:
    bool _run(const QStringList &command);
    bool _runOnGear(QStringList command);

    QString _unavailable;
    int _ownNamespace = -1;
    int _gearNamespace = -1;
    std::unique_ptr<QProcess> _gear; // holds the gear namespace while it sleeps
};
