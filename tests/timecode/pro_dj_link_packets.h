#pragma once

#include <QByteArray>

#include <cstdint>

// Packets as the players and mixers send them on UDP 50001, built from the published layout:
//   0x00  "Qspt1WmJOL", ten bytes of magic
//   0x0a  packet type
//   0x0b  device name, 20 bytes, zero padded
//   0x1f  0x01 (0x02 for the absolute position packet)
//   0x20  subtype, 0x00
//   0x21  device number (the player number)
//   0x22  length of the rest after this header, two bytes big-endian; the header is 0x24 bytes
inline QByteArray proDjLinkPacket(std::uint8_t type, const QByteArray &name, std::uint8_t device,
                                  const QByteArray &rest) {
    QByteArray bytes("Qspt1WmJOL");
    bytes += char(type);
    bytes += name.left(20).leftJustified(20, '\0');
    bytes += char(type == 0x0b ? 0x02 : 0x01);
    bytes += '\0';
    bytes += char(device);
    bytes += char(rest.size() >> 8);
    bytes += char(rest.size() & 0xff);
    return bytes + rest;
}

inline QByteArray bigEndian32(std::uint32_t value) {
    return QByteArray::fromHex(QByteArray::number(value, 16).rightJustified(8, '0'));
}

// The absolute position packet (type 0x0b, 0x3c bytes) of the newest players: 0x24 track length in
// seconds, 0x28 playhead in milliseconds, 0x2c pitch (percent × 100, signed), 0x30 eight bytes,
// 0x38 tempo (BPM × 10).
inline QByteArray proDjLinkPosition(std::uint8_t player, std::uint32_t playheadMs) {
    return proDjLinkPacket(0x0b, "CDJ-3000", player,
                           bigEndian32(300) + bigEndian32(playheadMs) + bigEndian32(0) + QByteArray(8, '\0') +
                               bigEndian32(1280));
}

// The beat packet (type 0x28, 0x60 bytes) every player sends on each beat: 0x24 six times to the
// next beats and bars in milliseconds, 0x3c 24 bytes of ff, 0x54 pitch, 0x58 two zero bytes, 0x5a
// BPM × 100, 0x5c beat within the bar, 0x5d two zero bytes, 0x5f device number again.
inline QByteArray proDjLinkBeat(std::uint8_t player) {
    QByteArray rest;
    for (const std::uint32_t ms : {469u, 938u, 1876u, 1407u, 3752u, 3752u}) {
        rest += bigEndian32(ms);
    }
    rest += QByteArray(24, '\xff') + bigEndian32(0x00100000) + QByteArray(2, '\0') +
            QByteArray::fromHex("3200") + '\x02' + QByteArray(2, '\0') + char(player);
    return proDjLinkPacket(0x28, "CDJ-2000nexus", player, rest);
}

// The mixer's channels on air (type 0x03, 0x2d bytes): 0x24 one flag per channel 1 to 4, then five
// bytes of padding.
inline QByteArray proDjLinkChannelsOnAir() {
    return proDjLinkPacket(0x03, "DJM-900nxs2", 33, QByteArray::fromHex("010001000000000000"));
}
