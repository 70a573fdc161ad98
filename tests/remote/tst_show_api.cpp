/*
 * Drives a running show server with raw HTTP requests and checks both the answer and the state the
 * engine holds afterwards. init() starts a fresh show before each test function and each data row,
 * and cleanup() stops it, so rows don't build on one another. Requests mostly go through call(),
 * which adds the token and the content type and moves the manual clock; the expected outcome is
 * then read from engine(), which bypasses HTTP. The table-driven tests pair a _data slot that
 * lists the rows with a slot of the same name that runs once per row. bodyCaps() writes its own
 * request head, because it needs a declared length with no body behind it.
 */
#include "api_show.h"
#include "udp_ports.h"
#include "providers/show_command_dispatcher.h"
#include "providers/app_settings_provider.h"
#include "services/hosting/file_hosting_service.h"
#include "services/timecode/timecode_ingestor.h"

#include <QCoreApplication>
#include <QTest>

using namespace chronel;
using chronel::models::Json;
using chronel::providers::Container;
using chronel::testing::RawReply;

namespace {

// Handed to both starts of the show, in init() and in the headless test. Code that needs the port
// in use asks the server for it, as bodyCaps() does.
constexpr int firstPort = 23700;

// A real signature followed by filler: enough to be recognised by the leading bytes, but not a
// picture that could be decoded.
const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'p');
const QByteArray jpeg = QByteArray("\xff\xd8\xff\xe0", 4) + QByteArray(64, 'j');
// The explicit length of 16 is needed because the RIFF size field holds zero bytes. Built from the
// bare literal, the array would end at the first zero, after 5 bytes, and lose the WEBP mark.
const QByteArray webp = QByteArray("RIFF\x10\x00\x00\x00WEBPVP8 ", 16) + QByteArray(64, 'w');
// A picture format that can carry script. The pictures test sends it under an image/png header and
// expects 415.
const QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg"><script>alert(1)</script></svg>)";

// Parses with exceptions turned off: text that is not JSON gives a discarded value, which is
// neither an object nor contains a key. A CSV export can therefore pass through here without
// ending the test.
Json bodyOf(const RawReply &reply) {
    return Json::parse(reply.body.toStdString(), nullptr, false);
}

// Joins the titles in running order with one space, so a single comparison covers count, order and
// names. An empty list gives an empty text, which is what the "clear" row expects.
std::string titlesOf(const models::RoomState &state) {
    std::string text;
    for (const models::Chronel &timer : *state.timers) {
        text += (text.empty() ? "" : " ") + timer.title;
    }
    return text;
}

} // namespace

// The show API over HTTP, from the socket to the engine's state: every route's answers and
// refusals, revisions and conflicts, pictures, and a show built from nothing.
class ShowApiTest : public QObject {
    Q_OBJECT

private:
    // Declared before _show so that it is destroyed after it: the show is started with this clock
    // and is handed it again when the container is rebuilt.
    models::ManualClock _clock;
    testing::ApiShow _show;

    // Looks the engine up through the container at each use instead of keeping a reference, so it
    // stays right after the headless test has replaced the container.
    providers::RoomStateNotifier &engine() { return _show.container->roomStateProvider(); }

    // The request with the token unless headers say otherwise ("-" for none).
    RawReply call(const QByteArray &method, const QByteArray &target, const QByteArray &body = {},
                  QByteArray headers = {}) {
        // The token is added beside other headers too: a lone If-Match still gets one, while a row
        // that brings its own Authorization keeps it. Header lines are simply joined, so whatever
        // a caller passes must end with \r\n.
        if (!headers.contains("Authorization") && headers != "-") {
            headers += _show.bearer();
        }
        // The marker is emptied before the content type is appended; otherwise the dash would be
        // sent as the start of the next header line.
        if (headers == "-") {
            headers.clear();
        }
        // JSON is the default for a request with a body. The CSV, form and picture requests name
        // their own type, and a request without a body gets none from here.
        if (!body.isEmpty() && !headers.contains("Content-Type")) {
            headers += "Content-Type: application/json\r\n";
        }
        // Every request a second apart: the command rate never gets in the way of a sequence.
        _clock.advance(1'000);
        return _show.send(method, target, headers, body);
    }

    // Asks over HTTP as a client would, so it also moves the clock on by a second. The value is
    // the one that conflicts() sends back through ifMatch().
    std::uint64_t revision() { return bodyOf(call("GET", "/api/v1/show"))["revision"].get<std::uint64_t>(); }
    // Puts the number in the quoted form of an entity tag: 7 becomes If-Match: "7" with its line
    // end, ready to be joined to other headers. The cast picks one overload of number() whatever
    // type std::uint64_t is on the platform.
    static QByteArray ifMatch(std::uint64_t revision) {
        return "If-Match: \"" + QByteArray::number(static_cast<qulonglong>(revision)) + "\"\r\n";
    }

private slots:
    // Runs once, before the first init(). Qt builds its settings and data locations from these two
    // names, so they have to be set before a show is started.
    void initTestCase() {
        QCoreApplication::setOrganizationName(QStringLiteral("Chronel"));
        QCoreApplication::setApplicationName(QStringLiteral("Chronel"));
    }

    // A, B, C with A current and stopped; remote control on.
    void init() { QVERIFY(_show.start(_clock, firstPort)); }
    // Qt Test calls this after a failed test as well, so a broken row does not leave its server
    // running for the next one. After the headless test it runs with the server pointer already
    // null.
    void cleanup() { _show.stop(); }

    // Each route and method, with the answer's status and, for a refusal, its sentence; then the
    // running order's titles and the settings as the engine holds them.
    void contract_data() {
        // The columns are declared in the order in which the row helper streams its values, and
        // contract() fetches them by name. An empty error means that the request is expected to be
        // accepted.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("error");
        QTest::addColumn<QByteArray>("titles");
        const QByteArray abc = "Timer A Timer B Timer C";
        // Takes the headers last so that a row can leave them out, in which case call() supplies
        // the token. This order differs from that of the columns, so a new value has to be placed
        // correctly in both.
        const auto row = [&](const char *name, const char *method, const char *target, const QByteArray &body,
                             int status, const char *error, const QByteArray &titles,
                             const QByteArray &headers = {}) {
            // The stream order has to match the addColumn calls: method, target, headers, body,
            // status, error, titles. Qt checks the type of each value, but two byte arrays swapped
            // with each other would go unnoticed.
            QTest::newRow(name) << QByteArray(method) << QByteArray(target) << headers << body << status
                                << QByteArray(error) << titles;
        };
        // The marker that makes call() send no Authorization header at all, as opposed to a wrong
        // one.
        const QByteArray noToken = "-";
        row("read without token", "GET", "/api/v1/show", {}, 401, "missing token", abc, noToken);
        row("read with a wrong token", "GET", "/api/v1/timers", {}, 401, "invalid token", abc,
            "Authorization: Bearer nope\r\n");
        // The body is a valid timer, so the token is the sole ground for refusal, and the
        // unchanged titles show that nothing was added before the check.
        row("change without token", "POST", "/api/v1/timers", R"({"title": "D", "duration_ms": 5000})", 401,
            "missing token", abc, noToken);
        row("show", "GET", "/api/v1/show", {}, 200, "", abc);
        row("timers", "GET", "/api/v1/timers", {}, 200, "", abc);
        row("settings", "GET", "/api/v1/settings", {}, 200, "", abc);
        row("look", "GET", "/api/v1/look", {}, 200, "", abc);
        // The sentence names the methods that the route does take, so adding a method to a route
        // changes these expectations too.
        row("other method on the show", "PUT", "/api/v1/show", {}, 405, "method not allowed; use GET, HEAD",
            abc);
        row("other method on the list", "PATCH", "/api/v1/timers", {}, 405,
            "method not allowed; use GET, HEAD, POST, DELETE", abc);
        row("other method on a timer", "POST", "/api/v1/timers/A", {}, 405,
            "method not allowed; use PATCH, DELETE", abc);

        row("add", "POST", "/api/v1/timers", R"({"title": "D", "duration_ms": 5000})", 201, "", abc + " D");
        // Positions count from 1, so 1 puts the new timer in front of A.
        row("add at a position", "POST", "/api/v1/timers",
            R"({"title": "D", "duration_ms": 5000, "position": 1})", 201, "", "D " + abc);
        // With three timers, an added one may take positions 1 to 4, and 4 is the same as
        // appending. The next row asks for 5 and is refused rather than brought back to the end.
        row("add just past the end", "POST", "/api/v1/timers",
            R"({"title": "D", "duration_ms": 5000, "position": 4})", 201, "", abc + " D");
        row("add past the end", "POST", "/api/v1/timers",
            R"({"title": "D", "duration_ms": 5000, "position": 5})", 400,
            "position: expected a position from 1 to 4", abc);
        row("add at a text position", "POST", "/api/v1/timers",
            R"({"title": "D", "duration_ms": 5000, "position": "1"})", 400, "position: expected an integer",
            abc);
        row("add without title", "POST", "/api/v1/timers", R"({"title": "", "duration_ms": 5000})", 400,
            "title: Le titre est requis", abc);
        // A missing title and an empty one are told apart: this row expects a different sentence
        // from the one above.
        row("add without any title", "POST", "/api/v1/timers", R"({"duration_ms": 5000})", 400,
            "title: manquante", abc);
        row("add of no duration", "POST", "/api/v1/timers", R"({"title": "D", "duration_ms": 0})", 400,
            "duration_ms: La durée doit être supérieure à 0", abc);
        row("add of a negative duration", "POST", "/api/v1/timers", R"({"title": "D", "duration_ms": -5})",
            400, "duration_ms: valeur négative", abc);
        row("add of a text duration", "POST", "/api/v1/timers", R"({"title": "D", "duration_ms": "5000"})",
            400, "duration_ms: entier attendu", abc);
        // Warnings are given in milliseconds but quoted in minutes and seconds: 6000 against 5000
        // is reported as 0:06 against 0:05.
        row("add with orange past the duration", "POST", "/api/v1/timers",
            R"({"title": "D", "duration_ms": 5000, "warn_yellow_ms": 6000})", 400,
            "warn_yellow_ms: L'avertissement orange (0:06) doit être inférieur ou égal à la durée (0:05)",
            abc);
        // Both warnings fit within the 5 seconds, so it is their order that is refused: red at
        // 2000 lies above orange at 1000.
        row("add with red past orange", "POST", "/api/v1/timers",
            R"({"title": "D", "duration_ms": 5000, "warn_yellow_ms": 1000, "warn_red_ms": 2000})", 400,
            "warn_red_ms: L'avertissement rouge (0:02) doit être inférieur ou égal à l'orange (0:01)", abc);
        // No orange is sent here and red is past the duration itself, so the expected sentence
        // measures it against the duration, not against orange.
        row("add with red past the duration", "POST", "/api/v1/timers",
            R"({"title": "D", "duration_ms": 5000, "warn_red_ms": 6000})", 400,
            "warn_red_ms: L'avertissement rouge (0:06) doit être inférieur ou égal à la durée (0:05)", abc);
        row("add with an unknown field", "POST", "/api/v1/timers",
            R"({"title": "D", "duration_ms": 5, "colour": 1})", 400, "colour: unknown field", abc);
        // The body is no JSON either, yet the answer is 415 and not the 400 of the next row: the
        // content type is judged before the content.
        row("add as a form", "POST", "/api/v1/timers", "title=D", 415,
            "Content-Type: expected application/json", abc,
            "Content-Type: application/x-www-form-urlencoded\r\n");
        row("add of no JSON", "POST", "/api/v1/timers", "{title", 400, "body: expected a JSON object", abc);

        row("change", "PATCH", "/api/v1/timers/B", R"({"title": "Bee"})", 200, "", "Timer A Bee Timer C");
        row("change to no duration", "PATCH", "/api/v1/timers/B", R"({"duration_ms": 0})", 400,
            "duration_ms: La durée doit être supérieure à 0", abc);
        // The id is not among the fields that can be edited, so it is refused by the same sentence
        // as a made-up name.
        row("change of the id", "PATCH", "/api/v1/timers/B", R"({"id": "X"})", 400, "id: unknown field", abc);
        row("change of an unknown timer", "PATCH", "/api/v1/timers/Z", R"({"title": "Zed"})", 404,
            "id: no timer has this id", abc);
        row("delete", "DELETE", "/api/v1/timers/B", {}, 200, "", "Timer A Timer C");
        row("delete of an unknown timer", "DELETE", "/api/v1/timers/Z", {}, 404, "id: no timer has this id",
            abc);
        row("move down", "POST", "/api/v1/timers/A/move", R"({"position": 3})", 200, "",
            "Timer B Timer C Timer A");
        row("move up", "POST", "/api/v1/timers/C/move", R"({"position": 1})", 200, "",
            "Timer C Timer A Timer B");
        // A move takes positions 1 to 3 where an addition takes 1 to 4, because the moved timer is
        // already one of the three.
        row("move to no position", "POST", "/api/v1/timers/A/move", R"({"position": 0})", 400,
            "position: expected a position from 1 to 3", abc);
        // Leaving the position out gets the same sentence as giving one out of range.
        row("move without position", "POST", "/api/v1/timers/A/move", "{}", 400,
            "position: expected a position from 1 to 3", abc);
        row("move of an unknown timer", "POST", "/api/v1/timers/Z/move", R"({"position": 1})", 404,
            "id: no timer has this id", abc);
        row("clear", "DELETE", "/api/v1/timers", {}, 200, "", "");
        // Undo needs something to take back, so contract() clears the list for this row before
        // sending it; getting A, B and C back is the proof.
        row("undo", "POST", "/api/v1/undo", {}, 200, "", abc);

        // The CSV columns are in minutes, whereas the JSON fields are in milliseconds: 5 stands
        // for 300000 ms and 0.5 for 30000 ms. The adjoining literals form a single header line.
        const QByteArray csv = "Nom,Intervenant,Durée (minutes),Avertissement Jaune (minutes),Avertissement "
                               "Rouge (minutes),Notes\n\"D\",\"\",\"5\",\"1\",\"0.5\",\"\"\n";
        row("import CSV", "POST", "/api/v1/timers/import", csv, 200, "", abc + " D",
            "Content-Type: text/csv\r\n");
        // Imported timers are added after those already there, as with the CSV above; the import
        // does not replace the list.
        row("import JSON", "POST", "/api/v1/timers/import",
            R"({"timers": [{"id": "E", "title": "E", "duration_ms": 1000}]})", 200, "", abc + " E");
        row("import of plain text", "POST", "/api/v1/timers/import", csv, 415,
            "Content-Type: expected text/csv or application/json", abc, "Content-Type: text/plain\r\n");
        row("import of no timer", "POST", "/api/v1/timers/import", R"({"timers": []})", 400,
            "body: no timer found", abc);
        // The byte 0xFF cannot occur in UTF-8, so the text is refused as a whole before any timer
        // is taken from it.
        row("import of no UTF-8", "POST", "/api/v1/timers/import", "Nom\n\"\xff\"", 400,
            "body: text is not valid UTF-8", abc, "Content-Type: text/csv\r\n");
        row("export CSV", "GET", "/api/v1/timers/export?format=csv", {}, 200, "", abc);
        row("export JSON", "GET", "/api/v1/timers/export?format=json", {}, 200, "", abc);
        row("export of another format", "GET", "/api/v1/timers/export?format=xml", {}, 400,
            "format: expected csv or json", abc);

        // Several fields changed in one request; the titles stay the same because settings are
        // kept apart from the running order.
        row("settings changed", "PATCH", "/api/v1/settings",
            R"({"auto_advance": true, "overtime": true, "planned_start": "09:30", "blackout": true})", 200,
            "", abc);
        row("settings of a text switch", "PATCH", "/api/v1/settings", R"({"overtime": "yes"})", 400,
            "overtime: expected true or false", abc);
        row("settings of a time past the day", "PATCH", "/api/v1/settings", R"({"planned_start": "25:00"})",
            400, "planned_start: expected a time of day HH:MM, or null", abc);
        row("settings unknown", "PATCH", "/api/v1/settings", R"({"speed": 2})", 400, "speed: unknown field",
            abc);
        row("sounds changed", "PATCH", "/api/v1/settings", R"({"sounds": {"zero": true, "volume": 0.5}})",
            200, "", abc);
        row("sounds not an object", "PATCH", "/api/v1/settings", R"({"sounds": true})", 400,
            "sounds: expected an object", abc);
        // A number does not pass for a switch, not even 1. The sentence gives the path of the
        // nested field, sounds.danger.
        row("sounds of a text switch", "PATCH", "/api/v1/settings", R"({"sounds": {"danger": 1}})", 400,
            "sounds.danger: expected true or false", abc);
        row("sounds too loud", "PATCH", "/api/v1/settings", R"({"sounds": {"volume": 1.5}})", 400,
            "sounds.volume: expected a number from 0 to 1", abc);
        row("sounds unknown", "PATCH", "/api/v1/settings", R"({"sounds": {"bell": true}})", 400,
            "sounds.bell: unknown field", abc);
        row("look changed", "PATCH", "/api/v1/look",
            R"({"show_timecode": true, "logo_position": "bottom-right"})", 200, "", abc);
        row("look of another corner", "PATCH", "/api/v1/look", R"({"logo_position": "middle"})", 400,
            "logo_position: expected top-left, top-right, bottom-left or bottom-right", abc);
        row("look of a text scale", "PATCH", "/api/v1/look", R"({"logo_scale": "big"})", 400,
            "logo_scale: nombre attendu", abc);
        row("look unknown", "PATCH", "/api/v1/look", R"({"font": "serif"})", 400, "font: unknown field", abc);
        row("logo", "PUT", "/api/v1/look/logo", png, 200, "", abc, "Content-Type: image/png\r\n");
        // The row puts no logo there first, and the removal is still expected to succeed.
        row("logo removed", "DELETE", "/api/v1/look/logo", {}, 200, "", abc);
        row("background", "PUT", "/api/v1/look/background", jpeg, 200, "", abc,
            "Content-Type: image/jpeg\r\n");
        // An If-Match that cannot be read is a malformed request, 400, and is neither ignored nor
        // answered with the 412 of a real conflict.
        row("revision unreadable", "PATCH", "/api/v1/timers/B", R"({"title": "Bee"})", 400,
            "If-Match: expected a revision", abc, "If-Match: \"abc\"\r\n");
        // In the body the revision has to be a number; the quoted form belongs to the header.
        row("revision of the wrong type", "PATCH", "/api/v1/timers/B", R"({"title": "Bee", "revision": "1"})",
            400, "revision: expected a revision", abc);
        row("today's command", "POST", "/api/v1/next", {}, 200, "", abc);

        row("automations", "GET", "/api/v1/automations", {}, 200, "", abc);
        // A template is accepted in the query of the address. The next row puts one in place of
        // the host and is refused, so the text of a show cannot choose which machine is called.
        row("automations replaced", "PUT", "/api/v1/automations",
            R"({"rules": [{"when": "danger", "actions": [{"type": "http", "url": "http://10.0.0.5/cue?t={title}"}]}]})",
            200, "", abc);
        row("automations aimed by the show", "PUT", "/api/v1/automations",
            R"({"rules": [{"when": "danger", "actions": [{"type": "http", "url": "http://{speaker}/cue"}]}]})",
            400, "rules[0].actions[0].url: pas de modèle dans le schéma, l'hôte ou le port", abc);
        // Faults inside the form are located by a path whose indexes count from 0, unlike timer
        // positions, which count from 1.
        row("automations of an unknown trigger", "PUT", "/api/v1/automations",
            R"({"rules": [{"when": "later"}]})", 400, "rules[0].when: déclencheur inconnu « later »", abc);
        // A misspelt top-level key is refused by name. Ignoring it would let a form without rules
        // replace the rules in place.
        row("automations unknown", "PUT", "/api/v1/automations", R"({"rule": []})", 400,
            "rule: unknown field", abc);
        row("automations edited in part", "PATCH", "/api/v1/automations", R"({"rules": []})", 405,
            "method not allowed; use GET, HEAD, PUT", abc);
    }

    // Read and written whole; the show keeps them, and a refused form leaves them as they were.
    void automationsWholeBothWays() {
        // One rule and one feed target: the smallest form that fills both lists, so that each can
        // be counted in the engine afterwards.
        const QByteArray form =
            R"({"rules": [{"when": "timer_started", "actions": [{"type": "osc", "host": "127.0.0.1", "port": 9000, "address": "/lights/cue", "args": ["{title}", "{remaining_s}"]}]}], "osc_feed": [{"host": "127.0.0.1", "port": 9001}]})";
        const Json put = bodyOf(call("PUT", "/api/v1/automations", form));
        QCOMPARE(put["rules"][0]["actions"][0].value("address", std::string()), std::string("/lights/cue"));
        // Compares the compact texts of two answers, the one to the PUT and the one to a later
        // GET, so a field that was merely echoed but not kept would show up here.
        QCOMPARE(chronel::models::dumpCompact(bodyOf(call("GET", "/api/v1/automations"))),
                 chronel::models::dumpCompact(put));
        QCOMPARE(engine().state()->automations->feed.size(), std::size_t(1));
        // This form carries no rules. Had it been applied before its host was refused, the rule
        // stored above would be gone and the count below would be 0.
        QCOMPARE(
            call("PUT", "/api/v1/automations", R"({"osc_feed": [{"host": "{title}", "port": 1}]})").status,
            400);
        QCOMPARE(engine().state()->automations->rules.size(), std::size_t(1));
    }

    // Runs one row of contract_data(): sends the request, checks the status and the two headers
    // expected of every answer, then the body, and last the running order in the engine. The
    // titles are compared for refusals too, which is how a refusal that had already changed
    // something would be caught.
    void contract() {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, headers);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QByteArray, error);
        QFETCH(QByteArray, titles);
        // Clearing goes straight through the engine, so the request under test remains the first
        // one the server sees in this row.
        if (method == "POST" && target == "/api/v1/undo") {
            QVERIFY(engine().clearAllTimers().ok());
        }
        const RawReply reply = call(method, target, body, headers);
        QVERIFY(reply.complete);
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.header("Cache-Control"), QByteArray("no-store"));
        // Without this header a browser does not let a page from another origin read the answer;
        // expected of refusals as well as of successes.
        QCOMPARE(reply.headerCount("Access-Control-Allow-Origin"), 0);
        const Json answer = bodyOf(reply);
        if (!error.isEmpty()) {
            QCOMPARE(QByteArray::fromStdString(answer.value("error", std::string("<none>"))), error);
        } else if (!target.contains("export")) {
            // Exports are left out because their bodies are files rather than answers, and CSV is
            // not JSON at all.
            QVERIFY2(answer.is_object() && !answer.contains("error"), reply.body.constData());
        }
        QCOMPARE(QByteArray::fromStdString(titlesOf(*engine().state())), titles);
        // Looks at the body before asking for an ETag, so answers without a revision field are
        // passed over. The 201 of an added timer is not covered by this check.
        if (status == 200 && reply.header("Content-Type") == "application/json" &&
            answer.contains("revision")) {
            // The answer's revision is the show's, as the ETag carries it.
            QCOMPARE(reply.header("ETag"),
                     '"' + QByteArray::number(static_cast<qulonglong>(engine().state()->revisions.show)) +
                         '"');
        }
    }

    // The timecode settings: each change answered with them as they now stand, kept in the
    // application settings and applied; a bad value names its field and changes nothing.
    void timecodeSettings_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        // Its parameters are not in column order either: the headers come last here but third in
        // the row.
        const auto row = [](const char *name, const char *method, const char *body, int status,
                            const char *answer, const QByteArray &headers = {}) {
            QTest::newRow(name) << QByteArray(method) << QByteArray(body) << headers << status
                                << QByteArray(answer);
        };
        // The body is compared byte for byte, so the order of the keys and the spacing belong to
        // the expectation: a new field in the answer has to be added to each full answer in this
        // table. These values are the defaults.
        row("read", "GET", "", 200,
            R"({"listening":false,"interface":"any","protocols":["artnet"],"priority":[],"audio_input":"",)"
            R"("audio_channel":1,"prodjlink_player":1,"prodjlink_rate":"25","source":null,"present":[]})");
        row("read without token", "GET", "", 401, R"({"error":"missing token"})", "-");
        row("change without token", "PATCH", R"({"protocols":[]})", 401, R"({"error":"missing token"})", "-");
        // The protocols are sent as ltc, prodjlink and come back as prodjlink, ltc: they are a set
        // given in a fixed order. The priority keeps the order in which it was sent, since there
        // the order is the meaning.
        row("protocols, interface, input and priority", "PATCH",
            R"({"protocols":["ltc","prodjlink"],"interface":"127.0.0.1","audio_input":"usb","audio_channel":2,)"
            R"("priority":["ltc","artnet"],"prodjlink_player":3,"prodjlink_rate":"29.97"})",
            200,
            R"({"listening":false,"interface":"127.0.0.1","protocols":["prodjlink","ltc"],)"
            R"("priority":["ltc","artnet"],"audio_input":"usb","audio_channel":2,"prodjlink_player":3,)"
            R"("prodjlink_rate":"29.97","source":null,"present":[]})");
        // Listening may be on with an empty protocol list. The fields that were not sent keep
        // their defaults, so a change touches what it names.
        row("listening with no protocol", "PATCH", R"({"listening":true,"protocols":[]})", 200,
            R"({"listening":true,"interface":"any","protocols":[],"priority":[],"audio_input":"",)"
            R"("audio_channel":1,"prodjlink_player":1,"prodjlink_rate":"25","source":null,"present":[]})");
        row("unknown protocol", "PATCH", R"({"protocols":["artnet","smpte"]})", 400,
            R"({"error":"protocols: unknown protocol smpte, expected artnet, prodjlink, rtpmidi or ltc"})");
        // A repeated protocol is refused, not merged, because its rank in the priority would be
        // ambiguous.
        row("protocol given twice", "PATCH", R"({"priority":["ltc","ltc"]})", 400,
            R"({"error":"priority: protocol ltc given twice"})");
        row("protocols not a list", "PATCH", R"({"protocols":"artnet"})", 400,
            R"({"error":"protocols: expected a list of protocols"})");
        row("interface by name", "PATCH", R"({"interface":"eth0"})", 400,
            R"({"error":"interface: expected any or an IPv4 address"})");
        // Looks like an IPv4 address, but its last part is past 255, so checking the shape alone
        // would not be enough.
        row("interface out of range", "PATCH", R"({"interface":"10.0.0.256"})", 400,
            R"({"error":"interface: expected any or an IPv4 address"})");
        row("channel 0", "PATCH", R"({"audio_channel":0})", 400,
            R"({"error":"audio_channel: expected a channel from 1 to 64"})");
        row("channel as text", "PATCH", R"({"audio_channel":"1"})", 400,
            R"({"error":"audio_channel: expected a channel from 1 to 64"})");
        row("player 7", "PATCH", R"({"prodjlink_player":7})", 400,
            R"({"error":"prodjlink_player: expected a player from 1 to 6"})");
        // The rate travels as text, so the number 25 is refused although "25" is one of the
        // accepted values.
        row("rate as a number", "PATCH", R"({"prodjlink_rate":25})", 400,
            R"({"error":"prodjlink_rate: expected 24, 25, 29.97 or 30 as a text"})");
        row("listening as text", "PATCH", R"({"listening":"yes"})", 400,
            R"({"error":"listening: expected true or false"})");
        row("unknown field", "PATCH", R"({"rate":25})", 400, R"({"error":"rate: unknown field"})");
    }

    // Checks a change in three places: the answer, the application settings and the running
    // ingestor. The source and present fields describe what is heard at the moment and are not
    // settings, so the expected answer is cut at ,"source" and closed with a brace before it is
    // compared with the kept settings.
    void timecodeSettings() {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, headers);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        const RawReply reply = call(method, "/api/v1/timecode", body, headers);
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.header("Cache-Control"), QByteArray("no-store"));
        QCOMPARE(reply.body, answer);
        services::TimeCodeIngestor &ingestor = _show.container->timeCodeIngestorProvider();
        const models::TimeCodeSettings &kept = _show.container->appSettingsProvider().state().timecode;
        // After a read or a refusal the kept settings must still equal a default-built value,
        // which relies on each row starting with fresh application settings.
        if (status != 200 || method == "GET") {
            QVERIFY(kept == models::TimeCodeSettings{});
            QVERIFY(!ingestor.isListening());
            return;
        }
        // What the answer says is what is kept, and what runs.
        QCOMPARE(QByteArray::fromStdString(models::dumpCompact(models::timeCodeSettingsJson(kept))),
                 answer.left(answer.indexOf(",\"source\"")) + "}");
        QCOMPARE(ingestor.isListening(), kept.listening);
        // The row with listening on leaves the ingestor running, so it is stopped before cleanup()
        // takes the show down.
        ingestor.stopListening();
    }

    // The answer names the protocol of the value in use and those heard now: Art-Net from this
    // machine's loopback, heard on every interface.
    void timecodeSourceAndPresent() {
        // The Art-Net port is fixed by the protocol, so the test cannot move to another one when a
        // different program holds it; it is skipped instead of failing.
        if (!udpPortIsFree(6454)) {
            QSKIP("UDP port 6454 is taken on this machine");
        }
        // Asks the API anew at each call and joins the two fields into one text, such as null []
        // when nothing is heard. Each call also moves the manual clock on by a second.
        const auto heard = [&] {
            const Json answer = bodyOf(call("GET", "/api/v1/timecode"));
            return models::dumpCompact(answer["source"]) + " " + models::dumpCompact(answer["present"]);
        };
        QCOMPARE(heard(), std::string("null []"));
        QCOMPARE(call("PATCH", "/api/v1/timecode", R"({"listening":true,"protocols":["artnet"]})").status,
                 200);
        // The lambda is called inside the macro, so each retry sends a new datagram before it asks
        // again. A single one sent beforehand could be lost, or be read after the question had
        // been answered.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                sendToLoopback(6454, artNetTimeCode(3));
                return heard() == R"("artnet" ["artnet"])";
            }(),
            5'000);
        // Turning listening off must also clear what was heard: no more datagrams are sent from
        // here on, and the source has to go back to null.
        QCOMPARE(call("PATCH", "/api/v1/timecode", R"({"listening":false})").status, 200);
        QTRY_COMPARE(heard(), std::string("null []"));
    }

    // What the edits leave in the show, and what the answers say of it.
    void editsReachTheShow() {
        // Sends accented text and an explicit position, so the checks below cover both the
        // encoding and the place: position 2 is index 1 in the engine's list.
        const Json added = bodyOf(
            call("POST", "/api/v1/timers", R"({"title": "Pause", "speaker": "Régie", "duration_ms": 600000,
                                                    "notes": "café", "position": 2})"));
        QCOMPARE(added["position"].get<int>(), 2);
        const std::string id = added["id"].get<std::string>();
        // Refers into the list as it stands now, so it is used before the next edit; the later
        // checks fetch the state again.
        const models::Chronel &stored = (*engine().state()->timers)[1];
        QCOMPARE(stored.id, id);
        QCOMPARE(stored.speaker, std::string("Régie"));
        QCOMPARE(stored.notes, std::string("café"));
        // The editor's default warnings: 20 % and 5 %.
        QCOMPARE(stored.warnYellowMs, 120'000);
        // For 600000 ms, 20 % is 120000 and 5 % is 30000. Neither was sent with the timer.
        QCOMPARE(stored.warnRedMs, 30'000);

        // Warnings at their defaults follow a new duration; chosen ones stay.
        QCOMPARE(
            call("PATCH", "/api/v1/timers/" + QByteArray::fromStdString(id), R"({"duration_ms": 300000})")
                .status,
            200);
        // Orange was at its default, so it is worked out again from the new duration: 20 % of
        // 300000 is 60000.
        QCOMPARE((*engine().state()->timers)[1].warnYellowMs, 60'000);
        QCOMPARE(call("PATCH", "/api/v1/timers/A", R"({"warn_yellow_ms": 4000})").status, 200);
        QCOMPARE(call("PATCH", "/api/v1/timers/A", R"({"duration_ms": 8000})").status, 200);
        // The default for 8000 ms would be 1600, but orange had been set to 4000 by hand and stays
        // there. Red was not chosen and follows the duration, so the two warnings are judged
        // separately.
        QCOMPARE(engine().state()->timers->front().warnYellowMs, 4'000);
        QCOMPARE(engine().state()->timers->front().warnRedMs, models::defaultWarnRedMs(8'000));

        // The window's Ctrl+Z takes the API's last change back, one at a time.
        QCOMPARE(engine().undoLabel(), QStringLiteral("Timer « Timer A » modifié"));
        // Takes back the duration alone, from 8000 to the 10000 that timer A started with.
        QCOMPARE(call("POST", "/api/v1/undo").status, 200);
        QCOMPARE(engine().state()->timers->front().durationMs, 10'000);

        const Json settings =
            bodyOf(call("PATCH", "/api/v1/settings", R"({"planned_start": "09:30", "overtime": true})"));
        QCOMPARE(settings["planned_start"].get<std::string>(), std::string("09:30"));
        // The time of day is kept in minutes since midnight: 9 × 60 + 30 = 570.
        QCOMPARE(engine().state()->plannedStartMinutes, std::optional<int>(570));
        QVERIFY(engine().state()->overtime);
        // An explicit null removes the planned start, which no time of day could express, since
        // 00:00 is itself a valid one.
        QCOMPARE(call("PATCH", "/api/v1/settings", R"({"planned_start": null})").status, 200);
        QCOMPARE(engine().state()->plannedStartMinutes, std::nullopt);
        const Json switched =
            bodyOf(call("PATCH", "/api/v1/settings", R"({"on_the_clock": true, "full_blackout": true})"));
        QVERIFY(switched["on_the_clock"].get<bool>() && switched["full_blackout"].get<bool>());
        QVERIFY(engine().state()->onTheClock && engine().state()->fullBlackout);
        QCOMPARE(call("PATCH", "/api/v1/settings", R"({"on_the_clock": 1})").status, 400);

        const Json show = bodyOf(call("GET", "/api/v1/show"));
        for (const char *key :
             {"revision", "timers", "current_id", "transport", "settings", "look", "schedule"}) {
            QVERIFY2(show.contains(key), key);
        }
        // A, Pause, B and C: the refused and undone edits have left no timer behind.
        QCOMPARE(show["timers"].size(), 4u);
        QCOMPARE(show["timers"][1]["title"].get<std::string>(), std::string("Pause"));

        const RawReply csv = call("GET", "/api/v1/timers/export?format=csv");
        QCOMPARE(csv.header("Content-Type"), QByteArray("text/csv; charset=utf-8"));
        // The CSV gives the duration in minutes, so the 300000 ms set above come out as 5.
        QVERIFY(csv.body.contains("\"Pause\",\"Régie\",\"5\""));

        // A timer of another kind through the API: its keys are read and answered.
        const Json until = bodyOf(call(
            "POST", "/api/v1/timers",
            R"({"title": "Fin de journée", "kind": "until", "end_time": "18:30", "end_action": "hide", "end_text": "Fin"})"));
        QCOMPARE(until["kind"].get<std::string>(), std::string("until"));
        QCOMPARE(until["end_time"].get<std::string>(), std::string("18:30"));
        // This kind runs to a time of day, and without an end_time the timer is refused although
        // no duration was asked for either.
        QCOMPARE(call("POST", "/api/v1/timers", R"({"title": "?", "kind": "until"})").status, 400);
        QCOMPARE(call("PATCH", "/api/v1/timers/" + QByteArray::fromStdString(until["id"].get<std::string>()),
                      R"({"end_action": "again"})")
                     .status,
                 400);
    }

    // Two operators who read the show at the same revision: the second change of the same item is
    // refused with the item as it now stands; changes of other items go through.
    void conflicts() {
        // Kept for most of the test as the stale revision of an operator who has not read the show
        // again.
        const std::uint64_t seen = revision();
        QCOMPARE(call("PATCH", "/api/v1/timers/B", R"({"title": "First"})", ifMatch(seen)).status, 200);

        const RawReply late = call("PATCH", "/api/v1/timers/B", R"({"title": "Second"})", ifMatch(seen));
        QCOMPARE(late.status, 412);
        const Json refused = bodyOf(late);
        QCOMPARE(refused["current"]["title"].get<std::string>(), std::string("First"));
        // rfind from position 0 can match only at the very start, so this tests for a prefix.
        QVERIFY(refused["error"].get<std::string>().rfind("revision: ", 0) == 0);
        QCOMPARE((*engine().state()->timers)[1].title, std::string("First"));

        // The body's revision counts as If-Match does.
        QCOMPARE(call("PATCH", "/api/v1/timers/B",
                      QByteArray(R"({"title": "Third", "revision": )") +
                          QByteArray::number(qulonglong(seen)) + "}")
                     .status,
                 412);
        // The same stale revision passes for C: the show has moved on, but C itself has not
        // changed since. This is what tells a check per item from a check of the whole show.
        QCOMPARE(call("PATCH", "/api/v1/timers/C", R"({"title": "Other"})", ifMatch(seen)).status, 200);
        QCOMPARE(call("DELETE", "/api/v1/timers/B", {}, ifMatch(seen)).status, 412);
        QCOMPARE(call("POST", "/api/v1/timers/B/move", R"({"position": 1})", ifMatch(seen)).status, 412);
        // The list changed since: adding or clearing against it is refused too.
        QCOMPARE(call("DELETE", "/api/v1/timers", {}, ifMatch(seen)).status, 412);
        // None of the refused delete, move and clear requests has touched the list.
        QCOMPARE(engine().state()->timers->size(), 3u);
        QCOMPARE(call("PATCH", "/api/v1/timers/B", R"({"title": "Fresh"})", ifMatch(revision())).status, 200);
        // The star stands for whatever revision is current, so the change goes through without
        // reading the show first.
        QCOMPARE(call("PATCH", "/api/v1/timers/B", R"({"title": "Any"})", "If-Match: *\r\n").status, 200);

        // A change made in the window counts as much as one from the API.
        const std::uint64_t before = revision();
        // A full copy with one field changed, sent through the dispatcher and not over HTTP, so
        // the engine sees an edit that did not come from the API.
        models::Chronel edited = (*engine().state()->timers)[0];
        edited.title = "Fenêtre";
        QVERIFY(_show.container->showCommandDispatcherProvider()
                    .dispatch({.kind = models::ShowCommandKind::UpdateTimer, .timer = edited})
                    .applied());
        QCOMPARE(call("PATCH", "/api/v1/timers/A", R"({"title": "API"})", ifMatch(before)).status, 412);

        // The transport is no edit: the revision stays.
        const std::uint64_t settled = revision();
        // Starting the clock changes the state but not what operators edit. If it moved the
        // revision, everyone's next edit would be refused during a running show.
        QCOMPARE(call("POST", "/api/v1/start").status, 200);
        QCOMPARE(revision(), settled);

        // Settings and look each have their own.
        QCOMPARE(call("PATCH", "/api/v1/settings", R"({"blackout": true})", ifMatch(settled)).status, 200);
        // The change just accepted has moved the settings past settled, so repeating that revision
        // fails, and the refusal carries the settings as they stand.
        const RawReply stale = call("PATCH", "/api/v1/settings", R"({"blackout": false})", ifMatch(settled));
        QCOMPARE(stale.status, 412);
        QCOMPARE(bodyOf(stale)["current"]["blackout"].get<bool>(), true);
        QVERIFY(engine().state()->blackout);
        // Still accepted with settled, because nothing in the look has changed since. It then
        // makes the logo upload below stale: the logo counts as part of the look.
        QCOMPARE(call("PATCH", "/api/v1/look", R"({"show_timecode": true})", ifMatch(settled)).status, 200);
        QCOMPARE(
            call("PUT", "/api/v1/look/logo", png, "Content-Type: image/png\r\n" + ifMatch(settled)).status,
            412);
    }

    void pictures_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("extension");
        QTest::newRow("PNG") << png << 200 << "png";
        QTest::newRow("JPEG") << jpeg << 200 << "jpg";
        QTest::newRow("WebP") << webp << 200 << "webp";
        // The rows from here on are sent as image/png like the others, so the refusal can come
        // only from the bytes.
        QTest::newRow("SVG") << svg << 415 << "";
        QTest::newRow("GIF") << QByteArray("GIF89a") + QByteArray(32, 'g') << 415 << "";
        // Shares the first four bytes with WebP but names WAVE where WEBP would stand, so testing
        // for RIFF alone would let it in. It needs its length spelled out for the same reason as
        // the webp sample.
        QTest::newRow("RIFF of another kind") << QByteArray("RIFF\x10\x00\x00\x00WAVEfmt ", 16) << 415 << "";
        QTest::newRow("nothing") << QByteArray() << 415 << "";
    }

    // A picture is taken by its bytes, whatever it is called, stored where the window stores
    // them and served to the displays.
    void pictures() {
        // The declared type is image/png for each row, even for the JPEG and WebP ones; the
        // expected extension therefore has to follow from the content.
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        QFETCH(QString, extension);
        const RawReply reply = call("PUT", "/api/v1/look/background", bytes, "Content-Type: image/png\r\n");
        QCOMPARE(reply.status, status);
        // Read after the upload. For a refused picture it has to be empty still, which shows that
        // no address was set before the check.
        const std::optional<std::string> url = engine().state()->customization.backgroundUrl;
        if (status != 200) {
            QCOMPARE(url, std::nullopt);
            QCOMPARE(bodyOf(reply)["error"].get<std::string>(),
                     std::string("body: expected a PNG, JPEG or WebP picture"));
            return;
        }
        QVERIFY(url && url->rfind("/hosted_images/background-", 0) == 0);
        QVERIFY(QString::fromStdString(*url).endsWith(QLatin1Char('.') + extension));
        QCOMPARE(bodyOf(reply)["background_url"].get<std::string>(), *url);
        // Sent without call(), hence without a token: displays fetch pictures without being given
        // one.
        const RawReply served = _show.send("GET", QByteArray::fromStdString(*url), {});
        QCOMPARE(served.status, 200);
        QCOMPARE(served.body, bytes);
    }

    // Past its cap a body is refused from its head, before a byte of it is read; so is an upload
    // larger than a command from a caller without the right, which would otherwise be held whole.
    void bodyCaps_data() {
        // The length column is what the request declares, not what is sent. A status of 0 means
        // that no refusal is expected, as no answer can be complete without the body.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<QByteArray>("credentials");
        QTest::addColumn<int>("status");
        // The caps are read from default-built limits instead of being written out, so the rows
        // follow when a limit is changed.
        const services::ServerLimits limits;
        // The token is made when the server starts, after the rows: "token" stands for it.
        const QByteArray token = "token";
        const QByteArray wrong = "Authorization: Bearer not-the-token\r\n";
        const QByteArray logo = "/api/v1/look/logo";
        const qint64 picture = services::FileHostingService::maxFileBytes;
        // The cap itself is allowed and one byte more is refused, which pins down the comparison
        // on both sides.
        QTest::newRow("picture at its cap") << QByteArray("PUT") << logo << picture << token << 0;
        QTest::newRow("picture past its cap") << QByteArray("PUT") << logo << picture + 1 << token << 413;
        // The length is within the cap, so the 401 is owed to the missing token alone and has to
        // come without the body being awaited.
        QTest::newRow("picture without a token")
            << QByteArray("PUT") << logo << picture << QByteArray() << 401;
        QTest::newRow("picture with a wrong token") << QByteArray("PUT") << logo << picture << wrong << 401;
        QTest::newRow("import without a token") << QByteArray("POST") << QByteArray("/api/v1/timers/import")
                                                << limits.maxImportBodyBytes << QByteArray() << 401;
        QTest::newRow("import past its cap") << QByteArray("POST") << QByteArray("/api/v1/timers/import")
                                             << limits.maxImportBodyBytes + 1 << token << 413;
        QTest::newRow("timer past its cap") << QByteArray("POST") << QByteArray("/api/v1/timers")
                                            << limits.maxEditBodyBytes + 1 << token << 413;
        QTest::newRow("timer at its cap")
            << QByteArray("POST") << QByteArray("/api/v1/timers") << limits.maxEditBodyBytes << token << 0;
    }

    void bodyCaps() {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(qint64, length);
        QFETCH(QByteArray, credentials);
        QFETCH(int, status);
        // The data slot runs before init() has started this row's server, so the real token can be
        // filled in only here.
        if (credentials == "token") {
            credentials = _show.bearer();
        }
        // Ends with the blank line that closes the head and sends nothing after it. A server that
        // waited for the body before judging would give no complete answer, and the checks below
        // would fail.
        const QByteArray head = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + credentials +
                                "Content-Length: " + QByteArray::number(length) + "\r\n\r\n";
        const RawReply reply = testing::exchange(static_cast<quint16>(_show.server->port()), head);
        // Either no full answer came, or one came for another reason than the size; both show that
        // the length itself was accepted.
        if (status == 0) {
            // Taken: the server waits for the body, which never comes.
            QVERIFY(!reply.complete || reply.status != 413);
            return;
        }
        QVERIFY(reply.complete);
        QCOMPARE(reply.status, status);
    }

    // A headless machine is given its whole show through the API alone: a list larger than one
    // plain request, a timer of its own at the top, its settings, its look and its logo.
    void headlessShowFromNothing() {
        // init() has already started a show with three timers, so it is stopped and started again
        // with false, which gives the empty list checked next.
        _show.stop();
        QVERIFY(_show.start(_clock, firstPort, false));
        QCOMPARE(bodyOf(call("GET", "/api/v1/timers"))["timers"].size(), 0u);

        QByteArray csv = "Nom,Intervenant,Durée (minutes),Avertissement Jaune (minutes),Avertissement Rouge "
                         "(minutes),Notes\n";
        // The notes alone make up 400 × 200 = 80000 bytes, which is what pushes the file past the
        // limit of a plain request.
        const QByteArray notes(200, 'n');
        for (int i = 1; i <= 400; ++i) {
            csv += "\"Séquence " + QByteArray::number(i) + "\",\"\",\"5\",\"1\",\"0.5\",\"" + notes + "\"\n";
        }
        // Guards the premise of the test: if that limit were raised above this size, the import
        // would no longer prove anything, and the test says so by failing here.
        QVERIFY(csv.size() > services::ServerLimits{}.maxRequestBytes);
        const RawReply imported = call("POST", "/api/v1/timers/import", csv, "Content-Type: text/csv\r\n");
        QCOMPARE(imported.status, 200);
        QCOMPARE(bodyOf(imported)["imported"].get<int>(), 400);

        QCOMPARE(
            call("POST", "/api/v1/timers", R"({"title": "Ouverture", "duration_ms": 120000, "position": 1})")
                .status,
            201);
        QCOMPARE(
            call("PATCH", "/api/v1/settings", R"({"planned_start": "20:00", "auto_advance": true})").status,
            200);
        QCOMPARE(call("PATCH", "/api/v1/look", R"({"show_current_time": true, "logo_position": "top-right"})")
                     .status,
                 200);
        QCOMPARE(call("PUT", "/api/v1/look/logo", png, "Content-Type: image/png\r\n").status, 200);
        // The index counts from 1 like the positions: 1 selects Ouverture, the timer just put at
        // the top, as the comparison of ids below confirms.
        QCOMPARE(call("POST", "/api/v1/select", R"({"index": 1})").status, 200);

        // Held in a variable because it is compared with the rebuilt show further down, after the
        // container it came from has been replaced.
        const models::RoomStatePtr state = engine().state();
        // The 400 imported timers and the one added by hand.
        QCOMPARE(state->timers->size(), 401u);
        QCOMPARE(state->timers->front().title, std::string("Ouverture"));
        QCOMPARE(state->currentId, state->timers->front().id);
        QCOMPARE(state->plannedStartMinutes, std::optional<int>(20 * 60));
        QVERIFY(state->autoAdvance);
        QVERIFY(state->customization.showCurrentTime);
        QVERIFY(state->customization.logoUrl.has_value());
        // Kept as the window keeps them: the next launch finds the same show.
        _show.server = nullptr;
        // The new container is built before the assignment destroys the old one, so both exist for
        // a moment. It gets the same clock and no request, so what it holds can come only from
        // what was stored.
        _show.container = std::make_unique<Container>(_clock);
        QCOMPARE(engine().state()->timers->size(), 401u);
        // Compared with the state from before the restart and not with a fixed text, because the
        // address is made by the server at upload.
        QCOMPARE(engine().state()->customization.logoUrl, state->customization.logoUrl);
        QCOMPARE(engine().state()->plannedStartMinutes, std::optional<int>(20 * 60));
    }
};

// Supplies main() with a QCoreApplication, so the test needs no display but still has the event
// loop that its sockets and retries depend on. The .moc include that follows is required because
// the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(ShowApiTest)
#include "tst_show_api.moc"
