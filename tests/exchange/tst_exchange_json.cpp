/*
 * Checks the JSON side of the exchange files in both directions: timers are written out and
 * compared with fixtures or exact text, and hand-written texts are read back or must be refused.
 * Two readers share one table of broken documents; on a broken timer the list reader logs and goes
 * on, while the configuration reader throws. The tables carry raw bytes, so ill-formed UTF-8 and
 * cut texts reach the parser unchanged. Where messages are checked, a log capture is opened before
 * the import. Export times are passed in rather than read from a clock, which keeps the expected
 * text fixed.
 */
#include "exchange_samples.h"

#include "models/exchange/configuration_document.h"
#include "models/exchange/import_limits.h"
#include "models/exchange/iso_local_time.h"
#include "models/exchange/timer_list_json.h"
#include "models/log_sink.h"

#include <QTest>

using namespace chronel::models;

// Lets isoLocalTime_data store this type in a table column. The macro has to stand outside any
// namespace, hence the full name and the place before the anonymous namespace.
Q_DECLARE_METATYPE(chronel::models::LocalDateTime)

namespace {

// Borrows the bytes without copying, so the array must outlive the view. A temporary passed
// straight into an import call is fine, since it lives until the end of the full expression. The
// size is carried along, so the length does not depend on a terminator.
std::string_view view(const QByteArray &bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// The id is pasted in as it is, without escaping, so it must hold no quote, backslash or control
// character. The warnings are left out on purpose of the reader's defaults: 60000 ms gives 12000
// and 3000.
QByteArray timerObject(const QByteArray &id) {
    return "{\"id\":\"" + id + "\",\"title\":\"T\",\"duration_ms\":60000}";
}

// Ids run from 1 to 10 and equal the position in the array, except that the seventh object has
// none. The error must therefore name timer 7, counted from 1.
QByteArray tenTimersWithoutSeventhId() {
    QByteArrayList timers;
    for (int i = 1; i <= 10; ++i) {
        timers << (i == 7 ? QByteArray(R"({"title":"T","duration_ms":1})")
                          : timerObject(QByteArray::number(i)));
    }
    return R"({"timers":[)" + timers.join(',') + "]}";
}

// Faults that every JSON reader of the exchange files must turn into a clean error.
void addBrokenDocuments() {
    // The rows fill a "text" and an "error" column, which the calling _data slot must have added
    // first, in that order. The error is only a fragment, because both readers are checked with it
    // and may put their own words around it.
    QTest::newRow("empty") << QByteArray() << QString("parse_error");
    QTest::newRow("not JSON") << QByteArray("timers,1") << QString("parse_error");
    QTest::newRow("truncated") << QByteArray(R"({"timers":[)") << QString("parse_error");
    // The value before the blank is complete and valid; text left after it must still fail the
    // whole parse.
    QTest::newRow("trailing garbage") << QByteArray(R"({"timers":[]} x)") << QString("parse_error");
    // The element is a good timer, so only the missing object around it can cause the refusal.
    QTest::newRow("array at the top")
        << QByteArray("[" + timerObject("a") + "]") << QString("objet JSON attendu");
    QTest::newRow("null at the top") << QByteArray("null") << QString("objet JSON attendu");
    QTest::newRow("timers an object")
        << QByteArray(R"({"timers":{}})") << QString("clé \"timers\": tableau attendu");
    // A null list is a wrong type, not a missing key: the message differs from the one for a
    // document without "timers".
    QTest::newRow("timers null") << QByteArray(R"({"timers":null})")
                                 << QString("clé \"timers\": tableau attendu");
    QTest::newRow("timers a string") << QByteArray(R"({"timers":"[]"})")
                                     << QString("clé \"timers\": tableau attendu");
    // The literal is split after \xE9 because the following "e" is a hexadecimal digit and would
    // be taken into the escape. The byte E9 opens a three-byte UTF-8 sequence, and "e" cannot
    // continue it.
    QTest::newRow("invalid UTF-8 in a string") << QByteArray("{\"timers\":[{\"id\":\"a\",\"title\":\"Dur\xE9"
                                                             "e\",\"duration_ms\":1}]}")
                                               << QString("invalid string: ill-formed UTF-8 byte");
    QTest::newRow("invalid UTF-8 outside strings") << QByteArray("{\xFF}") << QString("parse_error");
    // The raw string passes the backslash on to the parser. The bytes are plain ASCII and pass as
    // UTF-8; the fault appears only when the escape is decoded, since a high surrogate needs a low
    // one after it.
    QTest::newRow("lone surrogate escape")
        << QByteArray(R"({"timers":[{"id":"\ud800","title":"T","duration_ms":1}]})") << QString("surrogate");
}

// Faults of one timer of the array: a configuration refuses the whole document, a timer list
// skips that timer only.
void addBrokenTimers() {
    // Rows here keep exactly one bad timer per document, because timerListImportSkipsBadTimers
    // expects one timer fewer than the array holds and one log line.
    QTest::newRow("one bad timer among ten")
        << tenTimersWithoutSeventhId() << QString("timer 7: clé \"id\" manquante");
    QTest::newRow("element not an object") << QByteArray(R"({"timers":[)" + timerObject("a") + ",[]]}")
                                           << QString("timer 2: timer: objet JSON attendu");
    // A real is refused rather than rounded or cut to 1.
    QTest::newRow("duration a real") << QByteArray(R"({"timers":[{"id":"a","title":"T","duration_ms":1.5}]})")
                                     << QString("timer 1: clé \"duration_ms\": entier attendu");
    // The brackets balance, so the document is well formed and its only element is an array where
    // an object is expected. Reading it must survive 100,000 levels of nesting and still end in
    // the ordinary message for timer 1.
    QTest::newRow("deep nesting") << QByteArray(R"({"timers":[)") + QByteArray(100'000, '[') +
                                         QByteArray(100'000, ']') + "]}"
                                  << QString("timer 1: timer: objet JSON attendu");
    QTest::newRow("negative duration")
        << QByteArray(R"({"timers":[)" + timerObject("a") + R"(,{"id":"b","title":"T","duration_ms":-5}]})")
        << QString("timer 2: clé \"duration_ms\": valeur négative");
    // The bad timer comes first this time, so the good one after it shows that reading goes on
    // past a fault.
    QTest::newRow("negative red warning")
        << QByteArray(R"({"timers":[{"id":"b","title":"T","duration_ms":5,"warn_red_ms":-1},)" +
                      timerObject("a") + "]}")
        << QString("timer 1: clé \"warn_red_ms\": valeur négative");
}

} // namespace

// Qt Test runs the private slots as test functions; a slot with the same name plus _data fills the
// table, and the test then runs once per row. A misspelt _data name would leave QFETCH without its
// columns.
class ExchangeJsonTest : public QObject {
    Q_OBJECT

private slots:
    void timerListExportMatchesFixture() {
        // Compares the complete text, so a change of key order, indentation or number form breaks
        // the test as well as a wrong value.
        QCOMPARE(timersToJsonDocument(fixtureTimers(), fixtureExportTime), fixtureText("timers.json"));
    }

    void timerListExportOfNoTimers() {
        // The empty list is written as "[]" on its own line's end, and the text stops at the
        // closing brace without a line feed.
        QCOMPARE(
            timersToJsonDocument({}, "2025-03-14T09:26:53.589793"),
            std::string("{\n  \"version\": \"1.0\",\n  \"exported_at\": \"2025-03-14T09:26:53.589793\",\n"
                        "  \"timers\": []\n}"));
    }

    // Count of timers read, or a fragment of the error.
    void timerListImport_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error");
        addBrokenDocuments();
        // Kept out of the shared table because the configuration reader words this fault with a
        // longer prefix, which its own table checks.
        QTest::newRow("timers missing")
            << QByteArray(R"({"version":"1.0"})") << QString("clé \"timers\" manquante");
    }
    void timerListImport() {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        try {
            (void)timersFromJsonDocument(view(text));
            // Reached only if the import returns normally. The catch names JsonFormatError alone,
            // so an exception of another type does not pass the row either.
            QFAIL("no error");
        } catch (const JsonFormatError &caught) {
            // The messages hold French accents in UTF-8. Searching for a fragment leaves room for
            // the details a parser adds, such as the place of the fault.
            const QString message = QString::fromUtf8(caught.what());
            QVERIFY2(message.contains(error), qPrintable(message));
        }
    }

    // The bad timer is reported with its position and left out; the others come in.
    void timerListImportSkipsBadTimers_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error");
        addBrokenTimers();
    }
    void timerListImportSkipsBadTimers() {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        // Must exist before the import starts, or the reported line would not be collected.
        chronel::LogCapture log;
        const std::vector<Chronel> timers = timersFromJsonDocument(view(text));
        // The expected count comes from the document itself, parsed a second time: 10 elements
        // give 9 timers, and the deep nesting row gives 1 - 1 = 0. The subtraction is unsigned, so
        // a row with an empty list would wrap around.
        QCOMPARE(timers.size(), parseJson(view(text))["timers"].size() - 1);
        QCOMPARE(log.lines().size(), std::size_t(1));
        const QString line = QString::fromStdString(log.lines().front());
        QVERIFY2(line.startsWith("Erreur lors du parsing JSON: ") && line.contains(error), qPrintable(line));
    }

    // A timer list takes no planned start, but one that is no time of day is reported, not dropped
    // unsaid; the timers still come in.
    void timerListImportReportsABadPlannedStart_data() {
        // Holds JSON source, quotes included, so that a row can also be null or a bare number.
        QTest::addColumn<QByteArray>("plannedStart");
        QTest::addColumn<bool>("reported");
        QTest::newRow("a time") << QByteArray(R"("17:42")") << false;
        // Null says that there is no planned start and is silent, while the empty string further
        // down is reported as a bad time.
        QTest::newRow("null") << QByteArray("null") << false;
        QTest::newRow("99:99") << QByteArray(R"("99:99")") << true;
        // Hours end at 23, so midnight at the end of the day is not accepted in this form.
        QTest::newRow("24:00") << QByteArray(R"("24:00")") << true;
        // The hour needs both digits; "09:00" would be the accepted spelling.
        QTest::newRow("9:00") << QByteArray(R"("9:00")") << true;
        QTest::newRow("empty") << QByteArray(R"("")") << true;
        QTest::newRow("a number") << QByteArray("1742") << true;
    }
    void timerListImportReportsABadPlannedStart() {
        QFETCH(QByteArray, plannedStart);
        QFETCH(bool, reported);
        chronel::LogCapture log;
        const QByteArray text =
            R"({"planned_start":)" + plannedStart + R"(,"timers":[)" + timerObject("a") + "]}";
        // The count is the same for good and bad values, as the planned start has no say in
        // whether timers come in.
        QCOMPARE(timersFromJsonDocument(view(text)).size(), std::size_t(1));
        const std::vector<std::string> expected =
            reported
                ? std::vector<std::string>{"Erreur lors du parsing JSON: clé \"planned_start\": heure HH:MM "
                                           "attendue, valeur ignorée"}
                : std::vector<std::string>{};
        // The whole log is compared, so a row that expects no report fails on any line at all.
        QCOMPARE(log.lines(), expected);
    }

    void timerListImportBounds() {
        QByteArrayList many;
        // Ids 0 to 10000 make 10,001 timers, one more than the limit. The first 10,000 are kept
        // and the log names number 10001 as the first one ignored.
        for (int i = 0; i < 10'001; ++i) {
            many << timerObject(QByteArray::number(i));
        }
        chronel::LogCapture log;
        QCOMPARE(timersFromJsonDocument(view(R"({"timers":[)" + many.join(',') + "]}")).size(),
                 maxImportedTimers);
        QCOMPARE(log.lines(), std::vector<std::string>{"Erreur lors du parsing JSON: limite de 10000 timers "
                                                       "atteinte, timers 10001 et suivants ignorés"});
        // Blanks inside an empty array are valid JSON, so size is the only thing wrong here. The
        // padding alone fills the limit and the 13 characters around it go over. The fault is a
        // std::length_error, which a handler for JsonFormatError would not catch unless the types
        // were related.
        const QByteArray tooBig = R"({"timers":[)" + QByteArray(int(maxImportBytes), ' ') + "]}";
        QVERIFY_THROWS_EXCEPTION(std::length_error, (void)timersFromJsonDocument(view(tooBig)));
    }

    void timerListImportKeepsFirstIdsAndIgnoresOtherKeys() {
        // The byte-order mark stands in a literal of its own because a raw string would keep \x as
        // text. The other keys have unlikely types on purpose: a list import must not look at them
        // closely enough to refuse them.
        const QByteArray text = "\xEF\xBB\xBF"
                                R"({"version":"9","exported_at":5,"x":[],"timers":[)" +
                                timerObject("k1") + "," + timerObject("k1") + "]}";
        // A repeated id is not kept: every lookup by id would reach only the first of the two.
        chronel::LogCapture log;
        const std::vector<Chronel> timers = timersFromJsonDocument(view(text));
        QCOMPARE(timers.size(), std::size_t(2));
        // Fields are id, title, speaker, duration, yellow, red and notes. The missing warnings
        // become 20 % and 5 % of the duration: 60000 gives 12000 and 3000.
        QCOMPARE(describe(timers[0]), QStringLiteral("k1|T||60000|12000|3000|"));
        // The first timer keeps "k1"; the second gets a new id of 36 characters, the length of a
        // UUID written without braces. Cutting off the field before the first bar then shows that
        // nothing but the id changed.
        QVERIFY(timers[1].id != "k1" && timers[1].id.size() == 36);
        QCOMPARE(describe(timers[1]).section(QLatin1Char('|'), 1),
                 describe(timers[0]).section(QLatin1Char('|'), 1));
        QVERIFY(log.containsPrefix("⚠️ Identifiant de timer en double \"k1\""));
        // An empty list is a valid import, not an error.
        QVERIFY(timersFromJsonDocument(R"({"timers":[]})").empty());
    }

    void configurationExportMatchesFixture() {
        QCOMPARE(configurationToJson(true, fixtureTimers(), fixtureExportTime),
                 fixtureText("configuration.json"));
    }

    void configurationOfNoTimers() {
        const std::string text = configurationToJson(false, {}, "2025-03-14T09:26:53.589");
        // The version is the number 1 and the time key is "export_date", unlike the timer list
        // with its text "1.0" and "exported_at". Mixing up the two forms would break files already
        // exchanged.
        QCOMPARE(text, std::string("{\n  \"version\": 1,\n  \"export_date\": \"2025-03-14T09:26:53.589\",\n"
                                   "  \"auto_advance\": false,\n  \"timers\": []\n}"));
        const ImportedConfiguration back = configurationFromJson(text);
        QVERIFY(back.timers.empty());
        QCOMPARE(back.autoAdvance, false);
    }

    void configurationImport_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error");
        addBrokenDocuments();
        addBrokenTimers();
        QTest::newRow("timers missing")
            << QByteArray(R"({"version":1,"auto_advance":true})")
            << QString("Exception: Configuration invalide: clé \"timers\" manquante");
        // Text is not turned into a boolean, while a null value is accepted as false in
        // configurationFlags.
        QTest::newRow("auto_advance a string") << QByteArray(R"({"auto_advance":"yes","timers":[]})")
                                               << QString("clé \"auto_advance\": booléen attendu");
    }
    void configurationImport() {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        try {
            (void)configurationFromJson(view(text));
            QFAIL("no error");
        } catch (const JsonFormatError &caught) {
            const QString message = QString::fromUtf8(caught.what());
            QVERIFY2(message.contains(error), qPrintable(message));
        }
    }

    void missingTimersErrorIsExact() {
        try {
            (void)configurationFromJson("{}");
            QFAIL("no error");
        } catch (const JsonFormatError &caught) {
            // Equality instead of a fragment: the tables above would not notice words added before
            // or after the message.
            QCOMPARE(QString::fromUtf8(caught.what()),
                     QString::fromUtf8("Exception: Configuration invalide: clé \"timers\" manquante"));
        }
    }

    void configurationFlags_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("autoAdvance");
        QTest::addColumn<int>("timers");
        QTest::newRow("only timers") << QByteArray(R"({"timers":[)" + timerObject("a") + "]}") << false << 1;
        // A null flag reads like an absent one and gives false.
        QTest::newRow("auto_advance null")
            << QByteArray(R"({"auto_advance":null,"timers":[]})") << false << 0;
        // Neither an unexpected version number nor a null export date stops the import.
        QTest::newRow("auto_advance true, version 2")
            << QByteArray(R"({"version":2,"export_date":null,"auto_advance":true,"timers":[]})") << true << 0;
    }
    void configurationFlags() {
        QFETCH(QByteArray, text);
        QFETCH(bool, autoAdvance);
        QFETCH(int, timers);
        const ImportedConfiguration configuration = configurationFromJson(view(text));
        QCOMPARE(configuration.autoAdvance, autoAdvance);
        QCOMPARE(configuration.timers.size(), std::size_t(timers));
    }

    // The planned start travels with the configuration; a file that says nothing of it leaves the
    // show's own, and one that is not a time of day is refused.
    void configurationPlannedStart_data() {
        QTest::addColumn<QByteArray>("text");
        // Separates a file that is silent about the start from one that says there is none. Both
        // have no minutes, and only hasPlannedStart tells them apart.
        QTest::addColumn<bool>("said");
        QTest::addColumn<int>("minutes"); // -1: none
        QTest::addColumn<bool>("refused");
        QTest::newRow("absent") << QByteArray(R"({"timers":[]})") << false << -1 << false;
        QTest::newRow("null") << QByteArray(R"({"planned_start":null,"timers":[]})") << true << -1 << false;
        // Minutes are counted from midnight: 17 * 60 + 42 = 1062.
        QTest::newRow("a time") << QByteArray(R"({"planned_start":"17:42","timers":[]})") << true << 1062
                                << false;
        // In refused rows the import throws before "said" and "minutes" are compared, so those two
        // values are only placeholders.
        QTest::newRow("hour 25") << QByteArray(R"({"planned_start":"25:00","timers":[]})") << true << -1
                                 << true;
        QTest::newRow("a number") << QByteArray(R"({"planned_start":1742,"timers":[]})") << true << -1
                                  << true;
    }
    void configurationPlannedStart() {
        QFETCH(QByteArray, text);
        QFETCH(bool, said);
        QFETCH(int, minutes);
        QFETCH(bool, refused);
        try {
            const ImportedConfiguration configuration = configurationFromJson(view(text));
            // The flag is checked on both paths: returning normally fails a row that expects a
            // refusal, and the exception fails a row that does not.
            QVERIFY(!refused);
            QCOMPARE(configuration.hasPlannedStart, said);
            QCOMPARE(configuration.plannedStartMinutes.value_or(-1), minutes);
        } catch (const JsonFormatError &) {
            QVERIFY(refused);
        }
        // Does not depend on the row. The export time "t" is no date at all, which the reader
        // accepts because it does not check that field.
        const ImportedConfiguration back = configurationFromJson(configurationToJson(false, {}, "t", 1062));
        QCOMPARE(back.plannedStartMinutes.value_or(-1), 1062);
    }

    // The presets travel with the configuration; a file without them leaves the show's own.
    void configurationPresets_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("count"); // -1: not said
        QTest::addColumn<bool>("refused");
        QTest::newRow("absent") << QByteArray(R"({"timers":[]})") << -1 << false;
        // Null counts as not said here, whereas a null planned start counts as said. An empty
        // array, in the next row, is a statement: the configuration has no presets.
        QTest::newRow("null") << QByteArray(R"({"message_presets":null,"timers":[]})") << -1 << false;
        QTest::newRow("empty") << QByteArray(R"({"message_presets":[],"timers":[]})") << 0 << false;
        QTest::newRow("colour left out is green")
            << QByteArray(R"({"message_presets":[{"text":"A"},{"text":"B","color":"red"}],"timers":[]})") << 2
            << false;
        QTest::newRow("not an array") << QByteArray(R"({"message_presets":{},"timers":[]})") << -1 << true;
        QTest::newRow("text missing")
            << QByteArray(R"({"message_presets":[{"color":"red"}],"timers":[]})") << -1 << true;
    }
    void configurationPresets() {
        QFETCH(QByteArray, text);
        QFETCH(int, count);
        QFETCH(bool, refused);
        try {
            const ImportedConfiguration configuration = configurationFromJson(view(text));
            QVERIFY(!refused);
            // The optional must be filled exactly when the row's count is 0 or more, so an empty
            // list and a silent file cannot be confused.
            QCOMPARE(configuration.messagePresets.has_value(), count >= 0);
            if (configuration.messagePresets) {
                QCOMPARE(int(configuration.messagePresets->size()), count);
            }
        } catch (const JsonFormatError &) {
            QVERIFY(refused);
        }
        // The texts bring multi-byte characters and quotes through the escaping, and the two
        // colours differ so that a constant value would be noticed.
        const std::vector<MessagePreset> presets{
            {.text = "Pause café ☕", .color = MessageColor::orange},
            {.text = "Fin \"tout de suite\"", .color = MessageColor::red}};
        const std::string document = configurationToJson(false, {}, "t", std::nullopt, presets);
        const ImportedConfiguration back = configurationFromJson(document);
        // Must hold before the optional is dereferenced below; QVERIFY leaves the test if it
        // fails.
        QVERIFY(back.messagePresets);
        QCOMPARE(back.messagePresets->size(), presets.size());
        for (std::size_t i = 0; i < presets.size(); ++i) {
            QCOMPARE(back.messagePresets->at(i).text, presets[i].text);
            QCOMPARE(back.messagePresets->at(i).color, presets[i].color);
        }
        // A show without presets writes the document as it always was.
        QVERIFY(configurationToJson(false, {}, "t").find("message_presets") == std::string::npos);
    }

    // The automations travel too: written when the show has some, read back whole; a file without
    // them keeps the show's, a broken one is refused with its field.
    void configurationAutomations() {
        Automations automations;
        automations.rules.push_back(
            {.when = AutomationTrigger::danger,
             .actions = {OscAction{.host = "10.0.0.9", .port = 53000, .address = "/go"}}});
        automations.feed.push_back({.host = "127.0.0.1", .port = 9001});
        const ImportedConfiguration back =
            configurationFromJson(configurationToJson(false, {}, "t", std::nullopt, {}, automations));
        QVERIFY(back.automations);
        // Both sides are turned into compact JSON, which compares the rule, its action and the
        // feed target in one step.
        QCOMPARE(dumpCompact(automationsToJson(*back.automations)),
                 dumpCompact(automationsToJson(automations)));
        QVERIFY(!configurationFromJson(R"({"timers":[]})").automations);
        QVERIFY(configurationToJson(false, {}, "t").find("automations") == std::string::npos);
        try {
            (void)configurationFromJson(R"({"timers":[],"automations":{"rules":[{"when":"never"}]}})");
            QFAIL("a broken rule was taken");
        } catch (const JsonFormatError &error) {
            // The message leads to the field by its path. Rules are counted from 0 as in rules[0],
            // while timers in error messages are counted from 1.
            QCOMPARE(std::string(error.what()),
                     std::string("clé \"automations\": rules[0].when: déclencheur inconnu « never »"));
        }
    }

    void configurationIsReadAsATimerList() {
        // Both forms hold timers in the same shape under the same key, so a configuration can be
        // opened where a timer list is expected; its extra keys are passed over.
        QCOMPARE(describe(timersFromJsonDocument(fixtureText("configuration.json"))),
                 describe(fixtureTimers()));
    }

    void roundTrips() {
        // INT64_MAX shows that numbers stay integers: a double would turn 9223372036854775807 into
        // 9223372036854775808. The texts mix quotes, backslashes, control characters, line ends
        // and U+2028, and the second timer has empty texts and no duration. Whatever create makes
        // of these, reading must give back.
        const std::vector<Chronel> timers{
            Chronel::create({.id = "\"id\"\\/",
                             .title = "Quotes \" backslash \\ slash / tab \t control \x01 \x1F del \x7F",
                             .speaker = "naïve café ☕ 日本語 🎤",
                             .durationMs = INT64_MAX,
                             .warnYellowMs = INT64_MAX,
                             .warnRedMs = 1,
                             .notes = "line\nbreak\r\nCR LF, comma \u2028 separator"}),
            Chronel::create({.id = "", .title = "", .durationMs = 0})};
        const std::string document = timersToJsonDocument(timers, "t");
        QVERIFY(document.find("naïve café ☕ 日本語 🎤") != std::string::npos); // written as it is
        // JSON does not allow a bare control character in a string, so \x01 has to leave as an
        // escape.
        QVERIFY(document.find("\\u0001") != std::string::npos);
        QCOMPARE(describe(timersFromJsonDocument(document)), describe(timers));
        const ImportedConfiguration configuration =
            configurationFromJson(configurationToJson(true, timers, "t"));
        QCOMPARE(describe(configuration.timers), describe(timers));
        QCOMPARE(configuration.autoAdvance, true);
    }

    void isoLocalTime_data() {
        QTest::addColumn<LocalDateTime>("time");
        QTest::addColumn<QString>("text");
        // The last two numbers are milliseconds and microseconds: 589 and 793 become the six
        // decimals .589793.
        QTest::newRow("microseconds")
            << LocalDateTime{2025, 3, 14, 9, 26, 53, 589, 793} << "2025-03-14T09:26:53.589793";
        // Zero microseconds shorten the fraction to three digits; the milliseconds stay even when
        // they are zero, as the large year shows.
        QTest::newRow("no microseconds")
            << LocalDateTime{2025, 3, 14, 9, 26, 53, 589, 0} << "2025-03-14T09:26:53.589";
        // With 0 ms and 7 µs the leading zeros matter: .000007, not .7.
        QTest::newRow("zeros padded")
            << LocalDateTime{2024, 1, 2, 3, 4, 5, 0, 7} << "2024-01-02T03:04:05.000007";
        QTest::newRow("small year") << LocalDateTime{5, 12, 31, 23, 59, 59, 999, 0}
                                    << "0005-12-31T23:59:59.999";
        // Past four digits the year takes a sign and six digits, and a negative year does the
        // same.
        QTest::newRow("large year") << LocalDateTime{12345, 1, 1, 0, 0, 0, 0, 0}
                                    << "+012345-01-01T00:00:00.000";
        QTest::newRow("negative year")
            << LocalDateTime{-1, 1, 1, 0, 0, 0, 0, 0} << "-000001-01-01T00:00:00.000";
    }
    void isoLocalTime() {
        QFETCH(LocalDateTime, time);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(formatIsoLocalTime(time)), text);
    }
};

QTEST_APPLESS_MAIN(ExchangeJsonTest)
#include "tst_exchange_json.moc"
