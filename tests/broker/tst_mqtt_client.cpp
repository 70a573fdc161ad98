#include "services/broker/mqtt_client.h"
#include "server_test_support.h"
#include "test_broker.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <vector>

using chronel::services::MqttClient;
using chronel::testing::waitFor;

// Relays TCP connections to a port of loopback, and cuts them all when told, with no goodbye on
// either side.
class TcpRelay : public QObject {
public:
    explicit TcpRelay(quint16 target) : _target(target) {
        _server.listen(QHostAddress::LocalHost, 0);
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *inbound = _server.nextPendingConnection()) {
                auto *outbound = new QTcpSocket(this);
                outbound->connectToHost(QHostAddress::LocalHost, _target);
                inbound->setParent(this);
                connect(inbound, &QTcpSocket::readyRead, outbound,
                        [=] { outbound->write(inbound->readAll()); });
                connect(outbound, &QTcpSocket::readyRead, inbound,
                        [=] { inbound->write(outbound->readAll()); });
                _pairs.push_back({inbound, outbound});
            }
        });
    }
    [[nodiscard]] quint16 port() const { return _server.serverPort(); }
    void cut() {
        for (auto [inbound, outbound] : _pairs) {
            inbound->abort();
            outbound->abort();
        }
    }

private:
    quint16 _target;
    QTcpServer _server;
    std::vector<std::pair<QTcpSocket *, QTcpSocket *>> _pairs;
};

class TstMqttClient : public QObject {
    Q_OBJECT

private:
    static MqttClient::Options optionsFor(quint16 port, int keepAlive = 10) {
        return {.host = QStringLiteral("127.0.0.1"),
                .port = port,
                .clientId = "tst-client",
                .keepAliveSeconds = keepAlive,
                .will = MqttClient::Will{.topic = "tst/presence", .payload = "offline"}};
    }

    // A mosquitto_sub left running while the client under test runs on this loop.
    static std::unique_ptr<QProcess> watch(quint16 port, const QString &filter, int count) {
        auto sub = std::make_unique<QProcess>();
        sub->start(QStringLiteral("mosquitto_sub"),
                   {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                    QString::number(port), QStringLiteral("-t"), filter, QStringLiteral("-v"),
                    QStringLiteral("-C"), QString::number(count), QStringLiteral("-W"),
                    QStringLiteral("20")});
        sub->waitForStarted();
        return sub;
    }

private slots:
    void publishesAndReceivesThroughARealBroker() {
        TestBroker broker;
        QVERIFY(broker.start());
        MqttClient client;
        QSignalSpy received(&client, &MqttClient::messageReceived);
        client.subscribe("tst/in", 1);
        client.open(optionsFor(broker.port()));
        QVERIFY(!client.isConnected());
        QVERIFY(!client.publish("tst/out", "early", 0, false));
        QVERIFY(waitFor([&] { return client.isConnected(); }));

        // Retained, so a subscriber that comes later reads it.
        QVERIFY(client.publish("tst/out", "retained", 1, true));
        QVERIFY(waitFor([&] { return !client.isBackedUp(); }));
        QVERIFY(waitFor([&] {
            auto sub = watch(broker.port(), QStringLiteral("tst/out"), 1);
            while (sub->state() != QProcess::NotRunning) {
                QTest::qWait(20);
            }
            return sub->readAllStandardOutput().trimmed() == "tst/out retained";
        }));
        QCOMPARE(client.messagesOut(), 1u);

        // The subscription holds from the connection on: a message published by another client arrives.
        QVERIFY(waitFor([&] {
            publishTo(broker.port(), QStringLiteral("tst/in"), "{\"a\":1}");
            QTest::qWait(50);
            return !received.isEmpty();
        }));
        QCOMPARE(received.first().at(0).toByteArray(), QByteArray("tst/in"));
        QCOMPARE(received.first().at(1).toByteArray(), QByteArray("{\"a\":1}"));
    }

    // The broker goes away and comes back on the same port: the client links again by itself and
    // its subscriptions hold again.
    void linksAgainAfterTheBrokerRestarts() {
        TestBroker broker;
        QVERIFY(broker.start());
        MqttClient client;
        QSignalSpy connections(&client, &MqttClient::connected);
        QSignalSpy drops(&client, &MqttClient::disconnected);
        client.subscribe("tst/in", 1);
        client.open(optionsFor(broker.port()));
        QVERIFY(waitFor([&] { return connections.count() == 1; }));

        broker.kill();
        QVERIFY(waitFor([&] { return !drops.isEmpty(); }));
        QVERIFY(!client.isConnected());
        QVERIFY(broker.start());
        QVERIFY(waitFor([&] { return connections.count() == 2; }, 10'000));

        QSignalSpy received(&client, &MqttClient::messageReceived);
        QVERIFY(waitFor([&] {
            publishTo(broker.port(), QStringLiteral("tst/in"), "back");
            QTest::qWait(50);
            return !received.isEmpty();
        }));
    }

    // The will is the broker's to send when the link drops without a goodbye; a goodbye sends none.
    void theWillGoesOutOnlyWhenTheLinkIsLost() {
        TestBroker broker;
        QVERIFY(broker.start());
        auto sub = watch(broker.port(), QStringLiteral("tst/presence"), 1);
        {
            MqttClient polite;
            polite.open(optionsFor(broker.port()));
            QVERIFY(waitFor([&] { return polite.isConnected(); }));
            polite.close();
        }
        QTest::qWait(300);
        QCOMPARE(sub->readAllStandardOutput(), QByteArray());

        // A link cut under it, as a crashed program's or an unplugged machine's is.
        TcpRelay relay(broker.port());
        MqttClient crashed;
        crashed.open(optionsFor(relay.port()));
        QVERIFY(waitFor([&] { return crashed.isConnected(); }));
        relay.cut();
        QVERIFY(waitFor([&] { return sub->state() == QProcess::NotRunning; }, 15'000));
        QCOMPARE(sub->readAllStandardOutput().trimmed(), QByteArray("tst/presence offline"));
    }

    // Brokers that never let the link up: refused (nothing listens), or a TCP connection taken
    // and never answered. The client says so, tries again, and the caller never waits.
    void aBrokerThatNeverAnswersIsLeftAndTriedAgain() {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        std::vector<std::unique_ptr<QTcpSocket>> taken;
        connect(&silent, &QTcpServer::newConnection, this, [&] {
            while (silent.hasPendingConnections()) {
                taken.emplace_back(silent.nextPendingConnection());
            }
        });
        MqttClient client;
        QSignalSpy drops(&client, &MqttClient::disconnected);
        client.open(optionsFor(silent.serverPort(), MqttClient::shortestKeepAliveSeconds));
        QVERIFY(waitFor([&] { return !drops.isEmpty(); }, 10'000));
        QCOMPARE(drops.first().at(0).toString(), QStringLiteral("pas de réponse du broker"));
        QVERIFY(!client.isConnected());
        QVERIFY(waitFor([&] { return taken.size() >= 2; }, 10'000));
        QVERIFY(!client.publish("tst/out", "x", 0, false));

        const quint16 nobody = freePort();
        MqttClient refused;
        QSignalSpy refusals(&refused, &MqttClient::disconnected);
        refused.open(optionsFor(nobody));
        QVERIFY(waitFor([&] { return !refusals.isEmpty(); }));
        QVERIFY(!refused.isConnected());
    }
};

QTEST_GUILESS_MAIN(TstMqttClient)
#include "tst_mqtt_client.moc"
