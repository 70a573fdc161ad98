/*
 * Feeds parseRemoteCommand a command name and JSON arguments and checks the variant it returns.
 * Accepted input yields a record, which is flattened to one line of text and compared with the
 * line in the data row. Refused input yields an error, whose field must name the argument at fault
 * and whose message must start with that field. Several limits have a row on either side, such as
 * 500 characters accepted and 501 refused, so moving one means changing both tables.
 */
#include "models/remote/remote_command.h"
#include "models/commands/command_table.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <string>
#include <variant>

using chronel::models::Json;
using chronel::models::RemoteCommand;
using chronel::models::RemoteCommandError;
using chronel::models::RemoteCommandKind;

// Lets QTest carry Json in a data column and QFETCH take it out again. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(chronel::models::Json)

namespace {

// The parsed record in one line, so a table row can say what it expects.
std::string describe(const RemoteCommand &command) {
    // Each part after the name is added only when it is set, so a field that the parser fills in
    // by mistake shows up in the text and fails the row.
    std::string text(chronel::models::commandName(command.kind));
    if (command.timerId) {
        text += " id=" + *command.timerId;
    }
    if (command.index) {
        text += " index=" + std::to_string(*command.index);
    }
    // Zero stands for no amount; it cannot hide a parsed one, since the smallest accepted is 1 ms.
    if (command.ms != 0) {
        text += " ms=" + std::to_string(command.ms);
    }
    // The colour is shown only with a text, so a flash without one is expected as the bare name.
    if (!command.text.empty()) {
        text += " text=" + command.text +
                " color=" + std::string(chronel::models::messageColorName(command.color));
    }
    if (command.value) {
        text += *command.value ? " value=true" : " value=false";
    }
    return text;
}

// Rows whose input JSON text cannot express, such as NaN or broken UTF-8, build the Json value
// directly instead.
Json json(const char *text) {
    return Json::parse(text);
}

} // namespace

class RemoteCommandTest : public QObject {
    Q_OBJECT

private slots:
    void accepted_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<Json>("arguments");
        QTest::addColumn<QByteArray>("expected");

        for (const char *name : {"start", "pause", "toggle", "reset", "next", "previous", "hidemessage"}) {
            QTest::addRow("%s, null", name) << QByteArray(name) << Json() << QByteArray(name);
            QTest::addRow("%s, {}", name) << QByteArray(name) << json("{}") << QByteArray(name);
        }
        QTest::newRow("select by id")
            << QByteArray("select") << json(R"({"id": "a-1"})") << QByteArray("select id=a-1");
        QTest::newRow("select by index")
            << QByteArray("select") << json(R"({"index": 2})") << QByteArray("select index=2");
        // A number written as a float is accepted when it is whole; 1.5 is in the refused table.
        QTest::newRow("select, index as 2.0")
            << QByteArray("select") << json(R"({"index": 2.0})") << QByteArray("select index=2");
        // A null id counts as absent, so this is not the clash of id and index that the refused
        // table holds.
        QTest::newRow("select, null id with index")
            << QByteArray("select") << json(R"({"id": null, "index": 1})") << QByteArray("select index=1");
        QTest::newRow("addtime") << QByteArray("addtime") << json(R"({"ms": 60000})")
                                 << QByteArray("addtime ms=60000");
        // 24 x 60 x 60 x 1000 = 86 400 000 ms, the largest amount accepted; one more is refused.
        QTest::newRow("addtime, 24 h")
            << QByteArray("addtime") << json(R"({"ms": 86400000})") << QByteArray("addtime ms=86400000");
        QTest::newRow("subtracttime, 1 ms")
            << QByteArray("subtracttime") << json(R"({"ms": 1})") << QByteArray("subtracttime ms=1");
        QTest::newRow("message, default colour") << QByteArray("message") << json(R"({"text": "Fin"})")
                                                 << QByteArray("message text=Fin color=green");
        QTest::newRow("message, red") << QByteArray("message") << json(R"({"text": "Fin", "color": "red"})")
                                      << QByteArray("message text=Fin color=red");
        // In the raw literal \n is a JSON escape, which the parser turns into the line break that
        // the ordinary literal below contains directly.
        QTest::newRow("message, accents and line break")
            << QByteArray("message") << json(R"({"text": "Plus que\n5 minutes — déjà", "color": "orange"})")
            << QByteArray("message text=Plus que\n5 minutes — déjà color=orange");
        QTest::newRow("message, 500 characters")
            << QByteArray("message") << Json{{"text", std::string(500, 'a')}}
            << QByteArray("message text=") + QByteArray(500, 'a') + " color=green";
        // An é takes two bytes in UTF-8, so this text has 1000 bytes and still passes: the limit
        // counts characters.
        QTest::newRow("message, 500 accented characters")
            << QByteArray("message")
            << Json{{"text",
                     [] {
                         std::string text;
                         for (int i = 0; i < 500; ++i) {
                             text += "é";
                         }
                         return text;
                     }()}}
            << QByteArray("message text=") + QByteArray("é").repeated(500) + " color=green";
        QTest::newRow("flash, message as shown") << QByteArray("flash") << Json() << QByteArray("flash");
        QTest::newRow("flash with text") << QByteArray("flash") << json(R"({"text": "Stop", "color": "red"})")
                                         << QByteArray("flash text=Stop color=red");
        QTest::newRow("preset 9") << QByteArray("preset") << json(R"({"index": 9})")
                                  << QByteArray("preset index=9");
        // Both switches read 1 and 0 as true and false. The text toggle and a missing value both
        // leave the value empty, so the expected line is the bare name.
        for (const char *name : {"blackout", "autoadvance"}) {
            const QByteArray n(name);
            QTest::addRow("%s true", name) << n << json(R"({"value": true})") << n + " value=true";
            QTest::addRow("%s false", name) << n << json(R"({"value": false})") << n + " value=false";
            QTest::addRow("%s 1", name) << n << json(R"({"value": 1})") << n + " value=true";
            QTest::addRow("%s 0", name) << n << json(R"({"value": 0})") << n + " value=false";
            QTest::addRow("%s toggle", name) << n << json(R"({"value": "toggle"})") << n;
            QTest::addRow("%s without value", name) << n << Json() << n;
        }
    }

    void accepted() {
        QFETCH(QByteArray, name);
        QFETCH(Json, arguments);
        QFETCH(QByteArray, expected);
        const auto result = chronel::models::parseRemoteCommand(name.toStdString(), arguments);
        // Reports the parser's own sentence and leaves the test; without this, std::get below
        // would throw on an error result.
        if (const auto *error = std::get_if<RemoteCommandError>(&result)) {
            QFAIL(error->message.c_str());
        }
        QCOMPARE(QByteArray::fromStdString(describe(std::get<RemoteCommand>(result))), expected);
    }

    void refused_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<Json>("arguments");
        // The argument blamed for the refusal, or command or arguments when the name or the
        // arguments as a whole are at fault.
        QTest::addColumn<QByteArray>("field");

        QTest::newRow("unknown command") << QByteArray("launch") << Json() << QByteArray("command");
        QTest::newRow("name in capitals") << QByteArray("Start") << Json() << QByteArray("command");
        QTest::newRow("empty name") << QByteArray() << Json() << QByteArray("command");
        QTest::newRow("name not UTF-8") << QByteArray("st\xff\xfe") << Json() << QByteArray("command");
        QTest::newRow("arguments an array") << QByteArray("next") << json("[1]") << QByteArray("arguments");
        QTest::newRow("arguments a text")
            << QByteArray("addtime") << json(R"("60000")") << QByteArray("arguments");
        QTest::newRow("argument to start") << QByteArray("start") << json(R"({"ms": 1})") << QByteArray("ms");
        QTest::newRow("misspelt argument")
            << QByteArray("addtime") << json(R"({"msec": 60000})") << QByteArray("msec");
        // A key that is empty or not valid UTF-8 cannot be quoted in the error, so arguments is
        // blamed in its place.
        QTest::newRow("empty key") << QByteArray("next") << Json{{"", 1}} << QByteArray("arguments");
        QTest::newRow("unknown key not UTF-8")
            << QByteArray("next") << Json{{"k\xff", 1}} << QByteArray("arguments");
        // With neither id nor index the error names id; with both, as in the row for select with
        // both, it names index.
        QTest::newRow("select without target") << QByteArray("select") << json("{}") << QByteArray("id");
        QTest::newRow("preset 10") << QByteArray("preset") << json(R"({"index": 10})") << QByteArray("index");
        QTest::newRow("preset without index") << QByteArray("preset") << json("{}") << QByteArray("index");
        QTest::newRow("select with both")
            << QByteArray("select") << json(R"({"id": "a", "index": 1})") << QByteArray("index");
        QTest::newRow("select, empty id")
            << QByteArray("select") << json(R"({"id": ""})") << QByteArray("id");
        QTest::newRow("select, id a number")
            << QByteArray("select") << json(R"({"id": 3})") << QByteArray("id");
        QTest::newRow("select, id too long")
            << QByteArray("select") << Json{{"id", std::string(257, 'a')}} << QByteArray("id");
        QTest::newRow("select, id not UTF-8")
            << QByteArray("select") << Json{{"id", "a\xc3"}} << QByteArray("id");
        QTest::newRow("select, index 0")
            << QByteArray("select") << json(R"({"index": 0})") << QByteArray("index");
        QTest::newRow("select, index -1")
            << QByteArray("select") << json(R"({"index": -1})") << QByteArray("index");
        QTest::newRow("select, index 1.5")
            << QByteArray("select") << json(R"({"index": 1.5})") << QByteArray("index");
        QTest::newRow("select, index as text")
            << QByteArray("select") << json(R"({"index": "1"})") << QByteArray("index");
        // 2^64 - 1 fits an unsigned 64-bit integer but not a signed one, where a plain cast would
        // give -1.
        QTest::newRow("select, huge index")
            << QByteArray("select") << json(R"({"index": 18446744073709551615})") << QByteArray("index");
        QTest::newRow("addtime without ms") << QByteArray("addtime") << Json() << QByteArray("ms");
        QTest::newRow("addtime, 0") << QByteArray("addtime") << json(R"({"ms": 0})") << QByteArray("ms");
        QTest::newRow("addtime, negative")
            << QByteArray("addtime") << json(R"({"ms": -1000})") << QByteArray("ms");
        QTest::newRow("addtime, over 24 h")
            << QByteArray("addtime") << json(R"({"ms": 86400001})") << QByteArray("ms");
        QTest::newRow("addtime, past 64 bits")
            << QByteArray("addtime") << json(R"({"ms": 99999999999999999999})") << QByteArray("ms");
        // Converting a double this large to an integer is undefined in C++, so the range has to be
        // checked before the conversion.
        QTest::newRow("addtime, 1e300")
            << QByteArray("addtime") << json(R"({"ms": 1e300})") << QByteArray("ms");
        // Comparisons with NaN are false, so a check written as below the minimum or above the
        // maximum would not catch it.
        QTest::newRow("addtime, NaN")
            << QByteArray("addtime") << Json{{"ms", std::nan("")}} << QByteArray("ms");
        QTest::newRow("addtime, infinity")
            << QByteArray("addtime") << Json{{"ms", std::numeric_limits<double>::infinity()}}
            << QByteArray("ms");
        QTest::newRow("subtracttime, fraction")
            << QByteArray("subtracttime") << json(R"({"ms": 0.5})") << QByteArray("ms");
        QTest::newRow("subtracttime, text")
            << QByteArray("subtracttime") << json(R"({"ms": "60000"})") << QByteArray("ms");
        // A JSON boolean is not a number, although C++ would convert true to 1.
        QTest::newRow("subtracttime, true")
            << QByteArray("subtracttime") << json(R"({"ms": true})") << QByteArray("ms");
        QTest::newRow("message without text")
            << QByteArray("message") << json(R"({"color": "red"})") << QByteArray("text");
        QTest::newRow("message, empty text")
            << QByteArray("message") << json(R"({"text": ""})") << QByteArray("text");
        QTest::newRow("message, text a number")
            << QByteArray("message") << json(R"({"text": 5})") << QByteArray("text");
        QTest::newRow("message, 501 characters")
            << QByteArray("message") << Json{{"text", std::string(501, 'a')}} << QByteArray("text");
        // The byte e9 is é in Latin-1; in UTF-8 it opens a three-byte sequence, which is cut short
        // here.
        QTest::newRow("message, text not UTF-8")
            << QByteArray("message") << Json{{"text", "caf\xe9"}} << QByteArray("text");
        // These two bytes spell a slash, which UTF-8 must encode in one byte; decoders have to
        // refuse the longer form.
        QTest::newRow("message, overlong encoding")
            << QByteArray("message") << Json{{"text", "\xc0\xaf"}} << QByteArray("text");
        QTest::newRow("message, unknown colour")
            << QByteArray("message") << json(R"({"text": "a", "color": "blue"})") << QByteArray("color");
        QTest::newRow("message, colour in capitals")
            << QByteArray("message") << json(R"({"text": "a", "color": "RED"})") << QByteArray("color");
        QTest::newRow("message, colour a number")
            << QByteArray("message") << json(R"({"text": "a", "color": 1})") << QByteArray("color");
        // A colour needs a text to apply to, so it is the colour that is blamed, while flash with
        // no arguments at all is accepted.
        QTest::newRow("flash, colour alone")
            << QByteArray("flash") << json(R"({"color": "red"})") << QByteArray("color");
        QTest::newRow("flash, empty text")
            << QByteArray("flash") << json(R"({"text": ""})") << QByteArray("text");
        QTest::newRow("blackout, text")
            << QByteArray("blackout") << json(R"({"value": "on"})") << QByteArray("value");
        // A number other than 0 or 1 is not taken as true, as it would be in C++.
        QTest::newRow("blackout, 2") << QByteArray("blackout") << json(R"({"value": 2})")
                                     << QByteArray("value");
        QTest::newRow("autoadvance, object")
            << QByteArray("autoadvance") << json(R"({"value": {}})") << QByteArray("value");
    }

    void refused() {
        QFETCH(QByteArray, name);
        QFETCH(Json, arguments);
        QFETCH(QByteArray, field);
        const auto result =
            chronel::models::parseRemoteCommand(std::string_view(name.constData(), name.size()), arguments);
        // get_if gives null when the command was accepted, so the check below has to come before
        // error is dereferenced.
        const auto *error = std::get_if<RemoteCommandError>(&result);
        QVERIFY(error != nullptr);
        QCOMPARE(QByteArray::fromStdString(error->field), field);
        // The sentence starts with the field, for the API client that reads it.
        QVERIFY2(error->message.starts_with(error->field + ": "), error->message.c_str());
        // Nothing that was refused is echoed back when it is not clean text.
        QVERIFY(!QByteArray::fromStdString(error->message).contains('\xff'));
    }

    void errorsReadForClients() {
        // The exact wording is fixed here; the tables check only the field and the start of the
        // message. The bounds in it match the addtime rows.
        const auto ms = chronel::models::parseRemoteCommand("addtime", json(R"({"ms": -5})"));
        QCOMPARE(std::get<RemoteCommandError>(ms).message,
                 std::string("ms: expected an integer between 1 and 86400000"));
        const auto name = chronel::models::parseRemoteCommand("launch", Json());
        // The sentence lists the command names in order, so adding, renaming or moving a command
        // means changing this text as well.
        QCOMPARE(
            std::get<RemoteCommandError>(name).message,
            std::string("command: unknown command; expected one of start, pause, toggle, reset, next, "
                        "previous, select, addtime, subtracttime, message, hidemessage, flash, blackout, "
                        "autoadvance, go, preset"));
    }
};

// Runs without an application object, which is enough as nothing here needs an event loop.
QTEST_APPLESS_MAIN(RemoteCommandTest)
#include "tst_remote_command.moc"
