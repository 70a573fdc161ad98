/*
 * Checks the parts of the automation code that turn values into other values: reading and writing
 * the JSON rules, filling templates, typing OSC arguments and building the state feed. The input
 * is either a JSON form or the room state made by keynote(), and the time is passed in as a
 * number, so results do not depend on a clock. Slots ending in _data supply the rows for the slot
 * of the same name.
 */
#include "models/automation/action_templates.h"
#include "models/automation/automation_rules.h"
#include "models/automation/osc_feed.h"

#include <QFile>
#include <QTest>

using namespace chronel::models;

namespace {

// The JSON forms of the cases, beside this file.
const Json &forms() {
    // Read once, on the first call, then shared by the cases. If the file cannot be opened the
    // result is an empty object, in which the cases do not find their keys.
    static const Json read = [] {
        QFile file(QStringLiteral(QT_TESTCASE_SOURCEDIR "/automation_forms.json"));
        return file.open(QIODevice::ReadOnly) ? parseJson(file.readAll().toStdString()) : Json::object();
    }();
    return read;
}

RoomState keynote() {
    // The second of two timers runs from time 0 with 125.5 s left, a half second that shows which
    // way seconds are rounded. Its title holds characters with a meaning in URLs and JSON, and its
    // speaker holds a line break followed by what looks like a header.
    RoomState state = RoomState::initial(0).copyWith({
        .timers = makeTimerList({Chronel::create({.id = "t1", .title = "Intro", .durationMs = 60'000}),
                                 Chronel::create({.id = "t2",
                                                  .title = "Keynote & \"Q/A\"?",
                                                  .speaker = "Léa\r\nX-Injected: 1",
                                                  .durationMs = 600'000})}),
        .transport = TransportState{.running = true, .startedAt = 0, .remainingMs = 125'500},
    });
    state.currentId = "t2";
    return state;
}

} // namespace

class AutomationRulesTest : public QObject {
    Q_OBJECT

private slots:
    // Every fault names its field; the form of the API's example reads.
    void faults_data() {
        QTest::addColumn<QString>("form");
        // An empty field marks a form that must be read without fault.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("error"); // a part of it

        for (const Json &row : forms().at("faults")) {
            QTest::newRow(row.at("row").get<std::string>().c_str())
                << QString::fromStdString(dumpCompact(row.at("form")))
                << QString::fromStdString(row.at("field").get<std::string>())
                << QString::fromStdString(row.at("error").get<std::string>());
        }
        const QString osc =
            QStringLiteral("{\"type\":\"osc\",\"host\":\"127.0.0.1\",\"port\":9000,\"address\":\"/cue\"}");
        // Nine copies of one action exceed the limit of 8 that the error has to mention.
        QTest::newRow("too many actions")
            << QStringLiteral("{\"rules\":[{\"when\":\"zero\",\"actions\":[%1]}]}")
                   .arg(QStringList(9, osc).join(QLatin1Char(',')))
            << "rules[0].actions"
            << "8";
    }
    void faults() {
        QFETCH(QString, form);
        QFETCH(QString, field);
        QFETCH(QString, error);
        const AutomationsRead read = readAutomations(parseJson(form.toStdString()));
        QCOMPARE(QString::fromStdString(read.field), field);
        // Only a part of the error is compared; an empty part matches whatever was reported.
        QVERIFY2(QString::fromStdString(read.error).contains(error), read.error.c_str());
        // A result is present exactly when no fault is expected, so a faulty form must not yield
        // half-read automations.
        QCOMPARE(read.automations.has_value(), field.isEmpty());
    }

    // What is written reads back as it was, with the defaults filled in.
    void roundTrip() {
        const AutomationsRead first = readAutomations(forms().at("round_trip"));
        QVERIFY(first.automations);
        const Json written = automationsToJson(*first.automations);
        // The empty fallback makes the check fail if the method was not written out.
        QCOMPARE(written["rules"][0]["actions"][1].value("method", std::string()), std::string("POST"));
        const AutomationsRead again = readAutomations(written);
        QVERIFY(again.automations);
        // Compared with the first written form, not with the source file, which may leave defaults
        // out: writing must be stable from the first pass on.
        QCOMPARE(dumpCompact(automationsToJson(*again.automations)), dumpCompact(written));
    }

    void templates_data() {
        QTest::addColumn<QString>("text");
        // The enum travels as an int and is cast back in templates().
        QTest::addColumn<int>("escape");
        QTest::addColumn<QString>("filled");
        const int none = int(TemplateEscape::none);
        // 125'500 ms gives 125 whole seconds and 02:05, so the half second is dropped, not rounded
        // up.
        QTest::newRow("values")
            << "{title} / {speaker} / {remaining_s} / {remaining} / {position}/{count} {event}" << none
            << "Keynote & \"Q/A\"? / Léa\r\nX-Injected: 1 / 125 / 02:05 / 2/2 danger";
        // The outer brace is followed by a quote, not a known name, so it is copied as it stands.
        QTest::newRow("JSON braces stay") << "{\"title\": \"{title}\", \"n\": {position}}" << none
                                          << "{\"title\": \"Keynote & \"Q/A\"?\", \"n\": 2}";
        // Names are case-sensitive, and an empty or unclosed pair of braces is plain text.
        QTest::newRow("unknown and broken names stay")
            << "{titre} {Title} {} {title" << none << "{titre} {Title} {} {title";
        // A slash in the title becomes %2F, so it cannot add a path segment; é is encoded as its
        // two UTF-8 bytes.
        QTest::newRow("URL part") << "/cue/{title}?s={speaker}" << int(TemplateEscape::url)
                                  << "/cue/Keynote%20%26%20%22Q%2FA%22%3F?s=L%C3%A9a%0D%0AX-Injected%3A%201";
        // CR and LF each become a space, which explains the two spaces and keeps the value from
        // starting another header.
        QTest::newRow("header value on one line")
            << "x {speaker}" << int(TemplateEscape::oneLine) << "x Léa  X-Injected: 1";
    }
    void templates() {
        QFETCH(QString, text);
        QFETCH(int, escape);
        QFETCH(QString, filled);
        const TemplateValues values = templateValues(keynote(), 0, AutomationTrigger::danger);
        QCOMPARE(QString::fromStdString(fillTemplates(text.toStdString(), values, TemplateEscape(escape))),
                 filled);
    }

    // Show data never reaches the scheme, host or port.
    void urlHostStaysTheRules() {
        RoomState state = keynote();
        const TemplateValues values = templateValues(state, 0, AutomationTrigger::zero);
        QCOMPARE(fillUrl("http://10.0.0.5:8080/t/{title}", values),
                 std::string("http://10.0.0.5:8080/t/Keynote%20%26%20%22Q%2FA%22%3F"));
        // Without a path the question mark ends the host, so the title is already in the query.
        QCOMPARE(fillUrl("http://10.0.0.5?{title}", values),
                 std::string("http://10.0.0.5?Keynote%20%26%20%22Q%2FA%22%3F"));
    }

    void oscArguments() {
        const TemplateValues values = templateValues(keynote(), 0, AutomationTrigger::zero);
        // A placeholder standing alone keeps its number type; with text around it, as in the third
        // case, the whole argument becomes a string.
        QCOMPARE(fillOscArgument(std::string("{remaining_s}"), values), OscValue(std::int64_t{125}));
        QCOMPARE(fillOscArgument(std::string("{title}"), values),
                 OscValue(std::string("Keynote & \"Q/A\"?")));
        QCOMPARE(fillOscArgument(std::string("{remaining_s} s"), values), OscValue(std::string("125 s")));
        QCOMPARE(fillOscArgument(2.5, values), OscValue(2.5));
    }

    void feed() {
        // One second after the start 124.5 s are left, hence 124 and 02:04 below.
        const std::vector<FeedMessage> messages = oscFeedMessages(keynote(), 1'000);
        const auto value = [&](const std::string &name) {
            for (const FeedMessage &message : messages) {
                if (message.address == "/chronel/state/" + name) {
                    return message.value;
                }
            }
            // A stand-by value lets an address that was not sent fail the comparison instead of
            // the lookup.
            return OscValue(std::string("missing"));
        };
        QCOMPARE(value("remaining"), OscValue(std::int64_t{124}));
        QCOMPARE(value("remaining_text"), OscValue(std::string("02:04")));
        QCOMPARE(value("phase"), OscValue(std::string("normal")));
        QCOMPARE(value("position"), OscValue(std::int64_t{2}));
        QCOMPARE(value("running"), OscValue(std::int64_t{1}));
        QCOMPARE(value("phase"), OscValue(std::string("normal")));
        // 124.5 s and 124.1 s both give 124, so the two lists are equal.
        QCOMPARE(oscFeedMessages(keynote(), 1'000), oscFeedMessages(keynote(), 1'400)); // moves once a second
        // Reads by index, so the order of the feed matters here; at(9) needs ten messages, and
        // std::get needs that one to hold a string.
        QCOMPARE(std::get<std::string>(oscFeedMessages(RoomState::initial(0), 0).at(9).value),
                 std::string("none"));
    }
};

// No application object is created: nothing here needs an event loop.
QTEST_APPLESS_MAIN(AutomationRulesTest)
#include "tst_automation_rules.moc"
