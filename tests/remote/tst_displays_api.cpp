/*
 * Calls the displays part of the HTTP API on a running server while display clients are connected
 * to it over WebSocket. A test connects clients with connectDisplay(), which returns once the
 * server lists them, sends a request with call(), then compares the reply with the display list
 * and with the messages the clients received. A new show is started before each test and stopped
 * after it. The clock moves by hand, one second for each request made through call().
 */
#include "api_show.h"
#include "providers/display_list_provider.h"

#include <QCoreApplication>
#include <QTest>

using namespace chronel;
using chronel::models::Json;
using chronel::testing::DisplayClient;
using chronel::testing::RawReply;
using chronel::testing::waitFor;

namespace {

constexpr int firstPort = 24100;

// A body that is not JSON gives a discarded value here instead of a parse exception.
Json bodyOf(const RawReply &reply) {
    return Json::parse(reply.body.toStdString(), nullptr, false);
}

// The messages of a type a display was sent, their data in compact form.
std::vector<std::string> sent(const DisplayClient &client, const char *type) {
    // Matching messages keep the client's order, so back() is the latest and size() tells how many
    // came.
    std::vector<std::string> data;
    for (const Json &message : client.messages()) {
        if (message.value("type", "") == type) {
            data.push_back(models::dumpCompact(message["data"]));
        }
    }
    return data;
}

} // namespace

// The operator's list of displays over HTTP: what it lists, renaming and roles kept as the window
// keeps them, identify, and a message that reaches one display and no other.
class DisplaysApiTest : public QObject {
    Q_OBJECT

private:
    models::ManualClock _clock{1'700'000'000'000};
    testing::ApiShow _show;
    // Held by pointer so that a reference from connectDisplay() stays valid when a second client
    // makes the vector grow.
    std::vector<std::unique_ptr<DisplayClient>> _clients;

    providers::DisplayListNotifier &list() { return _show.container->displayListProvider(); }

    // The clock moves one second before the request goes out, which counts in the contact times
    // the tests check. The content type is sent only along with a body.
    RawReply call(const QByteArray &method, const QByteArray &target, const QByteArray &body = {}) {
        _clock.advance(1'000);
        const QByteArray type = body.isEmpty() ? QByteArray() : "Content-Type: application/json\r\n";
        return _show.send(method, target, _show.bearer() + type, body);
    }

    // A display page; it says its id when given one.
    DisplayClient &connectDisplay(const std::string &clientId) {
        _clients.push_back(std::make_unique<DisplayClient>());
        DisplayClient &client = *_clients.back();
        // The count before connecting is the reference: the client is ready once the server lists
        // one display more.
        const int before = list().count();
        // QVERIFY leaves with a bare return, which does not compile in a function that returns a
        // reference. The lambda takes that return, so a failure is recorded and the function goes
        // on.
        [&] { QVERIFY(client.open(static_cast<quint16>(_show.server->port()), "/ws?view=lean")); }();
        [&] { QVERIFY(waitFor([&] { return list().count() == before + 1; })); }();
        if (!clientId.empty()) {
            // The hello ties the connection to a client id; with an empty id it is skipped, and
            // the display stays listed without one.
            client.send(Json{{"type", "hello"}, {"data", {{"client_id", clientId}, {"view", "?scale=2"}}}});
            [&] {
                // The hello is handled some time after it is sent, and pathOf() can find the
                // display only once its id is in the list.
                QVERIFY(waitFor([&] {
                    return std::any_of(list().displays().begin(), list().displays().end(),
                                       [&](const auto &entry) { return entry.display.clientId == clientId; });
                }));
            }();
        }
        return client;
    }

    // Requests address a display by the number the server gave it, so the client id is first
    // looked up in the list. If no display has said this id, the path carries 0.
    QByteArray pathOf(const std::string &clientId, const char *rest = "") {
        for (const auto &entry : list().displays()) {
            if (entry.display.clientId == clientId) {
                return "/api/v1/displays/" + QByteArray::number(static_cast<qulonglong>(entry.display.id)) +
                       rest;
            }
        }
        return "/api/v1/displays/0";
    }

private slots:
    void initTestCase() {
        QCoreApplication::setOrganizationName(QStringLiteral("Chronel"));
        QCoreApplication::setApplicationName(QStringLiteral("Chronel"));
    }
    // Runs before each test and each data row, so names and roles start from a new show.
    void init() { QVERIFY(_show.start(_clock, firstPort, false)); }
    void cleanup() {
        // The clients go while the server is still running, and only then is the show stopped.
        _clients.clear();
        _show.stop();
    }

    // Gives one display a name, a view and a round-trip time by three different ways, then expects
    // all of them in a single row of the reply.
    void listsWhatTheWindowLists() {
        connectDisplay("hall");
        // Only the round trip is reported; the clock offset is left out and has to come back as
        // null.
        _clients.back()->send(Json{{"type", "metrics"}, {"data", {{"client_id", "hall"}, {"rtt_ms", 12.5}}}});
        // The metrics arrive over the socket after send() has returned, so the value is waited
        // for.
        QVERIFY(waitFor([&] { return list().displays().back().display.rttMs.has_value(); }));
        list().rename(list().displays().back().display.id, "Salle");
        // These 4 s and the second added by call() make the 5'000 ms that the last contact must at
        // least show.
        _clock.advance(4'000);

        const RawReply reply = call("GET", "/api/v1/displays");
        QCOMPARE(reply.status, 200);
        const Json displays = bodyOf(reply)["displays"];
        QCOMPARE(displays.size(), std::size_t(1));
        const Json &row = displays[0];
        QCOMPARE(row.value("id", std::uint64_t(0)), list().displays().back().display.id);
        QCOMPARE(row.value("name", ""), "Salle");
        QCOMPARE(row.value("label", ""), "Salle");
        QCOMPARE(row.value("client_id", ""), "hall");
        QCOMPARE(row.value("view", ""), "?scale=2");
        QCOMPARE(row.value("address", ""), "127.0.0.1");
        QCOMPARE(row.value("rtt_ms", 0.0), 12.5);
        QVERIFY(row["clock_offset_ms"].is_null());
        QCOMPARE(models::dumpCompact(row["role"]), R"({"view":null,"blackout":false})");
        QVERIFY(row.value("last_contact_ms", 0) >= 5'000);
        QVERIFY(!row.value("last_contact", "").empty());
    }

    // One request sets three fields. The result is checked in the reply, in the list the window
    // uses, and in what the display receives.
    void renameAndRoleAreKeptAndSent() {
        DisplayClient &hall = connectDisplay("hall");
        const RawReply reply =
            call("PATCH", pathOf("hall"), R"({"name": "Régie", "view": "schedule", "blackout": true})");
        QCOMPARE(reply.status, 200);
        QCOMPARE(bodyOf(reply).value("name", ""), "Régie");
        QCOMPARE(models::dumpCompact(bodyOf(reply)["role"]), R"({"view":"schedule","blackout":true})");
        QCOMPARE(list().displays().back().name, std::string("Régie"));
        // The role travels over the display's own socket, apart from the HTTP reply, so it may
        // come a little later.
        QVERIFY(waitFor([&] { return !sent(hall, "role").empty(); }));
        QCOMPARE(sent(hall, "role").back(), R"({"view":"schedule","blackout":true})");

        // What is not given stays; a null view hands the screen back to its address.
        QCOMPARE(call("PATCH", pathOf("hall"), R"({"view": null})").status, 200);
        QCOMPARE(list().displays().back().name, std::string("Régie"));
        QVERIFY(!list().displays().back().role.view.has_value());
        QVERIFY(list().displays().back().role.blackout);
    }

    // "known" chooses between the connected display and a number no display has. An empty error
    // means that only the status is checked.
    void refusals_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("rest");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("known");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown display")
            << QByteArray("PATCH") << QByteArray() << QByteArray(R"({"name": "A"})") << false << 404
            << "display: no display with this id is connected";
        QTest::newRow("identify unknown") << QByteArray("POST") << QByteArray("/identify") << QByteArray()
                                          << false << 404 << "display: no display with this id is connected";
        QTest::newRow("message unknown")
            << QByteArray("POST") << QByteArray("/message") << QByteArray(R"({"text": "Hi"})") << false << 404
            << "display: no display with this id is connected";
        QTest::newRow("name not text") << QByteArray("PATCH") << QByteArray() << QByteArray(R"({"name": 3})")
                                       << true << 400 << "name: expected a text";
        // 61 characters, one more than the limit.
        QTest::newRow("name too long") << QByteArray("PATCH") << QByteArray()
                                       << QByteArray(R"({"name": ")") + QByteArray(61, 'x') + "\"}" << true
                                       << 400 << "name: 60 characters at most";
        QTest::newRow("unknown view")
            << QByteArray("PATCH") << QByteArray() << QByteArray(R"({"view": "wall"})") << true << 400
            << "view: expected full, timer, schedule, next or null";
        // The API takes only true or false here; the number 1 is not converted.
        QTest::newRow("blackout not boolean")
            << QByteArray("PATCH") << QByteArray() << QByteArray(R"({"blackout": 1})") << true << 400
            << "blackout: expected true or false";
        QTest::newRow("unknown field")
            << QByteArray("PATCH") << QByteArray() << QByteArray(R"({"colour": 1})") << true << 400
            << "colour: unknown field";
        // The wording of this refusal is left open; the 400 is what counts.
        QTest::newRow("empty message") << QByteArray("POST") << QByteArray("/message")
                                       << QByteArray(R"({"text": ""})") << true << 400 << "";
        QTest::newRow("bad colour") << QByteArray("POST") << QByteArray("/message")
                                    << QByteArray(R"({"text": "Hi", "color": "blue"})") << true << 400 << "";
    }

    void refusals() {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, rest);
        QFETCH(QByteArray, body);
        QFETCH(bool, known);
        QFETCH(int, status);
        QFETCH(QString, error);
        connectDisplay("hall");
        // For an unknown display only the number is wrong; method, rest and body are those a valid
        // request could have.
        const QByteArray path = known ? pathOf("hall", rest.constData()) : "/api/v1/displays/99999" + rest;
        const RawReply reply = call(method, path, body);
        QCOMPARE(reply.status, status);
        if (!error.isEmpty()) {
            QCOMPARE(QString::fromStdString(bodyOf(reply).value("error", "")), error);
        }
        // A refused request leaves no trace: the display gets no name and no message.
        QCOMPARE(list().displays().back().name, std::string());
        QVERIFY(sent(*_clients.back(), "display_message").empty());
    }

    // A display that has not said its id has nothing to keep a name under.
    void displayWithoutIdCannotBeChanged() {
        // With no id given, connectDisplay() sends no hello, and pathOf() could not find this
        // display; the path is built from its number.
        connectDisplay("");
        const QByteArray path =
            "/api/v1/displays/" +
            QByteArray::number(static_cast<qulonglong>(list().displays().back().display.id));
        QCOMPARE(call("PATCH", path, R"({"name": "A"})").status, 409);
        // Identify stores nothing, so it works without a client id where the rename is answered
        // with 409.
        QCOMPARE(call("POST", path + "/identify").status, 204);
    }

    // Two displays are connected and one is addressed; the other serves to show that nothing leaks
    // to it.
    void messageAndIdentifyReachOneDisplayOnly() {
        DisplayClient &hall = connectDisplay("hall");
        DisplayClient &wings = connectDisplay("wings");
        QCOMPARE(call("POST", pathOf("hall", "/identify")).status, 204);
        QVERIFY(waitFor([&] { return !sent(hall, "identify").empty(); }));
        // A display that was never renamed is called by its address.
        QCOMPARE(sent(hall, "identify").back(), R"({"name":"Écran 127.0.0.1"})");

        QCOMPARE(call("POST", pathOf("hall", "/message"), R"({"text": "Plus que 2 min", "color": "orange"})")
                     .status,
                 204);
        QVERIFY(waitFor([&] { return !sent(hall, "display_message").empty(); }));
        QCOMPARE(sent(hall, "display_message").back(), R"({"text":"Plus que 2 min","color":"orange"})");
        QCOMPARE(call("DELETE", pathOf("hall", "/message")).status, 204);
        // Taking the message away is itself sent as a display_message, so the count goes from 1 to
        // 2; the second has an empty text and the colour green.
        QVERIFY(waitFor([&] { return sent(hall, "display_message").size() == 2; }));
        QCOMPARE(sent(hall, "display_message").back(), R"({"text":"","color":"green"})");

        // A message that must not come cannot be waited for, so a stray one gets 50 ms to arrive
        // before the check.
        QTest::qWait(50);
        QVERIFY(sent(wings, "display_message").empty());
        QVERIFY(sent(wings, "identify").empty());
        // The show's own message did not move.
        QVERIFY(!_show.container->roomStateProvider().state()->message.visible);
    }

    // A client of the whole state is no page of this project: it takes no message of its own.
    void otherClientsTakeNoOwnMessage() {
        // Opened by hand because connectDisplay() asks for the lean view, and this client must be
        // on plain /ws.
        _clients.push_back(std::make_unique<DisplayClient>());
        QVERIFY(_clients.back()->open(static_cast<quint16>(_show.server->port()), "/ws"));
        // The client is listed like any display, so the 409 below concerns its kind and not an
        // unknown number.
        QVERIFY(waitFor([&] { return list().count() == 1; }));
        const QByteArray path =
            "/api/v1/displays/" +
            QByteArray::number(static_cast<qulonglong>(list().displays().back().display.id));
        QCOMPARE(call("POST", path + "/message", R"({"text": "Hi"})").status, 409);
    }
};

QTEST_GUILESS_MAIN(DisplaysApiTest)
#include "tst_displays_api.moc"
