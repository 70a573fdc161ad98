/*
 * Tests the operator's server panel and the dialog that shares its address, with a real server
 * held by the container. The panel starts and stops that server, follows it when others do so, and
 * turns its port and the chosen network interface into the address announced. Each test gets blank
 * settings, a new fixture and a new panel, and network interfaces are made up so that the machine
 * running the tests does not matter. Starting from the panel is asynchronous, so those tests wait
 * on its state; stopping is checked at once.
 */
#include "providers/app_settings_provider.h"
#include "providers/server_provider.h"
#include "ui/controller/controller_page_view_model.h"
#include "services/server/chronel_server.h"
#include "ui/configuration/server/server_controls_view_model.h"
#include "ui/configuration/server/share_dialog_view_model.h"
#include "server/server_test_support.h"
#include "view_model_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <memory>

using chronel::services::InterfaceAddresses;
using chronel::services::InterfaceEnumeration;
using chronel::services::InterfaceEnumerator;
using chronel::tests::ViewModelFixture;
using chronel::ui::ServerControlsViewModel;
using chronel::ui::ShareDialogViewModel;

namespace {

// Ports of their own, away from a real show's 8080.
constexpr int testPort = 28'517;

// Wraps a fixed list as an enumerator. The lambda captures its own copy, so it can be called at
// any later time and gives the same answer.
InterfaceEnumerator machine(std::vector<InterfaceAddresses> interfaces) {
    return [interfaces] { return InterfaceEnumeration{.interfaces = interfaces}; };
}

// The order counts: eth0 is index 0 and thus the default choice, wlan0 is index 1.
const InterfaceEnumerator twoInterfaces = machine({
    {.name = QStringLiteral("eth0"), .addresses = {QHostAddress(QStringLiteral("192.168.1.20"))}},
    {.name = QStringLiteral("wlan0"), .addresses = {QHostAddress(QStringLiteral("10.0.0.7"))}},
});

} // namespace

class ServerControlsViewModelTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ViewModelFixture> _fixture;
    // Declared after the fixture so that it is destroyed first, the same order as in cleanup().
    std::unique_ptr<ServerControlsViewModel> _panel;

    chronel::providers::Container &container() { return *chronel::providers::Container::instance(); }
    // Asked of the provider at each call rather than kept, because a start on another port can put
    // a new server in its place.
    chronel::services::ChronelServer &server() { return container().serverProvider().state(); }

private slots:
    // Runs before each test and each data row. The settings are cleared first because the panel
    // reads saved values, such as the port, when it is built. Loading an empty interface list
    // leaves the loopback address as the one shared until a test loads its own list.
    void init() {
        QSettings(QStringLiteral("Chronel"), QStringLiteral("Chronel")).clear();
        _fixture = std::make_unique<ViewModelFixture>();
        _panel = std::make_unique<ServerControlsViewModel>();
        _panel->loadNetwork(machine({}));
    }

    // The panel goes before the server it follows, and the server is stopped while the container
    // that holds it is still there. Stopping also frees the port for the next test; a listener
    // left behind would push the next server to another port.
    void cleanup() {
        _panel.reset();
        server().stop();
        _fixture.reset();
    }

    void shareUrl_data() {
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("listeningPort");
        QTest::addColumn<QString>("portText");
        QTest::addColumn<QString>("expected");

        // The two ports differ on purpose, so the result tells which one was used.
        QTest::newRow("stopped: the port field") << false << 8080 << "9000"
                                                 << "http://10.0.0.7:9000";
        // A field that is not wholly a number is not read in part: "80a" gives 8080, not 80.
        QTest::newRow("stopped: letters read as 8080") << false << 8080 << "80a"
                                                       << "http://10.0.0.7:8080";
        QTest::newRow("stopped: empty field read as 8080") << false << 8080 << ""
                                                           << "http://10.0.0.7:8080";
        QTest::newRow("running where asked") << true << 8080 << "8080"
                                             << "http://10.0.0.7:8080";
        QTest::newRow("running moved on from a taken port: the real one") << true << 8081 << "8080"
                                                                          << "http://10.0.0.7:8081";
        QTest::newRow("running: the field edited since the start does not count") << true << 8080 << "9000"
                                                                                  << "http://10.0.0.7:8080";
    }
    void shareUrl() {
        QFETCH(bool, running);
        QFETCH(int, listeningPort);
        QFETCH(QString, portText);
        QTEST(ServerControlsViewModel::shareUrl(QStringLiteral("10.0.0.7"), running, listeningPort, portText),
              "expected");
    }

    // The interface list arrives after the saved choice is read: the saved one wins.
    void addressAnnounced_data() {
        QTest::addColumn<QString>("saved"); // empty: nothing saved
        QTest::addColumn<bool>("withInterfaces");
        QTest::addColumn<QString>("selected");
        // -1 means that the address is not in the list, which does not make it invalid: it can
        // still be the one shared.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("url");

        QTest::newRow("nothing saved: the first entry")
            << "" << true << "192.168.1.20" << 0 << "http://192.168.1.20:8080";
        QTest::newRow("saved choice wins over the first entry")
            << "10.0.0.7" << true << "10.0.0.7" << 1 << "http://10.0.0.7:8080";
        QTest::newRow("saved choice no longer listed stays chosen")
            << "172.16.0.9" << true << "172.16.0.9" << -1 << "http://172.16.0.9:8080";
        // Nothing is selected here, yet the address remains usable on the machine itself.
        QTest::newRow("no interface and nothing saved: the loopback address")
            << "" << false << "" << -1 << "http://127.0.0.1:8080";
    }
    void addressAnnounced() {
        QFETCH(QString, saved);
        QFETCH(bool, withInterfaces);
        QFETCH(QString, selected);
        // Saved while the panel already exists but before the list loads, so the panel has to take
        // the saved choice into account at loading time.
        if (!saved.isEmpty()) {
            container().appSettingsProvider().setSelectedNetworkInterface(saved.toStdString());
        }
        _panel->loadNetwork(withInterfaces ? twoInterfaces : machine({}));
        QCOMPARE(_panel->selectedInterface(), selected);
        // QTEST compares with the data column of that name.
        QTEST(_panel->selectedIndex(), "index");
        QCOMPARE(_panel->selectedLine(),
                 selected.isEmpty() ? QString() : QStringLiteral("Adresse sélectionnée: ") + selected);
        QTEST(_panel->shareUrl(), "url");
        // Showing the first entry does not save it.
        QCOMPARE(container().appSettingsProvider().state().selectedNetworkInterface.has_value(),
                 !saved.isEmpty());
    }

    void choosingAnInterfaceSavesIt() {
        _panel->loadNetwork(twoInterfaces);
        QCOMPARE(_panel->interfaceLabels(),
                 QStringList({QStringLiteral("eth0 (192.168.1.20)"), QStringLiteral("wlan0 (10.0.0.7)")}));
        // The list is picked by position, but what gets saved is the bare address, without the
        // interface name shown in the label.
        _panel->selectInterface(1);
        QCOMPARE(_panel->selectedInterface(), QStringLiteral("10.0.0.7"));
        QCOMPARE(container().appSettingsProvider().state().selectedNetworkInterface,
                 std::optional<std::string>("10.0.0.7"));
        // Only positions 0 and 1 exist; any other must leave the choice as it was.
        _panel->selectInterface(5);
        QCOMPARE(_panel->selectedInterface(), QStringLiteral("10.0.0.7"));
    }

    void autoStartSwitchSavesWithoutStarting() {
        _panel->setAutoStart(true);
        QVERIFY(_panel->autoStart());
        // Read through a separate QSettings object on the same store, so this checks what was
        // saved and not only the panel's own state.
        QVERIFY(QSettings(QStringLiteral("Chronel"), QStringLiteral("Chronel"))
                    .value("auto_start_server")
                    .toBool());
        QVERIFY(!server().isRunning());
    }

    // The venue's names are kept and answered by the running server at once; the others get 421.
    void otherNamesOfTheMachineAreKeptAndAnswered() {
        _panel->setPortText(QString::number(testPort));
        _panel->toggleServer();
        QTRY_VERIFY(_panel->running());
        // Sends a raw request so that the Host header can be chosen freely. The port is read at
        // each call, which lets the same helper reach the second server further down.
        const auto statusFor = [this](const QByteArray &host) {
            return chronel::testing::exchange(static_cast<quint16>(server().port()),
                                              "GET /api/status HTTP/1.1\r\nHost: " + host + "\r\n\r\n")
                .status;
        };
        QCOMPARE(statusFor("regie.salle.example"), 421);
        QSignalSpy changed(_panel.get(), &ServerControlsViewModel::allowedHostNamesChanged);
        // The outer spaces are there to be trimmed; the cleaned text is what the panel shows and
        // what the settings keep.
        _panel->setAllowedHostNames(QStringLiteral("  regie.salle.example, ecrans.local "));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(_panel->allowedHostNames(), QStringLiteral("regie.salle.example, ecrans.local"));
        QCOMPARE(QSettings(QStringLiteral("Chronel"), QStringLiteral("Chronel"))
                     .value("allowed_host_names")
                     .toString(),
                 QStringLiteral("regie.salle.example, ecrans.local"));
        // The port in the Host header is ignored when names are matched: 8080 is accepted though
        // the server listens on 28517.
        QCOMPARE(statusFor("regie.salle.example:8080"), 200);
        QCOMPARE(statusFor("ecrans.local"), 200);
        QCOMPARE(statusFor("attacker.example"), 421);

        // A new server (another port) answers them too.
        _panel->stopServer();
        // Leaving the test port for 28519 forces a new server, which must receive the names
        // already saved and not only later changes.
        _panel->setPortText(QString::number(testPort + 2));
        _panel->toggleServer();
        QTRY_VERIFY(_panel->running());
        QCOMPARE(statusFor("regie.salle.example"), 200);
        // Clearing the list withdraws the names from the running server too, without a restart.
        _panel->setAllowedHostNames(QString());
        QCOMPARE(statusFor("regie.salle.example"), 421);
    }

    void startsOnceThenAsksBeforeStopping() {
        _panel->setPortText(QString::number(testPort));
        QCOMPARE(_panel->toggleText(), QStringLiteral("Démarrer le serveur"));
        _panel->toggleServer();
        // The press returns before the server is up; the outcome arrives through the event loop,
        // which QTRY_VERIFY keeps turning.
        QVERIFY(_panel->starting());
        QCOMPARE(_panel->toggleText(), QStringLiteral("Démarrage..."));
        QSignalSpy asked(_panel.get(), &ServerControlsViewModel::stopConfirmationRequested);
        // It must neither start a second time nor count as a request to stop, which the empty spy
        // confirms below.
        _panel->toggleServer(); // a second press while starting
        QTRY_VERIFY(!_panel->starting());
        QVERIFY(_panel->running());
        QVERIFY(server().isRunning());
        QCOMPARE(server().port(), testPort);
        QCOMPARE(asked.count(), 0);
        QCOMPARE(_panel->statusText(), QStringLiteral("En cours d'exécution"));
        QCOMPARE(_panel->toggleText(), QStringLiteral("Arrêter le serveur"));

        // On a running server the button only asks; stopServer() is the call that acts once the
        // operator agrees.
        _panel->toggleServer();
        QCOMPARE(asked.count(), 1);
        QVERIFY(server().isRunning()); // nothing stops before the operator says yes
        _panel->stopServer();
        QVERIFY(!server().isRunning());
        QVERIFY(!_panel->running());
        QCOMPARE(_panel->statusText(), QStringLiteral("Arrêté"));
    }

    void takenPortMovesOnAndTheRealPortIsAnnounced() {
        QTcpServer other;
        // Holds the port for the whole test, so binding 28517 fails and the server settles on
        // 28518.
        QVERIFY(other.listen(QHostAddress::AnyIPv4, testPort));
        _panel->setPortText(QString::number(testPort));
        _panel->toggleServer();
        QTRY_VERIFY(!_panel->starting());
        QVERIFY(_panel->running());
        QCOMPARE(server().port(), testPort + 1);
        QCOMPARE(_panel->shareUrl(), QStringLiteral("http://127.0.0.1:%1").arg(testPort + 1));
        // The port field and the address shown follow the port really bound, not the one asked.
        QCOMPARE(_panel->portText(), QString::number(testPort + 1));
        QCOMPARE(_panel->viewerAddress(), QStringLiteral("http://127.0.0.1:%1/viewer").arg(testPort + 1));
        _panel->stopServer();
        // Once stopped there is no address to open, but the field keeps the port last bound so
        // that the next start asks for it.
        QCOMPARE(_panel->viewerAddress(), QString());
        QCOMPARE(_panel->portText(), QString::number(testPort + 1));

        // A relaunch opens the field on the port last bound, and the server tries it first.
        _panel.reset();
        // The settings are not cleared here, unlike in init(), so the port saved by the first
        // panel is still there for the second. The panel goes first, as it does in cleanup().
        _fixture.reset();
        _fixture = std::make_unique<ViewModelFixture>();
        _panel = std::make_unique<ServerControlsViewModel>();
        QCOMPARE(_panel->portText(), QString::number(testPort + 1));
        // The port is already in place before any start.
        QCOMPARE(server().port(), testPort + 1);
    }

    void firstLaunchOpensOn8080() {
        // init() has wiped the settings, so there is no saved port and the default applies.
        QCOMPARE(_panel->portText(), QStringLiteral("8080"));
        QCOMPARE(server().port(), 8080);
        QCOMPARE(_panel->viewerAddress(), QString());
    }

    void failedStartShowsTheErrorAndKeepsTheFlag() {
        // Above 65535, the highest TCP port, so the start has to fail instead of moving on to a
        // neighbouring port.
        _panel->setPortText(QStringLiteral("70000"));
        QSignalSpy messages(_panel.get(), &ServerControlsViewModel::message);
        _panel->toggleServer();
        QTRY_VERIFY(!_panel->starting());
        QVERIFY(!_panel->running());
        QCOMPARE(messages.count(), 1);
        // Only the beginning is fixed; the reason that follows may vary.
        QVERIFY(messages.at(0).at(0).toString().startsWith(
            QStringLiteral("Erreur lors du démarrage du serveur: ")));
        QCOMPARE(messages.at(0).at(1).toString(), QStringLiteral("error"));
        // After a failure the button offers to start again rather than staying on the starting
        // text.
        QCOMPARE(_panel->toggleText(), QStringLiteral("Démarrer le serveur"));
    }

    void startFinishesWhenThePanelIsGone() {
        _panel->setPortText(QString::number(testPort));
        _panel->toggleServer();
        // Destroyed while the start is still pending: the start belongs to the provider, so it
        // must complete without the panel and without calling back into it.
        _panel.reset();
        // Asked of the provider, since there is no panel left to ask.
        QTRY_VERIFY(container().serverProvider().isRunning());
        QVERIFY(server().isRunning());
    }

    // Started and stopped by others (the start at launch, the remote API): the panel follows the
    // holder, port field and address included.
    void followsTheHolder() {
        QSignalSpy running(_panel.get(), &ServerControlsViewModel::runningChanged);
        QVERIFY(container().serverProvider().start(testPort).ok());
        // Counted without waiting: started through the provider, the server is up and the panel
        // has been told by the time the call returns.
        QCOMPARE(running.count(), 1);
        QVERIFY(_panel->running());
        QCOMPARE(_panel->statusText(), QStringLiteral("En cours d'exécution"));
        QCOMPARE(_panel->toggleText(), QStringLiteral("Arrêter le serveur"));
        // The field held 8080 since init() and now takes the port of a start it did not ask for.
        QCOMPARE(_panel->portText(), QString::number(testPort));
        QCOMPARE(_panel->viewerAddress(), QStringLiteral("http://127.0.0.1:%1/viewer").arg(testPort));

        container().serverProvider().stop();
        QCOMPARE(running.count(), 2);
        QVERIFY(!_panel->running());
        QCOMPARE(_panel->statusText(), QStringLiteral("Arrêté"));
        QCOMPARE(_panel->viewerAddress(), QString());
    }

    // The start at launch is one look when the window's first frame is drawn: the settings are read
    // by then, so the server runs at once, with the panel showing it.
    void startAtLaunchAfterTheFirstFrame_data() {
        QTest::addColumn<bool>("autoStart");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void startAtLaunchAfterTheFirstFrame() {
        QFETCH(bool, autoStart);
        _panel->setAutoStart(autoStart);
        // Puts the server on the test port beforehand, so that the launch does not take 8080.
        container().serverProvider().createServer(testPort);
        chronel::ui::ControllerPageViewModel page;
        // No window is passed, and the results are compared right after the call, so the look at
        // the setting must happen within it.
        page.startAutoStartAfterFirstFrame(nullptr);
        QCOMPARE(server().isRunning(), autoStart);
        QCOMPARE(_panel->running(), autoStart);
        QCOMPARE(page.serverRunning(), autoStart);
    }

    void shareDialogOptionsAndCopy() {
        ShareDialogViewModel dialog;
        dialog.setUrl(QStringLiteral("http://10.0.0.7:8081/viewer"));
        // With no view chosen yet, the lines are the plain address plus one option each, joined
        // without a final line break.
        QCOMPARE(dialog.optionsText(), QStringLiteral("http://10.0.0.7:8081/viewer?only=timer\n"
                                                      "http://10.0.0.7:8081/viewer?bg=transparent\n"
                                                      "http://10.0.0.7:8081/viewer?scale=1.5\n"
                                                      "http://10.0.0.7:8081/viewer?show=schedule\n"
                                                      "http://10.0.0.7:8081/viewer?show=next"));
        QSignalSpy messages(&dialog, &ShareDialogViewModel::message);
        dialog.copyUrl();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("http://10.0.0.7:8081/viewer"));
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.at(0), QVariantList({QStringLiteral("URL copiée dans le presse-papiers"),
                                               QStringLiteral("success"), 4000}));
    }

    // Each view's address is shown, given as a QR code and copied; it follows a new address.
    void shareDialogViews_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("url");
        // The first view adds no option, so its address is the one given to the dialog.
        QTest::newRow("whole page") << 0 << "Complet"
                                    << "http://10.0.0.7:8081/viewer";
        QTest::newRow("schedule") << 1 << "Planning"
                                  << "http://10.0.0.7:8081/viewer?show=schedule";
        QTest::newRow("next") << 2 << "Ensuite"
                              << "http://10.0.0.7:8081/viewer?show=next";
    }

    void shareDialogViews() {
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(QString, url);
        ShareDialogViewModel dialog;
        dialog.setUrl(QStringLiteral("http://10.0.0.7:8081/viewer"));
        QSignalSpy moved(&dialog, &ShareDialogViewModel::viewUrlChanged);
        dialog.setViewIndex(index);
        // The dialog opens on view 0, so choosing it again changes nothing and must not signal.
        QCOMPARE(moved.count(), index == 0 ? 0 : 1);
        QCOMPARE(ShareDialogViewModel::viewNames().at(index), name);
        QCOMPARE(dialog.viewUrl(), url);
        dialog.copyUrl();
        QCOMPARE(QGuiApplication::clipboard()->text(), url);
        dialog.setUrl(QStringLiteral("http://10.0.0.8:8080/viewer"));
        QCOMPARE(dialog.viewUrl(),
                 QString(url).replace(QStringLiteral("10.0.0.7:8081"), QStringLiteral("10.0.0.8:8080")));
        // No such view: the choice stays.
        dialog.setViewIndex(3);
        // Valid positions run from 0 to 2, so 3 and -1 test just past each end.
        dialog.setViewIndex(-1);
        QCOMPARE(dialog.viewIndex(), index);
    }
};

// The clipboard needs a GUI application, so a main without one would not do here.
QTEST_MAIN(ServerControlsViewModelTest)
#include "tst_server_controls_view_model.moc"
