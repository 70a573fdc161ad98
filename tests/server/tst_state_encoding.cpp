#include "models/room_state.h"
#include "services/server/chronel_server.h"
#include "services/server/state_json.h"

#include <QTest>

#include <limits>

using namespace chronel;
using chronel::models::Chronel;
using chronel::models::RoomState;

Q_DECLARE_METATYPE(chronel::models::RoomState)

namespace {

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
        show.timers = models::makeTimerList(
            {timer("a", "Ouverture"), timer("b", "Clé de voûte — “keynote” 🎤", "Micro HF 2\nslides")});
        show.currentId = "b";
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
        escapes.currentId = "missing";
        QTest::newRow("escapes and an unknown selection") << escapes;

        RoomState invalid = empty;
        invalid.timers = models::makeTimerList(
            {timer("bad", "lone \xff byte", "overlong \xc0\xaf, surrogate \xed\xa0\x80, cut \xe2\x82"),
             timer("ok", "four bytes \xf0\x9f\x98\x80 and \xf4\x8f\xbf\xbf", "\xf4\x90\x80\x80 too high")});
        invalid.currentId = "bad";
        QTest::newRow("invalid UTF-8") << invalid;

        RoomState extremes = empty;
        Chronel big = timer("x", "x");
        big.durationMs = std::numeric_limits<std::int64_t>::max();
        big.warnYellowMs = std::numeric_limits<std::int64_t>::min();
        big.warnRedMs = -1;
        extremes.timers = models::makeTimerList({big});
        extremes.currentId = "x";
        extremes.transport = {.running = false, .startedAt = std::nullopt, .remainingMs = -5};
        QTest::newRow("extreme numbers") << extremes;
    }

    void sameBytesAsTheJsonForms() {
        QFETCH(RoomState, state);
        QCOMPARE(services::encodeState(state), models::dumpCompact(state.toJson()));
        QCOMPARE(services::encodeViewerState(state),
                 models::dumpCompact(services::ChronelServer::_formatStateForViewer(state)));
        QCOMPARE(services::encodeStateMessage(services::encodeState(state)),
                 models::dumpCompact(models::Json{{"type", "state"}, {"data", state.toJson()}}));
    }
};

QTEST_APPLESS_MAIN(StateEncodingTest)
#include "tst_state_encoding.moc"
