#pragma once

#include "pro_dj_link_packets.h"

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

// Player 1's position at 01:02:03:<frames> at 25 fps, in its absolute position packet.
inline QByteArray proDjLinkTime(int frames) {
    return proDjLinkPosition(1, std::uint32_t(3'723'000 + frames * 40));
}
