/*
 * Feeds hand-built datagrams to the Art-Net, RTP-MIDI and Pro DJ Link decoders and compares the
 * published signal and the log lines exactly. The first two share the table of decode_data(),
 * whose rows go through decodeWith() and are decoded a second time without logging when they give
 * a signal. Pro DJ Link has its own table, because its result also depends on the chosen player
 * and frame rate. An empty expected time code means that no signal may come out. Sender and
 * arrival time are fixed constants, so that source and timestamp can be checked as well.
 */
#include "models/timecode/art_net_decoder.h"
#include "models/timecode/pro_dj_link_decoder.h"
#include "models/timecode/rtp_midi_decoder.h"
#include "pro_dj_link_packets.h"

#include <QStringList>
#include <QTest>

using namespace chronel::models;

namespace {

// The values index the types and ports arrays in decode(), so their order must match these.
enum Decoder { artNet, rtpMidi };

constexpr std::int64_t now = 1'700'000'123'456;
const std::string sender = "10.0.0.9";

// Arguments come in wire order, frames first: (5, 4, 3, 2, 1) is 02:03:04:05 of type 1. The result
// has 8 + 6 + 5 = 19 bytes.
QByteArray artNetTimeCode(int frames, int seconds, int minutes, int hours, int type) {
    QByteArray bytes("Art-Net", 8); // with its terminating zero
    bytes += QByteArray::fromHex("0097000e0000");
    for (const int value : {frames, seconds, minutes, hours, type}) {
        bytes += static_cast<char>(value);
    }
    return bytes;
}

// Puts a fixed 12-byte RTP header before the payload. The parts are joined as hex text and decoded
// together, so secondByte must be exactly two hex digits.
QByteArray rtp(const char *secondByte, const char *payloadHex) {
    return QByteArray::fromHex(QByteArray("80") + secondByte + "1234" + "00000001" + "cafebabe" + payloadHex);
}

// The three lines logged for an Art-Net packet whether or not it is then accepted. The header line
// shows at most 12 bytes, fewer if the packet is shorter. The address is written out and must
// agree with sender.
QStringList artNetPrefix(const QByteArray &bytes) {
    const QByteArray header = bytes.left(12).toHex(' ');
    return {QStringLiteral("Paquet ART-Net reçu de 10.0.0.9: %1 bytes").arg(bytes.size()),
            QStringLiteral("Header: ") + QString::fromLatin1(header),
            QStringLiteral("Paquet complet: ") + QString::fromLatin1(bytes.toHex(' '))};
}

QStringList artNetDecoded(const QByteArray &bytes, const QString &tc, const QString &rate, bool drop) {
    return artNetPrefix(bytes) << QStringLiteral("OpCode ART-Net: 0x9700")
                               << QStringLiteral("Art-Net TC: %1, Rate: %2, DF: %3")
                                      .arg(tc, rate, drop ? QStringLiteral("true") : QStringLiteral("false"));
}

// No OpCode line here: a packet with a bad identifier or length is refused before its OpCode is
// reported.
QStringList artNetRefused(const QByteArray &bytes) {
    return artNetPrefix(bytes)
           << QStringLiteral("Header ART-Net invalide ou paquet trop court: %1 bytes").arg(bytes.size());
}

DecodedDatagram decodeWith(int decoder, const QByteArray &bytes, DecoderLog log) {
    // An exact-size copy, so that a read past the end is caught by the address sanitizer.
    const std::vector<std::uint8_t> datagram(bytes.begin(), bytes.end());
    switch (decoder) {
    case artNet:
        return decodeArtNetPacket(datagram, sender, now, log);
    default: {
        // A new assembler for each call, so no quarter frame carries over from one row to the next
        // or into the second, quiet decoding.
        MtcAssembler assembler;
        return decodeRtpMidiPacket(assembler, datagram, rtpMidiPort, sender, now, log);
    }
    }
}

} // namespace

class TimeCodeDecodersTest : public QObject {
    Q_OBJECT

private slots:
    void decode_data() {
        QTest::addColumn<int>("decoder");
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QString>("tc"); // empty: no signal
        QTest::addColumn<int>("fps");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<QStringList>("lines");

        // The columns hold plain ints, and QFETCH needs the very type a column was declared with,
        // hence the casts.
        const auto fps25 = static_cast<int>(FrameRate::fps25);
        const QByteArray valid = artNetTimeCode(5, 4, 3, 2, 1);
        QTest::newRow("art-net 25") << int(artNet) << valid << "02:03:04:05" << fps25 << false
                                    << artNetDecoded(valid, "02:03:04:05", "25", false);
        // One byte less than the full 19: only the type is missing, and the packet is refused as a
        // whole.
        const QByteArray cut = valid.left(18);
        QTest::newRow("art-net cut to 18") << int(artNet) << cut << "" << 0 << false << artNetRefused(cut);
        // Indexed by the type byte. The log names the rate received and the signal carries the one
        // published, and the two differ for types 4 and 5: 50 and 60 are logged, fps25 is
        // published.
        const QStringList rates{"24", "25", "29.97", "30", "50", "60"};
        const QList<FrameRate> published{FrameRate::fps24, FrameRate::fps25, FrameRate::fps2997,
                                         FrameRate::fps30, FrameRate::fps25, FrameRate::fps25};
        for (int type = 0; type < 6; ++type) {
            const QByteArray bytes = artNetTimeCode(0, 0, 0, 10, type);
            QTest::addRow("art-net type %d", type)
                << int(artNet) << bytes << "10:00:00:00" << static_cast<int>(published[type]) << (type == 2)
                << artNetDecoded(bytes, "10:00:00:00", rates[type], type == 2);
        }
        // An unknown type counts as 25 fps without drop frame, in the log as in the signal.
        for (const int type : {9, 255}) {
            const QByteArray bytes = artNetTimeCode(1, 1, 1, 1, type);
            QTest::addRow("art-net type %d", type) << int(artNet) << bytes << "01:01:01:01" << fps25 << false
                                                   << artNetDecoded(bytes, "01:01:01:01", "25", false);
        }
        // Fields are neither limited nor wrapped, and may take three digits. 255 also shows that
        // the bytes are read as unsigned.
        const QByteArray wide = artNetTimeCode(255, 4, 3, 123, 1);
        QTest::newRow("art-net hours 123, frames 255")
            << int(artNet) << wide << "123:03:04:255" << fps25 << false
            << artNetDecoded(wide, "123:03:04:255", "25", false);
        // The length is a minimum: the 5 bytes more appear in the size and the dump but leave the
        // time as it is.
        const QByteArray longer = valid + QByteArray::fromHex("0102030405");
        QTest::newRow("art-net with trailing bytes")
            << int(artNet) << longer << "02:03:04:05" << fps25 << false
            << artNetDecoded(longer, "02:03:04:05", "25", false);
        // Bytes 8 and 9 hold the OpCode, low byte first, so 00 20 reads as 0x2000. The header is
        // valid, so the packet gets as far as the OpCode lines and is dropped there without a
        // signal.
        QByteArray poll = valid;
        poll[8] = '\x00';
        poll[9] = '\x20';
        QTest::newRow("art-net OpPoll") << int(artNet) << poll << "" << 0 << false
                                        << (artNetPrefix(poll) << "OpCode ART-Net: 0x2000"
                                                               << "OpCode non reconnu: 0x2000");
        QByteArray bigEndian = valid;
        bigEndian[8] = '\x97';
        bigEndian[9] = '\x00';
        QTest::newRow("art-net OpCode is little-endian")
            << int(artNet) << bigEndian << "" << 0 << false
            << (artNetPrefix(bigEndian) << "OpCode ART-Net: 0x0097"
                                        << "OpCode non reconnu: 0x0097");
        // The identifier is compared over its 8 bytes, the closing zero included; the length is
        // right, yet the packet is refused.
        QByteArray blank = valid;
        blank[7] = ' ';
        QTest::newRow("art-net identifier without zero")
            << int(artNet) << blank << "" << 0 << false << artNetRefused(blank);
        QByteArray lower = valid;
        lower[0] = 'a';
        QTest::newRow("art-net identifier case")
            << int(artNet) << lower << "" << 0 << false << artNetRefused(lower);
        // Spelled out instead of built with artNetRefused(), so these two rows also hold the
        // helper's wording in place. With no bytes to dump, the labels keep their trailing space.
        QTest::newRow("art-net empty")
            << int(artNet) << QByteArray() << "" << 0 << false
            << QStringList{"Paquet ART-Net reçu de 10.0.0.9: 0 bytes", "Header: ", "Paquet complet: ",
                           "Header ART-Net invalide ou paquet trop court: 0 bytes"};
        const QByteArray five = valid.left(5);
        QTest::newRow("art-net 5 bytes")
            << int(artNet) << five << "" << 0 << false
            << QStringList{"Paquet ART-Net reçu de 10.0.0.9: 5 bytes", "Header: 41 72 74 2d 4e",
                           "Paquet complet: 41 72 74 2d 4e",
                           "Header ART-Net invalide ou paquet trop court: 5 bytes"};

        // MIDI Time Code over RTP-MIDI, here as one full-frame message (02:03:04:05 at 25 fps) in a
        // command section of 10 bytes; the quarter frames have tests of their own.
        const char *fullFrame = "0af07f7f010122030405f7";
        const QStringList fullFrameLine{"RTP-MIDI MTC: 02:03:04:05, Rate: 25, DF: false"};
        // 0x61 is payload type 97 with the marker bit clear.
        QTest::newRow("rtp-midi full frame")
            << int(rtpMidi) << rtp("61", fullFrame) << "02:03:04:05" << fps25 << false << fullFrameLine;
        // 0xe1 is 0x80 + 0x61: the top bit is the marker and must be masked off before the payload
        // type is compared.
        QTest::newRow("rtp-midi marker bit")
            << int(rtpMidi) << rtp("e1", fullFrame) << "02:03:04:05" << fps25 << false << fullFrameLine;
        QTest::newRow("rtp-midi payload type 96")
            << int(rtpMidi) << rtp("60", fullFrame) << "" << 0 << false << QStringList{};
        // The version is in the top two bits of the first byte: 0x40 is 1, 0x80 is 2, 0xc0 is 3.
        // Unlike Art-Net, a refused RTP packet logs nothing.
        QByteArray version1 = rtp("61", fullFrame);
        version1[0] = '\x40';
        QTest::newRow("rtp-midi version 1") << int(rtpMidi) << version1 << "" << 0 << false << QStringList{};
        QByteArray version3 = rtp("61", fullFrame);
        version3[0] = '\xc0';
        QTest::newRow("rtp-midi version 3") << int(rtpMidi) << version3 << "" << 0 << false << QStringList{};
        // 0xbf is version 2 with the six lower bits set. The time still comes out, so the payload
        // is read right after the 12 fixed bytes, whatever those bits announce.
        QByteArray flags = rtp("61", fullFrame);
        flags[0] = '\xbf';
        QTest::newRow("rtp-midi version 2 with padding, extension, CSRC count")
            << int(rtpMidi) << flags << "02:03:04:05" << fps25 << false << fullFrameLine;
        QTest::newRow("rtp-midi one quarter frame is no time yet")
            << int(rtpMidi) << rtp("61", "02f125") << "" << 0 << false << QStringList{};
        QTest::newRow("rtp-midi no time code")
            << int(rtpMidi) << rtp("61", "03904064") << "" << 0 << false << QStringList{};
        // The section announces 11 bytes and only 10 follow, so it is refused even though a whole
        // message is there.
        QTest::newRow("rtp-midi section longer than the datagram")
            << int(rtpMidi) << rtp("61", "0bf07f7f010122030405f7") << "" << 0 << false << QStringList{};
        QTest::newRow("rtp-midi header only")
            << int(rtpMidi) << rtp("61", "") << "" << 0 << false << QStringList{};
        QTest::newRow("rtp-midi empty") << int(rtpMidi) << QByteArray() << "" << 0 << false << QStringList{};
    }
    void decode() {
        QFETCH(int, decoder);
        QFETCH(QByteArray, datagram);
        QFETCH(QString, tc);
        QFETCH(int, fps);
        QFETCH(bool, drop);
        QFETCH(QStringList, lines);

        const DecodedDatagram decoded = decodeWith(decoder, datagram, DecoderLog::lines);
        QStringList logged;
        for (const std::string &line : decoded.logLines) {
            logged << QString::fromStdString(line);
        }
        // Compared before the signal, so that the rows without one have their log checked too.
        QCOMPARE(logged, lines);
        QCOMPARE(decoded.signal.has_value(), !tc.isEmpty());
        if (!decoded.signal) {
            return;
        }
        const TimeCodeSignal &signal = *decoded.signal;
        const std::array types{TimeCodeType::artnet, TimeCodeType::rtpMidi};
        const std::array ports{"6454", "5004"};
        QCOMPARE(signal.type, types[decoder]);
        QCOMPARE(QString::fromStdString(signal.tc), tc);
        QCOMPARE(static_cast<int>(signal.fps), fps);
        QCOMPARE(signal.drop, drop);
        QCOMPARE(signal.source, std::string("UDP ") + ports[decoder] + " (10.0.0.9)");
        QCOMPARE(signal.timestamp, now);

        // Without its lines a decoder publishes the very same signal.
        const DecodedDatagram quiet = decodeWith(decoder, datagram, DecoderLog::none);
        QVERIFY(quiet.logLines.empty());
        QVERIFY(quiet.signal.has_value());
        // Comparing the JSON covers the serialized fields at once; the timestamp agrees because
        // both calls get the same now.
        QCOMPARE(dumpCompact(quiet.signal->toJson()), dumpCompact(signal.toJson()));
    }

    // Players send several kinds of packet on the same port; only the chosen one's position is a time.
    void proDjLink_data() {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<int>("player");
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("tc");
        const int fps25 = int(FrameRate::fps25);
        // 3600 + 120 + 3.5 s. The half second is 12.5 frames at 25 fps, cut to 12, and 12 at 24
        // fps.
        const QByteArray position = proDjLinkPosition(2, 3'723'500); // 1 h 2 min 3.5 s into the track
        QTest::newRow("position at 25") << position << 2 << fps25 << "01:02:03:12";
        QTest::newRow("position at 24") << position << 2 << int(FrameRate::fps24) << "01:02:03:12";
        QTest::newRow("position at 30") << position << 2 << int(FrameRate::fps30) << "01:02:03:15";
        // Drop-frame numbering ends on the same label as 30 fps: 3723.5 s at 30000/1001 is frame
        // 111593, and the 112 numbers skipped by then (two in each of 56 minutes) make it 111705,
        // or 01:02:03:15.
        QTest::newRow("position at 29.97, drop frame")
            << position << 2 << int(FrameRate::fps2997) << "01:02:03:15";
        QTest::newRow("start of the track") << proDjLinkPosition(2, 0) << 2 << fps25 << "00:00:00:00";
        QTest::newRow("another player's position") << position << 1 << fps25 << "";
        // The right player but the wrong kind of packet: both must match for a time to come out.
        QTest::newRow("beat packet") << proDjLinkBeat(2) << 2 << fps25 << "";
        QTest::newRow("channels on air") << proDjLinkChannelsOnAir() << 33 << fps25 << "";
        // With the next row this pins the length from both sides: one byte less or one more than
        // announced, and the position is refused.
        QTest::newRow("position cut short") << position.chopped(1) << 2 << fps25 << "";
        QTest::newRow("position with a byte it does not announce") << position + '\0' << 2 << fps25 << "";
        QByteArray header = position;
        header[4] = '2';
        QTest::newRow("another magic") << header << 2 << fps25 << "";
        QTest::newRow("header only") << position.left(0x24) << 2 << fps25 << "";
        QTest::newRow("empty") << QByteArray() << 2 << fps25 << "";
    }
    void proDjLink() {
        QFETCH(QByteArray, datagram);
        QFETCH(int, player);
        QFETCH(int, rate);
        QFETCH(QString, tc);
        // An exact-size copy for the same reason as in decodeWith().
        const std::vector<std::uint8_t> bytes(datagram.begin(), datagram.end());
        const ProDjLinkChoice choice{.player = player, .rate = FrameRate(rate)};
        // The :: is needed: inside the class, plain sender would find QObject::sender() instead of
        // the constant.
        const DecodedDatagram decoded = decodeProDjLinkPacket(bytes, ::sender, now, choice);
        // A null QString equals an empty one, so a refused packet matches the rows whose tc is "".
        QCOMPARE(decoded.signal ? QString::fromStdString(decoded.signal->tc) : QString(), tc);
        if (!decoded.signal) {
            // Packets that give no time leave no trace in the log, as several kinds arrive on this
            // port.
            QVERIFY(decoded.logLines.empty());
            return;
        }
        QCOMPARE(decoded.signal->type, TimeCodeType::proDjLink);
        QCOMPARE(int(decoded.signal->fps), rate);
        // The drop flag follows from the chosen rate alone: set for 29.97, clear for the others.
        QCOMPARE(decoded.signal->drop, FrameRate(rate) == FrameRate::fps2997);
        QCOMPARE(decoded.signal->source, std::string("UDP 50001 (10.0.0.9)"));
        QCOMPARE(decoded.logLines,
                 std::vector<std::string>{"Pro DJ Link position du lecteur " + std::to_string(player) + ": " +
                                          tc.toStdString()});
    }
};

// Runs without an application object: the decoders are called directly on bytes, with no socket or
// event loop.
QTEST_APPLESS_MAIN(TimeCodeDecodersTest)
#include "tst_timecode_decoders.moc"
