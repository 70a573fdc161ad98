/*
 * Checks what the server's routes answer to requests written as raw HTTP text. Each request is
 * parsed from its head, then goes either to checkHead, which can refuse it before a body is read,
 * or to answer, which gives a full reply, or an empty optional once the upgrade callback has taken
 * the connection. One set of routes, clock, timers and limits serves every test, so a test that
 * changes the timers or the extra host names puts them back with a scope guard. The setup must run
 * first: it builds the routes on a temporary folder and replaces the machine's addresses with
 * fixed ones. The tests are tables, where a _data method fills the rows and its partner runs once
 * per row.
 */
#include "models/chronel.h"
#include "models/clock.h"
#include "models/json_read.h"
#include "models/room_state.h"
#include "services/server/http_request.h"
#include "services/server/remote_control_endpoint.h"
#include "services/server/server_limits.h"
#include "services/server/server_routes.h"

#include <QFile>
#include <QHostInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace chronel;
using chronel::services::HttpReply;
using chronel::services::HttpRequest;
using chronel::services::RouteAnswer;
using chronel::services::RouteRequest;

namespace {

// The request read from its head, as the connection hands it over.
HttpRequest parsed(const QByteArray &method, const QByteArray &target, const QByteArray &extraHeaders = {}) {
    // Extra headers must each end with their own CRLF, because the last "\r\n" is the empty line
    // that ends the head. With none, parsed("GET", "/viewer") reads "GET /viewer HTTP/1.1", then
    // "Host: localhost", then the empty line.
    const services::ParsedHead head = services::parseRequestHead(
        method + ' ' + target + " HTTP/1.1\r\nHost: localhost\r\n" + extraHeaders + "\r\n");
    // A head that does not parse becomes a default request instead of stopping the test here, so
    // the mistake shows up later as an unexpected status. Tests that write their own Host line
    // parse by themselves and check the result first.
    return head.request.value_or(HttpRequest{});
}

// A complete set of handshake headers, each line closed by CRLF so that it can be passed as
// extraHeaders unchanged. With only the Upgrade line, the same path answers 426 instead of handing
// the connection over.
const QByteArray handshake = "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                             "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";

// The two header sets that checkHeaders knows: open lets any origin read the answer, privateAnswer
// names no origin and forbids storing the answer.
enum class Headers { open, privateAnswer };

} // namespace

// Lets the enum travel through a test table column. The macro has to stand at global scope, hence
// after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Headers)

// The routes as a function from a request to its answer: no socket, no listening server.
class ServerRoutesTest : public QObject {
    Q_OBJECT

private:
    // Members are built in the order of declaration and destroyed in reverse, so the clock and the
    // limits must stay above the endpoint and the routes built from them.
    models::ManualClock _clock;
    models::TimerList _timers = models::emptyTimerList();
    // The state is made anew on each call from the current clock and _timers. A test can therefore
    // swap _timers and see the change in the next answer without building the routes again.
    services::StateSource _source = [this] {
        return models::RoomState::initial(_clock.nowMs()).copyWith({.timers = _timers});
    };
    // Default limits. The heads table depends on them: a command body of 10 bytes has to fit under
    // maxCommandBodyBytes and one of 4097 has to exceed it.
    services::ServerLimits _limits;
    // No test turns remote control on, which is why a well-formed command is expected to end in
    // 403.
    services::RemoteControlEndpoint _remote{_clock, _limits};
    services::ServerRoutes _routes{_source, _clock, _remote, _limits.maxCommandBodyBytes};
    QTemporaryDir _hosted;

    // Sends one request as if it came from the loopback address. An empty upgrade means that there
    // is no connection to hand over, so a /ws handshake then has to be answered with a reply. An
    // empty result means that the callback took the connection.
    RouteAnswer answer(const HttpRequest &request, std::function<RouteAnswer()> upgrade = {}) {
        return _routes.answer(
            {.http = request, .peer = QHostAddress::LocalHost, .upgrade = std::move(upgrade)});
    }

    // A failed QCOMPARE returns from this helper only: the test is marked as failed, but its
    // caller goes on with its next line.
    static void checkHeaders(const HttpReply &reply, Headers headers) {
        // Browsers refuse credentials beside a wildcard origin: no answer offers them.
        QCOMPARE(reply.header("Access-Control-Allow-Credentials"), QByteArray());
        if (headers == Headers::open) {
            QCOMPARE(reply.header("Access-Control-Allow-Origin"), QByteArray("*"));
        } else {
            // A header that is absent is expected to read as an empty byte array, so this checks
            // that no origin at all is named.
            QCOMPARE(reply.header("Access-Control-Allow-Origin"), QByteArray());
            QCOMPARE(reply.header("Cache-Control"), QByteArray("no-store"));
        }
    }

private slots:
    // Runs once, before the first test. The hosted file has to exist for the rows that ask for
    // logo.png, and the address list has to be in place before any Host header is judged.
    void initTestCase() {
        QVERIFY(_hosted.isValid());
        QFile logo(_hosted.filePath(QStringLiteral("logo.png")));
        QVERIFY(logo.open(QIODevice::WriteOnly));
        // P is not a hexadecimal digit, so the escape stops at 89 and four bytes are written.
        logo.write("\x89PNG");
        // Closing flushes the bytes to the disk, where the routes will look for them.
        logo.close();
        _routes.build(_hosted.path());
        // A made-up machine: one LAN address of each family, and a link-local one.
        _routes.hosts().setAddressLister([] {
            // Fixed addresses keep the results independent of the network the tests run on. The
            // link-local one carries a scope, %lo, while the matching row asks for [fe80::1]
            // without it, so the comparison has to leave the scope out.
            return QList<QHostAddress>{QHostAddress(QStringLiteral("192.0.2.10")),
                                       QHostAddress(QStringLiteral("2001:db8::5")),
                                       QHostAddress(QStringLiteral("fe80::1%lo"))};
        });
    }

    // Each row gives a request and the status, Allow header and header set of its answer. Allow is
    // filled for 405 and for the preflights of known routes, and stays empty elsewhere.
    void answers_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("allow");
        QTest::addColumn<Headers>("headers");

        const QByteArray read = "GET, HEAD, OPTIONS";
        const QByteArray command = "POST, OPTIONS";
        // Streams the values in the order of the columns. Their types must be exactly those given
        // to addColumn, which the typed parameters ensure even when a row passes a literal.
        const auto row = [](const char *name, const QByteArray &method, const QByteArray &target, int status,
                            const QByteArray &allow, Headers headers) {
            QTest::newRow(name) << method << target << status << allow << headers;
        };
        row("root redirects", "GET", "/", 301, {}, Headers::open);
        row("viewer", "GET", "/viewer", 200, {}, Headers::open);
        row("viewer head", "HEAD", "/viewer", 200, {}, Headers::open);
        row("status", "GET", "/api/status", 200, {}, Headers::open);
        row("state with schedule", "GET", "/api/v1/state", 200, {}, Headers::open);
        row("diagnostic page", "GET", "/debug-sync", 200, {}, Headers::open);
        // This file was written by initTestCase; the next row asks for a name that is not in the
        // folder.
        row("hosted file", "GET", "/hosted_images/logo.png", 200, {}, Headers::open);
        row("hosted miss", "GET", "/hosted_images/none.png", 404, {}, Headers::open);
        row("hosted post", "POST", "/hosted_images/logo.png", 405, read, Headers::open);
        row("unknown path", "GET", "/nope", 404, {}, Headers::open);
        row("post to viewer", "POST", "/viewer", 405, read, Headers::open);
        row("post to status", "POST", "/api/status", 405, read, Headers::open);
        row("post to root", "POST", "/", 405, read, Headers::open);
        row("post to diagnostic page", "POST", "/debug-timecode", 405, read, Headers::open);
        // The path is judged before a known method: POST to /viewer is 405, but POST to /nope is
        // 404, as there is no route whose methods Allow could name.
        row("post to unknown path", "POST", "/nope", 404, {}, Headers::open);
        row("delete status", "DELETE", "/api/status", 405, read, Headers::open);
        row("put viewer", "PUT", "/viewer", 405, read, Headers::open);
        row("trace root", "TRACE", "/", 405, read, Headers::open);
        row("delete unknown", "DELETE", "/nowhere", 404, {}, Headers::open);
        // A method the server does not know is judged before the path, so BREW gets 501 on /nope
        // as well as on a command. PUT, DELETE and TRACE are known and get 405 on an existing path
        // instead.
        row("propfind viewer", "PROPFIND", "/viewer", 501, {}, Headers::open);
        row("propfind hosted file", "PROPFIND", "/hosted_images/logo.png", 501, {}, Headers::open);
        row("made-up method, unknown path", "BREW", "/nope", 501, {}, Headers::open);
        // The 501 comes before the command route has its say, so it has the open headers and not
        // the private ones.
        row("made-up method on a command", "BREW", "/api/v1/next", 501, {}, Headers::open);
        // The path exists and the method is right, but the upgrade headers are missing, which 426
        // tells the client.
        row("ws without handshake", "GET", "/ws", 426, {}, Headers::open);
        // Command answers are private whatever their status: 403, 405 and the preflight's 200
        // alike.
        row("command, remote control off", "POST", "/api/v1/next", 403, {}, Headers::privateAnswer);
        row("command read", "GET", "/api/v1/next", 405, command, Headers::privateAnswer);
        row("command put", "PUT", "/api/v1/next", 405, command, Headers::privateAnswer);
        // Preflights name exactly the methods their route takes.
        row("preflight status", "OPTIONS", "/api/status", 200, read, Headers::open);
        row("preflight viewer", "OPTIONS", "/viewer", 200, read, Headers::open);
        row("preflight hosted", "OPTIONS", "/hosted_images/logo.png", 200, read, Headers::open);
        // The status is 200, yet no origin is allowed, so a browser that asks on behalf of another
        // site's page gets no permission to send the command.
        row("preflight command", "OPTIONS", "/api/v1/next", 200, command, Headers::privateAnswer);
        // The asterisk stands for the server as a whole rather than a path, so every known method
        // but TRACE is listed.
        row("preflight asterisk", "OPTIONS", "*", 200, "GET, HEAD, POST, DELETE, PATCH, PUT, OPTIONS",
            Headers::open);
        // Allow stays empty because no route matches. The methods offered are then in
        // Access-Control-Allow-Methods, which preflightOffersOnlyTakenMethods reads.
        row("preflight unknown", "OPTIONS", "/no/such/path", 200, {}, Headers::open);
    }

    void answers() {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(int, status);
        QFETCH(QByteArray, allow);
        QFETCH(Headers, headers);

        const RouteAnswer reply = answer(parsed(method, target));
        // No upgrade is passed, so each row must produce a reply; the checks below dereference it.
        QVERIFY(reply.has_value());
        QCOMPARE(reply->status, status);
        QCOMPARE(reply->header("Allow"), allow);
        checkHeaders(*reply, headers);
        // Refusals keep the connection open too, so the client can send its next request on it.
        QVERIFY(!reply->closesConnection);
    }

    // What a preflight offers, the path takes: no method it names is refused with 405.
    void preflightOffersOnlyTakenMethods_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("status") << QByteArray("/api/status");
        QTest::newRow("viewer") << QByteArray("/viewer");
        QTest::newRow("hosted") << QByteArray("/hosted_images/logo.png");
        QTest::newRow("unknown") << QByteArray("/no/such/path");
        QTest::newRow("command") << QByteArray("/api/v1/next");
    }

    // Reads the methods that a preflight offers, then sends each one to the same path. Only 405
    // counts as a broken promise: POST on the command still gets 403, and GET on the unknown path
    // still gets 404.
    void preflightOffersOnlyTakenMethods() {
        QFETCH(QByteArray, target);
        const RouteAnswer preflight = answer(parsed("OPTIONS", target));
        QVERIFY(preflight.has_value());
        QByteArray offered = preflight->header("Access-Control-Allow-Methods");
        if (offered.isEmpty()) {
            offered = preflight->header("Allow"); // a private route offers nothing to other origins
        }
        QVERIFY(!offered.isEmpty());
        // "GET, HEAD, OPTIONS" splits into "GET", " HEAD" and " OPTIONS", so each name has to be
        // trimmed before it is compared or sent.
        for (const QByteArray &method : offered.split(',')) {
            const QByteArray name = method.trimmed();
            if (name == "OPTIONS") {
                continue;
            }
            const RouteAnswer reply = answer(parsed(name, target));
            QVERIFY(reply.has_value());
            QVERIFY2(reply->status != 405, (name + ' ' + target).constData());
        }
        // The command's private preflight does not offer these. The age is in seconds: 86400 lets
        // a browser keep the answer for one day.
        if (target != "/api/v1/next") {
            QCOMPARE(preflight->header("Access-Control-Allow-Headers"),
                     QByteArray("Content-Type, User-Agent, Origin, X-Requested-With"));
            QCOMPARE(preflight->header("Access-Control-Max-Age"), QByteArray("86400"));
        }
    }

    // The handshake hands the connection over through an explicit call; its refusal closes the
    // connection with the route's headers.
    void webSocketUpgrade_data() {
        // A status of 0 stands for no reply at all, as when the callback has taken the connection.
        QTest::addColumn<bool>("canUpgrade");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("status");
        QTest::newRow("taken over") << true << false << 0;
        QTest::newRow("refused at the cap") << true << true << 503;
        // Here the routes must make the 503 themselves, while in the row above the callback
        // returns it.
        QTest::newRow("no connection to hand over") << false << false << 503;
    }

    void webSocketUpgrade() {
        QFETCH(bool, canUpgrade);
        QFETCH(bool, refused);
        QFETCH(int, status);
        int calls = 0;
        std::function<RouteAnswer()> upgrade;
        if (canUpgrade) {
            // Captures by reference, so it may only be called while this test function is running.
            // An empty result tells the routes that the connection is no longer theirs to answer
            // on.
            upgrade = [&]() -> RouteAnswer {
                ++calls;
                if (refused) {
                    HttpReply reply = HttpReply::text(503, "Service Unavailable");
                    // The callback sets the status and the closing flag but no header of its own;
                    // the test then expects the open headers on the reply it gets back.
                    reply.closesConnection = true;
                    return reply;
                }
                return std::nullopt;
            };
        }
        // The query is there to check that /ws is matched without it.
        const RouteAnswer reply = answer(parsed("GET", "/ws?view=lean", handshake), upgrade);
        QCOMPARE(calls, canUpgrade ? 1 : 0);
        QCOMPARE(reply.has_value(), status != 0);
        if (reply) {
            QCOMPARE(reply->status, status);
            QVERIFY(reply->closesConnection);
            checkHeaders(*reply, Headers::open);
        }
        // Anything short of a handshake never reaches the upgrade.
        calls = 0;
        // Three of the four handshake headers are missing. The reply is dereferenced directly,
        // because 426 is due whether or not a callback was given.
        QCOMPARE(answer(parsed("GET", "/ws", "Upgrade: websocket\r\n"), upgrade)->status, 426);
        QCOMPARE(calls, 0);
    }

    // Only names of this machine are answered, whatever the route: a page whose DNS name was
    // pointed at this machine gets 421 for pages, documents, commands and the WebSocket alike.
    void answersOnlyNamesOfThisMachine_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QString>("extraNames");
        QTest::addColumn<int>("status"); // 101: handed over to the displays

        // For /ws the handshake is added, since without it an accepted name would end in 426 and
        // never reach the upgrade.
        const auto get = [](const QByteArray &path, const QByteArray &host) {
            const QByteArray upgrade = path == "/ws" ? handshake : QByteArray();
            return "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\n" + upgrade + "\r\n";
        };
        const auto row = [&](const char *name, const QByteArray &host, int status,
                             const QString &extra = {}) {
            // Each call adds two rows. An accepted name expects 200 for the status document and
            // 101 for the WebSocket; a refused one expects 421 for both.
            QTest::newRow(name) << get("/api/status", host) << extra << status;
            QTest::addRow("%s, WebSocket", name)
                << get("/ws", host) << extra << (status == 200 ? 101 : status);
        };
        row("localhost", "localhost", 200);
        row("localhost with port", "localhost:8080", 200);
        // Host names are compared without regard to case, and one final dot is dropped before the
        // port is split off or ignored: "LocalHost.:8080" counts as localhost.
        row("localhost, capitals and final dot", "LocalHost.:8080", 200);
        row("under .localhost", "ecran.localhost:8080", 200);
        row("loopback", "127.0.0.1:8080", 200);
        // This address is not in the list given by initTestCase, so loopback addresses must be
        // accepted on their own account.
        row("other loopback", "127.0.0.2", 200);
        row("IPv6 loopback", "[::1]:8080", 200);
        row("LAN address", "192.0.2.10:8080", 200);
        row("LAN IPv6 address", "[2001:db8::5]:8080", 200);
        row("link-local IPv6 address", "[fe80::1]", 200);
        // The one value taken from the real machine; the rows built on it differ from host to
        // host.
        const QByteArray machine = QHostInfo::localHostName().toLatin1();
        row("machine name", machine + ":8080", 200);
        row("machine name in mDNS", machine + ".local", 200);
        // The list is split at commas, with spaces and case ignored, so the entry
        // "Regie.Salle.Example" admits regie.salle.example on any port.
        row("extra name", "regie.salle.example:8080", 200, QStringLiteral("Regie.Salle.Example, autre"));
        // A port written in the list is ignored: "autre.example:80" admits the bare name too.
        row("extra name given with a port", "autre.example", 200, QStringLiteral("autre.example:80"));
        row("every name", "attacker.example", 200, QStringLiteral("*"));

        row("attacker's name", "attacker.example", 421);
        row("attacker's name with port", "attacker.example:8080", 421);
        // Names have to match as a whole. A test on the beginning alone would accept this row, the
        // next one and the machine name followed by another domain.
        row("localhost as a subdomain", "localhost.attacker.example", 421);
        row("an address in a name", "127.0.0.1.attacker.example", 421);
        row("machine name as a subdomain", machine + ".attacker.example", 421);
        row("another LAN address", "192.0.2.11", 421);
        row("another IPv6 address", "[2001:db8::6]", 421);
        // Brackets are for IPv6 only, and IPv6 needs them. Malformed hosts are refused even where
        // the address inside would be accepted.
        row("IPv4 in brackets", "[127.0.0.1]", 421);
        row("IPv6 without brackets", "::1", 421);
        row("unclosed bracket", "[::1", 421);
        row("port that is no number", "localhost:http", 421);
        // An empty Host is refused, unlike one that is absent, which a row further down lets
        // through.
        row("empty Host", "", 421);
        // The reverse of the subdomain rows: a listed name does not admit the names below it.
        row("extra names are not a suffix", "x.regie.salle.example", 421,
            QStringLiteral("regie.salle.example"));

        // An absolute target's authority counts, not the Host header.
        QTest::newRow("absolute target, attacker")
            << QByteArray("GET http://attacker.example/api/status HTTP/1.1\r\n"
                          "Host: localhost\r\n\r\n")
            << QString() << 421;
        // The mirror of the row above: the foreign name in Host is ignored because the target
        // names a loopback address.
        QTest::newRow("absolute target, this machine")
            << QByteArray("GET http://127.0.0.1:8080/api/status HTTP/1.1\r\nHost: attacker.example\r\n\r\n")
            << QString() << 200;
        // No browser leaves Host out: such a request cannot come from a page.
        QTest::newRow("HTTP/1.0 without Host")
            << QByteArray("GET /api/status HTTP/1.0\r\n\r\n") << QString() << 200;
        // The missing Host is what lets the previous row through, not the older protocol version.
        QTest::newRow("HTTP/1.0, attacker")
            << QByteArray("GET /api/status HTTP/1.0\r\nHost: attacker.example\r\n\r\n") << QString() << 421;
        // The name is judged before remote control, so the status is 421 and not 403. Only the
        // head is given, as no body should be needed to refuse it.
        QTest::newRow("command, attacker")
            << QByteArray("POST /api/v1/next HTTP/1.1\r\nHost: attacker.example\r\nContent-Length: 2\r\n\r\n")
            << QString() << 421;
        QTest::newRow("preflight, attacker")
            << QByteArray("OPTIONS /api/status HTTP/1.1\r\nHost: attacker.example\r\n\r\n") << QString()
            << 421;
        // The name also goes before the method: for a name of this machine, BREW would get 501.
        QTest::newRow("unknown method, attacker")
            << QByteArray("BREW /api/status HTTP/1.1\r\nHost: attacker.example\r\n\r\n") << QString() << 421;
    }

    void answersOnlyNamesOfThisMachine() {
        QFETCH(QByteArray, head);
        QFETCH(QString, extraNames);
        QFETCH(int, status);
        _routes.hosts().setExtraNames(extraNames);
        // A failed check returns early, and the routes are shared, so without the guard the names
        // of one row would leak into the next.
        const auto reset = qScopeGuard([this] { _routes.hosts().setExtraNames({}); });
        const services::ParsedHead parsedHead = services::parseRequestHead(head);
        QVERIFY(parsedHead.request);
        const HttpRequest &request = *parsedHead.request;

        // Refused from the head already, so no body is read for another name.
        const std::optional<HttpReply> early = _routes.checkHead(request);
        // 0 stands for a head that is let through, which is expected for both 200 and 101.
        QCOMPARE(early ? early->status : 0, status == 421 ? 421 : 0);
        int upgrades = 0;
        const RouteAnswer reply = answer(request, [&]() -> RouteAnswer {
            ++upgrades;
            return std::nullopt;
        });
        // An empty reply is counted as 101, the status the table uses for a connection handed
        // over.
        QCOMPARE(reply ? reply->status : 101, status);
        QCOMPARE(upgrades, status == 101 ? 1 : 0);
        if (status == 421) {
            // "timers" is a key of the state document, so its absence shows that the refusal
            // carries no state.
            QVERIFY(!reply->body.contains("timers"));
        }
    }

    // The notes are the operator's: a page of another origin reads the state with them blanked
    // (the key stays), while other readers (scripts, the same origin) keep them.
    void notesStayWithTheOperator_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<bool>("shown");
        const QByteArray host = "Host: localhost:8080\r\n";
        QTest::newRow("status, no Origin") << QByteArray("/api/status") << host << true;
        QTest::newRow("status, same origin")
            << QByteArray("/api/status") << host + "Origin: http://LOCALHOST:8080\r\n"
            << true;
        QTest::newRow("status, another origin")
            << QByteArray("/api/status") << host + "Origin: http://attacker.example\r\n"
            << false;
        // Browsers send the word null when a page has no origin they can name, as in a sandboxed
        // frame. It must not be taken for a missing header, which would show the notes.
        QTest::newRow("status, opaque origin") << QByteArray("/api/status") << host + "Origin: null\r\n"
                                               << false;
        QTest::newRow("status, another port")
            << QByteArray("/api/status") << host + "Origin: http://localhost:9000\r\n"
            << false;
        QTest::newRow("state, no Origin") << QByteArray("/api/v1/state") << host << true;
        QTest::newRow("state, another origin")
            << QByteArray("/api/v1/state") << host + "Origin: https://attacker.example\r\n"
            << false;
    }

    void notesStayWithTheOperator() {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, headers);
        QFETCH(bool, shown);
        _timers = models::makeTimerList({models::Chronel::create(
            {.id = "a", .title = "Keynote", .durationMs = 60'000, .notes = "Loge 3, code 1234"})});
        // Puts the empty list back even when a check below returns early.
        const auto reset = qScopeGuard([this] { _timers = models::emptyTimerList(); });
        const services::ParsedHead head =
            services::parseRequestHead("GET " + target + " HTTP/1.1\r\n" + headers + "\r\n");
        QVERIFY(head.request);
        const RouteAnswer reply = answer(*head.request);
        QVERIFY(reply);
        QCOMPARE(reply->status, 200);
        // The document stays readable from any origin; only the notes in it change.
        QCOMPARE(reply->header("Access-Control-Allow-Origin"), QByteArray("*"));
        const models::Json state = models::parseJson(reply->body.toStdString());
        QCOMPARE(state.at("timers").at(0).at("title").get<std::string>(), std::string("Keynote"));
        // The key is looked up in both cases, so a document that dropped it would not pass for one
        // with empty notes.
        QCOMPARE(state.at("timers").at(0).at("notes").get<std::string>(),
                 std::string(shown ? "Loge 3, code 1234" : ""));
    }

    // Refused from the head alone, before any body is read.
    void heads_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<int>("status");
        // 0 means that the head is not refused. The 403 for remote control being off comes from
        // answer, not from checkHead.
        QTest::newRow("command with a small body")
            << QByteArray("POST") << QByteArray("/api/v1/next") << QByteArray("Content-Length: 10\r\n") << 0;
        QTest::newRow("command body past its cap") << QByteArray("POST") << QByteArray("/api/v1/next")
                                                   << QByteArray("Content-Length: 4097\r\n") << 413;
        // A chunked body announces no length to compare with the cap, so it is refused with 411.
        QTest::newRow("command body chunked") << QByteArray("POST") << QByteArray("/api/v1/next")
                                              << QByteArray("Transfer-Encoding: chunked\r\n") << 411;
        // The cap is for commands only. This request passes here despite its 9999 bytes and gets
        // its 405 from answer.
        QTest::newRow("route without a body")
            << QByteArray("POST") << QByteArray("/viewer") << QByteArray("Content-Length: 9999\r\n") << 0;
        QTest::newRow("unknown method with a body")
            << QByteArray("PROPFIND") << QByteArray("/viewer") << QByteArray("Content-Length: 10\r\n") << 501;
    }

    void heads() {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, headers);
        QFETCH(int, status);
        const std::optional<HttpReply> refused = _routes.checkHead(parsed(method, target, headers));
        QCOMPARE(refused.has_value(), status != 0);
        if (refused) {
            QCOMPARE(refused->status, status);
            // 413 and 411 belong to the command route and are private, while 501 is given before
            // any route is chosen and stays open.
            checkHeaders(*refused, status == 501 ? Headers::open : Headers::privateAnswer);
        }
    }
};

// Runs the tests with a core application and no graphical platform. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(ServerRoutesTest)
#include "tst_server_routes.moc"
