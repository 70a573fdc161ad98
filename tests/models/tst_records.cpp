/*
 * Checks how the room's records are built, copied and turned to and from JSON. A table test pairs
 * a _data slot, which lays out the rows, with a slot of the same name that Qt Test runs once per
 * row. The reading tests parse a text, build the record and compare its compact JSON with the
 * expected text, so key order and number form count as much as the values. The other tests build
 * records in code and look at the result. The slots share no state, so their order does not
 * matter.
 */
#include "models/chronel.h"
#include "models/room_state.h"
#include "models/uuid.h"

#include <QTest>

#include <regex>

using namespace chronel::models;

// Lets a std::string be the type of a test data column, so that addColumn and QFETCH can carry it
// as a metatype. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::string)

namespace {

// Gives no thresholds, so create() works them out: 90'000 ms yields the 18000 and 4500 that
// fullStateJson expects.
Chronel sampleTimer(std::string id, std::int64_t durationMs) {
    return Chronel::create(
        {.id = std::move(id), .title = "Keynote", .speaker = "Ana", .durationMs = durationMs});
}

} // namespace

class RecordsTest : public QObject {
    Q_OBJECT

private slots:
    // The defaults are a fifth of the duration for yellow and a twentieth for red, rounded to the
    // nearest whole millisecond. For 600'000 that is 120'000 and 30'000.
    void defaultThresholds_data() {
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<qint64>("yellow");
        QTest::addColumn<qint64>("red");
        QTest::newRow("10 min") << qint64(600'000) << qint64(120'000) << qint64(30'000);
        QTest::newRow("odd") << qint64(12'345) << qint64(2'469) << qint64(617);
        // 50 / 20 is 2.5, and a half goes away from zero, to 3; cutting off the fraction would
        // give 2.
        QTest::newRow("half rounds up") << qint64(50) << qint64(10) << qint64(3);
        QTest::newRow("small") << qint64(10) << qint64(2) << qint64(1);
        QTest::newRow("zero") << qint64(0) << qint64(0) << qint64(0);
        // Mirrors the row for 50: -2.5 becomes -3. Adding a half and rounding down would give -2.
        QTest::newRow("negative half away from zero") << qint64(-50) << qint64(-10) << qint64(-3);
        // INT64_MAX / 5 is 1844674407370955161.4 and INT64_MAX / 20 is 461168601842738790.35. A
        // formula that multiplies first would overflow, and one that goes through a 64-bit double
        // would lose the last digits.
        QTest::newRow("largest") << qint64(INT64_MAX) << qint64(1844674407370955161)
                                 << qint64(461168601842738790);
    }
    void defaultThresholds() {
        QFETCH(qint64, duration);
        QFETCH(qint64, yellow);
        QFETCH(qint64, red);
        const Chronel timer = Chronel::create({.title = "T", .durationMs = duration});
        QCOMPARE(timer.warnYellowMs, yellow);
        QCOMPARE(timer.warnRedMs, red);
    }

    // Rows for reading a timer: a text, whether it may be read, and what writing the result gives
    // back. A refused row has an empty expected text, which is not meant to be compared.
    void timerFromJson_data() {
        QTest::addColumn<std::string>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<std::string>("expected"); // toJson of the result when ok
        QTest::newRow("minimal")
            << std::string(R"({"id":"a","title":"T","duration_ms":60000})") << true
            << std::string(
                   R"({"id":"a","title":"T","speaker":"","duration_ms":60000,"warn_yellow_ms":12000,"warn_red_ms":3000,"notes":""})");
        // A null speaker, threshold or note reads as if the key were missing. Taking null as 0
        // would write warn_red_ms as 0 in place of 60000 / 20 = 3000.
        QTest::newRow("null thresholds are computed, not 0")
            << std::string(
                   R"({"id":"a","title":"T","speaker":null,"duration_ms":60000,"warn_red_ms":null,"notes":null})")
            << true
            << std::string(
                   R"({"id":"a","title":"T","speaker":"","duration_ms":60000,"warn_yellow_ms":12000,"warn_red_ms":3000,"notes":""})");
        // The defaults for 1000 ms would be 200 and 50, so 7 and 5 show that given values win.
        QTest::newRow("extra keys ignored, given thresholds kept")
            << std::string(
                   R"({"x":1,"id":"a","title":"T","duration_ms":1000,"warn_yellow_ms":7,"warn_red_ms":5,"notes":"n"})")
            << true
            << std::string(
                   R"({"id":"a","title":"T","speaker":"","duration_ms":1000,"warn_yellow_ms":7,"warn_red_ms":5,"notes":"n"})");
        // create() makes an id when none is given, but reading does not: a text without an id is
        // an error.
        QTest::newRow("no id") << std::string(R"({"title":"T","duration_ms":60000})") << false
                               << std::string();
        QTest::newRow("id not text") << std::string(R"({"id":5,"title":"T","duration_ms":1})") << false
                                     << std::string();
        // Null is no value for a required key, so this is refused while a null speaker is
        // accepted.
        QTest::newRow("title null") << std::string(R"({"id":"a","title":null,"duration_ms":1})") << false
                                    << std::string();
        QTest::newRow("duration real")
            << std::string(R"({"id":"a","title":"T","duration_ms":1.5})") << false << std::string();
        QTest::newRow("duration text")
            << std::string(R"({"id":"a","title":"T","duration_ms":"1"})") << false << std::string();
        // The number is 2^64 - 1: it fits an unsigned 64-bit integer but not a signed one, and a
        // plain cast would turn it into -1.
        QTest::newRow("duration past 64 bits")
            << std::string(R"({"id":"a","title":"T","duration_ms":18446744073709551615})") << false
            << std::string();
        QTest::newRow("duration huge")
            << std::string(R"({"id":"a","title":"T","duration_ms":1e400})") << false << std::string();
        QTest::newRow("speaker number")
            << std::string(R"({"id":"a","title":"T","duration_ms":1,"speaker":1})") << false << std::string();
        QTest::newRow("threshold text")
            << std::string(R"({"id":"a","title":"T","duration_ms":1,"warn_yellow_ms":"1"})") << false
            << std::string();
        QTest::newRow("not an object") << std::string(R"(["a"])") << false << std::string();
        // The kinds: a countdown's defaults are not written; the others' keys read back.
        QTest::newRow("countdown's defaults stay out")
            << std::string(
                   R"({"id":"a","title":"T","duration_ms":1000,"kind":"countdown","end_action":null,"end_text":"","fixed_start":null})")
            << true
            << std::string(
                   R"({"id":"a","title":"T","speaker":"","duration_ms":1000,"warn_yellow_ms":200,"warn_red_ms":50,"notes":""})");
        // An until timer may leave duration_ms out; it then reads as 0, and so do both thresholds.
        // The two times come back as they were given, one with seconds and one without.
        QTest::newRow("until, needs no duration")
            << std::string(
                   R"({"id":"a","title":"T","kind":"until","end_time":"18:30:15","end_action":"hide","end_text":"Pause","fixed_start":"18:00"})")
            << true
            << std::string(
                   R"({"id":"a","title":"T","speaker":"","duration_ms":0,"warn_yellow_ms":0,"warn_red_ms":0,"notes":"","kind":"until","end_time":"18:30:15","end_action":"hide","end_text":"Pause","fixed_start":"18:00"})");
        QTest::newRow("clock")
            << std::string(R"({"id":"a","title":"T","kind":"clock"})") << true
            << std::string(
                   R"({"id":"a","title":"T","speaker":"","duration_ms":0,"warn_yellow_ms":0,"warn_red_ms":0,"notes":"","kind":"clock"})");
        // Naming the default kind does not change what it requires: the duration may be left out
        // for until and clock, but not here.
        QTest::newRow("countdown still needs its duration")
            << std::string(R"({"id":"a","title":"T","kind":"countdown"})") << false << std::string();
        // An unknown kind is an error and does not fall back to countdown, for which this text
        // would be complete.
        QTest::newRow("unknown kind")
            << std::string(R"({"id":"a","title":"T","duration_ms":1,"kind":"timer"})") << false
            << std::string();
        QTest::newRow("unknown end action")
            << std::string(R"({"id":"a","title":"T","duration_ms":1,"end_action":"next"})") << false
            << std::string();
        QTest::newRow("end time past the day")
            << std::string(R"({"id":"a","title":"T","kind":"until","end_time":"24:00"})") << false
            << std::string();
        QTest::newRow("fixed start not a time")
            << std::string(R"({"id":"a","title":"T","duration_ms":1,"fixed_start":"9h"})") << false
            << std::string();
    }
    // Parsing and reading sit in separate try blocks because a row may fail at either step. Both
    // report a JsonFormatError, and a refused row passes whichever step throws.
    void timerFromJson() {
        QFETCH(std::string, json);
        QFETCH(bool, ok);
        QFETCH(std::string, expected);
        Json value;
        try {
            value = parseJson(json);
        } catch (const JsonFormatError &) {
            QVERIFY(!ok); // numbers past double range fail at the parse already
            return;
        }
        try {
            const Chronel timer = Chronel::fromJson(value);
            // A failed QVERIFY2 returns from the slot, so a text that was read by mistake stops
            // here, before its empty expected text is compared.
            QVERIFY2(ok, "read should have failed");
            QCOMPARE(dumpCompact(timer.toJson()), expected);
        } catch (const JsonFormatError &error) {
            QVERIFY2(!ok, error.what());
        }
    }

    void customizationFromJson_data() {
        QTest::addColumn<std::string>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<std::string>("expected");
        // Shared by the rows for missing and for null keys, which must give the same result.
        // Absent texts are written as null, not left out, and the scale as 1.0.
        const std::string defaults =
            R"({"logo_url":null,"background_url":null,"background_color":null,"logo_scale":1.0,"logo_position":"top-left","show_current_time":false,"show_timecode":false})";
        QTest::newRow("empty") << std::string("{}") << true << defaults;
        QTest::newRow("nulls") << std::string(R"({"logo_url":null,"logo_scale":null,"show_timecode":null})")
                               << true << defaults;
        // The whole number 2 is accepted for the scale and comes back as 2.0, the form of a real
        // number.
        QTest::newRow("all set")
            << std::string(
                   R"({"logo_url":"logo.png","background_url":"b","background_color":"black","logo_scale":2,"logo_position":"bottom-right","show_current_time":true,"show_timecode":true})")
            << true
            << std::string(
                   R"({"logo_url":"logo.png","background_url":"b","background_color":"black","logo_scale":2.0,"logo_position":"bottom-right","show_current_time":true,"show_timecode":true})");
        QTest::newRow("scale text") << std::string(R"({"logo_scale":"2"})") << false << std::string();
        QTest::newRow("clock not boolean")
            << std::string(R"({"show_current_time":1})") << false << std::string();
        QTest::newRow("logo number") << std::string(R"({"logo_url":3})") << false << std::string();
        QTest::newRow("not an object") << std::string("[]") << false << std::string();
    }
    void customizationFromJson() {
        QFETCH(std::string, json);
        QFETCH(bool, ok);
        QFETCH(std::string, expected);
        try {
            const ViewerCustomization customization = ViewerCustomization::fromJson(parseJson(json));
            QVERIFY2(ok, "read should have failed");
            QCOMPARE(dumpCompact(customization.toJson()), expected);
        } catch (const JsonFormatError &error) {
            QVERIFY2(!ok, error.what());
        }
    }

    // Fixes the full text of a fresh state, key order included. Fields without a value appear as
    // null, and the compiler joins the raw strings into one text.
    void initialStateJson() {
        const RoomState state = RoomState::initial(1'700'000'000'123);
        QCOMPARE(
            dumpCompact(state.toJson()),
            std::string(
                R"({"version":1,"utc_now":1700000000123,"timers":[],"current_id":null,)"
                R"("transport":{"running":false,"started_at":null,"remaining_ms":0,"elapsed_ms":0},)"
                R"("message":{"text":"","color":"green","visible":false,"flash":false},)"
                R"("auto_advance":false,"blackout":false,)"
                R"("customization":{"logo_url":null,"background_url":null,"background_color":null,"logo_scale":1.0,"logo_position":"top-left","show_current_time":false,"show_timecode":false},)"
                R"("timecode":null})"));
    }

    void fullStateJson() {
        RoomState state = RoomState::initial(5);
        // C++20 wants designated initializers in the order the members are declared, so a new
        // entry has to be put in its place in that order.
        state = state.copyWith(
            {.autoAdvance = true,
             .currentId = "t1",
             .message = SpeakerMessage{.text = "Plus que 5 min « ok »",
                                       .color = MessageColor::orange,
                                       .visible = true,
                                       .flash = true},
             .timecode = TimeCodeSignal{.type = TimeCodeType::proDjLink,
                                        .tc = "01:02:03:04",
                                        .fps = FrameRate::fps2997,
                                        .drop = true,
                                        .source = "50001 from 127.0.0.1",
                                        .timestamp = 42},
             .timers = makeTimerList({sampleTimer("t1", 90'000)}),
             .transport = TransportState{.running = true, .startedAt = 4, .remainingMs = 1000}});
        // elapsed_ms is 0 because the transport above does not set it, and utc_now stays at the 5
        // given to initial(). The guillemets are written as they are, not as escapes.
        QCOMPARE(
            dumpCompact(state.toJson()),
            std::string(
                R"({"version":1,"utc_now":5,"timers":[{"id":"t1","title":"Keynote","speaker":"Ana","duration_ms":90000,"warn_yellow_ms":18000,"warn_red_ms":4500,"notes":""}],)"
                R"("current_id":"t1","transport":{"running":true,"started_at":4,"remaining_ms":1000,"elapsed_ms":0},)"
                R"("message":{"text":"Plus que 5 min « ok »","color":"orange","visible":true,"flash":true},)"
                R"("auto_advance":true,"blackout":false,)"
                R"("customization":{"logo_url":null,"background_url":null,"background_color":null,"logo_scale":1.0,"logo_position":"top-left","show_current_time":false,"show_timecode":false},)"
                R"("timecode":{"type":"PRODJLINK","tc":"01:02:03:04","fps":"29.97","drop":true,"source":"50001 from 127.0.0.1","timestamp":42}})"));
    }

    void frameRateAndTypeTexts() {
        const std::vector<std::pair<TimeCodeType, std::string>> types = {
            {TimeCodeType::artnet, "ARTNET"},
            {TimeCodeType::proDjLink, "PRODJLINK"},
            {TimeCodeType::rtpMidi, "RTPMIDI"}};
        for (const auto &[type, text] : types) {
            QCOMPARE(TimeCodeSignal{.type = type}.toJson()["type"].get<std::string>(), text);
        }
        const std::vector<std::pair<FrameRate, std::string>> rates = {{FrameRate::fps24, "24"},
                                                                      {FrameRate::fps25, "25"},
                                                                      {FrameRate::fps2997, "29.97"},
                                                                      {FrameRate::fps30, "30"}};
        for (const auto &[rate, text] : rates) {
            // The rate is a JSON string even where it looks like a number, so 29.97 needs no
            // floating-point form.
            QVERIFY(TimeCodeSignal{.fps = rate}.toJson()["fps"].is_string());
            QCOMPARE(TimeCodeSignal{.fps = rate}.toJson()["fps"].get<std::string>(), text);
        }
    }

    // In a copyWith() change, an empty optional means that the field keeps its value. It therefore
    // cannot clear a field, which is what the remove methods checked at the end are for.
    void copyWithKeepsAbsentFields() {
        RoomState state =
            RoomState::initial(1).copyWith({.currentId = "a", .timecode = TimeCodeSignal{.tc = "x"}});
        const RoomState copy = state.copyWith({.currentId = std::nullopt, .timecode = std::nullopt});
        QCOMPARE(copy.currentId.value_or(""), std::string("a"));
        QVERIFY(copy.timecode.has_value());

        const TransportState running{.running = true, .startedAt = 7, .remainingMs = 10, .elapsedMs = 99};
        // elapsedMs is the exception: left out of the change, it goes back to 0 instead of keeping
        // 99, while startedAt keeps its 7.
        const TransportState transportCopy = running.copyWith({.startedAt = std::nullopt});
        QCOMPARE(transportCopy.startedAt.value_or(-1), qint64(7));
        QCOMPARE(transportCopy.elapsedMs, qint64(0));

        const SpeakerMessage message{.text = "t", .color = MessageColor::red, .visible = true};
        const SpeakerMessage hidden = message.copyWith({.visible = false});
        QCOMPARE(hidden.text, std::string("t"));
        QCOMPARE(hidden.color, MessageColor::red);
        QVERIFY(!hidden.visible);

        const ViewerCustomization customization =
            ViewerCustomization{.logoUrl = "l", .backgroundUrl = "b", .backgroundColor = "c"}.copyWith(
                {.logoScale = 2});
        QCOMPARE(customization.backgroundColor.value_or(""), std::string("c"));
        // The remove methods return a changed copy and leave the other picture in place.
        // customization itself keeps both, so these four checks do not affect each other.
        QVERIFY(!customization.removeLogo().logoUrl);
        QCOMPARE(customization.removeLogo().backgroundUrl.value_or(""), std::string("b"));
        QVERIFY(!customization.removeBackground().backgroundUrl);
        QCOMPARE(customization.removeBackground().logoUrl.value_or(""), std::string("l"));
    }

    // Two timers in a list may carry the same id. With two called dup, the one of 1000 ms wins
    // because it comes first.
    void currentTimerTakesFirstMatch() {
        Chronel first = sampleTimer("dup", 1000);
        Chronel second = sampleTimer("dup", 2000);
        const RoomState state =
            RoomState::initial(1).copyWith({.currentId = "dup", .timers = makeTimerList({first, second})});
        QVERIFY(state.currentTimer() != nullptr);
        QCOMPARE(state.currentTimer()->durationMs, qint64(1000));
        // An id that matches no timer and an id that is not set both give nullptr, so a caller has
        // to test the pointer before using it.
        QVERIFY(state.copyWith({.currentId = "none"}).currentTimer() == nullptr);
        QVERIFY(RoomState::initial(1).currentTimer() == nullptr);
    }

    void generatedIdsAreVersion4() {
        // The third group starts with the version digit 4, and the fourth with 8, 9, a or b, whose
        // top two bits are the variant 10. Letters must be lower case.
        const std::regex form("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
        const std::string a = Chronel::create({.title = "a", .durationMs = 1}).id;
        const std::string b = Chronel::create({.title = "b", .durationMs = 1}).id;
        QVERIFY2(std::regex_match(a, form), a.c_str());
        QVERIFY(a != b);
    }
};

// Generates a main() without an application object. The .moc include has to follow the class,
// because Q_OBJECT stands in a .cpp file and the generated code needs the full class definition.
QTEST_APPLESS_MAIN(RecordsTest)
#include "tst_records.moc"
