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

// Art-Net OpTimeCode for 01:02:03:<frames> at 25 fps.
inline QByteArray artNetTimeCode(int frames) {
    return QByteArray("Art-Net", 8) + QByteArray::fromHex("0097000e0000") + static_cast<char>(frames) +
           QByteArray::fromHex("04030201");
}

// Pro DJ Link time 01:02:03:<frames>.
inline QByteArray proDjLinkTime(int frames) {
    return QByteArray("Qspt") + QByteArray(12, '\0') + QByteArray::fromHex("010203") +
           static_cast<char>(frames);
}
