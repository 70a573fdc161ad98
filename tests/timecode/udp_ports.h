#pragma once

#include <QHostAddress>
#include <QUdpSocket>

// Whether no other socket on this machine holds the UDP port, address reuse or not.
inline bool udpPortIsFree(quint16 port) {
    QUdpSocket probe;
    return probe.bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress);
}

// Test traffic only ever goes to this machine's loopback address.
inline void sendToLoopback(quint16 port, const QByteArray &datagram) {
    QUdpSocket sender;
    sender.writeDatagram(datagram, QHostAddress::LocalHost, port);
}
