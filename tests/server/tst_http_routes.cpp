/*
 * Starts a real ChronelServer and checks what it answers over TCP: routes, hosted files,
 * cross-origin headers, log lines, port selection, size and connection limits, idle closing and
 * restart. The folders, files and links are laid out once before the first test, and they depend
 * on the application names and current directory set in the same step. A fresh server is then
 * started for each test function or data row and destroyed after it. The route tables share one
 * row checker, while tests of limits replace the server with one built from tighter settings.
 * Where a test must control how much is read, it uses plain system sockets instead of Qt's.
 */
#include "models/clock.h"
#include "models/log_sink.h"
#include "models/room_state.h"
#include "server_test_support.h"
#include "services/server/chronel_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

using namespace chronel;
using chronel::services::ChronelServer;
using chronel::services::ServerLimits;
using chronel::testing::RawReply;

namespace {

// Where the search for a port starts. A busy port moves the server to a later one, so tests ask
// port() instead of using this number.
constexpr int firstPort = 21000;

// Headers that hasCrossOriginHeaders wants exactly once, with exactly these values.
const QList<QPair<QByteArray, QByteArray>> crossOriginHeaders = {
    {"Access-Control-Allow-Origin", "*"},
    {"Cache-Control", "no-cache, no-store, must-revalidate"},
    {"Pragma", "no-cache"},
    {"Expires", "0"},
};

// Compares the count as well as the value, so a header sent twice fails even if both copies are
// right. The first mismatch is logged, because the QVERIFY around the call would report only that
// the result was false.
bool hasCrossOriginHeaders(const RawReply &reply) {
    // Browsers refuse credentials beside a wildcard origin.
    if (reply.headerCount("Access-Control-Allow-Credentials") != 0) {
        qWarning() << "credentials offered beside a wildcard origin";
        return false;
    }
    for (const auto &[name, value] : crossOriginHeaders) {
        if (reply.headerCount(name) != 1 || reply.header(name) != value) {
            qWarning() << "header" << name << "is" << reply.header(name) << "x" << reply.headerCount(name);
            return false;
        }
    }
    return true;
}

// The path depends on the organization and application names, so it is right only after
// initTestCase has set them. On Linux it then ends in Chronel/Chronel/hosted_images.
QString hostedDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/hosted_images");
}

// Creates missing parent folders and replaces old content. A failed QVERIFY returns from this
// helper alone: the test is marked as failed, but the caller goes on with its next line.
void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The diagnostic pages as they stand in the repository.
QByteArray sourcePage(const char *name) {
    // The path starts at the source folder fixed at build time, so the current directory plays no
    // part. An unreadable page comes back empty, which the doctype checks in initTestCase turn
    // into a failure before any row is compared with it.
    QFile file(QStringLiteral(CHRONEL_SOURCE_DIR "/assets/web_viewer/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Both pages are read while the globals are initialised, before main, so the rows and the checks
// share one copy.
const QByteArray timecodePage = sourcePage("debug_timecode.html");
const QByteArray syncPage = sourcePage("debug_sync.html");
// The eight-byte PNG signature and 100 filler bytes, 108 in all. It is no picture that could be
// decoded; the tests compare only bytes and the type sent.
const QByteArray pngBytes = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(100, 'p');

// Many parts of the server's file chunk, and not a whole number of them; no two parts alike.
QByteArray largeFileBytes() {
    // The content is the numbers 0, 1, 2 and so on, each followed by a space. A part that is
    // dropped, repeated or sent out of order therefore changes the body, which a run of equal
    // bytes would hide.
    QByteArray bytes;
    for (int i = 0; bytes.size() < 1024 * 1024 + 123; ++i) {
        bytes += QByteArray::number(i) + ' ';
    }
    // The loop may overshoot within its last number; cutting here gives exactly 1048699 bytes.
    return bytes.left(1024 * 1024 + 123);
}

} // namespace

class HttpRoutesTest : public QObject {
    Q_OBJECT

private:
    // Declared before the server, which is built from it, so it is destroyed after it. No test
    // moves this clock, and several depend on that: the logged durations are 0 ms, and the
    // expected initial state carries the same time as the served one.
    models::ManualClock _clock;
    // Filled by init and emptied by cleanup. A test that wants other limits resets it and calls
    // startServer again.
    std::unique_ptr<ChronelServer> _server;
    // The current directory for nearly the whole run. It is deleted with this object, so
    // cleanupTestCase has to leave it first.
    QTemporaryDir _workingDirectory;
    QString _previousDirectory;

    // Needs a server in _server. The number stays readable after stop(), which lets a test check
    // that nothing answers there any more.
    quint16 port() const { return static_cast<quint16>(_server->port()); }

    // Limits not named by the caller keep their defaults, as in startServer({.idleTimeoutMs =
    // 200}). A failed start is recorded as a test failure, but the QVERIFY leaves only this helper
    // and not the test that called it.
    void startServer(ServerLimits limits = {}) {
        _server = std::make_unique<ChronelServer>(firstPort, _clock, limits);
        QVERIFY(_server->start().ok());
    }

    // Checks the current row of a route table; a redirect must point at redirectTarget.
    void checkRouteRow(const QByteArray &redirectTarget) {
        // QFETCH reads from the row being run, so this works only from a test whose _data function
        // defines these five columns with the same names and types.
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);

        const RawReply reply = testing::request(port(), method, target);
        QVERIFY(reply.complete);
        QCOMPARE(reply.status, status);
        // Redirect rows have an empty value here and for the body: a 301 is expected to carry
        // neither a type nor content.
        QCOMPARE(reply.header("Content-Type"), contentType);
        QCOMPARE(reply.body, body);
        QVERIFY(hasCrossOriginHeaders(reply));
        if (status == 301) {
            QCOMPARE(reply.header("location"), redirectTarget);
        }
    }

private slots:
    // The order matters: the names come first because they decide where the data directory is,
    // then the working directory, then the files and links that both hold.
    void initTestCase() {
        QCoreApplication::setOrganizationName(QStringLiteral("Chronel"));
        QCoreApplication::setApplicationName(QStringLiteral("Chronel"));
        // Kept so that cleanupTestCase can go back to it.
        _previousDirectory = QDir::currentPath();
        QVERIFY(_workingDirectory.isValid());
        QDir::setCurrent(_workingDirectory.path());
        // Without these checks a page that could not be read would be an empty expected body, and
        // the page rows would fail with a less telling message.
        QVERIFY(timecodePage.startsWith("<!DOCTYPE html>"));
        QVERIFY(syncPage.startsWith("<!DOCTYPE html>"));
        // Files of the same name in the working directory are not what is served.
        writeFile(QStringLiteral("assets/web_viewer/debug_timecode.html"), "<p>stale</p>");
        writeFile(QStringLiteral("assets/web_viewer/debug_sync.html"), "<p>stale</p>");

        // The hosted directory, a file beside it that no request may reach, and links out.
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
        const QString hosted = hostedDirectory();
        writeFile(hosted + QStringLiteral("/logo.png"), pngBytes);
        // 307200 bytes after the 108 of pngBytes. Its size matters to unreadAnswersAreBounded,
        // where one answer has to be large beside the small receive buffer of the client.
        writeFile(hosted + QStringLiteral("/big.png"), pngBytes + QByteArray(300 * 1024, 'b'));
        writeFile(hosted + QStringLiteral("/with space.png"), pngBytes);
        writeFile(hosted + QStringLiteral("/large.png"), largeFileBytes());
        // This folder has an index while the hosted root has none; the rows for a directory answer
        // and for the root's 404 depend on that difference.
        writeFile(hosted + QStringLiteral("/sub/index.html"), "<p>index</p>");
        writeFile(hosted + QStringLiteral("/sub/style.css"), "p{}");
        writeFile(hosted + QStringLiteral("/../secret.txt"), "secret");
        writeFile(_workingDirectory.path() + QStringLiteral("/outside/secret.txt"), "secret");
        // Two links lead out, one to a file and one to a folder, and must give 404. The third
        // points at a file inside and must be served, so refusing links as such would not pass:
        // what counts is where the link ends.
        QVERIFY(QFile::link(_workingDirectory.path() + QStringLiteral("/outside/secret.txt"),
                            hosted + QStringLiteral("/link-out.txt")));
        QVERIFY(QFile::link(_workingDirectory.path() + QStringLiteral("/outside"),
                            hosted + QStringLiteral("/dir-out")));
        QVERIFY(QFile::link(hosted + QStringLiteral("/logo.png"), hosted + QStringLiteral("/link-in.png")));
    }

    // Leaves the temporary folder before its destructor deletes it.
    void cleanupTestCase() { QDir::setCurrent(_previousDirectory); }

    // Qt Test runs init and cleanup around each data row too, so no row sees connections or
    // callbacks left by the one before.
    void init() { startServer(); }
    void cleanup() { _server.reset(); }

    // Separates two refusals: a known path asked with the wrong method gives 405, a path no route
    // knows gives 404.
    void routes_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");

        const QByteArray html = "text/html; charset=utf-8";
        const QByteArray text = "text/plain; charset=utf-8";
        QTest::newRow("root redirects")
            << QByteArray("GET") << QByteArray("/") << 301 << QByteArray() << QByteArray();
        // The expected location is still plain /viewer, so the query must be dropped, not passed
        // on.
        QTest::newRow("query not carried")
            << QByteArray("GET") << QByteArray("/?x=1") << 301 << QByteArray() << QByteArray();
        QTest::newRow("timecode page")
            << QByteArray("GET") << QByteArray("/debug-timecode") << 200 << html << timecodePage;
        QTest::newRow("sync page") << QByteArray("GET") << QByteArray("/debug-sync") << 200 << html
                                   << syncPage;
        QTest::newRow("unknown path")
            << QByteArray("GET") << QByteArray("/nope") << 404 << text << QByteArray("Route not found");
        QTest::newRow("post to viewer")
            << QByteArray("POST") << QByteArray("/viewer") << 405 << text << QByteArray("Method Not Allowed");
        QTest::newRow("delete status") << QByteArray("DELETE") << QByteArray("/api/status") << 405 << text
                                       << QByteArray("Method Not Allowed");
        // Paths match exactly: a trailing slash makes /viewer/ unknown, and the hosted mount below
        // is unknown without one.
        QTest::newRow("viewer with slash")
            << QByteArray("GET") << QByteArray("/viewer/") << 404 << text << QByteArray("Route not found");
        QTest::newRow("mount without slash") << QByteArray("GET") << QByteArray("/hosted_images") << 404
                                             << text << QByteArray("Route not found");
        // The path exists but only for WebSocket clients, so a plain GET is told to upgrade
        // instead of getting a 404.
        QTest::newRow("ws without upgrade")
            << QByteArray("GET") << QByteArray("/ws") << 426 << text << QByteArray("Upgrade Required");
    }

    void routes() { checkRouteRow("/viewer"); }

    // Anything short of a WebSocket handshake on /ws is answered at once, never left hanging.
    void webSocketPathWithoutHandshake_data() {
        // Each row breaks one part of the handshake: a header left out, a Connection value that
        // does not name the upgrade, or a protocol other than websocket.
        QTest::addColumn<QByteArray>("headers");
        QTest::newRow("Upgrade without Connection") << QByteArray("Upgrade: websocket\r\n");
        QTest::newRow("Connection without Upgrade") << QByteArray("Connection: Upgrade\r\n");
        QTest::newRow("Connection keep-alive")
            << QByteArray("Upgrade: websocket\r\nConnection: keep-alive\r\n");
        QTest::newRow("other protocol") << QByteArray("Upgrade: h2c\r\nConnection: Upgrade\r\n");
    }

    void webSocketPathWithoutHandshake() {
        QFETCH(QByteArray, headers);
        // The line for a request is detail that a default capture does not show, so this scope is
        // needed for the check at the end.
        LogCapture log(LogCapture::Scope::everything);
        const RawReply reply = testing::request(port(), "GET", "/ws", headers);
        QVERIFY(reply.complete);
        QCOMPARE(reply.status, 426);
        QCOMPARE(reply.body, QByteArray("Upgrade Required"));
        // HTTP requires a 426 answer to name the protocol to switch to in this header.
        QCOMPARE(reply.header("Upgrade"), QByteArray("websocket"));
        QVERIFY(log.contains("HTTP GET /ws → 426 (0 ms)"));
    }

    void viewerAndStatus() {
        const RawReply viewer = testing::request(port(), "GET", "/viewer");
        QCOMPARE(viewer.status, 200);
        QCOMPARE(viewer.header("Content-Type"), QByteArray("text/html; charset=utf-8"));
        QVERIFY(viewer.body.startsWith("<!DOCTYPE html>"));

        // No state source yet: the initial state.
        RawReply status = testing::request(port(), "GET", "/api/status");
        // Must run before setGetCurrentState below. The expected state is built from the same
        // clock, and the two texts match only because its time does not change between the answer
        // and the comparison.
        QCOMPARE(status.status, 200);
        QCOMPARE(status.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(status.body, QByteArray::fromStdString(
                                  models::dumpCompact(models::RoomState::initial(_clock.nowMs()).toJson())));

        models::RoomState state = models::RoomState::initial(5);
        state.timers = models::makeTimerList(
            {models::Chronel::create({.id = "A", .title = "Ouverture", .durationMs = 60'000})});
        state.currentId = std::string("A"); // assigning the literal trips GCC 12's -O3 -Wrestrict (PR 105651)
        // The callback holds a reference to the local state, so state has to outlive the requests
        // made below. The cleanup that follows the test destroys the server, and the callback with
        // it.
        _server->setGetCurrentState([&state] { return state; });
        status = testing::request(port(), "GET", "/api/status");
        // Compares the complete text, so a change in field order or spacing fails as well as a
        // wrong value.
        QCOMPARE(status.body, QByteArray::fromStdString(models::dumpCompact(state.toJson())));
        QVERIFY(hasCrossOriginHeaders(status));
    }

    void headMatchesGet_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("redirect") << QByteArray("/");
        QTest::newRow("status") << QByteArray("/api/status");
        QTest::newRow("viewer") << QByteArray("/viewer");
        QTest::newRow("diagnostic page") << QByteArray("/debug-sync");
        QTest::newRow("unknown") << QByteArray("/nope");
        QTest::newRow("hosted file") << QByteArray("/hosted_images/logo.png");
        QTest::newRow("hosted miss") << QByteArray("/hosted_images/none.png");
    }

    // Sends GET and HEAD for the same target and wants equal status and headers, redirects and
    // errors included. The length announced to HEAD is that of the body GET received, although
    // HEAD gets none.
    void headMatchesGet() {
        QFETCH(QByteArray, target);
        const RawReply get = testing::request(port(), "GET", target);
        const RawReply head = testing::request(port(), "HEAD", target);
        QVERIFY(get.complete);
        QVERIFY(head.complete);
        QCOMPARE(head.status, get.status);
        QCOMPARE(head.headers, get.headers);
        QCOMPARE(head.header("Content-Length").toLongLong(), get.body.size());
        // Nothing follows the head: the next answer on the same connection would show it.
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), port());
        QVERIFY(socket.waitForConnected(5000));
        // The two requests go out together on one connection. If the HEAD answer carried a body,
        // its bytes would stand between its head and the second status line.
        socket.write("HEAD " + target +
                     " HTTP/1.1\r\nHost: localhost\r\n\r\nGET /nope HTTP/1.1\r\nHost: localhost\r\n\r\n");
        QByteArray data;
        // The closing text can only come from the GET, since the answer to HEAD has no body, even
        // in the row where HEAD itself asks for /nope.
        QVERIFY(testing::waitFor([&] {
            data += socket.readAll();
            return data.endsWith("Route not found");
        }));
        // The search starts at the end of the first head because the first answer may be a 404
        // too. With a blank line at offset 200, the second answer has to begin at 204, right after
        // its four bytes.
        const qsizetype second = data.indexOf("HTTP/1.1 404", data.indexOf("\r\n\r\n"));
        QCOMPARE(second, data.indexOf("\r\n\r\n") + 4);
    }

    // A preflight offers the methods of its path's route only; the server's own when no route knows
    // the path.
    void optionsAnswersAnyPath_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("methods");
        // HEAD is offered wherever GET is, and OPTIONS itself is part of the list.
        const QByteArray read = "GET, HEAD, OPTIONS";
        QTest::newRow("root") << QByteArray("/") << read;
        QTest::newRow("route") << QByteArray("/api/status") << read;
        QTest::newRow("unknown") << QByteArray("/no/such/path")
                                 << QByteArray("GET, HEAD, POST, DELETE, PATCH, PUT, OPTIONS");
        QTest::newRow("hosted") << QByteArray("/hosted_images/logo.png") << read;
        // The asterisk stands for the server as a whole in HTTP and names no path, so it gets the
        // same list as an unknown path.
        QTest::newRow("asterisk") << QByteArray("*")
                                  << QByteArray("GET, HEAD, POST, DELETE, PATCH, PUT, OPTIONS");
    }

    void optionsAnswersAnyPath() {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, methods);
        const RawReply reply = testing::request(port(), "OPTIONS", target);
        QVERIFY(reply.complete);
        QCOMPARE(reply.status, 200);
        // The answer is all headers. A preflight succeeds even for a path that would give 404 to a
        // GET, so the browser goes on to send the real request and sees that error.
        QCOMPARE(reply.body, QByteArray());
        QCOMPARE(reply.header("Access-Control-Allow-Origin"), QByteArray("*"));
        QCOMPARE(reply.headerCount("Access-Control-Allow-Credentials"), 0);
        QCOMPARE(reply.header("Access-Control-Allow-Methods"), methods);
        QCOMPARE(reply.header("Access-Control-Allow-Headers"),
                 QByteArray("Content-Type, User-Agent, Origin, X-Requested-With"));
        // In seconds, so a browser may keep the answer for up to one day.
        QCOMPARE(reply.header("Access-Control-Max-Age"), QByteArray("86400"));
    }

    // Each request is a line of detail: there when asked for, absent from the log shown by default.
    void everyRequestIsLogged() {
        {
            // The inner block ends this capture before the second one starts, so the default view
            // is tested without the wider scope in force.
            LogCapture log(LogCapture::Scope::everything);
            testing::request(port(), "GET", "/api/status?x=1");
            testing::request(port(), "HEAD", "/nope");
            // Expected without the ?x=1 that was sent: only the path is logged.
            QVERIFY(log.contains("HTTP GET /api/status → 200 (0 ms)"));
            QVERIFY(log.contains("HTTP HEAD /nope → 404 (0 ms)"));
            // A path decoded from its escapes is written out again, control characters and all.
            testing::request(port(), "GET", "/%1B[2J%00");
            // %1B and %00 are decoded to an escape character and a zero byte, then written as the
            // visible text \x1b and \x00. The raw string keeps those backslashes literal. A
            // terminal showing the log therefore never receives the control sequence itself.
            QVERIFY(log.containsPrefix(R"(HTTP GET /\x1b[2J\x00 → 404)"));
        }
        // A default capture around an ordinary request; no line with the HTTP prefix may reach it.
        LogCapture shown;
        testing::request(port(), "GET", "/api/status");
        QVERIFY(!shown.containsPrefix("HTTP "));
    }

    // The pages are part of the program: an installed copy or a build folder serves them too.
    void diagnosticPagesFromAnyFolder_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("page");
        QTest::newRow("timecode") << QByteArray("/debug-timecode") << timecodePage;
        QTest::newRow("sync") << QByteArray("/debug-sync") << syncPage;
    }

    void diagnosticPagesFromAnyFolder() {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, page);
        QTemporaryDir empty;
        // An empty folder has no assets below it, so a page looked up relative to the current
        // directory would not be found.
        QDir::setCurrent(empty.path());
        const RawReply reply = testing::request(port(), "GET", target);
        // Goes back before the first check, because a failed QCOMPARE returns at once and would
        // leave later tests in a folder that is deleted with its object.
        QDir::setCurrent(_workingDirectory.path());

        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.header("Content-Type"), QByteArray("text/html; charset=utf-8"));
        QCOMPARE(reply.body, page);
    }

    // Rows for what the mount serves, then for targets it must refuse. Refusals by the mount say
    // Not Found, while a path outside any route says Route not found, so the body also tells which
    // part answered.
    void hostedFiles_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");

        const QByteArray get = "GET";
        const QByteArray text = "text/plain; charset=utf-8";
        QTest::newRow("file") << get << QByteArray("/hosted_images/logo.png") << 200
                              << QByteArray("image/png") << pngBytes;
        QTest::newRow("space in name") << get << QByteArray("/hosted_images/with%20space.png") << 200
                                       << QByteArray("image/png") << pngBytes;
        // Larger than one file chunk, so the body has to be put together from many reads without
        // loss or repetition.
        QTest::newRow("large file") << get << QByteArray("/hosted_images/large.png") << 200
                                    << QByteArray("image/png") << largeFileBytes();
        // The row checks only that the body is empty; headMatchesGet compares the announced
        // length, on a smaller file.
        QTest::newRow("head") << QByteArray("HEAD") << QByteArray("/hosted_images/large.png") << 200
                              << QByteArray("image/png") << QByteArray();
        QTest::newRow("query ignored")
            << get << QByteArray("/hosted_images/logo.png?v=2") << 200 << QByteArray("image/png") << pngBytes;
        QTest::newRow("type by extension") << get << QByteArray("/hosted_images/sub/style.css") << 200
                                           << QByteArray("text/css") << QByteArray("p{}");
        QTest::newRow("link inside") << get << QByteArray("/hosted_images/link-in.png") << 200
                                     << QByteArray("image/png") << pngBytes;
        QTest::newRow("directory index") << get << QByteArray("/hosted_images/sub/") << 200
                                         << QByteArray("text/html") << QByteArray("<p>index</p>");
        // Without the slash a browser would resolve relative links of the index against the parent
        // folder, so the client is sent to the path that ends in one.
        QTest::newRow("directory redirect")
            << get << QByteArray("/hosted_images/sub") << 301 << QByteArray() << QByteArray();
        // A folder without an index gives 404, not a list of its files.
        QTest::newRow("root has no index")
            << get << QByteArray("/hosted_images/") << 404 << text << QByteArray("Not Found");
        QTest::newRow("missing") << get << QByteArray("/hosted_images/none.png") << 404 << text
                                 << QByteArray("Not Found");
        QTest::newRow("post") << QByteArray("POST") << QByteArray("/hosted_images/logo.png") << 405 << text
                              << QByteArray("Method Not Allowed");

        // Every way out of the directory.
        const QList<QByteArray> hostile = {
            "/hosted_images/../secret.txt",
            "/hosted_images/%2e%2e/secret.txt",
            "/hosted_images/%2E%2E/secret.txt",
            "/hosted_images/..%2fsecret.txt",
            "/hosted_images/%2e%2e%2fsecret.txt",
            "/hosted_images/sub/../../secret.txt",
            "/hosted_images/sub/%2e%2e/%2e%2e/secret.txt",
            "/hosted_images/..%5csecret.txt",
            "/hosted_images/..\\secret.txt",
            "/hosted_images/%5c..%5csecret.txt",
            "/hosted_images//etc/passwd",
            "/hosted_images/%2fetc%2fpasswd",
            "/hosted_images/%2Fetc/passwd",
            "/hosted_images/logo.png%00.txt",
            "/hosted_images/%00",
            "/hosted_images/C:%5cWindows%5cwin.ini",
            "/hosted_images/./logo.png",
            "/hosted_images/link-out.txt",
            "/hosted_images/dir-out/secret.txt",
            "/hosted_images/dir-out/",
            "/hosted_images/%252e%252e/secret.txt",
            "http://localhost/hosted_images/../secret.txt",
        };
        // The answer is the same for a file that exists outside and for one that does not, so it
        // reveals nothing about either. Two rows are less plain: %252e%252e decodes once to the
        // literal name %2e%2e, which is no file here, and ./logo.png is refused although it would
        // lead to a file inside.
        for (const QByteArray &target : hostile) {
            QTest::newRow(target.constData()) << get << target << 404 << text << QByteArray("Not Found");
        }
    }

    // The target matters only to the one redirect row, /hosted_images/sub.
    void hostedFiles() { checkRouteRow("/hosted_images/sub/"); }

    void hostedImagesUnavailable_data() {
        QTest::addColumn<int>("starts");
        QTest::newRow("first start") << 1;
        // The hosting service remembers the directory it failed to make.
        QTest::newRow("start after a failed one") << 2;
    }

    void hostedImagesUnavailable() {
        // The number of start() calls on one server; the last is the one whose log and answers are
        // checked.
        QFETCH(int, starts);
        _server.reset();
        // The application's data directory is a file: the hosted directory cannot be made.
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        // The real tree is moved aside, not deleted, because later tests still need its files.
        const QString aside = data + QStringLiteral(".aside");
        QVERIFY(QDir().rename(data, aside));
        // A plain file now has the name of the data directory, so creating a folder below it must
        // fail, even for a user to whom permissions do not apply.
        writeFile(data, "not a directory");
        _server = std::make_unique<ChronelServer>(firstPort, _clock);
        bool started = true;
        // Runs starts - 1 times: not at all for 1, one start and stop for 2.
        for (int i = 1; i < starts; ++i) {
            started = started && _server->start().ok();
            _server->stop();
        }
        // Begins after the earlier starts, so the warning has to be repeated by the last one and
        // cannot be left over from the first.
        LogCapture log;
        started = started && _server->start().ok();
        const RawReply reply = testing::request(port(), "GET", "/hosted_images/logo.png");
        // The tree is put back before any check on the result. A failed check returns at once, and
        // later tests would otherwise find no hosted files.
        QFile::remove(data);
        QVERIFY(QDir().rename(aside, data));

        QVERIFY(started);
        // The failed mount is a warning, not a failed start: the server runs on, without the
        // hosted route.
        QVERIFY(log.containsPrefix("⚠️ Serveur: Impossible de monter /hosted_images/: "));
        QVERIFY(!log.containsPrefix("📁 Serveur:"));
        QCOMPARE(reply.status, 404);
        // The wording of an unknown route, not the mount's own Not Found: the route is absent
        // altogether.
        QCOMPARE(reply.body, QByteArray("Route not found"));
    }

    void addressInUseMovesToNextPort() {
        QTcpServer taken;
        // No port is named, so the system picks a free one, and this socket keeps it busy until
        // the test ends.
        QVERIFY(taken.listen(QHostAddress::AnyIPv4));
        const int busy = taken.serverPort();
        LogCapture log;
        ChronelServer server(busy, _clock);
        // A fixed list in place of the machine's own interfaces, so that the address in
        // viewerUrl() is known in advance.
        server.setInterfaceEnumerator([] {
            return services::InterfaceEnumeration{
                .interfaces = {
                    {.name = QStringLiteral("eth0"), .addresses = {QHostAddress("192.168.1.20")}}}};
        });
        QVERIFY(server.start().ok());
        // Not compared with busy + 1, since that port may be taken as well and the search then
        // goes further. The log line below is certain because the first step is always to the next
        // number.
        QVERIFY(server.port() > busy);
        QVERIFY(log.contains(
            QStringLiteral("Port %1 occupé, essai du port %2").arg(busy).arg(busy + 1).toStdString()));
        QVERIFY(log.contains(
            QStringLiteral("Serveur démarré sur http://0.0.0.0:%1").arg(server.port()).toStdString()));
        QCOMPARE(server.viewerUrl(), QStringLiteral("http://192.168.1.20:%1/viewer").arg(server.port()));
        QCOMPARE(testing::request(static_cast<quint16>(server.port()), "GET", "/viewer").status, 200);
    }

    void portsEndAt65535_data() {
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("takeIt");
        // The only row with a valid port. The others are outside 1 to 65535 and have to be refused
        // without any port being taken first.
        QTest::newRow("last port taken") << 65535 << true;
        QTest::newRow("above the range") << 65536 << false;
        QTest::newRow("zero") << 0 << false;
        QTest::newRow("negative") << -1 << false;
    }

    void portsEndAt65535() {
        QFETCH(int, port);
        QFETCH(bool, takeIt);
        QTcpServer taken;
        // When another program holds the port, the test cannot set up its own condition, so it is
        // skipped and not failed.
        if (takeIt && !taken.listen(QHostAddress::AnyIPv4, static_cast<quint16>(port))) {
            QSKIP("port 65535 is in use on this machine");
        }
        LogCapture log;
        ChronelServer server(port, _clock);
        const ChronelServer::StartResult result = server.start();
        QVERIFY(!result.ok());
        QVERIFY(!result.error->isEmpty());
        QVERIFY(!server.isRunning());
        // A failed start leaves the requested number in place, even one that is out of range.
        QCOMPARE(server.port(), port);
        QVERIFY(!log.containsPrefix("Serveur démarré"));
        // The message about a busy port belongs only to the row where the port is valid but taken.
        if (takeIt) {
            QVERIFY(log.contains("Port 65535 occupé, plus aucun port à essayer"));
        }
    }

    void startTwiceKeepsTheListener() {
        const int bound = _server->port();
        LogCapture log;
        QVERIFY(_server->start().ok());
        // Compares the complete log, so a second start must write this one line and nothing else.
        // It still counts as a success, and the port stays the same.
        QCOMPARE(log.lines(), std::vector<std::string>{"Serveur déjà en cours d'exécution"});
        QCOMPARE(_server->port(), bound);
        QCOMPARE(testing::request(port(), "GET", "/viewer").status, 200);
    }

    // Holds one upgraded display and one connection that never sends anything, so stop() has to
    // close both kinds. The same server object must then start again and accept new clients.
    void stopClosesEverythingAndStartsAgain() {
        testing::DisplayClient display;
        QVERIFY(display.open(port()));
        QVERIFY(display.waitForMessages(1));
        QTcpSocket idle;
        idle.connectToHost(QStringLiteral("127.0.0.1"), port());
        QVERIFY(testing::waitFor([&] { return idle.state() == QAbstractSocket::ConnectedState; }));

        LogCapture log;
        _server->stop();
        QVERIFY(!_server->isRunning());
        QVERIFY(log.contains("Serveur arrêté"));
        QVERIFY(display.waitForDisconnect());
        QVERIFY(testing::waitFor([&] { return idle.state() == QAbstractSocket::UnconnectedState; }));
        // Status 0 means that no answer came: the listener is gone too, not just the open
        // connections.
        QCOMPARE(testing::request(port(), "GET", "/viewer").status, 0);
        QCOMPARE(_server->connectionCount(), std::size_t(0));

        // Stopping a stopped server is allowed and writes its line again, hence the count of two.
        _server->stop();
        QCOMPARE(log.count("Serveur arrêté"), 2);

        QVERIFY(_server->start().ok());
        QCOMPARE(testing::request(port(), "GET", "/viewer").status, 200);
        testing::DisplayClient again;
        QVERIFY(again.open(port()));
        QVERIFY(again.waitForMessages(1));
    }

    // Too large or unreadable: answered with the error, then closed.
    void oversizedRequestsAreCut_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        const QByteArray head = "GET /viewer HTTP/1.1\r\nHost: localhost\r\nX-Pad: ";
        // The default limit for a head lies between this row and the next: 60 KiB of padding
        // passes, 70 KiB does not.
        QTest::newRow("60 KiB head") << head + QByteArray(60 * 1024, 'a') + "\r\n\r\n" << 200;
        QTest::newRow("70 KiB head") << head + QByteArray(70 * 1024, 'a') + "\r\n\r\n" << 431;
        // The blank line that ends a head is missing, so the 431 has to come from the bytes
        // received so far, not from a finished request.
        QTest::newRow("10 MiB head") << head + QByteArray(10 * 1024 * 1024, 'a') << 431;
        QTest::newRow("not HTTP") << QByteArray("\x16\x03\x01\x02\x05 hello\r\n\r\n") << 400;
        // The announced length is that of the body sent, 100 x 1024 = 102400. The path would give
        // 405 to a POST, so the 413 shows that the size is judged first.
        QTest::newRow("100 KiB body")
            << QByteArray("POST /viewer HTTP/1.1\r\nHost: localhost\r\nContent-Length: 102400\r\n\r\n") +
                   QByteArray(100 * 1024, 'b')
            << 413;
    }

    void oversizedRequestsAreCut() {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), port());
        QVERIFY(socket.waitForConnected(5000));
        socket.write(request);
        QByteArray data;
        QVERIFY(testing::waitFor([&] {
            // The socket closes itself when the server disconnects, and Qt warns about reads from
            // a closed device.
            if (socket.isOpen()) {
                data += socket.readAll();
            }
            // Two ways to finish: an accepted request leaves the connection open, so the end of
            // the page stops the wait, while an error answer is followed by a disconnect.
            return data.contains("</html>") || socket.state() == QAbstractSocket::UnconnectedState;
        }));
        QVERIFY2(data.startsWith("HTTP/1.1 " + QByteArray::number(status)), data.left(40).constData());
        if (status != 200) {
            QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        }
        // The server still serves everyone else.
        QCOMPARE(testing::request(port(), "GET", "/viewer").status, 200);
    }

    void idleConnectionsAreClosed() {
        _server.reset();
        // Short enough to wait for, long enough for the clients below to connect and write.
        startServer({.idleTimeoutMs = 200});

        // Three kinds of idle client: one that sends nothing, one that stops before the blank line
        // of its head, and one whose request is answered and that asks for no more. All three must
        // be closed.
        QTcpSocket silent;
        silent.connectToHost(QStringLiteral("127.0.0.1"), port());
        QTcpSocket halfRequest;
        halfRequest.connectToHost(QStringLiteral("127.0.0.1"), port());
        QTcpSocket answered;
        answered.connectToHost(QStringLiteral("127.0.0.1"), port());
        testing::DisplayClient display;
        QVERIFY(display.open(port()));
        QVERIFY(testing::waitFor([&] {
            return silent.state() == QAbstractSocket::ConnectedState &&
                   halfRequest.state() == QAbstractSocket::ConnectedState &&
                   answered.state() == QAbstractSocket::ConnectedState;
        }));
        halfRequest.write("GET /viewer HTTP/1.1\r\nHost: localhost\r\n");
        answered.write("GET /api/status HTTP/1.1\r\nHost: localhost\r\n\r\n");

        QVERIFY(testing::waitFor([&] {
            return silent.state() == QAbstractSocket::UnconnectedState &&
                   halfRequest.state() == QAbstractSocket::UnconnectedState &&
                   answered.state() == QAbstractSocket::UnconnectedState;
        }));
        // The closed connection still got its full turn: the answer arrived before the timeout
        // ended it.
        QVERIFY(answered.readAll().startsWith("HTTP/1.1 200"));
        // The upgraded connection outlives several idle periods.
        QTest::qWait(600);
        QVERIFY(display.isConnected());
        // The count covers upgraded displays only, so the plain connections above never appear in
        // it.
        QCOMPARE(_server->connectionCount(), std::size_t(1));
    }

    void connectionCloseIsHonoured() {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), port());
        QVERIFY(socket.waitForConnected(5000));
        socket.write("GET /api/status HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n");
        QByteArray data;
        QVERIFY(testing::waitFor([&] {
            data += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        }));
        // Takes what arrived together with the disconnect, after the last read in the wait.
        data += socket.readAll();
        QVERIFY(data.startsWith("HTTP/1.1 200"));
        // The body is a JSON object, so a final brace shows that it was sent whole before the
        // connection closed.
        QVERIFY(data.endsWith("}"));
    }

    void upgradeElsewhereIsRefused() {
        QWebSocket socket;
        // Both spies are attached before open(), so no signal can be missed. QOverload picks the
        // signal, because error is also the name of a getter.
        QSignalSpy failed(&socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error));
        QSignalSpy connected(&socket, &QWebSocket::connected);
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/viewer").arg(port())));
        QVERIFY(testing::waitFor([&] { return !failed.isEmpty(); }));
        QVERIFY(connected.isEmpty());
        QCOMPARE(_server->connectionCount(), std::size_t(0));
    }

    // Clients that send requests and read the answers slowly or never, alone or pipelined: the
    // server holds at most one unsent answer for each, closes one that takes nothing for the idle
    // time, and serves the others all along.
    void unreadAnswersAreBounded_data() {
        QTest::addColumn<QByteArray>("target");
        // Bytes the client takes in each round; 0 means that it never reads.
        QTest::addColumn<int>("readPerRound");
        QTest::newRow("viewer, never read") << QByteArray("/viewer") << 0;
        QTest::newRow("status, never read") << QByteArray("/api/status") << 0;
        QTest::newRow("image, never read") << QByteArray("/hosted_images/big.png") << 0;
        QTest::newRow("viewer, slow reader") << QByteArray("/viewer") << 2048;
        QTest::newRow("image, slow reader") << QByteArray("/hosted_images/big.png") << 2048;
    }

    void unreadAnswersAreBounded() {
        QFETCH(QByteArray, target);
        QFETCH(int, readPerRound);
        _server.reset();
        startServer({.idleTimeoutMs = 400});
        const RawReply single = testing::request(port(), "GET", target);
        QCOMPARE(single.status, 200);
        // For big.png this allows 307308 + 1024 = 308332 bytes, while one burst asks for a hundred
        // such answers. A server that queued answers for the requests it had read would soon pass
        // this bound.
        const qint64 oneAnswer = single.body.size() + 1024; // the body and its head

        // A plain system socket, because QTcpSocket reads by itself whenever data arrives and
        // would hide the slow client. It does not block, so a full buffer cannot stall the test.
        const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        const int small = 4096; // so the system's buffers fill soon
        // Set before connect, since the receive window is agreed while the connection is set up.
        setsockopt(client, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(client, reinterpret_cast<const sockaddr *>(&address), sizeof address);
        const QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: localhost\r\n\r\n";
        const QByteArray burst = request.repeated(100);

        qint64 mostUnsent = 0;
        qint64 received = 0;
        bool closed = false;
        // Sixty rounds of 10 ms last longer than the idle limit of 400 ms, so a client that never
        // reads can reach that limit within the loop.
        for (int round = 0; round < 60 && !closed; ++round) {
            (void)::send(client, burst.constData(), static_cast<size_t>(burst.size()), MSG_NOSIGNAL);
            if (readPerRound > 0) {
                QByteArray buffer(readPerRound, Qt::Uninitialized);
                const ssize_t got = ::recv(client, buffer.data(), static_cast<size_t>(buffer.size()), 0);
                // recv gives 0 when the server has closed and -1 when nothing is waiting. Only the
                // first ends the loop; the second adds nothing to the total.
                closed = got == 0;
                received += std::max<ssize_t>(0, got);
            }
            // The condition never holds, so this is a pause of 10 ms.
            testing::waitFor([] { return false; }, 10);
            // Sampled after each pause, and the largest value is kept, so a short peak between two
            // rounds counts as well as the final state.
            mostUnsent = std::max(mostUnsent, _server->unsentHttpBytes());
            // Another client asks while this one is still stuck, which shows that the backlog of
            // one holds up nobody else.
            if (round == 30) {
                QCOMPARE(testing::request(port(), "GET", "/api/status").status, 200);
            }
        }
        QVERIFY2(mostUnsent <= oneAnswer, qPrintable(QString::number(mostUnsent)));
        if (readPerRound == 0) {
            // Nothing taken for the idle time: the connection goes.
            QVERIFY(testing::waitFor([&] { return _server->httpConnectionCount() == 0; }));
        } else {
            QVERIFY(received > 0);
        }
        ::close(client);
        QCOMPARE(testing::request(port(), "GET", "/api/status").status, 200);
    }

    // A hosted file cut short while its answer is on its way: the connection ends before the
    // length it announced, and everyone else is still served.
    void fileShortenedWhileSent() {
        const QString path = hostedDirectory() + QStringLiteral("/shrinking.png");
        writeFile(path, {});
        // Grows the empty file to its full length without writing 16 MiB from memory.
        QVERIFY(QFile(path).resize(16 * 1024 * 1024)); // more than the system's buffers take
        const int client = testing::connectFrom("127.0.0.1", port(), 4096);
        QVERIFY(client >= 0);
        const QByteArray request = "GET /hosted_images/shrinking.png HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        // A send that fails, for instance because the connection is not ready, is tried again
        // until the system takes the whole request.
        QVERIFY(testing::waitFor([&] {
            return ::send(client, request.constData(), request.size(), MSG_NOSIGNAL) == request.size();
        }));
        QByteArray received;
        // Empties the system's buffer into received without blocking. It returns true only when
        // the server has ended the connection; when nothing more is waiting, recv gives -1 and the
        // result is false.
        const auto readAvailable = [&] {
            char buffer[64 * 1024];
            ssize_t got = 0;
            while ((got = ::recv(client, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
                received.append(buffer, got);
            }
            return got == 0; // the server ended the connection
        };
        // The head must have arrived with the connection still open, so the answer is under way
        // when the file is cut.
        QVERIFY(testing::waitFor([&] { return !readAvailable() && received.contains("\r\n\r\n"); }));
        QVERIFY(received.contains("Content-Length: 16777216"));
        // The length is already announced and cannot be taken back. The file now ends at 102400
        // bytes, so the rest of the answer does not exist.
        QVERIFY(QFile(path).resize(100 * 1024));
        QVERIFY(testing::waitFor(readAvailable));
        ::close(client);
        // received includes the head, so a total below the announced 16777216 proves that the body
        // was cut short and not padded to its length.
        QVERIFY(received.size() < 16 * 1024 * 1024);
        QCOMPARE(testing::request(port(), "GET", "/hosted_images/logo.png").status, 200);
    }

    void connectionsAreCapped() {
        _server.reset();
        // Displays and plain HTTP connections have separate limits: the display below takes the
        // one display place and leaves both HTTP places free.
        startServer({.maxHttpConnections = 2, .maxDisplays = 1});
        LogCapture log;
        testing::DisplayClient first;
        QVERIFY(first.open(port()));
        QVERIFY(first.waitForMessages(1));
        // A display that said hello keeps its place.
        first.send(models::Json{{"type", "hello"}, {"data", {{"client_id", "premier"}}}});
        // Waits until the server has handled the hello. Without it the refusal below could be
        // tested before the display has earned its place.
        QVERIFY(testing::waitFor([&] { return testing::clientIdsOf(_server->displays()).size() == 1; }));

        // A complete handshake, so the limit is what refuses it. With any of these headers missing
        // the answer could be 426 instead.
        const RawReply refused =
            testing::request(port(), "GET", "/ws",
                             "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                             "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n");
        QCOMPARE(refused.status, 503);
        QVERIFY(log.contains("⚠️ Serveur: viewer refusé, 1 viewers déjà connectés"));

        // Three connections that send nothing: the oldest makes room for the newest.
        QTcpSocket idle[3];
        for (QTcpSocket &socket : idle) {
            socket.connectToHost(QStringLiteral("127.0.0.1"), port());
        }
        const auto count = [&](QAbstractSocket::SocketState state) {
            return std::count_if(std::begin(idle), std::end(idle),
                                 [&](const QTcpSocket &socket) { return socket.state() == state; });
        };
        // Both counts are needed: at the start no socket is connected yet, and only one closed
        // beside two open is the final state.
        QVERIFY(testing::waitFor([&] {
            return count(QAbstractSocket::UnconnectedState) == 1 &&
                   count(QAbstractSocket::ConnectedState) == 2;
        }));
        QCOMPARE(_server->httpConnectionCount(), std::size_t(2));
        // The sockets connect in order, so the first is the oldest. The test also checks which one
        // was dropped, not just that one was.
        QCOMPARE(idle[0].state(), QAbstractSocket::UnconnectedState);
        QVERIFY(log.containsPrefix(
            "⚠️ Serveur: 2 connexions ouvertes, la plus ancienne en attente (127.0.0.1) fermée"));

        // The display in place is still served.
        _server->notifyStateChange(models::RoomState::initial(1));
        // The first message came on connecting, so a second one shows that the display still
        // receives state changes after the refusal and the dropped connection.
        QVERIFY(first.waitForMessages(2));
    }
};

// Runs under QCoreApplication, so no display is needed. The moc file is included after it because
// a class with Q_OBJECT defined in a .cpp file needs its generated code in the same unit.
QTEST_GUILESS_MAIN(HttpRoutesTest)
#include "tst_http_routes.moc"
