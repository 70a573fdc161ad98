/*
 * Checks the remote control panel against the fixture's container and real local sockets. What is
 * set on the panel is read back from the settings and from the texts it shows, while refused
 * commands travel the other way, from the OSC receiver or the HTTP server to the panel's list.
 * That second path needs the event loop, so those checks wait with the QTRY macros. The switches
 * and the port outlive a fixture in the preference store, so init() sets the defaults before it
 * builds the panel.
 */
#include "providers/app_settings_provider.h"
#include "providers/container.h"
#include "providers/remote_control_settings.h"
#include "providers/server_provider.h"
#include "services/server/chronel_server.h"
#include "services/remote/remote_token_store.h"
#include "ui/common/palette.h"
#include "ui/configuration/remote/remote_control_view_model.h"
#include "view_model_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUdpSocket>

#include <memory>

using chronel::providers::RemoteControlSettings;
using chronel::tests::ViewModelFixture;
using chronel::ui::RemoteControlViewModel;
namespace palette = chronel::ui::palette;

namespace {

// An OSC string: the bytes, a zero, padded to four.
QByteArray oscString(const QByteArray &text) {
    // One zero is added even when the text already fills a multiple of four, as the reader needs
    // it to find the end. ",s" becomes 4 bytes, "/chronel/next" with its 13 becomes 16, and a text
    // of 4 becomes 8.
    QByteArray bytes = text + '\0';
    while (bytes.size() % 4 != 0) {
        bytes += '\0';
    }
    return bytes;
}

// A complete message with one argument: the address, the type tag ",s" for a single string, then
// the token.
QByteArray oscCommand(const QByteArray &address, const QByteArray &token) {
    return oscString(address) + oscString(",s") + oscString(token);
}

} // namespace

class RemoteControlViewModelTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ViewModelFixture> _fixture;
    std::unique_ptr<RemoteControlViewModel> _panel;

    // The instance is dereferenced unchecked, so this and the two helpers below are for use while
    // the fixture exists.
    chronel::providers::Container &container() { return *chronel::providers::Container::instance(); }
    RemoteControlSettings &settings() { return container().remoteControlSettingsProvider(); }
    // Asks the provider on each call, so it gives the new token after a regeneration; keep a copy
    // to compare with the old one.
    QString token() { return container().remoteTokenProvider().token(); }

private slots:
    void init() {
        _fixture = std::make_unique<ViewModelFixture>();
        // The switches are kept in the preference store: every case starts from the defaults.
        settings().setHttpEnabled(false);
        settings().setOscEnabled(false);
        settings().setOscPort(RemoteControlSettings::defaultOscPort);
        _panel = std::make_unique<RemoteControlViewModel>();
    }

    void cleanup() {
        // The settings are reached through the container, so they are put back before the fixture
        // is released.
        settings().setOscEnabled(false);
        settings().setOscPort(RemoteControlSettings::defaultOscPort);
        _panel.reset();
        _fixture.reset();
    }

    void portValidation_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // The port in force afterwards: a refused text leaves the 8000 that init() has set.
        QTest::addColumn<int>("portAfter");
        QTest::newRow("a port") << "9000" << true << 9000;
        QTest::newRow("spaces around") << " 9001 " << true << 9001;
        QTest::newRow("the highest port") << "65535" << true << 65535;
        QTest::newRow("zero") << "0" << false << 8000;
        QTest::newRow("past the highest port") << "65536" << false << 8000;
        QTest::newRow("negative") << "-1" << false << 8000;
        QTest::newRow("letters") << "80a0" << false << 8000;
        QTest::newRow("empty") << "" << false << 8000;
    }

    void portValidation() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(int, portAfter);
        // An empty error text means the port is accepted; applyOscPort() must come to the same
        // verdict below. OSC is off in this case, so the ports need not be free.
        QCOMPARE(_panel->portError(text).isEmpty(), valid);
        if (!valid) {
            QCOMPARE(_panel->portError(text), QStringLiteral("Port entre 1 et 65535"));
        }
        QSignalSpy changed(_panel.get(), &RemoteControlViewModel::oscPortChanged);
        QCOMPARE(_panel->applyOscPort(text), valid);
        QCOMPARE(settings().oscPort(), portAfter);
        QCOMPARE(_panel->oscPort(), QString::number(portAfter));
        // A refused text is replaced in the field by the port in force.
        QVERIFY(changed.count() >= 1);
    }

    void theTokenIsHiddenUntilShownAndCopiedWhole() {
        const QString hidden = QStringLiteral("••••••••••••••••");
        QCOMPARE(_panel->tokenText(), hidden);
        // The examples embed the token too, so they have to show the mask in its place as long as
        // it is hidden.
        for (const QString &line : _panel->httpExamples() + _panel->oscExamples()) {
            QVERIFY(!line.contains(token()));
            QVERIFY(line.contains(hidden));
        }

        QSignalSpy messages(_panel.get(), &RemoteControlViewModel::message);
        // Copying yields the real token while the screen still shows the mask; the same holds for
        // the two examples copied below.
        _panel->copyToken();
        QCOMPARE(QGuiApplication::clipboard()->text(), token());
        QCOMPARE(messages.takeFirst().at(0).toString(), QStringLiteral("Jeton copié"));
        _panel->copyHttpExample(0);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral(R"(curl -X POST -H "Authorization: Bearer %1" http://)").arg(token()) +
                     QGuiApplication::clipboard()->text().section(QStringLiteral("http://"), 1));
        QVERIFY(QGuiApplication::clipboard()->text().endsWith(QStringLiteral("/api/v1/start")));
        _panel->copyOscExample(2);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("/chronel/addtime %1 60000").arg(token()));

        _panel->toggleTokenShown();
        QVERIFY(_panel->tokenShown());
        QCOMPARE(_panel->tokenText(), token());
        QVERIFY(_panel->oscExamples().front().contains(token()));
        _panel->toggleTokenShown();
        QCOMPARE(_panel->tokenText(), hidden);
    }

    void regeneratingReplacesTheTokenAtOnce() {
        const QString old = token();
        QSignalSpy messages(_panel.get(), &RemoteControlViewModel::message);
        // Shown first, so that tokenText() can be compared with the real token, and before the
        // spy, so that this change is not counted.
        _panel->toggleTokenShown();
        QSignalSpy tokenChanged(_panel.get(), &RemoteControlViewModel::tokenTextChanged);
        _panel->regenerateToken();
        QVERIFY(token() != old);
        // The old token must be refused from the moment the new one exists, with no time in which
        // both work.
        QVERIFY(!container().remoteTokenProvider().matches(old));
        QCOMPARE(tokenChanged.count(), 1);
        QCOMPARE(_panel->tokenText(), token());
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).at(0).toString(),
                 QStringLiteral("Nouveau jeton créé, l'ancien ne fonctionne plus"));
        QCOMPARE(messages.at(0).at(1).toString(), QStringLiteral("warning"));
    }

    void theOscStatusFollowsTheReceiver() {
        QCOMPARE(_panel->oscStatus(), QStringLiteral("OSC désactivé"));
        QCOMPARE(_panel->oscStatusColor(), palette::lightGrey);

        QUdpSocket holder;
        // Port 0 lets the system pick a free port, and DontShareAddress keeps the receiver from
        // binding it as well, so the conflict is certain.
        QVERIFY(holder.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress));
        QSignalSpy status(_panel.get(), &RemoteControlViewModel::oscStatusChanged);
        // Accepted although the port is taken: the text is a valid port, and the conflict shows
        // only once OSC is switched on.
        QVERIFY(_panel->applyOscPort(QString::number(holder.localPort())));
        _panel->setOscEnabled(true);
        // The switch stays on after the failed bind. It holds what the operator asked for, and the
        // status tells what came of it.
        QVERIFY(_panel->oscEnabled());
        QVERIFY(status.count() >= 1);
        QCOMPARE(_panel->oscStatus(), QStringLiteral("Port UDP %1 déjà utilisé").arg(holder.localPort()));
        QCOMPARE(_panel->oscStatusColor(), palette::red);

        // Read before the socket is closed, as a closed socket no longer reports its port.
        const quint16 port = holder.localPort();
        holder.close();
        // Switching off and on again is how the operator retries a port that was busy.
        _panel->setOscEnabled(false);
        _panel->setOscEnabled(true);
        QCOMPARE(_panel->oscStatus(), QStringLiteral("En écoute sur le port UDP %1").arg(port));
        QCOMPARE(_panel->oscStatusColor(), palette::green);
    }

    // Refusals over every transport reach the panel, newest first, the last ten only.
    void refusedCommandsAreListed() {
        QCOMPARE(_panel->refusals(), QStringList());
        constexpr quint16 oscPort = 29'773;
        constexpr int httpPort = 29'774;
        QVERIFY(_panel->applyOscPort(QString::number(oscPort)));
        _panel->setOscEnabled(true);
        QUdpSocket osc;
        osc.writeDatagram(oscCommand("/chronel/next", "not-the-token"), QHostAddress::LocalHost, oscPort);
        QTRY_COMPARE(_panel->refusals().size(), 1);
        const QRegularExpression oscLine(
            QStringLiteral("^\\d\\d:\\d\\d:\\d\\d · OSC · 127\\.0\\.0\\.1\\S* · jeton invalide$"));
        QVERIFY2(oscLine.match(_panel->refusals().front()).hasMatch(),
                 qPrintable(_panel->refusals().front()));

        chronel::services::ChronelServer &server = container().serverProvider().createServer(httpPort);
        QVERIFY(server.start().ok());
        _panel->setHttpEnabled(true);
        QTcpSocket http;
        // The port is read back from the started server instead of being assumed to be the one
        // requested.
        http.connectToHost(QHostAddress::LocalHost, quint16(server.port()));
        QVERIFY(http.waitForConnected(5000));
        // Written by hand to send a wrong token. The zero length and the blank line end the
        // request, so the server has no body to wait for.
        http.write("POST /api/v1/next HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer wrong\r\n"
                   "Content-Length: 0\r\n\r\n");
        QTRY_COMPARE(_panel->refusals().size(), 2);
        QVERIFY2(_panel->refusals().front().endsWith(QStringLiteral(" · 401 invalid token")),
                 qPrintable(_panel->refusals().front()));
        QVERIFY(_panel->refusals().front().contains(QStringLiteral(" · HTTP · 127.0.0.1")));
        http.close();

        // The right token, but nothing to select: this is refused for a reason other than the
        // token, which tells these lines from the first one.
        const QByteArray bad = oscString("/chronel/select") + oscString(",s") + oscString(token().toUtf8());
        for (int i = 0; i < 12; ++i) {
            osc.writeDatagram(bad, QHostAddress::LocalHost, oscPort);
        }
        // The last line is the oldest one kept. The ninth datagram pushes out the wrong OSC token
        // and the tenth the HTTP refusal, so this holds only once both are gone; twelve are sent,
        // which leaves two to spare.
        QTRY_VERIFY(_panel->refusals().last().contains(QStringLiteral(" · OSC · ")) &&
                    !_panel->refusals().last().endsWith(QStringLiteral("jeton invalide")));
        QCOMPARE(_panel->refusals().size(), 10);
        QVERIFY2(_panel->refusals().front().contains(QStringLiteral("select")),
                 qPrintable(_panel->refusals().front()));
        server.stop();
        _panel->setHttpEnabled(false);
    }

    void examplesNameTheServerAndTheChosenInterface() {
        // The hint names the first thing still missing: the switch, then the running server, then
        // nothing.
        QCOMPARE(_panel->httpHint(), QStringLiteral("Activez la commande HTTP pour utiliser ces exemples."));
        _panel->setHttpEnabled(true);
        QCOMPARE(_panel->httpHint(),
                 QStringLiteral("Démarrez le serveur viewer pour utiliser ces exemples."));
        QVERIFY(container().serverProvider().start().ok());
        QCOMPARE(_panel->httpHint(), QString());
        container().serverProvider().stop();
        // Created but not started: the examples take the port from the server object, whether it
        // is running or not.
        container().serverProvider().createServer(8080); // whichever port the start found free

        // Nothing here connects to this address, so it need not belong to the machine.
        container().appSettingsProvider().setSelectedNetworkInterface("192.0.2.10");
        const QStringList http = _panel->httpExamples();
        QCOMPARE(http.size(), 6);
        QVERIFY(http.at(0).endsWith(QStringLiteral(" http://192.0.2.10:8080/api/v1/start")));
        QCOMPARE(http.at(2), QStringLiteral(R"(curl -X POST -H "Authorization: Bearer ••••••••••••••••" )"
                                            R"(-H "Content-Type: application/json" -d '{"ms": 60000}' )"
                                            "http://192.0.2.10:8080/api/v1/addtime"));
        // The chosen interface comes first and the local machine last, both with the default OSC
        // port from init().
        QCOMPARE(_panel->oscTargets(), (QStringList{"192.0.2.10:8000", "127.0.0.1:8000"}));
        container().appSettingsProvider().setSelectedNetworkInterface(std::nullopt);
        // Without a choice the other targets depend on the machine's network, so only the last one
        // is checked.
        QCOMPARE(_panel->oscTargets().last(), QStringLiteral("127.0.0.1:8000"));
    }
};

// The clipboard needs a QGuiApplication, which QTEST_GUILESS_MAIN would not create.
QTEST_MAIN(RemoteControlViewModelTest)
#include "tst_remote_control_view_model.moc"
