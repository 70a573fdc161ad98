#include "models/clock.h"
#include "models/display/display_profiles.h"
#include "providers/container.h"
#include "providers/display_list_provider.h"
#include "providers/remote_control_settings.h"
#include "providers/server_provider.h"
#include "cases/case_file.h"
#include "server_test_support.h"
#include "services/remote/remote_token_store.h"
#include "services/server/chronel_server.h"
#include "services/settings/settings_store.h"

#include <QCoreApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace chronel;
using chronel::models::Json;
using chronel::providers::Container;
using chronel::providers::DisplayListNotifier;
using chronel::services::ChronelServer;
using chronel::testing::DisplayClient;
using chronel::testing::waitFor;

namespace {
constexpr int firstPort = 23400;
} // namespace

// The displays as the operator's list sees them: fed by what the server hears, named by display
// id in the preference store, and bounded whatever a display sends.
class DisplayListProviderTest : public QObject {
    Q_OBJECT

private:
    // Declared before the container, so it is destroyed after it. The tests move it by hand, which
    // makes exact comparisons of times possible.
    models::ManualClock _clock{1'700'000'000'000};
    std::unique_ptr<Container> _container;
    // Held by pointer so that the references connectDisplay() returns survive growth of the
    // vector. Clearing the vector ends them.
    std::vector<std::unique_ptr<DisplayClient>> _clients;

    // Both accessors go through _container on each call, so they follow a container replaced in
    // the middle of a test.
    DisplayListNotifier &list() { return _container->displayListProvider(); }
    ChronelServer &server() { return _container->serverProvider().state(); }

    void startServer() {
        ChronelServer &started = _container->serverProvider().createServer(firstPort);
        // QVERIFY only returns from this helper; the calling test carries on, though it is marked
        // as failed.
        QVERIFY(started.start().ok());
    }

    // A display page: connects, and introduces itself when given an id.
    DisplayClient &connectDisplay(const Json &hello = nullptr) {
        _clients.push_back(std::make_unique<DisplayClient>());
        DisplayClient &client = *_clients.back();
        const int before = list().count();
        _clock.advance(10); // each display comes at an instant of its own
        [&] { QVERIFY(client.open(static_cast<quint16>(server().port()), "/ws?view=lean")); }();
        [&] { QVERIFY(waitFor([&] { return list().count() == before + 1; })); }();
        if (!hello.is_null()) {
            client.send(Json{{"type", "hello"}, {"data", hello}});
        }
        return client;
    }

    // The display ids of the rows, in their order.
    std::vector<std::string> order() {
        std::vector<std::string> ids;
        for (const DisplayListNotifier::Entry &entry : list().displays()) {
            ids.push_back(entry.display.clientId);
        }
        return ids;
    }

    // The "role" messages a display was sent, in their compact form.
    static std::vector<std::string> rolesSent(const DisplayClient &client) {
        std::vector<std::string> roles;
        for (const Json &message : client.messages()) {
            if (message.value("type", "") == "role") {
                roles.push_back(models::dumpCompact(message["data"]));
            }
        }
        return roles;
    }

    std::uint64_t displayIdOf(const std::string &clientId) {
        for (const DisplayListNotifier::Entry &entry : list().displays()) {
            if (entry.display.clientId == clientId) {
                return entry.display.id;
            }
        }
        return 0;
    }

    // Waits until the last display's entry says what the check looks for.
    bool waitForLast(const std::function<bool(const DisplayListNotifier::Entry &)> &check) {
        // The count is checked first because back() on an empty list is undefined.
        return waitFor([&] { return list().count() > 0 && check(list().displays().back()); });
    }

private slots:
    void initTestCase() {
        // The default-constructed QSettings in init() finds its store through these two names, so
        // they must be set before it is used.
        QCoreApplication::setOrganizationName(QStringLiteral("Chronel"));
        QCoreApplication::setApplicationName(QStringLiteral("Chronel"));
    }

    // Qt Test runs this before each test function and again for each data row.
    void init() {
        // Cleared before the container is built, so no name stored by an earlier test can reach
        // it.
        QSettings().clear();
        _container = std::make_unique<Container>(_clock);
        startServer();
    }

    void cleanup() {
        // Clients go before the container, so none outlives the server it is connected to.
        _clients.clear();
        _container.reset();
    }

    void listFollowsConnectionsAndHello() {
        // Set up before the first connection, so that the connection is counted too.
        QSignalSpy counts(&list(), &DisplayListNotifier::countChanged);
        DisplayClient &first = connectDisplay(
            {{"client_id", "v-hall"}, {"user_agent", "Kiosk"}, {"view", "?only=timer&scale=1.5"}});
        QVERIFY(waitForLast([](const auto &entry) { return entry.display.clientId == "v-hall"; }));
        // This reference is used only until the next connection changes the list.
        const DisplayListNotifier::Entry &entry = list().displays().back();
        // The view comes from the hello, not from the "?view=lean" in the address the client
        // opened.
        QCOMPARE(entry.display.view, std::string("?only=timer&scale=1.5"));
        QCOMPARE(entry.display.address, QStringLiteral("127.0.0.1"));
        QCOMPARE(entry.display.connectedAt, _clock.nowMs());
        QVERIFY(entry.name.empty());

        connectDisplay({{"client_id", "v-stage"}});
        QCOMPARE(list().count(), 2);
        first.socket().close();
        QVERIFY(waitFor([&] { return list().count() == 1; }));
        QCOMPARE(list().displays().front().display.clientId, std::string("v-stage"));
        // Two connections and one disconnection make three changes. This is checked before stop(),
        // which empties the list and may signal again.
        QCOMPARE(counts.count(), 3);
        server().stop();
        // No wait here: the list must already be empty when stop() returns.
        QCOMPARE(list().count(), 0);
    }

    // A browser keeps its id: its name comes back on a new connection, and at the next launch.
    void nameKeptByIdAcrossReconnectionAndRelaunch() {
        DisplayClient &first = connectDisplay({{"client_id", "v-hall"}});
        QVERIFY(waitForLast([](const auto &entry) { return !entry.display.clientId.empty(); }));
        list().rename(list().displays().back().display.id, "  Salle A — régie  ");
        QCOMPARE(list().displays().back().name, std::string("Salle A — régie"));
        first.socket().close();
        QVERIFY(waitFor([&] { return list().count() == 0; }));

        connectDisplay({{"client_id", "v-hall"}});
        QVERIFY(waitForLast([](const auto &entry) { return entry.name == "Salle A — régie"; }));

        _clients.clear();
        _container = std::make_unique<Container>(_clock); // a relaunch
        startServer();
        connectDisplay({{"client_id", "v-other"}});
        connectDisplay({{"client_id", "v-hall"}});
        // Named, it comes first.
        QVERIFY(waitFor([&] { return list().displays().front().name == "Salle A — régie"; }));
        QCOMPARE(list().displays().front().display.clientId, std::string("v-hall"));
        QVERIFY(list().displays().back().name.empty());

        // An empty name forgets it, for the next launch too.
        list().rename(displayIdOf("v-hall"), "");
        _clients.clear();
        _container = std::make_unique<Container>(_clock);
        startServer();
        connectDisplay({{"client_id", "v-hall"}});
        QVERIFY(waitForLast([](const auto &entry) { return entry.display.clientId == "v-hall"; }));
        QVERIFY(list().displays().back().name.empty());
    }

    // Connections of one id (a duplicated tab, until it takes its own) share its name.
    void renameReachesEveryConnectionOfTheId() {
        connectDisplay({{"client_id", "v-tab"}});
        connectDisplay({{"client_id", "v-tab"}});
        // Both hellos must have been read, since rename() reaches the second connection only
        // through the id they share.
        QVERIFY(waitFor([&] {
            return list().displays().front().display.clientId == "v-tab" &&
                   list().displays().back().display.clientId == "v-tab";
        }));
        // Created after the hellos, so it counts only the updates caused by the rename: one for
        // each of the two connections.
        QSignalSpy updated(&list(), &DisplayListNotifier::displayUpdated);
        list().rename(list().displays().front().display.id, "Pupitre");
        QCOMPARE(updated.count(), 2);
        QCOMPARE(list().displays().back().name, std::string("Pupitre"));
    }

    // Without an id there is nothing to keep a name under.
    void displayWithoutIdCannotBeNamed() {
        // With no argument the hello is null and is not sent, so the entry has no client id.
        connectDisplay();
        list().rename(list().displays().back().display.id, "Sans id");
        QVERIFY(list().displays().back().name.empty());
        // The refused name must leave no trace in the settings either, not even an empty list.
        QVERIFY(!QSettings().contains(DisplayListNotifier::namesKey));
    }

    void identifyReachesThatDisplayOnly() {
        DisplayClient &hall = connectDisplay({{"client_id", "v-hall"}});
        DisplayClient &stage = connectDisplay({{"client_id", "v-stage"}});
        QVERIFY(waitForLast([](const auto &entry) { return entry.display.clientId == "v-stage"; }));
        // The whole view, then the display's role.
        QVERIFY(hall.waitForMessages(2));
        QVERIFY(stage.waitForMessages(2));
        const std::size_t hallBefore = hall.messages().size();
        const std::size_t stageBefore = stage.messages().size();
        list().rename(displayIdOf("v-stage"), "Scène <b>1</b>");

        QVERIFY(list().identify(displayIdOf("v-stage")));
        QVERIFY(stage.waitForMessages(stageBefore + 1));
        QCOMPARE(models::dumpCompact(stage.messages().back()),
                 std::string(R"({"type":"identify","data":{"name":"Scène <b>1</b>"}})"));
        // Unnamed, the display shows its address.
        QVERIFY(list().identify(displayIdOf("v-hall")));
        QVERIFY(hall.waitForMessages(hallBefore + 1));
        QCOMPARE(hall.messages().back()["data"]["name"].get<std::string>(), std::string("Écran 127.0.0.1"));
        QCOMPARE(stage.messages().size(), stageBefore + 1);
        QVERIFY(!list().identify(999'999));
    }

    // A controller that presented the token is no display; it is one again when its right goes.
    void controllersAreNoDisplays() {
        _container->remoteControlSettingsProvider().setHttpEnabled(true);
        DisplayClient &panel = connectDisplay({{"client_id", "v-panel"}});
        connectDisplay({{"client_id", "v-hall"}});
        QVERIFY(waitForLast([](const auto &entry) { return entry.display.clientId == "v-hall"; }));
        panel.send(
            Json{{"type", "auth"}, {"token", _container->remoteTokenProvider().token().toStdString()}});
        QVERIFY(waitFor([&] { return list().count() == 1; }));
        QCOMPARE(list().displays().front().display.clientId, std::string("v-hall"));
        _container->remoteControlSettingsProvider().setHttpEnabled(false);
        // Back in its place: heard from first.
        QCOMPARE(order(), (std::vector<std::string>{"v-panel", "v-hall"}));
    }

    // Named displays first by name ("Écran 2" before "Écran 10", case aside), then by first contact:
    // a display that reloads, or is renamed, goes where the order puts it, never to the end.
    void orderByNameThenFirstContact() {
        QSignalSpy moved(&list(), &DisplayListNotifier::displayMoved);
        DisplayClient &hall = connectDisplay({{"client_id", "v-hall"}});
        connectDisplay({{"client_id", "v-stage"}});
        connectDisplay({{"client_id", "v-desk"}});
        QVERIFY(waitFor([&] { return order() == std::vector<std::string>{"v-hall", "v-stage", "v-desk"}; }));

        list().rename(displayIdOf("v-desk"), "écran 10");
        list().rename(displayIdOf("v-stage"), "Écran 2");
        QCOMPARE(order(), (std::vector<std::string>{"v-stage", "v-desk", "v-hall"}));
        QCOMPARE(moved.count(), 2);

        // A reload of each: the unnamed one, then a named one, come back to their places.
        for (const std::string id : {"v-hall", "v-desk"}) {
            DisplayClient &old = id == "v-hall" ? hall : *_clients[2];
            old.socket().close();
            QVERIFY(waitFor([&] { return list().count() == 2; }));
            connectDisplay({{"client_id", id}});
            QVERIFY(waitFor([&] {
                return order() == std::vector<std::string>{"v-stage", "v-desk", "v-hall"};
            }));
        }
        // A newcomer without a name goes after those heard from before it.
        connectDisplay({{"client_id", "v-late"}});
        QVERIFY(waitFor([&] { return order().back() == "v-late"; }));
        list().rename(displayIdOf("v-late"), "Accueil");
        QCOMPARE(order(), (std::vector<std::string>{"v-late", "v-stage", "v-desk", "v-hall"}));
        list().rename(displayIdOf("v-late"), "");
        QCOMPARE(order(), (std::vector<std::string>{"v-stage", "v-desk", "v-hall", "v-late"}));
    }

    // The name a page's address gives it is kept as if typed in the window; once a connection,
    // and never in the place of a name the operator gave.
    void addressNamesTheDisplay() {
        connectDisplay({{"client_id", "v-plain"}});
        DisplayClient &set = connectDisplay({{"client_id", "v-set"}, {"name", "  Régie\tson  "}});
        QVERIFY(
            waitFor([&] { return list().count() == 2 && list().displays().front().name == "Régie son"; }));
        QCOMPARE(list().displays().front().display.clientId, std::string("v-set"));
        QVERIFY(list().displays().back().name.empty());
        set.send(Json{{"type", "hello"}, {"data", {{"client_id", "v-again"}, {"name", "Encore"}}}});
        QVERIFY(waitFor([&] { return displayIdOf("v-again") != 0; }));
        QCOMPARE(list().displays()[static_cast<std::size_t>(list().rowOf(displayIdOf("v-again")))].name,
                 std::string());
        _clients.clear();
        _container = std::make_unique<Container>(_clock);
        startServer();
        connectDisplay({{"client_id", "v-set"}});
        QVERIFY(waitForLast([](const auto &entry) { return entry.name == "Régie son"; }));

        // A full list of names: a page's name does not push out the oldest.
        Json full = Json::array();
        for (std::size_t i = 0; i < models::DisplayProfiles::maxEntries; ++i) {
            full.push_back({{"id", "v-kept" + std::to_string(i)}, {"name", "Gardé"}});
        }
        _clients.clear();
        _container.reset();
        services::SettingsStore().writeText(DisplayListNotifier::namesKey, models::dumpCompact(full));
        _container = std::make_unique<Container>(_clock);
        startServer();
        connectDisplay({{"client_id", "v-new"}, {"name", "Intrus"}});
        connectDisplay({{"client_id", "v-kept0"}});
        QVERIFY(waitFor([&] { return list().count() == 2 && list().displays().front().name == "Gardé"; }));
        QVERIFY(list().displays().back().name.empty());
        // The operator's own naming still makes room.
        list().rename(displayIdOf("v-new"), "Accueil");
        QCOMPARE(list().displays().front().name, std::string("Accueil"));
    }

    // A role reaches the displays of its id alone, at once and whenever they introduce themselves,
    // and is kept by id like names, through a relaunch.
    void roleSentToItsDisplayAndKept() {
        DisplayClient &hall = connectDisplay({{"client_id", "v-hall"}});
        DisplayClient &stage = connectDisplay({{"client_id", "v-stage"}});
        // Another program's client takes whole states and knows no roles.
        _clients.push_back(std::make_unique<DisplayClient>());
        DisplayClient &other = *_clients.back();
        QVERIFY(other.open(static_cast<quint16>(server().port()), "/ws"));
        other.send(Json{{"type", "hello"}, {"data", {{"client_id", "v-other"}}}});
        const std::string none = R"({"view":null,"blackout":false})";
        QVERIFY(waitFor([&] { return rolesSent(hall).size() == 1 && rolesSent(stage).size() == 1; }));
        QCOMPARE(rolesSent(hall).back(), none);

        list().setRole(displayIdOf("v-stage"), {.view = models::DisplayView::schedule, .blackout = true});
        const std::string schedule = R"({"view":"schedule","blackout":true})";
        QVERIFY(waitFor([&] { return rolesSent(stage).size() == 2; }));
        QCOMPARE(rolesSent(stage).back(), schedule);
        QCOMPARE(list().displays()[static_cast<std::size_t>(list().rowOf(displayIdOf("v-stage")))].role.view,
                 std::optional(models::DisplayView::schedule));
        // The same role again sends nothing; a display without an id takes none.
        list().setRole(displayIdOf("v-stage"), {.view = models::DisplayView::schedule, .blackout = true});
        DisplayClient &stranger = connectDisplay();
        list().setRole(list().displays().back().display.id, {.blackout = true});
        list().setRole(displayIdOf("v-hall"), {.view = models::DisplayView::full});
        QVERIFY(waitFor([&] { return rolesSent(hall).size() == 2; }));
        QCOMPARE(rolesSent(hall).back(), std::string(R"({"view":"full","blackout":false})"));
        QCOMPARE(rolesSent(stage).size(), std::size_t(2));
        QVERIFY(rolesSent(stranger).empty());
        QVERIFY(rolesSent(other).empty());

        _clients.clear();
        _container = std::make_unique<Container>(_clock); // a relaunch
        startServer();
        DisplayClient &again = connectDisplay({{"client_id", "v-stage"}});
        QVERIFY(waitFor([&] { return rolesSent(again).size() == 1; }));
        QCOMPARE(rolesSent(again).back(), schedule);
        list().setRole(displayIdOf("v-stage"), {});
        QVERIFY(waitFor([&] { return rolesSent(again).size() == 2; }));
        QCOMPARE(rolesSent(again).back(), none);
    }

    // The roles as the page reads them: the names of the views and the message's form.
    void roleFormsShared() {
        const Json table = testing::readCaseFile("display_roles.json");
        QVERIFY(table.is_object());
        for (const Json &name : table["views"]) {
            const auto view = models::displayViewFromName(name.get<std::string>());
            QVERIFY(view);
            QCOMPARE(std::string(models::displayViewName(*view)), name.get<std::string>());
        }
        QCOMPARE(table["views"].size(), std::size_t(4));
        for (const Json &row : table["cases"]) {
            const Json &sent = row["role"];
            const models::DisplayRole role{
                .view = sent["view"].is_null() ? std::nullopt
                                               : models::displayViewFromName(sent["view"].get<std::string>()),
                .blackout = sent["blackout"].get<bool>()};
            QCOMPARE(models::dumpCompact(role.toJson()), models::dumpCompact(sent));
        }
        QVERIFY(!models::displayViewFromName("tout"));
    }

    void metricsFigures_data() {
        QTest::addColumn<QString>("metrics");
        QTest::addColumn<double>("rtt");    // -1: none
        QTest::addColumn<double>("offset"); // -1: none

        // A negative offset is a real figure, so only exactly -1 stands for none in that column.
        // For the round trip, any negative value does.
        QTest::newRow("measured") << R"({"rtt_ms": 12.5, "clock_offset_ms": -2500})" << 12.5 << -2500.0;
        QTest::newRow("not yet measured") << R"({"estimated_remaining_ms": 1000})" << -1.0 << -1.0;
        QTest::newRow("texts are no figures")
            << R"({"rtt_ms": "12", "clock_offset_ms": "5"})" << -1.0 << -1.0;
        QTest::newRow("other types ignored")
            << R"({"rtt_ms": true, "clock_offset_ms": {"v": 1}})" << -1.0 << -1.0;
        QTest::newRow("null is none") << R"({"rtt_ms": null, "clock_offset_ms": null})" << -1.0 << -1.0;
        // A negative round trip is raised to 0 and still counts as a figure, unlike a missing one.
        // The offset is absent here and stays none.
        QTest::newRow("negative round trip") << R"({"rtt_ms": -5})" << 0.0 << -1.0;
        // 1e300 is a valid double far past both bounds, so the figures are cut to the limits
        // rather than dropped, on the negative side too.
        QTest::newRow("clamped") << R"({"rtt_ms": 1e300, "clock_offset_ms": -1e300})"
                                 << ChronelServer::maxRttMs << -ChronelServer::maxClockOffsetMs;
    }

    void metricsFigures() {
        QFETCH(QString, metrics);
        QFETCH(double, rtt);
        QFETCH(double, offset);
        DisplayClient &display = connectDisplay({{"client_id", "v-figures"}});
        // The hello must be read before the clock moves; one read afterwards could pass for the
        // metrics in the wait below.
        QVERIFY(waitForLast([](const auto &entry) { return entry.display.clientId == "v-figures"; }));
        // The manual clock moves only here, so a last contact equal to the new time shows that the
        // metrics message was handled, even in rows where it yields no figure.
        _clock.advance(1500);
        display.send(Json{{"type", "metrics"}, {"data", Json::parse(metrics.toStdString())}});
        QVERIFY(
            waitForLast([&](const auto &entry) { return entry.display.lastContactAt == _clock.nowMs(); }));
        const services::DisplayInfo &info = list().displays().back().display;
        QCOMPARE(info.rttMs, rtt < 0 ? std::nullopt : std::optional(rtt));
        // An expected -2500 passes through as a figure, since only -1 maps to an empty optional.
        QCOMPARE(info.clockOffsetMs, offset == -1 ? std::nullopt : std::optional(offset));
        // Unusable figures are ignored without ending the connection.
        QVERIFY(display.isConnected());
    }

    void textsFromDisplaysAreBounded_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("expected"); // "id", "none", or the kept length

        // An id is kept whole or not at all: 128 characters pass and 129 leave it empty. The view
        // and the user agent are shortened instead.
        QTest::newRow("id at its bound") << "client_id" << 128 << "id";
        QTest::newRow("id past its bound") << "client_id" << 129 << "none";
        QTest::newRow("view cut") << "view" << 10'000 << "256";
        QTest::newRow("user agent cut") << "user_agent" << 10'000 << "512";
    }

    void textsFromDisplaysAreBounded() {
        QFETCH(QString, field);
        QFETCH(int, length);
        QFETCH(QString, expected);
        Json hello = {{"client_id", "v-bounds"}};
        // For the client_id rows this replaces "v-bounds"; in the other rows the id stays beside
        // the long text.
        hello[field.toStdString()] = std::string(static_cast<std::size_t>(length), 'x');
        DisplayClient &display = connectDisplay(hello);
        // Messages are taken in order: once the figure is in, the hello was read.
        display.send(Json{{"type", "metrics"}, {"data", {{"rtt_ms", 1}}}});
        QVERIFY(waitForLast([](const auto &entry) { return entry.display.rttMs.has_value(); }));
        const services::DisplayInfo &info = list().displays().back().display;
        if (expected == "id") {
            QCOMPARE(info.clientId.size(), std::size_t(128));
        } else if (expected == "none") {
            QVERIFY(info.clientId.empty());
        } else if (field == "view") {
            // The column holds the kept length as text, so "256" is turned back into a number
            // here.
            QCOMPARE(info.view.size(), expected.toULongLong());
        } else {
            QCOMPARE(info.userAgent.size(), expected.toULongLong());
        }
    }

    void namesAreBounded() {
        models::DisplayProfiles names;
        QVERIFY(names.setName("v-0", std::string(500, 'n')));
        QCOMPARE(names.nameOf("v-0")->size(), models::DisplayProfiles::maxNameBytes);
        QVERIFY(!names.setName(std::string(129, 'i'), "Trop long"));
        QVERIFY(!names.setName("", "Sans id"));
        // A multi-byte character at the cut goes whole.
        QCOMPARE(models::boundedText("aé", 2), std::string("a"));
        QCOMPARE(models::boundedText("un\nnom\t", 20), std::string("un nom "));
        // Past the bound, the name given longest ago goes first; naming again counts as new.
        for (std::size_t i = 1; i <= models::DisplayProfiles::maxEntries; ++i) {
            names.setName("v-" + std::to_string(i), "Écran " + std::to_string(i));
            if (i == 1) {
                names.setName("v-0", "Renommé");
            }
        }
        QCOMPARE(names.size(), models::DisplayProfiles::maxEntries);
        QVERIFY(!names.nameOf("v-1"));
        QCOMPARE(names.nameOf("v-0"), std::optional<std::string>("Renommé"));
        QVERIFY(models::DisplayProfiles::fromJson(names.toJson()).toJson() == names.toJson());
    }

    // A stored list that is not one, or entries of the wrong form, leave the others readable.
    void storedNamesReadLeniently() {
        const Json stored = Json::parse(R"([{"id": "v-a", "name": "A"}, {"id": 3, "name": "B"}, "x",
                                            {"id": "v-c"}, {"id": "v-d", "name": "D"}])");
        const models::DisplayProfiles names = models::DisplayProfiles::fromJson(stored);
        QCOMPARE(names.size(), std::size_t(2));
        QCOMPARE(names.nameOf("v-d"), std::optional<std::string>("D"));
        // Roles come with names, or alone; what is no role reads as none.
        const models::DisplayProfiles roles = models::DisplayProfiles::fromJson(Json::parse(
            R"([{"id": "v-a", "name": "A", "view": "next"}, {"id": "v-b", "view": "timer", "blackout": true},
                {"id": "v-c", "name": "C", "view": "tout", "blackout": "oui"}, {"id": "v-d", "view": 3}])"));
        QCOMPARE(roles.size(), std::size_t(3));
        QCOMPARE(roles.roleOf("v-a"), (models::DisplayRole{.view = models::DisplayView::next}));
        QCOMPARE(roles.roleOf("v-b"),
                 (models::DisplayRole{.view = models::DisplayView::timer, .blackout = true}));
        QVERIFY(!roles.nameOf("v-b"));
        QVERIFY(roles.roleOf("v-c").isDefault());
        QVERIFY(models::DisplayProfiles::fromJson(roles.toJson()).toJson() == roles.toJson());
        QCOMPARE(models::DisplayProfiles::fromJson(Json::object()).size(), std::size_t(0));

        _clients.clear();
        _container.reset();
        services::SettingsStore().writeText(DisplayListNotifier::namesKey, "{pas du json");
        _container = std::make_unique<Container>(_clock);
        startServer();
        connectDisplay({{"client_id", "v-a"}});
        QVERIFY(waitForLast([](const auto &entry) { return entry.display.clientId == "v-a"; }));
        QVERIFY(list().displays().back().name.empty());
    }
};

// Runs the tests under a QCoreApplication, which the event loop in waitFor() needs; no screen is
// required.
QTEST_GUILESS_MAIN(DisplayListProviderTest)
#include "tst_display_list_provider.moc"
