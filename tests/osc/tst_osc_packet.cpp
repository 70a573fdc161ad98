/*
 * Builds OSC datagrams in memory and checks what decodeOscPacket makes of them, then what
 * oscCommandRequest makes of a decoded message. Data flows one way: OscBuilder and oscBundle
 * produce bytes, decode() hands them to the decoder, and the tests read the resulting packet,
 * either its messages or its error. The request tests go one step further and turn the first
 * message into a command name, a token and JSON arguments. No state is shared between tests, so
 * they can run in any order.
 */
#include "osc_datagrams.h"
#include "services/remote/osc_packet.h"

#include <QTest>

using chronel::services::decodeOscPacket;
using chronel::services::OscArgument;
using chronel::services::OscCommandRequest;
using chronel::services::oscCommandRequest;
using chronel::services::OscMessage;
using chronel::services::OscNil;
using chronel::services::OscPacket;
using chronel::tests::OscBuilder;
using chronel::tests::oscBundle;

namespace {

// Wraps the datagram's bytes in a span without copying them. Callers pass temporaries that are
// gone by the time the packet is inspected, so the decoded packet has to hold its own copies of
// paths and texts.
OscPacket decode(const QByteArray &datagram) {
    return decodeOscPacket(std::as_bytes(std::span(datagram.constData(), std::size_t(datagram.size()))));
}

// The smallest valid command, used as the base for the damaged variants. It is 28 bytes long: the
// path padded to 16, the type tags ",s" padded to 4, and "jeton" padded to 8.
QByteArray start() {
    return OscBuilder("/chronel/start").text("jeton").bytes();
}

// Wraps the start message in depth bundles, one inside the other. Depth 0 gives the bare message,
// depth 2 a bundle holding a bundle holding the message.
QByteArray nested(int depth) {
    QByteArray packet = start();
    for (int i = 0; i < depth; ++i) {
        packet = oscBundle({packet});
    }
    return packet;
}

} // namespace

class OscPacketTest : public QObject {
    Q_OBJECT

private slots:
    void everyReadTypeIsDecoded() {
        // 1LL << 40 does not fit in 32 bits, so a decoder that narrowed the 64-bit integer would
        // be caught. 1.5 and -2.25 are exact in binary, which allows the plain equality below.
        const OscPacket packet = decode(OscBuilder("/chronel/x")
                                            .integer(-7)
                                            .integer64(1LL << 40)
                                            .real(1.5f)
                                            .real64(-2.25)
                                            .text("Conclure, s'il vous plaît")
                                            .boolean(true)
                                            .boolean(false)
                                            .nil()
                                            .bytes());
        QVERIFY(!packet.error);
        QCOMPARE(packet.messages.size(), std::size_t(1));
        const OscMessage &message = packet.messages.front();
        QCOMPARE(message.path, std::string("/chronel/x"));
        // Both integer widths are expected as std::int64_t and both float widths as double, so
        // later code has one integer and one real type to handle.
        const std::vector<OscArgument> expected{std::int64_t{-7},
                                                std::int64_t{1LL << 40},
                                                1.5,
                                                -2.25,
                                                std::string("Conclure, s'il vous plaît"),
                                                true,
                                                false,
                                                OscNil{}};
        QVERIFY(message.arguments == expected);
    }

    void bundlesAreFlattenedInOrder() {
        const QByteArray next = OscBuilder("/chronel/next").text("jeton").bytes();
        // The second message sits one level deeper and must still come out second. The empty
        // bundle at the end adds no message and is not an error, hence two messages in all.
        const OscPacket packet = decode(oscBundle({start(), oscBundle({next}), oscBundle({})}));
        QVERIFY(!packet.error);
        QCOMPARE(packet.messages.size(), std::size_t(2));
        QCOMPARE(packet.messages[0].path, std::string("/chronel/start"));
        QCOMPARE(packet.messages[1].path, std::string("/chronel/next"));
    }

    // Each row breaks one thing in an otherwise well-formed datagram, so a row that stops failing
    // points at one particular check in the decoder.
    void badDatagramsAreRefusedWhole_data() {
        QTest::addColumn<QByteArray>("datagram");

        const QByteArray good = start();
        QByteArray noComma = good;
        noComma[noComma.indexOf(",s")] = 'x';
        QByteArray unknownType = good;
        unknownType[unknownType.indexOf(",s") + 1] = 'x';
        // The text ends in \xc3, which opens a two-byte UTF-8 sequence that never gets its second
        // byte.
        QByteArray badUtf8 = OscBuilder("/chronel/message").text("jeton").text("caf\xc3").bytes();
        // "abc" and its terminator fill exactly four bytes, so overwriting the last byte of the
        // datagram removes the only zero that ends the text.
        QByteArray unterminated = OscBuilder("/chronel/message").text("jeton").text("abc").bytes();
        unterminated[unterminated.size() - 1] = 'x';
        QByteArray oversizedElement = oscBundle({good});
        // A bundle starts with 8 bytes of "#bundle" and 8 bytes of time tag; the element size
        // follows big-endian in bytes 16 to 19. Byte 19 is its low byte, so the size claims 32
        // where only 28 bytes follow.
        oversizedElement[19] = char(good.size() + 4);
        QByteArray misalignedElement = oscBundle({good});
        // 27 instead of 28: it fits inside the bundle, but OSC sizes must be multiples of four.
        misalignedElement[19] = char(good.size() - 1);

        QTest::newRow("empty") << QByteArray();
        // Dropping the last four of the 28 bytes leaves "jeto" without a terminator.
        QTest::newRow("truncated") << good.left(good.size() - 4);
        QTest::newRow("cut inside the path") << good.left(6);
        QTest::newRow("no type tags") << QByteArray("/chronel/start\0\0", 16);
        QTest::newRow("type tags without a comma") << noComma;
        QTest::newRow("unknown type tag") << unknownType;
        QTest::newRow("blob argument") << OscBuilder("/chronel/start").text("jeton").blob().bytes();
        QTest::newRow("text that is not UTF-8") << badUtf8;
        QTest::newRow("text without its terminator") << unterminated;
        QTest::newRow("bundle header cut") << QByteArray("#bundle\0\0\0\0", 12);
        QTest::newRow("bundle element longer than the bundle") << oversizedElement;
        QTest::newRow("bundle element not a multiple of four") << misalignedElement;
        // The first element is complete and valid; the two extra bytes are too few for another
        // four-byte size. The whole bundle must still be refused.
        QTest::newRow("bundle size field cut") << oscBundle({good}).append("\0\0", 2);
        QTest::newRow("bundles nested too deep") << nested(chronel::services::maxOscBundleDepth + 1);
    }

    void badDatagramsAreRefusedWhole() {
        QFETCH(QByteArray, datagram);
        const OscPacket packet = decode(datagram);
        QVERIFY(packet.error);
        // Messages decoded before the fault was met must not be handed out, otherwise half a
        // bundle could be carried out.
        QVERIFY(packet.messages.empty());
    }

    void tooManyMessagesAreRefused() {
        // A bundle header alone: "#bundle" with its zero, then a time tag of 1, which OSC defines
        // as "immediately".
        QByteArray manyMessages("#bundle\0\0\0\0\0\0\0\0\1", 16);
        const QByteArray good = start();
        // The <= is deliberate arithmetic: it appends one message more than the limit.
        for (std::size_t i = 0; i <= chronel::services::maxOscMessagesPerPacket; ++i) {
            // mid(16) strips the header of a one-message bundle and keeps the size field and the
            // message, which is just what an element of the outer bundle looks like.
            manyMessages.append(oscBundle({good}).mid(16));
        }
        QVERIFY(decode(manyMessages).error);
        // The counterpart of the "nested too deep" row: exactly the maximum depth is accepted, one
        // more is refused.
        QVERIFY(!decode(nested(chronel::services::maxOscBundleDepth)).error);
    }

    // OSC arguments have positions and no names. The rows fix how they become named JSON
    // arguments: the first is the token, and the rest get their keys from the command and, for
    // select, from their type.
    void requests_data() {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<bool>("refused");

        auto message = [](const char *path) { return OscBuilder(path); };
        QTest::newRow("no argument") << message("/chronel/start").text("t").bytes() << "start"
                                     << "t"
                                     << "{}" << false;
        QTest::newRow("addtime") << message("/chronel/addtime").text("t").integer(60000).bytes() << "addtime"
                                 << "t"
                                 << R"({"ms":60000})" << false;
        QTest::newRow("select by position")
            << message("/chronel/select").text("t").integer(2).bytes() << "select"
            << "t"
            << R"({"index":2})" << false;
        // A text selects by id where an integer selects by position.
        QTest::newRow("select by id") << message("/chronel/select").text("t").text("a1").bytes() << "select"
                                      << "t"
                                      << R"({"id":"a1"})" << false;
        QTest::newRow("message and colour")
            << message("/chronel/message").text("t").text("Fin").text("red").bytes() << "message"
            << "t"
            << R"({"text":"Fin","color":"red"})" << false;
        QTest::newRow("flash with a text")
            << message("/chronel/flash").text("t").text("Fin").bytes() << "flash"
            << "t"
            << R"({"text":"Fin"})" << false;
        QTest::newRow("blackout true")
            << message("/chronel/blackout").text("t").boolean(true).bytes() << "blackout"
            << "t"
            << R"({"value":true})" << false;
        QTest::newRow("blackout toggle")
            << message("/chronel/blackout").text("t").text("toggle").bytes() << "blackout"
            << "t"
            << R"({"value":"toggle"})" << false;
        // A missing token is not an error at this stage. The request comes back without one, and
        // refusing it is left to whoever checks the token.
        QTest::newRow("no token") << message("/chronel/start").bytes() << "start"
                                  << ""
                                  << "{}" << false;
        // An integer in first place does not count as a token, and it is not passed on as an
        // argument either.
        QTest::newRow("token not a text") << message("/chronel/start").integer(5).bytes() << "start"
                                          << ""
                                          << "{}" << false;
        // The name and token are filled in even though the request carries an error.
        QTest::newRow("too many arguments") << message("/chronel/next").text("t").integer(1).bytes() << "next"
                                            << "t"
                                            << "{}" << true;
        // Outside the prefix nothing is taken from the message, not even the token it carries.
        QTest::newRow("outside /chronel/") << message("/other/start").text("t").bytes() << ""
                                           << ""
                                           << "{}" << true;
    }

    void requests() {
        QFETCH(QByteArray, datagram);
        QFETCH(QString, name);
        QFETCH(QString, token);
        QFETCH(QString, arguments);
        QFETCH(bool, refused);
        const OscPacket packet = decode(datagram);
        QVERIFY(!packet.error);
        const OscCommandRequest request = oscCommandRequest(packet.messages.front());
        QCOMPARE(QString::fromStdString(request.name), name);
        // An absent token and an empty one look the same here.
        QCOMPARE(QString::fromStdString(request.token.value_or("")), token);
        // Compared as text, so key order matters: "text" before "color" holds only if Json keeps
        // the order of insertion.
        QCOMPARE(QString::fromStdString(request.arguments.dump()), arguments);
        QCOMPARE(request.error.has_value(), refused);
    }
};

QTEST_APPLESS_MAIN(OscPacketTest)
#include "tst_osc_packet.moc"
