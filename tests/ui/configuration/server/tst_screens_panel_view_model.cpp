/*
 * Checks the panel that lists the connected displays, first its static text helpers from data
 * tables, then the list model itself against a real server. In the live tests, WebSocket clients
 * connect to that server on the local machine, and what they send becomes row data; what the panel
 * sets on a row goes back out and is read from the messages each client received. Delivery is
 * asynchronous, so the tests wait for a visible result before comparing the rest. Ages come from
 * the fixture's hand-set clock, while the panel's refresh tick runs in real time.
 */
#include "providers/container.h"
#include "providers/display_list_provider.h"
#include "providers/server_provider.h"
#include "server/server_test_support.h"
#include "services/server/chronel_server.h"
#include "ui/configuration/server/screens_panel_view_model.h"
#include "view_model_fixture.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <optional>

using namespace chronel;
using chronel::models::Json;
using chronel::testing::DisplayClient;
using chronel::testing::waitFor;
using chronel::tests::ViewModelFixture;
using chronel::ui::ScreensPanelViewModel;

// Lets QTest carry the optional in a data column and QFETCH read it back, which needs the type
// known to QVariant.
Q_DECLARE_METATYPE(std::optional<double>)

class ScreensPanelViewModelTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the tests. The names come first because a default QSettings opens the
    // store they designate, and clearing it keeps names or choices saved by an earlier run out of
    // the rows.
    void initTestCase() {
        QCoreApplication::setOrganizationName(QStringLiteral("Chronel"));
        QCoreApplication::setApplicationName(QStringLiteral("Chronel"));
        QSettings().clear();
    }

    void figures_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<std::optional<double>>("ms");
        QTest::addColumn<QString>("text");

        const std::optional<double> none;
        QTest::newRow("rtt unmeasured") << "rtt" << none << "—";
        QTest::newRow("rtt under a millisecond") << "rtt" << std::optional(0.4) << "< 1 ms";
        QTest::newRow("rtt rounded") << "rtt" << std::optional(12.6) << "13 ms";
        // 1250 ms is 1.25 s, rounded up to one decimal and written with a comma.
        QTest::newRow("rtt in seconds") << "rtt" << std::optional(1250.0) << "1,3 s";
        QTest::newRow("offset unmeasured") << "offset" << none << "—";
        // An offset that rounds to zero loses its sign, and has no "< 1 ms" form as the round trip
        // does.
        QTest::newRow("offset nil") << "offset" << std::optional(0.2) << "0 ms";
        QTest::newRow("offset ahead") << "offset" << std::optional(8.0) << "+8 ms";
        // The sign expected here is the typographic minus, not the ASCII hyphen, so a plain "-"
        // would fail the comparison.
        QTest::newRow("offset behind") << "offset" << std::optional(-2500.0) << "−2,5 s";
        QTest::newRow("offset in minutes") << "offset" << std::optional(-185'000.0) << "−3 min";
        QTest::newRow("offset in hours") << "offset" << std::optional(7'200'000.0) << "+2 h";
        // 1e12 ms divided by 86,400,000 ms a day is 11574.07, so days are the last unit however
        // large the offset gets.
        QTest::newRow("offset in days") << "offset" << std::optional(-1e12) << "−11574 j";
    }

    void figures() {
        QFETCH(QString, kind);
        QFETCH(std::optional<double>, ms);
        QFETCH(QString, text);
        QCOMPARE(kind == "rtt" ? ScreensPanelViewModel::rttText(ms) : ScreensPanelViewModel::offsetText(ms),
                 text);
    }

    void texts_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("text");

        QTest::newRow("just heard") << "contact" << qint64(999) << "à l'instant";
        // A negative age can occur when the clock is set back; it reads as just now rather than as
        // a negative count.
        QTest::newRow("clock moved back") << "contact" << qint64(-5000) << "à l'instant";
        // Ages are cut, not rounded: 4999 ms is still 4 s, and 59,999 ms stays at 59 s instead of
        // becoming a minute.
        QTest::newRow("seconds cut") << "contact" << qint64(4999) << "il y a 4 s";
        QTest::newRow("last second") << "contact" << qint64(59'999) << "il y a 59 s";
        QTest::newRow("minutes") << "contact" << qint64(61'000) << "il y a 1 min";
        QTest::newRow("hours") << "contact" << qint64(7'300'000) << "il y a 2 h";
        // French keeps the singular for zero, so the plural starts at two.
        QTest::newRow("no display") << "count" << qint64(0) << "0 écran";
        QTest::newRow("one display") << "count" << qint64(1) << "1 écran";
        QTest::newRow("displays") << "count" << qint64(12) << "12 écrans";
    }

    void texts() {
        QFETCH(QString, kind);
        QFETCH(qint64, value);
        QFETCH(QString, text);
        QCOMPARE(kind == "contact" ? ScreensPanelViewModel::contactText(value)
                                   : ScreensPanelViewModel::countText(static_cast<int>(value)),
                 text);
    }

    void viewOptions() {
        QCOMPARE(ScreensPanelViewModel::viewText(""), QStringLiteral("par défaut"));
        // A lone question mark carries no option, so it reads as the default view; otherwise only
        // the leading mark is dropped.
        QCOMPARE(ScreensPanelViewModel::viewText("?"), QStringLiteral("par défaut"));
        QCOMPARE(ScreensPanelViewModel::viewText("?only=timer&scale=2"),
                 QStringLiteral("only=timer&scale=2"));
    }

    // Rows follow the displays; the contact times are read again each second while shown only.
    void rowsFollowDisplaysAndContactsTickWhileShown() {
        ViewModelFixture fixture;
        services::ChronelServer &server = fixture.container().serverProvider().createServer(23480);
        QVERIFY(server.start().ok());
        ScreensPanelViewModel panel;
        // Stays attached for the whole test and fails it if the model's signals and its contents
        // ever disagree.
        QAbstractItemModelTester tester(&panel, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy counts(&panel, &ScreensPanelViewModel::countChanged);

        DisplayClient display;
        QVERIFY(display.open(static_cast<quint16>(server.port()), "/ws?view=lean"));
        // The row shows the view announced here, not the one in the connection address.
        display.send(Json{{"type", "hello"}, {"data", {{"client_id", "v-1"}, {"view", "?only=timer"}}}});
        display.send(Json{{"type", "metrics"}, {"data", {{"rtt_ms", 4.2}, {"clock_offset_ms", 1500}}}});
        // The metrics are sent last on the same socket, so once their figure shows, the hello has
        // been handled too and the row can be compared without further waiting.
        QVERIFY(waitFor([&] {
            return panel.data(panel.index(0), ScreensPanelViewModel::RttRole).toString() ==
                   QStringLiteral("4 ms");
        }));
        QCOMPARE(panel.count(), 1);
        QCOMPARE(counts.count(), 1);
        const QModelIndex row = panel.index(0);
        QCOMPARE(row.data(ScreensPanelViewModel::AddressLineRole).toString(),
                 QStringLiteral("127.0.0.1 · only=timer"));
        // The fixture clock has not moved since the messages came in, hence the contact just now;
        // 1500 ms gives +1,5 s.
        QCOMPARE(row.data(ScreensPanelViewModel::FiguresRole).toString(),
                 QStringLiteral("Aller-retour 4 ms · Décalage +1,5 s · à l'instant"));
        QVERIFY(row.data(ScreensPanelViewModel::CanRenameRole).toBool());

        // The contact text is worked out when it is read: 4200 ms later the row says 4 s although
        // the panel is not active yet.
        fixture.clock.advance(4200);
        QCOMPARE(row.data(ScreensPanelViewModel::ContactRole).toString(), QStringLiteral("il y a 4 s"));
        QSignalSpy refreshed(&panel, &ScreensPanelViewModel::dataChanged);
        panel.setActive(true);
        QVERIFY(refreshed.count() >= 1); // at once on showing, then each second
        // This waits in real time, as moving the fixture clock does not fire the refresh timer.
        QVERIFY(refreshed.wait(3000));
        panel.setActive(false);
        refreshed.clear();
        // Longer than one tick, so a timer left running after hiding would be caught.
        QVERIFY(!refreshed.wait(1500));

        panel.rename(row.data(ScreensPanelViewModel::DisplayIdRole).toString(), QStringLiteral("Salle A"));
        QCOMPARE(row.data(ScreensPanelViewModel::NameRole).toString(), QStringLiteral("Salle A"));

        display.socket().close();
        QVERIFY(waitFor([&] { return panel.count() == 0; }));
        // One change when the display came and one when it left; the rename in between must not
        // count.
        QCOMPARE(counts.count(), 2);
        QSignalSpy warnings(&panel, &ScreensPanelViewModel::message);
        // No display is left to identify, so the panel has to say so.
        panel.identify(QStringLiteral("1"));
        QCOMPARE(warnings.count(), 1);
        server.stop();
    }

    // Rows move with their names (the model's moves, checked by the tester), and the view and the
    // blackout chosen on a row reach that display alone.
    void rowsMoveAndRolesReachTheirDisplay() {
        ViewModelFixture fixture;
        services::ChronelServer &server = fixture.container().serverProvider().createServer(23484);
        QVERIFY(server.start().ok());
        ScreensPanelViewModel panel;
        QAbstractItemModelTester tester(&panel, QAbstractItemModelTester::FailureReportingMode::QtTest);
        DisplayClient hall;
        DisplayClient stage;
        for (auto [client, id] : {std::pair{&hall, "v-hall"}, std::pair{&stage, "v-stage"}}) {
            QVERIFY(client->open(static_cast<quint16>(server.port()), "/ws?view=lean"));
            client->send(Json{{"type", "hello"}, {"data", {{"client_id", id}}}});
            fixture.clock.advance(10);
        }
        // Looks the row up by number at each call, so after a move it reads whichever display now
        // stands there.
        const auto rowText = [&](int row, int role) { return panel.index(row).data(role).toString(); };
        // Two rows are not enough: the second must also accept a new name, or the rename below
        // would have nothing to act on.
        QVERIFY(waitFor([&] {
            return panel.count() == 2 && rowText(1, ScreensPanelViewModel::CanRenameRole) == "true";
        }));
        // Row numbers change with the names, so the identifier is what the rest of the test holds
        // on to.
        const QString stageId = rowText(1, ScreensPanelViewModel::DisplayIdRole);
        QSignalSpy moved(&panel, &ScreensPanelViewModel::rowsMoved);
        panel.rename(stageId, QStringLiteral("Accueil"));
        // The new name sorts first, so row 1 goes to row 0. It has to be reported as a move, not
        // as a reset, for a view to keep track of the row.
        QCOMPARE(moved.count(), 1);
        QCOMPARE(rowText(0, ScreensPanelViewModel::DisplayIdRole), stageId);
        QCOMPARE(panel.index(0).data(ScreensPanelViewModel::ViewIndexRole).toInt(), 0);

        QCOMPARE(ScreensPanelViewModel::viewChoices().at(3), QStringLiteral("Planning"));
        panel.setView(stageId, 3);
        panel.setBlackout(stageId, true);
        panel.setView(stageId, 9); // no such view: nothing changes
        QCOMPARE(panel.index(0).data(ScreensPanelViewModel::ViewIndexRole).toInt(), 3);
        QVERIFY(panel.index(0).data(ScreensPanelViewModel::BlackoutRole).toBool());
        QVERIFY(rowText(0, ScreensPanelViewModel::AccessibleRole)
                    .startsWith("Accueil, 127.0.0.1, vue planning, au noir, "));
        // Keeps the data of the latest role message only, as each one carries both the view and
        // the blackout. Intermediate roles between two calls therefore do not matter.
        const auto lastRole = [](const DisplayClient &client) {
            models::Json role;
            for (const models::Json &message : client.messages()) {
                if (message.value("type", "") == "role") {
                    role = message["data"];
                }
            }
            return models::dumpCompact(role);
        };
        QVERIFY(waitFor([&] { return lastRole(stage) == R"({"view":"schedule","blackout":true})"; }));
        // Compared once the stage display has its new role, so a role sent to both by mistake has
        // had time to show.
        QCOMPARE(lastRole(hall), std::string(R"({"view":null,"blackout":false})"));
        // Choice 0 goes out as a null view, and the blackout set earlier stays on: the two are
        // independent.
        panel.setView(stageId, 0);
        QVERIFY(waitFor([&] { return lastRole(stage) == R"({"view":null,"blackout":true})"; }));

        // A message of its own reaches that screen alone, in the colour chosen; an empty one hides it.
        const auto ownMessages = [](const DisplayClient &client) {
            std::vector<std::string> sent;
            for (const models::Json &message : client.messages()) {
                if (message.value("type", "") == "display_message") {
                    sent.push_back(models::dumpCompact(message["data"]));
                }
            }
            return sent;
        };
        QCOMPARE(ScreensPanelViewModel::messageColors().at(2), QStringLiteral("Rouge"));
        // The spaces around the text are trimmed before sending, and colour 2, labelled "Rouge",
        // travels as "red".
        panel.sendMessage(stageId, QStringLiteral(" Micro HS "), 2);
        panel.sendMessage(stageId, QString(), 0);
        QVERIFY(waitFor([&] { return ownMessages(stage).size() == 2; }));
        QCOMPARE(ownMessages(stage).front(), std::string(R"({"text":"Micro HS","color":"red"})"));
        QCOMPARE(ownMessages(stage).back(), std::string(R"({"text":"","color":"green"})"));
        QVERIFY(ownMessages(hall).empty());
        QSignalSpy warnings(&panel, &ScreensPanelViewModel::message);
        // An identifier no display holds gives one warning to the operator instead of being
        // dropped silently.
        panel.sendMessage(QStringLiteral("99999"), QStringLiteral("Hi"), 0);
        QCOMPARE(warnings.count(), 1);
        server.stop();
    }
};

QTEST_GUILESS_MAIN(ScreensPanelViewModelTest)
#include "tst_screens_panel_view_model.moc"
