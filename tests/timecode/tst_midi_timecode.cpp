/*
 * Checks the timecode arithmetic, the MIDI Time Code assembler, the RTP-MIDI parser and the
 * session handshake without a socket or a running clock: datagrams and times are handed in as
 * arguments. A slot ending in _data fills the rows for the slot named without that ending. Each
 * row gets a fresh assembler, session or input, and its pieces or datagrams then go through that
 * one object in order, since the outcome depends on what came before. The helpers at the top build
 * the datagrams, mostly written as hex, and turn results into text so that a failed comparison can
 * be read.
 */
#include "cases/case_file.h"
#include "models/timecode/apple_midi_session.h"
#include "models/timecode/frame_count.h"
#include "models/timecode/mtc_assembler.h"
#include "models/timecode/network_midi_input.h"
#include "models/timecode/rtp_midi_decoder.h"
#include "models/timecode/timecode_text.h"
#include "models/timecode_signal.h"

#include <QByteArray>
#include <QStringList>
#include <QTest>

#include <cmath>
#include <optional>
#include <string>

using namespace chronel::models;

namespace {

std::vector<std::uint8_t> bytesOf(const QByteArray &hex) {
    const QByteArray bytes = QByteArray::fromHex(hex);
    return {bytes.begin(), bytes.end()};
}

// Gives lowercase digits without separators, so the expected replies have to be written the same
// way to compare equal.
QByteArray hexOf(const std::vector<std::uint8_t> &bytes) {
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())).toHex();
}

// Puts the rate and the drop flag beside the time, so that one string comparison checks all three:
// "00:01:00:02 29.97 drop".
QString timeText(const MtcTime &time) {
    return QString::fromStdString(
        formatTimecode(time.value.hours, time.value.minutes, time.value.seconds, time.value.frames) + " " +
        std::string(frameRateText(time.rate)) + (time.drop ? " drop" : ""));
}

// The eight quarter-frame data bytes of a time, piece 0 (frames, low nibble) to piece 7 (hours,
// high bit, and the rate code in bits 1 and 2), as the MIDI Time Code tables lay them out.
QByteArray quarterFrames(unsigned h, unsigned m, unsigned s, unsigned f, unsigned rateCode) {
    // 01:02:03:04 with rate code 1 gives the nibbles 4 0 3 0 2 0 1 2, hence the bytes 04 10 23 30
    // 42 50 61 72. For 23 hours (0x17) the last two are 7 and 3, the high bit of the hours joined
    // to the rate. Values are not checked, which lets rows build impossible times such as 24
    // hours.
    const unsigned nibbles[8] = {f & 0xF, f >> 4, s & 0xF, s >> 4,
                                 m & 0xF, m >> 4, h & 0xF, (h >> 4) | rateCode << 1};
    QByteArray data;
    for (unsigned piece = 0; piece < 8; ++piece) {
        // The piece number goes in the high nibble, so a nibble above 15 would spill into it and
        // make another piece.
        data += char(piece << 4 | nibbles[piece]);
    }
    return data;
}

// Piece 7 first and piece 0 last, the order in which the pieces come when the time runs backwards.
QByteArray reversed(QByteArray data) {
    std::reverse(data.begin(), data.end());
    return data;
}

// An RTP header of payload type 97, sequence number 1, timestamp 0, SSRC aabbccdd; then the hex.
QByteArray rtp(const char *hex) {
    // 80 is RTP version 2 and 61 payload type 97 with no marker bit. The hex passed in starts with
    // the header byte of the MIDI command section, whose low bits give the section's length: in
    // "02f125" two bytes follow.
    return QByteArray::fromHex(QByteArray("80610001") + "00000000" + "aabbccdd" + hex);
}

// One datagram given to a session, with the reply and the state that must follow it. Rows fill it
// by position, so the order of the fields matters.
struct Step {
    AppleMidiPort port = AppleMidiPort::control;
    QByteArray in;    // hex
    QByteArray reply; // hex, empty: none
    AppleMidiSession::State state = AppleMidiSession::State::idle;
    qint64 atMs = 0;
    std::string address = "10.0.0.2"; // the sender, from its port 5004 or 5005 like the port it sends to
};

// The session knows its peer by address and port too, so the sender's port has to follow the port
// the step is sent to.
Endpoint senderOf(const Step &step) {
    return {step.address, std::uint16_t(step.port == AppleMidiPort::control ? 5004 : 5005)};
}

// Comes back as 01020304 in the replies that the session writes.
constexpr std::uint32_t ownSsrc = 0x01020304;
constexpr qint64 start = 1'700'000'000'000;
// The peer "Regie", token 12345678, SSRC aabbccdd; "Other", token 0a0b0c0d, SSRC 11223344.
const QByteArray invite = "ffff494e00000002"
                          "12345678"
                          "aabbccdd"
                          "526567696500";
// An invitation is ffff, the letters IN, protocol version 2, the initiator's token, its SSRC and a
// name ended by a zero byte.
const QByteArray inviteOther = "ffff494e00000002"
                               "0a0b0c0d"
                               "11223344"
                               "4f7468657200";
// An acceptance (OK) repeats the token of the invitation it answers but carries this side's SSRC
// and name, here "Chronel".
const QByteArray accept = "ffff4f4b00000002"
                          "12345678"
                          "01020304"
                          "4368726f6e656c00";
// A refusal (NO) also repeats the initiator's token, and it ends after the SSRC, without a name.
const QByteArray refuseOther = "ffff4e4f00000002"
                               "0a0b0c0d"
                               "01020304";
// The end (BY) names the session by the peer's own token and SSRC; the rows change one thing at a
// time to see that it is then ignored.
const QByteArray bye = "ffff425900000002"
                       "12345678"
                       "aabbccdd";

// One datagram of a conversation with the network MIDI input: who sent it, to which port, and its
// bytes (not hex).
struct Sent {
    AppleMidiPort port = AppleMidiPort::data;
    Endpoint from{};
    QByteArray bytes{};
};

// Both peers use the same port numbers, and not 5004 and 5005, so Regie and Other differ by
// address alone while Regie's two endpoints differ by port alone.
const Endpoint regieControl{"10.0.0.2", 6000};
const Endpoint regieData{"10.0.0.2", 6001};
const Endpoint otherControl{"10.0.0.3", 6000};
const Endpoint otherData{"10.0.0.3", 6001};

// Regie's invitation on both ports.
QList<Sent> opening() {
    // The control port has to come first: an invitation that arrives on the data port without it
    // is refused.
    return {{AppleMidiPort::control, regieControl, QByteArray::fromHex(invite)},
            {AppleMidiPort::data, regieData, QByteArray::fromHex(invite)}};
}

// The quarter frames of a time, one per RTP-MIDI packet of the SSRC, from the endpoint.
QList<Sent> quarterFramesFrom(const Endpoint &from, const QByteArray &pieces, const char *ssrc = "aabbccdd") {
    // Each piece becomes a packet of its own with the section "02f1" and the piece as its data
    // byte, so the eight pieces of a time count as eight datagrams. The destination is the data
    // port whatever the sender's endpoint is.
    QList<Sent> sent;
    for (const char piece : pieces) {
        sent.push_back({AppleMidiPort::data, from,
                        QByteArray::fromHex(QByteArray("8061000100000000") + ssrc + "02f1") + piece});
    }
    return sent;
}

// Interleaves b's datagrams after each of a's.
QList<Sent> interleaved(const QList<Sent> &a, const QList<Sent> &b) {
    QList<Sent> sent;
    // When one list is shorter, the rest of the other follows on. A single stray datagram in b
    // therefore lands after a's first one, between pieces 0 and 1 of a time.
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        if (i < a.size()) {
            sent.push_back(a[i]);
        }
        if (i < b.size()) {
            sent.push_back(b[i]);
        }
    }
    return sent;
}

} // namespace

// Lets QTest keep these lists in a column and QFETCH take them out again. It has to stand at
// global scope, outside the namespace above.
Q_DECLARE_METATYPE(QList<Step>)
Q_DECLARE_METATYPE(QList<Sent>)

class MidiTimeCodeTest : public QObject {
    Q_OBJECT

private slots:
    // The rows the display page's timecode module runs too (tests/cases/timecode_labels.json).
    void framesPerSecondOfARate_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("fps");
        const Json cases = chronel::testing::readCaseFile("timecode_labels.json");
        // A failed QVERIFY returns from the function, so the lookups below run only on an object.
        QVERIFY(cases.is_object());
        for (const Json &rate : cases.at("rates")) {
            const std::string name = rate.at("name").get<std::string>();
            // The quotes show where the name begins and ends in the test's output, even for an
            // empty one.
            QTest::newRow(("\"" + name + "\"").c_str())
                << QString::fromStdString(name) << rate.at("fps").get<double>();
        }
    }
    void framesPerSecondOfARate() {
        QFETCH(QString, name);
        QFETCH(double, fps);
        QVERIFY(std::abs(framesPerSecond(name.toStdString()) - fps) < 1e-9);
    }

    void labelFramesOfATimecode_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<double>("frames"); // -1: not a label
        const Json cases = chronel::testing::readCaseFile("timecode_labels.json");
        QVERIFY(cases.is_object());
        // A null frame count in the case file means that the text is no label. It becomes -1 here
        // because the column holds plain doubles.
        for (const Json &row : cases.at("labels")) {
            QTest::newRow(row.at("name").get<std::string>().c_str())
                << QString::fromStdString(row.at("label").get<std::string>())
                << QString::fromStdString(row.at("rate").get<std::string>())
                << (row.at("frames").is_null() ? -1.0 : row.at("frames").get<double>());
        }
    }
    void labelFramesOfATimecode() {
        QFETCH(QString, label);
        QFETCH(QString, rate);
        QFETCH(double, frames);
        // The rate goes through framesPerSecond first, so a fault there shows in this test as
        // well. An empty result turns into the -1 of the rows.
        const std::optional<double> counted =
            labelFrames(label.toStdString(), framesPerSecond(rate.toStdString()));
        QCOMPARE(counted.value_or(-1.0), frames);
    }

    void addFrames_data() {
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("rate");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<QString>("expected");
        // The rates travel through the columns as int and are cast back to FrameRate in the test.
        const int fps25 = int(FrameRate::fps25), fps2997 = int(FrameRate::fps2997),
                  fps30 = int(FrameRate::fps30);
        QTest::newRow("25 into the next second") << "01:02:03:24" << 2 << fps25 << false << "01:02:04:01";
        QTest::newRow("25 back over midnight") << "00:00:00:00" << -1 << fps25 << false << "23:59:59:24";
        QTest::newRow("25 forward over midnight") << "23:59:59:24" << 1 << fps25 << false << "00:00:00:00";
        QTest::newRow("24") << "00:00:00:23" << 1 << int(FrameRate::fps24) << false << "00:00:01:00";
        QTest::newRow("30 keeps frame 0") << "00:00:59:29" << 1 << fps30 << false << "00:01:00:00";
        // Drop frame leaves out the numbers 0 and 1 at the start of a minute, so the frame after
        // 00:00:59:29 is 00:01:00:02. Numbers are skipped, not pictures: the count still moves by
        // one.
        QTest::newRow("drop skips 0 and 1") << "00:00:59:29" << 1 << fps2997 << true << "00:01:00:02";
        QTest::newRow("drop keeps them every tenth minute")
            << "00:09:59:29" << 1 << fps2997 << true << "00:10:00:00";
        QTest::newRow("drop backwards") << "00:01:00:02" << -1 << fps2997 << true << "00:00:59:29";
        QTest::newRow("drop back over midnight") << "00:00:00:00" << -1 << fps2997 << true << "23:59:59:29";
        // An hour at 30 numbers a second has 108,000. Two are dropped in 54 of its 60 minutes, all
        // but every tenth, which leaves 108,000 - 108 = 107,892.
        QTest::newRow("drop one hour") << "00:00:00:00" << 107892 << fps2997 << true << "01:00:00:00";
    }
    void addFrames() {
        QFETCH(QString, time);
        QFETCH(int, frames);
        QFETCH(int, rate);
        QFETCH(bool, drop);
        QFETCH(QString, expected);
        const QStringList parts = time.split(':');
        // The time must have its four parts; the text is split without a check.
        const TimecodeValue value{parts[0].toUInt(), parts[1].toUInt(), parts[2].toUInt(), parts[3].toUInt()};
        // The qualified name is needed: inside the class, addFrames alone means this test slot,
        // which hides the function under test.
        const TimecodeValue moved = chronel::models::addFrames(value, frames, FrameRate(rate), drop);
        QCOMPARE(
            QString::fromStdString(formatTimecode(moved.hours, moved.minutes, moved.seconds, moved.frames)),
            expected);
    }

    // The delay is a number of frames, four for Art-Net and Pro DJ Link and two for MIDI Time
    // Code, expressed in milliseconds and rounded up. Four frames at 24 are 166.7 ms, hence 167.
    void lossDelay_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("rate");
        QTest::addColumn<qint64>("delayMs");
        QTest::newRow("art-net 24: four frames")
            << int(TimeCodeType::artnet) << int(FrameRate::fps24) << qint64(167);
        QTest::newRow("pro dj link 25")
            << int(TimeCodeType::proDjLink) << int(FrameRate::fps25) << qint64(160);
        // Four frames at 29.97 are 133.5 ms and at 30 they are 133.3, both given as 134: the
        // second shows that the result is rounded up and not to the nearest.
        QTest::newRow("art-net 29.97") << int(TimeCodeType::artnet) << int(FrameRate::fps2997) << qint64(134);
        QTest::newRow("art-net 30") << int(TimeCodeType::artnet) << int(FrameRate::fps30) << qint64(134);
        QTest::newRow("midi time code 25: two frames")
            << int(TimeCodeType::rtpMidi) << int(FrameRate::fps25) << qint64(80);
    }
    void lossDelay() {
        QFETCH(int, type);
        QFETCH(int, rate);
        QFETCH(qint64, delayMs);
        // Only the type and the rate are set; the other fields keep their defaults.
        QCOMPARE(signalLossDelayMs(TimeCodeSignal{.type = TimeCodeType(type), .fps = FrameRate(rate)}),
                 delayMs);
    }

    // Pieces are a quarter of a frame apart, so the eight of one time take two frames to arrive.
    // By the last of them the time they spell is two frames old, and the assembler gives it moved
    // on by two.
    void assembleQuarterFrames_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("times");
        const QByteArray at0104 = quarterFrames(1, 2, 3, 4, 1);
        const QByteArray at0106 = quarterFrames(1, 2, 3, 6, 1);
        // The first eight pieces spell frame 4 and give 06. Four more pieces are another frame,
        // 07, and the end of the second set spells 06 and gives 08.
        QTest::newRow("forwards: eight pieces, then every frame")
            << at0104 + at0106 << QStringList{"01:02:03:06 25", "01:02:03:07 25", "01:02:03:08 25"};
        // Starts with pieces 5, 6 and 7. At the next piece 3 only seven have come in a row, so the
        // first time appears at the end of the second set.
        QTest::newRow("joined in the middle") << at0104.mid(5) + at0106 << QStringList{"01:02:03:08 25"};
        // Running backwards, the two frames are taken off instead: frame 10 gives 08, four pieces
        // later comes 07, and frame 8 gives 06.
        QTest::newRow("backwards") << reversed(quarterFrames(1, 2, 3, 10, 1)) +
                                          reversed(quarterFrames(1, 2, 3, 8, 1))
                                   << QStringList{"01:02:03:08 25", "01:02:03:07 25", "01:02:03:06 25"};
        QTest::newRow("24") << quarterFrames(10, 0, 0, 22, 0) << QStringList{"10:00:01:00 24"};
        // The two added frames obey drop frame: 59:28 becomes 59:29 and then 01:00:02. The next
        // row, at 30, gets 01:00:00 from the same pieces.
        QTest::newRow("29.97 drop frame")
            << quarterFrames(0, 0, 59, 28, 2) << QStringList{"00:01:00:02 29.97 drop"};
        QTest::newRow("30") << quarterFrames(0, 0, 59, 28, 3) << QStringList{"00:01:00:00 30"};
        QTest::newRow("hours past 15 use the high bit")
            << quarterFrames(23, 59, 59, 20, 1) << QStringList{"23:59:59:22 25"};
        // The pieces now run 0 1 2 3 6 5 6 7. The break throws away what was gathered, so the
        // first set gives no 06, and from piece 5 on too few have come to give a time at the next
        // piece 3.
        QByteArray jump = at0104;
        jump[4] = char(0x62); // piece 6 where 4 belongs
        QTest::newRow("a piece out of sequence starts over")
            << jump + at0106 << QStringList{"01:02:03:08 25"};
        // The bad piece comes last, where the time would have been complete. Dropping it loses the
        // whole set, and the next eight pieces start from nothing.
        QByteArray reservedRate = at0104;
        reservedRate[7] = char(0x7F); // hours' high bit, rate code 30 and the reserved bit 3
        QTest::newRow("a reserved bit makes the piece no piece")
            << reservedRate + at0106 << QStringList{"01:02:03:08 25"};
        // Frame numbers stop at 29 (0x1D), so the high nibble needs bit 0 alone; a 3 there cannot
        // belong to a frame number.
        QByteArray reservedFrames = at0104;
        reservedFrames[1] = char(0x13); // frames' high nibble with bit 1 set
        QTest::newRow("reserved bits in the frames' high nibble")
            << reservedFrames + at0106 << QStringList{"01:02:03:08 25"};
        // Complete sets whose nibbles are well formed but whose values are not: 24 hours, 60
        // seconds, and frame 25 at 25 per second, where 24 is the last. They give nothing, and the
        // good set after them is still read.
        QTest::newRow("no time of day") << quarterFrames(24, 0, 0, 0, 1) + quarterFrames(1, 0, 60, 0, 1) +
                                               quarterFrames(1, 0, 0, 25, 1) + at0104
                                        << QStringList{"01:02:03:06 25"};
        QTest::newRow("seven pieces are no time") << at0104.left(7) << QStringList{};
        // After the turn the old pieces no longer count. The eight reversed ones spell frame 4
        // again and give 02, two frames back, with no time in between.
        QTest::newRow("forwards then backwards starts over")
            << at0104 + reversed(at0104) << QStringList{"01:02:03:06 25", "01:02:03:02 25"};
    }
    void assembleQuarterFrames() {
        QFETCH(QByteArray, data);
        QFETCH(QStringList, times);
        // One assembler for the whole row: it remembers pieces from one call to the next and
        // returns a time only when a piece completes one.
        MtcAssembler assembler;
        QStringList produced;
        for (const char byte : data) {
            if (const auto time = assembler.quarterFrame(std::uint8_t(byte))) {
                produced << timeText(*time);
            }
        }
        QCOMPARE(produced, times);
    }

    // The hour byte holds the rate code above five bits of hours: 0x61 is code 3 (30) and hour 1,
    // 0x45 is code 2 (29.97 drop) and hour 5. A full frame comes whole in one message, so its time
    // is given as it stands, without the two frames added to quarter frames.
    void fullFrame_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("time");
        // F0 7F <device> 01 01 hr mn sc fr F7, hr = 0rrhhhhh.
        QTest::newRow("all devices, 30") << QByteArray("7f7f010161020304") << "01:02:03:04 30";
        QTest::newRow("device 5, 29.97 drop") << QByteArray("7f05010145020304") << "05:02:03:04 29.97 drop";
        QTest::newRow("24") << QByteArray("7f7f010117000000") << "23:00:00:00 24";
        // 0x18 is hour 24 with rate code 0, one past the last hour of a day.
        QTest::newRow("hours past the day") << QByteArray("7f7f010118000000") << "";
        // 0x21 is hour 1 at 25 per second, and 0x1e asks for frame 30, which that rate does not
        // have.
        QTest::newRow("frames past the rate") << QByteArray("7f7f01012100001e") << "";
        QTest::newRow("user bits message") << QByteArray("7f7f010261020304") << "";
        QTest::newRow("non real time") << QByteArray("7e7f010161020304") << "";
        QTest::newRow("short") << QByteArray("7f7f0101610203") << "";
        QTest::newRow("empty") << QByteArray() << "";
    }
    void fullFrame() {
        QFETCH(QByteArray, body);
        QFETCH(QString, time);
        MtcAssembler assembler;
        const std::vector<std::uint8_t> bytes = bytesOf(body);
        // The body is passed without the F0 before it and the F7 after it.
        const auto result = assembler.systemExclusive(bytes);
        QCOMPARE(result ? timeText(*result) : QString(), time);
    }

    void fullFrameThenQuarterFrames() {
        // The message locates to 01:02:03:04 at 25. In a running sequence, piece 3 ends a frame
        // going forwards and piece 0 going backwards, so these are pieces that would give a time
        // if the located one were taken as already running.
        MtcAssembler assembler;
        const std::vector<std::uint8_t> locate = bytesOf("7f7f010121020304");
        QVERIFY(assembler.systemExclusive(locate));
        // A located time does not run by itself: quarter frames need their eight pieces again.
        QVERIFY(!assembler.quarterFrame(0x30));
        QVERIFY(!assembler.quarterFrame(0x00));
    }

    // Tells two kinds of bad input apart. When the RTP header or the section length does not hold,
    // there is no packet at all; when a command inside a sound section is malformed, there is a
    // packet, without that command.
    void parseRtpMidi_data() {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("isPacket");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("one command") << rtp("03904064") << true << QStringList{"90 4064"};
        // The top bit of the section header (0x80) widens the length to twelve bits, spread over
        // two bytes: 80 03 is length 3, like 03 alone.
        QTest::newRow("long length") << rtp("8003904064") << true << QStringList{"90 4064"};
        // The bit 0x20 says that a delta time stands before the first command too; the length of 4
        // includes it.
        QTest::newRow("delta time before the first") << rtp("2400904064") << true << QStringList{"90 4064"};
        // The ten bytes are 90 40 64, delta 00, 41 65 under the status 90 still in force, the
        // two-byte delta 81 00, then f1 25.
        QTest::newRow("deltas and running status") << rtp("0a904064004165"
                                                          "8100f125")
                                                   << true << QStringList{"90 4064", "90 4165", "f1 25"};
        // A delta byte with its top bit set is followed by another, so 81 80 80 00 is one delta of
        // four bytes and not four commands.
        QTest::newRow("four-byte delta")
            << rtp("08f12581808000f137") << true << QStringList{"f1 25", "f1 37"};
        // A real-time message has no data bytes, which leaves the space after "f8" with nothing
        // behind it.
        QTest::newRow("real time between commands")
            << rtp("04f800f125") << true << QStringList{"f8 ", "f1 25"};
        QTest::newRow("program change and pitch bend") << rtp("06c005"
                                                              "00e00040")
                                                       << true << QStringList{"c0 05", "e0 0040"};
        // The data keeps neither the f0, which is the status, nor the closing f7.
        QTest::newRow("complete sysex")
            << rtp("0af07f7f010122030405f7") << true << QStringList{"f0 7f7f010122030405"};
        // A sysex that ends in f0 instead of f7 is to be continued in a later packet. The segment
        // yields no message, but its end must be found so that the f1 after it is read.
        QTest::newRow("sysex segment passed over")
            << rtp("09f07f7f0101f000f125") << true << QStringList{"f1 25"};
        // The bit 0x40 announces a recovery journal. The length of 2 covers the commands only, so
        // the three bytes after them are left alone.
        QTest::newRow("journal after the section") << rtp("42f125"
                                                          "112233")
                                                   << true << QStringList{"f1 25"};
        // The section length is right but f1 lacks its data byte: the packet stands and its list
        // of messages is empty.
        QTest::newRow("command cut short") << rtp("01f1") << true << QStringList{};
        // With no status before it in the packet, 40 has no running status to go by.
        QTest::newRow("data byte without status") << rtp("024064") << true << QStringList{};
        QTest::newRow("status where data belongs") << rtp("039040f1") << true << QStringList{};
        QTest::newRow("section longer than the datagram") << rtp("05f125") << false << QStringList{};
        // The header byte promises a second length byte, and the datagram ends there.
        QTest::newRow("long length cut")
            << QByteArray::fromHex("8061000100000000aabbccdd80") << false << QStringList{};
        QTest::newRow("header only") << QByteArray::fromHex("8061000100000000aabbccdd") << false
                                     << QStringList{};
        QTest::newRow("payload type 96")
            << QByteArray::fromHex("8060000100000000aabbccdd03904064") << false << QStringList{};
        // Session commands share the data port with MIDI. Their first byte, ff, reads as RTP
        // version 3, so they cannot pass for a packet.
        QTest::newRow("session command") << QByteArray::fromHex(invite) << false << QStringList{};
    }
    void parseRtpMidi() {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, isPacket);
        QFETCH(QStringList, messages);
        const std::vector<std::uint8_t> bytes(datagram.begin(), datagram.end());
        const auto packet = parseRtpMidiPacket(bytes);
        // A row that expects messages must be a packet whatever its flag says.
        QCOMPARE(packet.has_value(), isPacket || !messages.isEmpty());
        if (!packet) {
            return;
        }
        QCOMPARE(packet->sequenceNumber, 1);
        QCOMPARE(packet->ssrc, 0xaabbccddu);
        QStringList read;
        for (const MidiMessage &message : packet->messages) {
            const QByteArray data(reinterpret_cast<const char *>(message.data.data()),
                                  qsizetype(message.data.size()));
            // The status and the data bytes in hex with a space between, the form in which the
            // rows are written.
            read << QString::number(message.status, 16) + ' ' + QString::fromLatin1(data.toHex());
        }
        QCOMPARE(read, messages);
    }

    void decodeRtpMidiAcrossDatagrams() {
        // A sender that puts one quarter frame in each datagram, as a computer running MTC does.
        MtcAssembler assembler;
        // Eight datagrams go in and the list must end with one entry: the first seven give no
        // signal. The assembler is made outside the loop because the pieces gathered so far live
        // in it.
        QStringList tcs;
        for (const char piece : quarterFrames(1, 2, 3, 4, 1)) {
            const QByteArray datagram = rtp("02f1") + piece;
            const std::vector<std::uint8_t> bytes(datagram.begin(), datagram.end());
            const DecodedDatagram decoded =
                decodeRtpMidiPacket(assembler, bytes, appleMidiDataPort, "10.0.0.9", 42);
            if (decoded.signal) {
                tcs << QString::fromStdString(decoded.signal->tc + " " + decoded.signal->source);
                QCOMPARE(decoded.logLines,
                         std::vector<std::string>{"RTP-MIDI MTC: 01:02:03:06, Rate: 25, DF: false"});
            }
        }
        QCOMPARE(tcs, QStringList{"01:02:03:06 UDP 5005 (10.0.0.9)"});
    }

    void session_data() {
        using State = AppleMidiSession::State;
        constexpr auto control = AppleMidiPort::control;
        constexpr auto data = AppleMidiPort::data;
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<QString>("peer");

        // The usual opening, which most rows below extend. The peer is last heard at start + 5,
        // and its silence is measured from there.
        const QList<Step> open{{control, invite, accept, State::invited, start},
                               {data, invite, accept, State::open, start + 5}};
        QTest::newRow("invitation on both ports") << open << "Regie";
        QTest::newRow("data port first is refused") << QList<Step>{{data, invite,
                                                                    "ffff4e4f00000002"
                                                                    "12345678"
                                                                    "01020304",
                                                                    State::idle, start}}
                                                    << "";
        QTest::newRow("another peer while open is refused")
            << open + QList<Step>{{control, inviteOther, refuseOther, State::open, start + 10}} << "Regie";
        // A new invitation on the control port is accepted though the session is open, and takes
        // it back to invited: the data port has to be invited again.
        QTest::newRow("the same peer invites again")
            << open + QList<Step>{{control, invite, accept, State::invited, start + 10}} << "Regie";
        // CK 0 carries the peer's time 0x3039; CK 1 sends it back with ours, in units of 100 µs.
        const QByteArray ck0 = "ffff434b"
                               "aabbccdd"
                               "00000000"
                               "0000000000003039"
                               "0000000000000000"
                               "0000000000000000";
        // The session's milliseconds are multiplied by ten for the 100 µs units. At start + 20
        // that is 17,000,000,000,200, more than 32 bits hold, and the field is padded to the 16
        // digits of its eight bytes.
        const QByteArray ck1 = "ffff434b"
                               "01020304"
                               "01000000"
                               "0000000000003039" +
                               QByteArray::number((start + 20) * 10, 16).rightJustified(16, '0') +
                               "0000000000000000";
        // The last of the three clock messages closes the exchange, so it gets no reply and
        // changes no state.
        const QByteArray ck2 = "ffff434b"
                               "aabbccdd"
                               "02000000"
                               "0000000000003039"
                               "0000000000000001"
                               "0000000000000002";
        QTest::newRow("clock synchronisation")
            << open + QList<Step>{{data, ck0, ck1, State::open, start + 20},
                                  {data, ck2, "", State::open, start + 21}}
            << "Regie";
        // Without a session the clock message is met with silence, not with a refusal.
        QTest::newRow("clock synchronisation before the session")
            << QList<Step>{{data, ck0, "", State::idle, start}} << "";
        // A clock message is 36 bytes, 72 hex digits; 70 of them leave it one byte short.
        QTest::newRow("clock synchronisation cut short")
            << open + QList<Step>{{data, ck0.left(70), "", State::open, start + 20}} << "Regie";
        QTest::newRow("receiver feedback") << open + QList<Step>{{data,
                                                                  "ffff5253"
                                                                  "aabbccdd"
                                                                  "0007"
                                                                  "0000",
                                                                  "", State::open, start + 20}}
                                           << "Regie";
        QTest::newRow("end on the control port")
            << open + QList<Step>{{control, bye, "", State::idle, start + 20}} << "";
        // Token, SSRC and port are those of the open peer and only the address differs, which is
        // enough for a refusal. The open session is not disturbed.
        QTest::newRow("the peer's SSRC from another address is another peer")
            << open + QList<Step>{{control, invite,
                                   "ffff4e4f00000002"
                                   "12345678"
                                   "01020304",
                                   State::open, start + 10, "10.0.0.3"}}
            << "Regie";
        // An end from the wrong address gets no answer either, and the session stays open.
        QTest::newRow("its end from another address")
            << open + QList<Step>{{control, bye, "", State::open, start + 20, "10.0.0.3"}} << "Regie";
        QTest::newRow("end from someone else") << open + QList<Step>{{control,
                                                                      "ffff425900000002"
                                                                      "0a0b0c0d"
                                                                      "11223344",
                                                                      "", State::open, start + 20}}
                                               << "Regie";
        // One millisecond past the timeout since start + 5, the silent peer no longer holds the
        // place, and Other is accepted where it was refused before.
        QTest::newRow("a silent peer gives way")
            << open + QList<Step>{{control, inviteOther,
                                   "ffff4f4b00000002"
                                   "0a0b0c0d"
                                   "01020304"
                                   "4368726f6e656c00",
                                   State::invited, start + 5 + AppleMidiSession::sessionTimeoutMs + 1}}
            << "Other";
        // Version 1 is ignored, not refused: no reply is sent.
        QTest::newRow("invitation of another version") << QList<Step>{{control,
                                                                       "ffff494e00000001"
                                                                       "12345678"
                                                                       "aabbccdd",
                                                                       "", State::idle, start}}
                                                       << "";
        QTest::newRow("invitation cut short")
            << QList<Step>{{control, "ffff494e000000021234", "", State::idle, start}} << "";
        // The datagram stops after the SSRC. It is accepted like any other, and the peer's name
        // stays empty.
        QTest::newRow("invitation without a name") << QList<Step>{{control,
                                                                   "ffff494e00000002"
                                                                   "12345678"
                                                                   "aabbccdd",
                                                                   accept, State::invited, start}}
                                                   << "";
        QTest::newRow("unknown command") << QList<Step>{{control, "ffff5858", "", State::idle, start}} << "";
    }
    void session() {
        QFETCH(QList<Step>, steps);
        QFETCH(QString, peer);
        // The session keeps its state from step to step, so a row reads as one conversation. The
        // peer's name is compared after the last step only.
        AppleMidiSession session(ownSsrc, "Chronel");
        for (const Step &step : steps) {
            const std::vector<std::uint8_t> in = bytesOf(step.in);
            const AppleMidiSession::Outcome outcome =
                session.receive(step.port, in, senderOf(step), step.atMs);
            // Holds for the malformed and unknown commands too: they are claimed as session
            // commands, though nothing is done with them.
            QVERIFY(outcome.isSessionCommand);
            QCOMPARE(hexOf(outcome.reply), step.reply);
            QCOMPARE(session.state(), step.state);
        }
        QCOMPARE(QString::fromStdString(session.peerName()), peer);
    }

    // Only the open session's peer reaches the time: from its address and data port, with its SSRC,
    // between the invitation and the end.
    void sessionInTheLoop_data() {
        QTest::addColumn<QList<Sent>>("conversation");
        QTest::addColumn<QStringList>("times");
        QTest::addColumn<int>("dropped");
        const QByteArray at0104 = quarterFrames(1, 2, 3, 4, 1);
        const QList<Sent> regie = quarterFramesFrom(regieData, at0104);
        QTest::newRow("the session's quarter frames")
            << opening() + regie << QStringList{"01:02:03:06 25"} << 0;
        // MIDI without an invitation never reaches the assembler; its eight packets are counted as
        // dropped.
        QTest::newRow("no invitation") << regie << QStringList{} << 8;
        // Keeps the first datagram of the opening, so the session is invited but not open.
        QTest::newRow("invited on the control port only")
            << opening().mid(0, 1) + regie << QStringList{} << 8;
        const QList<Sent> refused{{AppleMidiPort::control, otherControl, QByteArray::fromHex(inviteOther)}};
        // Other's pieces for 09:09:09:09 come between Regie's. If they reached the assembler the
        // sequence would break at the first one, so Regie's time coming out shows that they were
        // stopped before it.
        QTest::newRow("a refused initiator's quarter frames")
            << opening() + refused +
                   interleaved(regie, quarterFramesFrom(otherData, quarterFrames(9, 9, 9, 9, 3), "11223344"))
            << QStringList{"01:02:03:06 25"} << 8;
        // The stray piece 3 comes right after Regie's piece 0, where it would break the sequence
        // if it were let through.
        QTest::newRow("a stray packet from another port of the peer's machine")
            << opening() + interleaved(regie, quarterFramesFrom({"10.0.0.2", 7777}, "\x35"))
            << QStringList{"01:02:03:06 25"} << 1;
        QTest::newRow("another SSRC from the peer's data port")
            << opening() + interleaved(regie, quarterFramesFrom(regieData, "\x35", "01010101"))
            << QStringList{"01:02:03:06 25"} << 1;
        // It carries Regie's SSRC but comes from Other's data endpoint, so the SSRC alone is not
        // enough to be heard.
        const Sent strayFullFrame{AppleMidiPort::data, otherData,
                                  QByteArray::fromHex("8061000100000000aabbccdd0af07f7f017f17000000f7")};
        QTest::newRow("a stray full frame")
            << opening() + regie.mid(0, 4) + QList<Sent>{strayFullFrame} + regie.mid(4)
            << QStringList{"01:02:03:06 25"} << 1;
        // These packets go to the data port but come from the endpoint Regie uses for control, and
        // the session expects its MIDI from the other one.
        QTest::newRow("the peer's MIDI on the control port")
            << opening() + quarterFramesFrom(regieControl, at0104) << QStringList{} << 8;
        const Sent end{AppleMidiPort::control, regieControl, QByteArray::fromHex(bye)};
        QTest::newRow("after the end") << opening() + QList<Sent>{end} + regie << QStringList{} << 8;
    }
    void sessionInTheLoop() {
        QFETCH(QList<Sent>, conversation);
        QFETCH(QStringList, times);
        QFETCH(int, dropped);
        NetworkMidiInput input(ownSsrc, "Chronel");
        QStringList produced;
        qint64 at = start;
        for (const Sent &sent : conversation) {
            const std::vector<std::uint8_t> bytes(sent.bytes.begin(), sent.bytes.end());
            // The time moves on by 10 ms before each datagram, so the first arrives at start + 10.
            const NetworkMidiInput::Outcome outcome = input.receive(sent.port, bytes, sent.from, at += 10);
            if (outcome.decoded.signal) {
                produced << QString::fromStdString(outcome.decoded.signal->tc) + " " +
                                QString::fromLatin1(frameRateText(outcome.decoded.signal->fps));
            }
        }
        QCOMPARE(produced, times);
        // Invitations are not counted, refused or not: in the row with the refused initiator,
        // three invitations and sixteen quarter frames give a count of eight.
        QCOMPARE(input.droppedCount(), std::uint64_t(dropped));
    }

    // On the data port MIDI and session commands arrive together. The session must leave MIDI to
    // its caller, unanswered, even when no session is open.
    void midiIsNoSessionCommand() {
        AppleMidiSession session(ownSsrc, "Chronel");
        const QByteArray datagram = rtp("02f125");
        const std::vector<std::uint8_t> bytes(datagram.begin(), datagram.end());
        const AppleMidiSession::Outcome outcome =
            session.receive(AppleMidiPort::data, bytes, regieData, start);
        QVERIFY(!outcome.isSessionCommand);
        QVERIFY(outcome.reply.empty());
    }

    // Feedback tells the sender the last sequence number received, here 7 and then 9, and goes out
    // at most once a second. The first is sent at once when the session is open.
    void receiverFeedback() {
        AppleMidiSession session(ownSsrc, "Chronel");
        QVERIFY(session.midiReceived(0xaabbccdd, 7, start).empty()); // no session yet
        (void)session.receive(AppleMidiPort::control, bytesOf(invite), regieControl, start);
        QVERIFY(session.midiReceived(0xaabbccdd, 7, start).empty()); // not open yet
        (void)session.receive(AppleMidiPort::data, bytesOf(invite), regieData, start);
        QCOMPARE(hexOf(session.midiReceived(0xaabbccdd, 7, start)), QByteArray("ffff5253"
                                                                               "01020304"
                                                                               "0007"
                                                                               "0000"));
        // 999 ms after the last feedback is too early, so packet 8 is never reported by itself.
        QVERIFY(session.midiReceived(0xaabbccdd, 8, start + 999).empty());
        // A second has passed but the SSRC is not the peer's: there is no feedback, and the peer's
        // own packet at the same instant still gets one.
        QVERIFY(session.midiReceived(0x11223344, 9, start + 1000).empty());
        QCOMPARE(hexOf(session.midiReceived(0xaabbccdd, 9, start + 1000)), QByteArray("ffff5253"
                                                                                      "01020304"
                                                                                      "0009"
                                                                                      "0000"));
        // MIDI keeps the session alive.
        QVERIFY(!session.expire(start + 1000 + AppleMidiSession::sessionTimeoutMs));
        // The peer was last heard at start + 1000. A silence of exactly the timeout is still
        // allowed, and one millisecond more ends the session.
        QVERIFY(session.expire(start + 1001 + AppleMidiSession::sessionTimeoutMs));
        QCOMPARE(session.state(), AppleMidiSession::State::idle);
    }
};

// No application object is made: the code under test takes its times as arguments and needs no
// event loop here.
QTEST_APPLESS_MAIN(MidiTimeCodeTest)
#include "tst_midi_timecode.moc"
