/*
 * Checks which datagrams the ingestor keeps when it listens on one interface of several. A
 * temporary network provides two subnets and a socket that plays the gear; both are made once and
 * serve all the rows. Each datagram carries its own frame number, so the times that come out tell
 * which ones were let in and in what order.
 */
#include "models/clock.h"
#include "network_namespace.h"
#include "services/timecode/timecode_ingestor.h"
#include "udp_ports.h"

#include <QHostAddress>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <memory>

using chronel::models::ManualClock;
using chronel::models::TimeCodeSignal;
using chronel::services::TimeCodeIngestor;

namespace {

// The frame number is what identifies the datagram on arrival, so it must be unique within a row.
struct Sent {
    QString destination;
    int frames = 0;
};

} // namespace

// A test column is stored in a QVariant, which needs this declaration for a list of a local type.
Q_DECLARE_METATYPE(QList<Sent>)

// Timecode from gear on a real network: the test makes one of its own inside a network namespace
// (see network_namespace.h) and sends unicast and broadcast datagrams to the chosen interface and to
// another one, which must be left out.
class TimeCodeInterfacesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        _network = std::make_unique<NetworkNamespace>();
        if (!_network->unavailableReason().isEmpty()) {
            // A skip in this function skips all the rows, so none of them runs without a network.
            QSKIP(qPrintable(QStringLiteral("No network namespace for the interface test: ") +
                             _network->unavailableReason()));
        }
        _gear = _network->gearSocket();
        QCOMPARE(_gear->state(), QAbstractSocket::BoundState);
    }
    void cleanupTestCase() {
        // The socket goes before the network it was opened in. After a skipped setup it is empty,
        // and the reset does nothing.
        _gear.reset();
        _network.reset();
    }

    void keepsWhatCameInOnTheChosenInterface_data() {
        QTest::addColumn<bool>("artNet");
        QTest::addColumn<QString>("networkInterface");
        QTest::addColumn<QList<Sent>>("sent");
        QTest::addColumn<QList<int>>("received");

        // The last datagram of each row is one that must arrive: once it has, every datagram sent
        // before it has been read or left out.
        const QList<Sent> mixed{{"10.98.0.1", 1},   {"10.98.0.255", 2}, {"10.99.0.1", 3},
                                {"10.99.0.255", 4}, {"10.98.0.255", 5}, {"10.99.0.1", 6}};
        // Frames 3 and 6 go to the address itself and 4 to its subnet's broadcast address; 1, 2
        // and 5 belong to the other subnet.
        QTest::newRow("art-net, chosen interface") << true << "10.99.0.1" << mixed << QList<int>{3, 4, 6};
        QTest::newRow("art-net, every interface") << true << "any" << mixed << QList<int>{1, 2, 3, 4, 5, 6};
        // The same choice the other way round, so that neither interface is favoured by its place.
        QTest::newRow("art-net, the other interface")
            << true << "10.98.0.1" << QList<Sent>{{"10.99.0.255", 1}, {"10.98.0.255", 2}} << QList<int>{2};
        QTest::newRow("pro dj link, chosen interface")
            << false << "10.99.0.1" << mixed << QList<int>{3, 4, 6};
        QTest::newRow("pro dj link, every interface")
            << false << "any" << mixed << QList<int>{1, 2, 3, 4, 5, 6};
    }
    void keepsWhatCameInOnTheChosenInterface() {
        QFETCH(bool, artNet);
        QFETCH(QString, networkInterface);
        QFETCH(QList<Sent>, sent);
        QFETCH(QList<int>, received);

        ManualClock clock;
        TimeCodeIngestor ingestor(clock);
        QSignalSpy spy(&ingestor, &TimeCodeIngestor::timeCodeStream);
        ingestor.configureProtocols(artNet, networkInterface, !artNet, false);
        ingestor.startListening();
        // One socket has to serve unicast and broadcast alike.
        QCOMPARE(ingestor.boundSocketCount(), 1);

        const quint16 port = artNet ? 6454 : 50001;
        for (const Sent &datagram : sent) {
            const QByteArray bytes =
                artNet ? artNetTimeCode(datagram.frames) : proDjLinkTime(datagram.frames);
            // The full size must be reported as sent: a failed send would otherwise look like a
            // datagram left out.
            QCOMPARE(_gear->writeDatagram(bytes, QHostAddress(datagram.destination), port),
                     qint64(bytes.size()));
        }
        QTRY_COMPARE(spy.count(), received.size());
        QList<int> frames;
        for (const QList<QVariant> &arguments : spy) {
            const auto signal = arguments.at(0).value<TimeCodeSignal>();
            // In "02:03:04:06" the frames start at character 9.
            frames << std::stoi(signal.tc.substr(9));
        }
        // The count alone would miss a wrong datagram that took the place of a right one.
        QCOMPARE(frames, received);
    }

private:
    // Declared before the socket, so it is destroyed after it.
    std::unique_ptr<NetworkNamespace> _network;
    std::unique_ptr<QUdpSocket> _gear;
};

QTEST_GUILESS_MAIN(TimeCodeInterfacesTest)
#include "tst_timecode_interfaces.moc"
