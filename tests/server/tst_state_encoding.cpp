/*
 * Holds the hand-written state encoders to the text that dumpCompact gives for the same room
 * state. One table feeds them ordinary, escaped, malformed and extreme values, another spells out
 * the fields that the viewer form adds, and the last test checks that the encoded timer list is
 * shared between states holding the same list. The states start from RoomState::initial with fixed
 * times, so the texts do not depend on the real clock.
 */
#include "models/room_state.h"
#include "services/server/state_json.h"

#include <QTest>

#include <limits>

using namespace chronel;
using chronel::models::Chronel;
using chronel::models::RoomState;

// Needed for a whole room state to be stored in a table column and fetched back.
Q_DECLARE_METATYPE(chronel::models::RoomState)

namespace {

// The speaker's name holds a non-ASCII character, so each timer made here has multibyte text in it
// even when its title is plain.
Chronel timer(std::string id, std::string title, std::string notes = {}) {
    return Chronel::create({.id = std::move(id),
                            .title = std::move(title),
                            .speaker = "Intervenant·e",
                            .durationMs = 600'000,
                            .notes = std::move(notes)});
}

} // namespace

// The texts sent to displays and status clients are written by hand for speed; they must stay the
// exact bytes of the JSON forms.
class StateEncodingTest : public QObject {
    Q_OBJECT

private slots:
    void sameBytesAsTheJsonForms_data() {
        QTest::addColumn<RoomState>("state");

        RoomState empty = RoomState::initial(1'700'000'000'000);
        QTest::newRow("initial") << empty;

        RoomState show = empty;
        // Covers two-, three- and four-byte characters, which have to come out as in the JSON
        // form, along with a line break in the notes, which JSON requires to be escaped.
        show.timers = models::makeTimerList(
            {timer("a", "Ouverture"), timer("b", "Clé de voûte — “keynote” 🎤", "Micro HF 2\nslides")});
        // Strings, not literals, go into the optional ids: GCC 12 at -O3 reports a false -Wrestrict
        // for a literal assigned there (PR 105651).
        show.currentId = std::string("b");
        show.transport = {.running = true, .startedAt = 1'700'000'000'000, .remainingMs = 42};
        show.message = {.text = "Encore 5 min", .color = models::MessageColor::orange, .visible = true};
        show.customization.logoScale = 1.25;
        show.customization.logoUrl = "/hosted_images/logo 1.png";
        show.timecode = models::TimeCodeSignal{.tc = "01:02:03:04", .source = "10.0.0.5", .timestamp = 7};
        QTest::newRow("running show") << show;

        RoomState escapes = empty;
        escapes.timers = models::makeTimerList(
            {timer("\"quoted\"", "back\\slash\t\b\f\r", std::string("ctl\x01\x1f\x7f end")),
             timer("", "", "")});
        escapes.currentId = std::string("missing");
        QTest::newRow("escapes and an unknown selection") << escapes;

        RoomState invalid = empty;
        // Bytes that are not UTF-8: a lone 0xff, an overlong form, a surrogate and a sequence cut
        // short. F4 8F BF BF is the highest valid character and F4 90 80 80 lies just past it, so
        // both sides of that limit are tried. The table fixes no replacement text: the encoder has
        // only to agree with dumpCompact.
        invalid.timers = models::makeTimerList(
            {timer("bad", "lone \xff byte", "overlong \xc0\xaf, surrogate \xed\xa0\x80, cut \xe2\x82"),
             timer("ok", "four bytes \xf0\x9f\x98\x80 and \xf4\x8f\xbf\xbf", "\xf4\x90\x80\x80 too high")});
        invalid.currentId = std::string("bad");
        QTest::newRow("invalid UTF-8") << invalid;

        RoomState extremes = empty;
        Chronel big = timer("x", "x");
        // The longest numbers a 64-bit field can print: 19 digits here, and 19 digits with a sign
        // for the minimum, whose negation does not fit in the type.
        big.durationMs = std::numeric_limits<std::int64_t>::max();
        big.warnYellowMs = std::numeric_limits<std::int64_t>::min();
        big.warnRedMs = -1;
        extremes.timers = models::makeTimerList({big});
        extremes.currentId = std::string("x");
        extremes.transport = {.running = false, .startedAt = std::nullopt, .remainingMs = -5};
        QTest::newRow("extreme numbers") << extremes;
    }

    void sameBytesAsTheJsonForms() {
        QFETCH(RoomState, state);
        QCOMPARE(services::encodeState(state), models::dumpCompact(state.toJson()));
        QCOMPARE(services::encodeStateMessage(services::encodeState(state)),
                 models::dumpCompact(models::Json{{"type", "state"}, {"data", state.toJson()}}));
        // The form made of parts must give the same message as the single text.
        QCOMPARE(services::encodeStateMessage(services::encodeStateParts(state)),
                 services::encodeStateMessage(services::encodeState(state)));
        // Blanked notes are the JSON form with empty notes: the key stays for every reader.
        RoomState blanked = state;
        // Copies the timers out of the list, as the list itself belongs to state, which is encoded
        // again below with its notes intact.
        std::vector<Chronel> timers = *state.timers;
        for (Chronel &timer : timers) {
            timer.notes.clear();
        }
        blanked.timers = models::makeTimerList(std::move(timers));
        const std::string plain = services::encodeState(state, services::Notes::blank);
        QCOMPARE(plain, models::dumpCompact(blanked.toJson()));
        // The viewer form is that form with the transport and the current timer added after it: no
        // display shows the notes, so none is sent to them.
        const std::string viewer = services::encodeViewerState(state);
        // The last byte is the closing brace. The viewer text goes on with a comma at that place,
        // so both texts are compared up to it; the added fields are checked in the next test.
        QCOMPARE(viewer.substr(0, plain.size() - 1), plain.substr(0, plain.size() - 1));
    }

    void viewerFormAddsTheTransportAndTheCurrentTimer_data() {
        QTest::addColumn<QString>("currentId");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("added");
        // The text expected between the last field of the plain form and its closing brace, hence
        // the leading comma.
        const QString transport = R"(,"running":false,"remaining_ms":900000,"started_at":null)";
        QTest::newRow("no selection") << QString() << false << transport;
        // The warnings are not set by the test, so they come from the duration: 1200000 ms gives
        // 240000 and 60000, a fifth and a twentieth, and the 60000 ms timer below gives 12000 and
        // 3000.
        QTest::newRow("selected, stopped")
            << "b" << false
            << transport +
                   R"(,"timer":{"id":"b","name":"Keynote","duration_ms":1200000,"warn_yellow_ms":240000,"warn_red_ms":60000})";
        QTest::newRow("selected, running")
            << "b" << true
            << R"(,"running":true,"remaining_ms":900000,"started_at":1700000000000,"timer":{"id":"b","name":"Keynote","duration_ms":1200000,"warn_yellow_ms":240000,"warn_red_ms":60000})";
        // An id found in no timer leaves the "timer" key out, just as when nothing is selected.
        QTest::newRow("selection no longer listed") << "gone" << false << transport;
        QTest::newRow("duplicate id: the first one")
            << "a" << false
            << transport +
                   R"(,"timer":{"id":"a","name":"Accueil","duration_ms":60000,"warn_yellow_ms":12000,"warn_red_ms":3000})";
    }
    void viewerFormAddsTheTransportAndTheCurrentTimer() {
        QFETCH(QString, currentId);
        QFETCH(bool, running);
        QFETCH(QString, added);
        RoomState state = RoomState::initial(1'700'000'000'000);
        // The third timer repeats the id "a" with another title, so the row for "a" shows which of
        // the two is taken.
        state.timers =
            models::makeTimerList({Chronel::create({.id = "a", .title = "Accueil", .durationMs = 60'000}),
                                   Chronel::create({.id = "b", .title = "Keynote", .durationMs = 1'200'000}),
                                   Chronel::create({.id = "a", .title = "Doublon", .durationMs = 1'000})});
        if (!currentId.isEmpty()) {
            state.currentId = currentId.toStdString();
        }
        state.transport = {.running = running,
                           .startedAt =
                               running ? std::optional<std::int64_t>(1'700'000'000'000) : std::nullopt,
                           .remainingMs = 900'000};
        const std::string plain = services::encodeState(state);
        // Rebuilds the expected text by cutting the brace off the plain form, adding the fields
        // and closing it again. The timers have no notes, so the plain form equals the blanked one
        // here.
        QCOMPARE(QString::fromStdString(services::encodeViewerState(state)),
                 QString::fromStdString(plain.substr(0, plain.size() - 1)) + added + QLatin1Char('}'));
    }

    void theRunningOrderIsEncodedOncePerList() {
        RoomState state = RoomState::initial(1);
        state.timers = models::makeTimerList({Chronel::create({.id = "a", .title = "A", .durationMs = 1})});
        const services::EncodedState first = services::encodeViewerStateParts(state);
        // Changes the selection and the time but not the timers, so both states hold the same
        // list.
        RoomState later = state.copyWith({.currentId = "a", .utcNow = 2});
        const services::EncodedState second = services::encodeViewerStateParts(later);
        // Compares the pointers, not the texts: equal pointers show that the list was not encoded
        // a second time.
        QCOMPARE(second.timers, first.timers);
        // With no notes to blank, the plain form shares that same text as well.
        QCOMPARE(services::encodeStateParts(later).timers, first.timers);
        QVERIFY(second.text() != first.text());

        // A new list with the same content is encoded anew, to the same text.
        later.timers = models::makeTimerList(std::vector<Chronel>(*state.timers));
        const services::EncodedState third = services::encodeViewerStateParts(later);
        // The text is tied to the list object and not to its content: an equal copy gets a new
        // pointer, with the same bytes behind it.
        QVERIFY(third.timers != first.timers);
        QCOMPARE(*third.timers, *first.timers);
    }
};

// No application object is created, as the encoders are plain functions that need no event loop.
QTEST_APPLESS_MAIN(StateEncodingTest)
#include "tst_state_encoding.moc"
