/*
 * Checks the published API description against a running server, in both directions and by
 * example. One test walks the server's route table and the description's paths and reports
 * whatever is in only one of them. The other turns each named response example into a table row,
 * joined with the request example of the same name, sends it and compares the answer. The rows
 * come from a description that is fetched before the first of them runs, which takes a server
 * start of its own.
 */
#include "api_show.h"

#include <QCoreApplication>
#include <QTest>

using namespace chronel;
using chronel::models::Json;
using chronel::providers::Container;
using chronel::testing::RawReply;

namespace {

constexpr int firstPort = 23800;

// Whether every member of want is in have with the same value (arrays element by element).
bool holds(const Json &have, const Json &want) {
    // The wanted value decides what is compared: members that only the other side has are ignored,
    // so {"id": "A"} is held by {"id": "A", "title": "X"}. Arrays must have the same length, so
    // [1] is not held by [1, 2], though objects inside them are again compared loosely.
    if (want.is_object()) {
        if (!have.is_object()) {
            return false;
        }
        for (const auto &[key, value] : want.items()) {
            // contains() must come first: operator[] on a const Json needs the key to exist.
            if (!have.contains(key) || !holds(have[key], value)) {
                return false;
            }
        }
        return true;
    }
    if (want.is_array()) {
        if (!have.is_array() || have.size() != want.size()) {
            return false;
        }
        for (std::size_t i = 0; i < want.size(); ++i) {
            if (!holds(have[i], want[i])) {
                return false;
            }
        }
        return true;
    }
    return have == want;
}

// The description's name for a route of the table.
QString documentedPath(const services::Route &route) {
    // A prefix route covers many paths, which the description writes as one with a placeholder.
    // Under /hosted_images that is {file}; any other prefix route is taken to end in a command, so
    // a new kind of prefix route needs a case here.
    if (!route.prefix) {
        return route.path;
    }
    return route.path + (route.path.startsWith(QStringLiteral("/hosted_images"))
                             ? QStringLiteral("{file}")
                             : QStringLiteral("{command}"));
}

} // namespace

// The API's description served at /api/v1/openapi.json: every route of the server is in it, and
// each documented example request gets the documented answer of the same name.
class ApiDescriptionTest : public QObject {
    Q_OBJECT

private:
    // Declared before _show, so that it is destroyed after the container built on it.
    models::ManualClock _clock;
    testing::ApiShow _show;

    RawReply call(const QByteArray &method, const QByteArray &target, const QByteArray &contentType,
                  const QByteArray &body, bool withToken = true) {
        const QByteArray type =
            contentType.isEmpty() ? QByteArray() : "Content-Type: " + contentType + "\r\n";
        return _show.send(method, target, (withToken ? _show.bearer() : QByteArray()) + type, body);
    }

    Json description() {
        // Asked for without the token. Any status but 200 gives a null value and a body that is
        // not JSON a discarded one; neither is an object, so the callers' is_object() check
        // catches both.
        const RawReply reply = call("GET", "/api/v1/openapi.json", {}, {}, false);
        if (reply.status != 200) {
            return {};
        }
        return Json::parse(reply.body.toStdString(), nullptr, false);
    }

private slots:
    // Qt builds the application data path from these two names and start() empties that folder, so
    // they must be set before the first start.
    void initTestCase() {
        QCoreApplication::setOrganizationName(QStringLiteral("Chronel"));
        QCoreApplication::setApplicationName(QStringLiteral("Chronel"));
    }

    // A, B, C of 10 s, 20 s and 30 s with A current, as the description's examples say.
    void init() { QVERIFY(_show.start(_clock, firstPort)); }
    void cleanup() { _show.stop(); }

    void everyRouteIsDocumented() {
        const Json document = description();
        QVERIFY(document.is_object());
        QCOMPARE(document["openapi"].get<std::string>().substr(0, 2), std::string("3."));
        const Json &paths = document["paths"];
        // Gathered rather than failing at the first, so that one run names every undocumented
        // route.
        QStringList missing;
        for (const services::Route &route : _show.server->routes().routes()) {
            const std::string path = documentedPath(route).toStdString();
            for (const QByteArray &method : route.namedMethods()) {
                // HEAD answers as GET does, without the body.
                if (method == "HEAD") {
                    continue;
                }
                const std::string operation = method.toLower().toStdString();
                if (!paths.contains(path) || !paths[path].contains(operation)) {
                    missing << QString::fromStdString(operation + " " + path);
                }
            }
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
        // And nothing is documented that the server does not have.
        QStringList extra;
        for (const auto &[path, operations] : paths.items()) {
            // The route table is searched with a real path, so each placeholder gets a plausible
            // value: a path ending in {id} is looked up ending in A. A placeholder with a new name
            // needs its own replacement here.
            const QString concrete = QString::fromStdString(path)
                                         .replace(QStringLiteral("{id}"), QStringLiteral("A"))
                                         .replace(QStringLiteral("{command}"), QStringLiteral("start"))
                                         .replace(QStringLiteral("{file}"), QStringLiteral("logo.png"));
            // Each key under a path is taken for an HTTP method, so a member shared by a path's
            // operations, such as parameters, would be looked up as a method too.
            for (const auto &[operation, details] : operations.items()) {
                if (_show.server->routes().find(concrete, QByteArray::fromStdString(operation).toUpper()) ==
                    nullptr) {
                    extra << QString::fromStdString(operation + " " + path);
                }
            }
        }
        QVERIFY2(extra.isEmpty(), qPrintable(extra.join(QStringLiteral(", "))));
    }

    void examplesGetTheirAnswers_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        // Qt calls this function before init() runs for the first row, so the server is started by
        // hand to read the description, then stopped so that init() can start one on the same
        // port.
        init();
        const Json document = description();
        cleanup();
        QVERIFY(document.is_object());
        for (const auto &[path, operations] : document["paths"].items()) {
            for (const auto &[operation, details] : operations.items()) {
                // Each named answer, with the request example of the same name when there is one.
                for (const auto &[code, response] : details["responses"].items()) {
                    if (!response.contains("content")) {
                        continue;
                    }
                    for (const auto &[type, content] : response["content"].items()) {
                        if (!content.contains("examples")) {
                            continue;
                        }
                        for (const auto &[name, example] : content["examples"].items()) {
                            QString target = QString::fromStdString(path);
                            QByteArray contentType;
                            QByteArray body;
                            // Kept in a local because items() only refers to the object it walks.
                            // The empty defaults let an operation without a request body go
                            // through with no content type and no body.
                            const Json requestTypes =
                                details.value("requestBody", Json::object()).value("content", Json::object());
                            for (const auto &[requestType, request] : requestTypes.items()) {
                                const Json requests = request.value("examples", Json::object());
                                if (!requests.contains(name)) {
                                    continue;
                                }
                                const Json &sent = requests[name];
                                contentType = QByteArray::fromStdString(requestType);
                                // A string example is sent as it stands, without JSON quotes; any
                                // other value is sent as compact JSON.
                                body = sent["value"].is_string()
                                           ? QByteArray::fromStdString(sent["value"].get<std::string>())
                                           : QByteArray::fromStdString(models::dumpCompact(sent["value"]));
                                // These values go in before the parameters' own examples and so
                                // win over them: once an x-path id of Z has replaced {id}, the
                                // parameter's example finds no {id} left to replace.
                                const Json pathValues = sent.value("x-path", Json::object());
                                for (const auto &[key, value] : pathValues.items()) {
                                    target.replace(QString::fromStdString("{" + key + "}"),
                                                   QString::fromStdString(value.get<std::string>()));
                                }
                            }
                            const Json parameters = details.value("parameters", Json::array());
                            for (const Json &parameter : parameters) {
                                if (parameter["in"] == "path" && parameter.contains("example")) {
                                    target.replace(
                                        QString::fromStdString("{" + parameter["name"].get<std::string>() +
                                                               "}"),
                                        QString::fromStdString(parameter["example"].get<std::string>()));
                                }
                            }
                            QTest::addRow("%s %s: %s", operation.c_str(), path.c_str(), name.c_str())
                                << QByteArray::fromStdString(operation).toUpper() << target.toUtf8()
                                << contentType << body << std::stoi(code)
                                << QByteArray::fromStdString(models::dumpCompact(example["value"]));
                        }
                    }
                }
            }
        }
    }

    // init() gives each row a fresh server, so an example that edits or deletes timers cannot
    // upset the next one. The token goes with every request.
    void examplesGetTheirAnswers() {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        const RawReply reply = call(method, target, contentType, body);
        QCOMPARE(reply.status, status);
        const Json got = Json::parse(reply.body.toStdString(), nullptr, false);
        // The documented example is the wanted side, so the server may answer with more members
        // than the example shows, but not with fewer. The body is read as JSON whatever content
        // type the example is listed under.
        QVERIFY2(holds(got, Json::parse(answer.toStdString())), reply.body.constData());
    }
};

QTEST_GUILESS_MAIN(ApiDescriptionTest)
#include "tst_api_description.moc"
