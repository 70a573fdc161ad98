/*
 * Checks how the timer editor turns typed fields into a record and a record back into fields. Each
 * test starts with an editor opened on a new timer; the setters fill it, then save either produces
 * a result or sends one message and leaves the fields alone. Saving does not touch the running
 * order: a test that reopens a timer first adds the record to the engine, where openEdit looks it
 * up by id. Most rules are held in data tables, one row for each case.
 */
#include "ui/editor/timer_editor_view_model.h"
#include "view_model_fixture.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using chronel::models::Chronel;
using chronel::models::Json;
using chronel::tests::ViewModelFixture;
using chronel::ui::TimerEditorViewModel;

class TimerEditorViewModelTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ViewModelFixture> _fixture;
    std::unique_ptr<TimerEditorViewModel> _editor;

    // Saves the editor's fields and adds the record to the running order, as the page does.
    Chronel saveAndAdd() {
        // Stops the whole run on failure: QVERIFY leaves through a return without a value, which
        // does not fit a function that returns a record.
        if (!_editor->save() || !_editor->result()) {
            qFatal("the editor refused a valid timer");
        }
        // The copy keeps the id of the very record that was added. A later save of a new timer
        // would put another id in the result.
        const Chronel saved = *_editor->result();
        if (!_fixture->engine().addTimer(saved).ok()) {
            qFatal("the running order was not saved");
        }
        return saved;
    }

private slots:
    void init() {
        _fixture = std::make_unique<ViewModelFixture>();
        _editor = std::make_unique<TimerEditorViewModel>();
        // Every test begins in the state of a new timer; those about editing call openEdit on top
        // of it.
        _editor->openNew();
    }

    void cleanup() {
        // Released in the reverse order of init, so that the editor never outlives the fixture it
        // works with.
        _editor.reset();
        _fixture.reset();
    }

    // Typed texts on the left, outcome on the right. In the rows that expect an error the duration
    // is only a filler, since the test returns before comparing it.
    void save_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<QString>("seconds");
        QTest::addColumn<QString>("error"); // empty: the save succeeds
        QTest::addColumn<qint64>("durationMs");

        const QString noTitle = QStringLiteral("Le titre est requis");
        const QString noDuration = QStringLiteral("La durée doit être supérieure à 0");
        QTest::newRow("untouched new timer") << ""
                                             << "0"
                                             << "0" << noTitle << qint64(0);
        // Both the title and the duration are wrong here, and only the title's message is
        // expected.
        QTest::newRow("title is checked before the duration") << ""
                                                              << ""
                                                              << "" << noTitle << qint64(0);
        QTest::newRow("empty title with a duration") << ""
                                                     << "5"
                                                     << "0" << noTitle << qint64(0);
        QTest::newRow("zero duration") << "Keynote"
                                       << "0"
                                       << "0" << noDuration << qint64(0);
        QTest::newRow("both time fields empty") << "Keynote"
                                                << ""
                                                << "" << noDuration << qint64(0);
        // An empty field counts as 0 when the other one gives a duration: 5 minutes are 300 000
        // ms.
        QTest::newRow("minutes only") << "Keynote"
                                      << "5"
                                      << ""
                                      << "" << qint64(300'000);
        // Seconds are not limited to 59: 90 typed with 0 minutes are 90 000 ms.
        QTest::newRow("seconds beyond 59") << "Keynote"
                                           << "0"
                                           << "90"
                                           << "" << qint64(90'000);
        // Read as decimal numbers whatever the zeros in front: 7 x 60 + 5 = 425 s.
        QTest::newRow("leading zeros") << "Keynote"
                                       << "007"
                                       << "05"
                                       << "" << qint64(425'000);
        // Only a title with no characters is refused. One made of spaces passes and is stored
        // untrimmed.
        QTest::newRow("title of spaces") << "   "
                                         << "1"
                                         << "0"
                                         << "" << qint64(60'000);
        // Twenty nines exceed a 64-bit integer. The minutes then count as 0 and the 5 seconds
        // alone make the duration; the save is not refused for it.
        QTest::newRow("minutes beyond any integer count as 0") << "Keynote"
                                                               << "99999999999999999999"
                                                               << "5"
                                                               << "" << qint64(5'000);
        // With both fields counted as 0, no duration is left and the usual duration message
        // applies.
        QTest::newRow("both beyond any integer") << "Keynote"
                                                 << "99999999999999999999"
                                                 << "99999999999999999999" << noDuration << qint64(0);
        // The largest signed 64-bit value, 9 223 372 036 854 775 807, divided by 60 000 gives 153
        // 722 867 280 912 whole minutes, so this product still fits.
        QTest::newRow("largest minutes that fit in milliseconds")
            << "Keynote"
            << "153722867280912"
            << "0"
            << "" << qint64(153'722'867'280'912 * 60'000);
        // One minute more than the row above fits in an integer as typed, but not once multiplied
        // by 60 000. Only the minutes are dropped; the 7 seconds remain.
        QTest::newRow("minutes whose milliseconds overflow count as 0") << "Keynote"
                                                                        << "153722867280913"
                                                                        << "7"
                                                                        << "" << qint64(7'000);
        // The field is read as 0, not as minus five and not as five, so with no seconds the
        // duration is missing.
        QTest::newRow("a sign is not a digit") << "Keynote"
                                               << "-5"
                                               << "" << noDuration << qint64(0);
    }

    void save() {
        QFETCH(QString, title);
        QFETCH(QString, minutes);
        QFETCH(QString, seconds);
        QFETCH(QString, error);
        QFETCH(qint64, durationMs);
        QSignalSpy messages(_editor.get(), &TimerEditorViewModel::message);
        _editor->setTitle(title);
        // The outer spaces here, and the line break and final space in the notes, are there to
        // show that save stores both texts exactly as typed.
        _editor->setSpeaker(QStringLiteral("  Ada "));
        _editor->setMinutes(minutes);
        _editor->setSeconds(seconds);
        _editor->setNotes(QStringLiteral("Micro HF\nslides 3 "));

        const bool saved = _editor->save();

        QCOMPARE(saved, error.isEmpty());
        if (!saved) {
            // One refused save sends a single message, even when several fields are wrong.
            QCOMPARE(messages.count(), 1);
            QCOMPARE(messages.at(0).at(0).toString(), error);
            QCOMPARE(messages.at(0).at(1).toString(), QStringLiteral("error"));
            QCOMPARE(messages.at(0).at(2).toInt(), 4000);
            // A refused save leaves no result that the page could mistake for a timer to add.
            QVERIFY(!_editor->result());
            // The dialog stays open with what was typed.
            QCOMPARE(_editor->title(), title);
            QCOMPARE(_editor->minutes(), minutes);
            QCOMPARE(_editor->seconds(), seconds);
            return;
        }
        QCOMPARE(messages.count(), 0);
        const Chronel record = _editor->result().value();
        QCOMPARE(record.durationMs, durationMs);
        QCOMPARE(QString::fromStdString(record.title), title);
        QCOMPARE(record.speaker, std::string("  Ada "));
        QCOMPARE(record.notes, std::string("Micro HF\nslides 3 "));
        // The warning fields were never filled, so both warnings are derived from the duration
        // that was saved.
        QCOMPARE(record.warnYellowMs, chronel::models::defaultWarnYellowMs(durationMs));
        QCOMPARE(record.warnRedMs, chronel::models::defaultWarnRedMs(durationMs));
        QVERIFY(!record.id.empty());
    }

    // The position column fixes the order of the presets as well as their content: moving one in
    // the list breaks its row.
    void presets_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("label");
        QTest::addColumn<qint64>("durationMs");
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<QString>("seconds");
        QTest::newRow("30s") << 0 << "30s" << qint64(30'000) << "0"
                             << "30";
        QTest::newRow("1m") << 1 << "1m" << qint64(60'000) << "1"
                            << "0";
        QTest::newRow("2m") << 2 << "2m" << qint64(120'000) << "2"
                            << "0";
        QTest::newRow("5m") << 3 << "5m" << qint64(300'000) << "5"
                            << "0";
        QTest::newRow("10m") << 4 << "10m" << qint64(600'000) << "10"
                             << "0";
    }

    void presets() {
        QFETCH(int, position);
        QFETCH(QString, label);
        QFETCH(qint64, durationMs);
        QFETCH(QString, minutes);
        QFETCH(QString, seconds);
        const QVariantList presets = TimerEditorViewModel::presets();
        QCOMPARE(presets.size(), 5);
        const QVariantMap preset = presets.at(position).toMap();
        QCOMPARE(preset.value("label").toString(), label);
        QCOMPARE(preset.value("durationMs").toLongLong(), durationMs);

        _editor->setTitle(QStringLiteral("Keynote"));
        // 42:17 stands in the fields first, to prove that a preset replaces both of them. The
        // one-minute preset must write 0 over the 17, not leave it. The title is not part of a
        // preset and stays.
        _editor->setMinutes(QStringLiteral("42"));
        _editor->setSeconds(QStringLiteral("17"));
        _editor->applyPreset(durationMs);
        QCOMPARE(_editor->minutes(), minutes);
        QCOMPARE(_editor->seconds(), seconds);
        QCOMPARE(_editor->title(), QStringLiteral("Keynote"));
    }

    // A preset only fills the two fields, which can still be changed afterwards: 2 minutes from
    // the preset and 15 typed seconds make 135 s.
    void presetThenTypedSeconds() {
        _editor->setTitle(QStringLiteral("Keynote"));
        _editor->applyPreset(120'000);
        _editor->setSeconds(QStringLiteral("15"));
        QVERIFY(_editor->save());
        QCOMPARE(_editor->result()->durationMs, qint64(135'000));
    }

    void openEditFillsTheFields_data() {
        QTest::addColumn<qint64>("durationMs");
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<QString>("seconds");
        QTest::newRow("90 seconds") << qint64(90'000) << "1"
                                    << "30";
        // The fields hold whole seconds, so 45 500 ms opens as 45 and the half second is not
        // shown.
        QTest::newRow("milliseconds dropped") << qint64(45'500) << "0"
                                              << "45";
        // Minutes are not carried into hours: 6 000 s open as 100 minutes.
        QTest::newRow("100 minutes") << qint64(6'000'000) << "100"
                                     << "0";
        // The engine takes such a record, so the editor has to open it; both fields show 0 rather
        // than a minus sign.
        QTest::newRow("negative, from an imported list") << qint64(-5'000) << "0"
                                                         << "0";
    }

    void openEditFillsTheFields() {
        QFETCH(qint64, durationMs);
        QFETCH(QString, minutes);
        QFETCH(QString, seconds);
        QVERIFY(
            _fixture->engine()
                .addTimer(Chronel::create(
                    {.id = "T", .title = "Intro", .speaker = "Ada", .durationMs = durationMs, .notes = "n"}))
                .ok());
        // Placed after the timer is added and before it is opened, so that the single loaded
        // signal counted is the one from openEdit.
        QSignalSpy loaded(_editor.get(), &TimerEditorViewModel::loaded);
        QVERIFY(_editor->openEdit(QStringLiteral("T")));
        QCOMPARE(loaded.count(), 1);
        QVERIFY(_editor->isEditing());
        QCOMPARE(_editor->dialogTitle(), QStringLiteral("Modifier le timer"));
        QCOMPARE(_editor->title(), QStringLiteral("Intro"));
        QCOMPARE(_editor->speaker(), QStringLiteral("Ada"));
        QCOMPARE(_editor->notes(), QStringLiteral("n"));
        QCOMPARE(_editor->minutes(), minutes);
        QCOMPARE(_editor->seconds(), seconds);
    }

    void ninetySecondsReopenAsOneAndThirty() {
        _editor->setTitle(QStringLiteral("Pause"));
        _editor->setSeconds(QStringLiteral("90"));
        const Chronel saved = saveAndAdd();
        QCOMPARE(saved.durationMs, qint64(90'000));

        // A second editor that has never seen the typed text: it can only rely on the record in
        // the running order. That record holds a total of 90 000 ms, not the two fields, hence 1
        // and 30 where 0 and 90 had been entered.
        TimerEditorViewModel reopened;
        QVERIFY(reopened.openEdit(QString::fromStdString(saved.id)));
        QCOMPARE(reopened.minutes(), QStringLiteral("1"));
        QCOMPARE(reopened.seconds(), QStringLiteral("30"));
    }

    // Warnings set by hand open in their fields and are kept; emptied, they go back to the defaults.
    void editKeepsTheIdAndTheWarningsSet() {
        // For 600 s the defaults would be 120 s and 30 s. The values chosen differ from both, so
        // the editor has to treat them as set by hand.
        QVERIFY(_fixture->engine()
                    .addTimer(Chronel::create({.id = "T",
                                               .title = "Intro",
                                               .durationMs = 600'000,
                                               .warnYellowMs = 65'000,
                                               .warnRedMs = 1'000}))
                    .ok());
        QVERIFY(_editor->openEdit(QStringLiteral("T")));
        // 65 000 ms is split like a duration: 1 minute and 5 seconds.
        QCOMPARE(_editor->yellowMinutes(), QStringLiteral("1"));
        QCOMPARE(_editor->yellowSeconds(), QStringLiteral("5"));
        QCOMPARE(_editor->redMinutes(), QStringLiteral("0"));
        QCOMPARE(_editor->redSeconds(), QStringLiteral("1"));
        QVERIFY(_editor->save());
        Chronel record = _editor->result().value();
        QCOMPARE(record.id, std::string("T"));
        QCOMPARE(record.durationMs, qint64(600'000));
        QCOMPARE(record.warnYellowMs, qint64(65'000));
        QCOMPARE(record.warnRedMs, qint64(1'000));

        // A warning goes back to its default only when its minutes and its seconds are both empty,
        // so all four fields are cleared. A 0 typed in one of them would be a warning set at 0.
        for (const auto setter :
             {&TimerEditorViewModel::setYellowMinutes, &TimerEditorViewModel::setYellowSeconds,
              &TimerEditorViewModel::setRedMinutes, &TimerEditorViewModel::setRedSeconds}) {
            (_editor.get()->*setter)(QString());
        }
        QVERIFY(_editor->save());
        record = _editor->result().value();
        // 20 % and 5 % of 600 s. The editor is still on the same timer: a save does not close the
        // edit, so it can be saved again with other fields.
        QCOMPARE(record.warnYellowMs, qint64(120'000));
        QCOMPARE(record.warnRedMs, qint64(30'000));
    }

    // The kind's fields: what each kind needs is checked at save, with the editor's messages, and
    // only the fields the kind uses reach the record.
    void kindsAreCheckedThenSaved_data() {
        // An index, as the page gives it. The rows show the order: 0 countdown, 1 until, 2
        // countup, 3 clock, 4 title card, saved as none.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<QString>("endTime");
        QTest::addColumn<int>("endAction"); // index of endActionLabels: 0 is the show's default
        QTest::addColumn<QString>("fixedStart");
        QTest::addColumn<QString>("refusal"); // empty: saved
        QTest::addColumn<QString>("json");    // the saved record's kind keys
        // End action 5 is hide, the one that carries an end text. A countdown is written without a
        // kind key.
        QTest::newRow("countdown starting on the clock")
            << 0 << "5"
            << "" << 5 << "14:00"
            << ""
            << R"({"duration_ms":300000,"end_action":"hide","end_text":"Merci","fixed_start":"14:00"})";
        // The 5 minutes typed do not reach the record, since an end time sets the end of this
        // kind: the duration is 0. The end text is left out as well, because action 2 is overtime.
        QTest::newRow("until")
            << 1 << "5"
            << "18:30" << 2 << ""
            << ""
            << R"({"duration_ms":0,"kind":"until","end_time":"18:30","end_action":"overtime"})";
        QTest::newRow("until needs its end") << 1 << "5"
                                             << "" << 0 << ""
                                             << "L'heure de fin est requise (HH:MM ou HH:MM:SS)"
                                             << "";
        // Filled but unreadable gets another message than empty in the row above.
        QTest::newRow("until with a wrong end") << 1 << ""
                                                << "18h30" << 0 << ""
                                                << "L'heure de fin doit être HH:MM ou HH:MM:SS"
                                                << "";
        // A duration of 0 is accepted here, unlike for a countdown: it means a count without a
        // target.
        QTest::newRow("countup without target") << 2 << "0"
                                                << "" << 0 << ""
                                                << ""
                                                << R"({"duration_ms":0,"kind":"countup"})";
        // Minutes and end action are both filled in, and neither is saved: this kind uses no
        // duration and nothing ends.
        QTest::newRow("clock keeps no end action") << 3 << "5"
                                                   << "" << 4 << ""
                                                   << ""
                                                   << R"({"duration_ms":0,"kind":"clock"})";
        QTest::newRow("title card") << 4 << ""
                                    << "" << 0 << ""
                                    << ""
                                    << R"({"duration_ms":0,"kind":"none"})";
        // The form is right but the hour is beyond 23, so the value is refused like a badly
        // written one.
        QTest::newRow("wrong fixed start") << 0 << "5"
                                           << "" << 0 << "25:00"
                                           << "Le début fixe doit être HH:MM"
                                           << "";
    }
    void kindsAreCheckedThenSaved() {
        QFETCH(int, kind);
        QFETCH(QString, minutes);
        QFETCH(QString, endTime);
        QFETCH(int, endAction);
        QFETCH(QString, fixedStart);
        QFETCH(QString, refusal);
        QFETCH(QString, json);
        QSignalSpy messages(_editor.get(), &TimerEditorViewModel::message);
        _editor->setTitle(QStringLiteral("T"));
        _editor->setKindIndex(kind);
        _editor->setMinutes(minutes);
        _editor->setEndTime(endTime);
        _editor->setEndActionIndex(endAction);
        // The end text belongs to action 5 and to the first three kinds only. The text is set
        // below in every row all the same, to check that save drops it where it is not used.
        QCOMPARE(_editor->usesEndText(), endAction == 5 && kind < 3);
        _editor->setEndText(QStringLiteral("Merci"));
        _editor->setFixedStart(fixedStart);
        QCOMPARE(_editor->save(), refusal.isEmpty());
        if (!refusal.isEmpty()) {
            QCOMPARE(messages.count(), 1);
            QCOMPARE(messages.first().at(0).toString(), refusal);
            return;
        }
        Json keys = _editor->result()->toJson();
        // Removes the keys common to all kinds. The id changes with each save and could not be
        // written in a table; what stays is what the kind itself adds.
        for (const char *key : {"id", "title", "speaker", "warn_yellow_ms", "warn_red_ms", "notes"}) {
            keys.erase(key);
        }
        // Compared as text, so a key too many, such as an end action left at its default, fails
        // the row as surely as a wrong value.
        QCOMPARE(QString::fromStdString(chronel::models::dumpCompact(keys)), json);

        // Reopened, the fields come back as they were saved.
        const Chronel saved = saveAndAdd();
        QVERIFY(_editor->openEdit(QString::fromStdString(saved.id)));
        QCOMPARE(_editor->kindIndex(), kind);
        // A kind without an end time must reopen with that field empty.
        QCOMPARE(_editor->endTime(), _editor->usesEndTime() ? endTime : QString());
        QCOMPARE(_editor->fixedStart(), fixedStart);
    }

    // A warning at its default opens empty, so that a new duration moves it.
    void defaultWarningsOpenEmptyAndFollowTheDuration() {
        QVERIFY(_fixture->engine().addTimer(chronel::tests::timer("T", 600'000)).ok());
        QVERIFY(_editor->openEdit(QStringLiteral("T")));
        QCOMPARE(_editor->yellowMinutes(), QString());
        QCOMPARE(_editor->redSeconds(), QString());
        // For 10 minutes, 20 % is 2:00 and 5 % is 0:30. The text tells the operator which value
        // the empty field stands for.
        QCOMPARE(_editor->yellowDefaultText(), QStringLiteral("Par défaut : 2:00 (20 %)"));
        QCOMPARE(_editor->redDefaultText(), QStringLiteral("Par défaut : 0:30 (5 %)"));
        // Doubling the duration doubles both warnings, to 4:00 and 1:00. Had the old values opened
        // in the fields, they would have been saved again as if set by hand.
        _editor->setMinutes(QStringLiteral("20"));
        QCOMPARE(_editor->yellowDefaultText(), QStringLiteral("Par défaut : 4:00 (20 %)"));
        QVERIFY(_editor->save());
        QCOMPARE(_editor->result()->warnYellowMs, qint64(240'000));
        QCOMPARE(_editor->result()->warnRedMs, qint64(60'000));
    }

    // A red typed above the automatic orange says so in the orange's line, and the timer reopens
    // with the orange empty: it still follows the red.
    void redAloneShowsTheOrangeItHoldsUp() {
        _editor->openNew();
        _editor->setTitle(QStringLiteral("Annonce"));
        _editor->setMinutes(QStringLiteral("10"));
        _editor->setRedMinutes(QStringLiteral("3"));
        // The automatic orange is the larger of 20 % of the duration, 2:00 here, and the red
        // typed, 3:00. The red's own line still gives 5 % of the duration, whatever is typed in
        // its fields.
        QCOMPARE(_editor->yellowDefaultText(), QStringLiteral("Par défaut : 3:00 (comme le rouge)"));
        QCOMPARE(_editor->redDefaultText(), QStringLiteral("Par défaut : 0:30 (5 %)"));
        QVERIFY(_editor->save());
        QVERIFY(_fixture->engine().addTimer(*_editor->result()).ok());
        QVERIFY(_editor->openEdit(QString::fromStdString(_editor->result()->id)));
        // The orange saved at 3:00 is what the red alone accounts for, so it is not taken for a
        // value set by hand.
        QCOMPARE(_editor->yellowMinutes(), QString());
        QCOMPARE(_editor->redMinutes(), QStringLiteral("3"));
        _editor->setRedMinutes(QStringLiteral("1"));
        // A red of 1:00 is below 20 % of the duration again, so the orange falls back to 2:00.
        QCOMPARE(_editor->yellowDefaultText(), QStringLiteral("Par défaut : 2:00 (20 %)"));
    }

    // The stage manager's case: a 0:15 timer whose red warning would otherwise read 0:00.
    void warningsSetInMinutesAndSeconds_data() {
        QTest::addColumn<QString>("yellowMinutes");
        QTest::addColumn<QString>("yellowSeconds");
        QTest::addColumn<QString>("redMinutes");
        QTest::addColumn<QString>("redSeconds");
        QTest::addColumn<QString>("error"); // empty: saved
        QTest::addColumn<qint64>("yellowMs");
        QTest::addColumn<qint64>("redMs");
        const QString yellowPast =
            QStringLiteral("L'avertissement orange (1:00) doit être inférieur ou égal à la durée (0:15)");
        const QString redPast =
            QStringLiteral("L'avertissement rouge (0:05) doit être inférieur ou égal à l'orange (0:04)");
        QTest::newRow("both empty: defaults") << ""
                                              << ""
                                              << ""
                                              << ""
                                              << "" << qint64(3'000) << qint64(750);
        // The red stays under the automatic orange of 3 s, which therefore does not move.
        QTest::newRow("red at 2 s") << ""
                                    << ""
                                    << ""
                                    << "2"
                                    << "" << qint64(3'000) << qint64(2'000);
        // Set alone, the red holds the automatic orange up with it.
        QTest::newRow("red at 5 s, above the default orange") << ""
                                                              << ""
                                                              << ""
                                                              << "5"
                                                              << "" << qint64(5'000) << qint64(5'000);
        // With the orange left empty there is no typed orange to compare with, so the message
        // measures the red against the duration.
        QTest::newRow("red alone past the duration")
            << ""
            << ""
            << ""
            << "20"
            << QStringLiteral("L'avertissement rouge (0:20) doit être inférieur ou égal à la durée (0:15)")
            << qint64(0) << qint64(0);
        // A typed 0 is a value, not an empty field. The automatic red, 750 ms, may not exceed the
        // orange and comes down to 0 with it.
        QTest::newRow("orange at 0 s: the red follows it down") << "0"
                                                                << "0"
                                                                << ""
                                                                << ""
                                                                << "" << qint64(0) << qint64(0);
        QTest::newRow("orange 10 s, red 5 s") << "0"
                                              << "10"
                                              << ""
                                              << "5"
                                              << "" << qint64(10'000) << qint64(5'000);
        // One filled field is enough to set a warning. The 0 in the red's minutes sets it at 0 s,
        // where two empty fields would have given 750 ms.
        QTest::newRow("seconds alone") << ""
                                       << "10"
                                       << "0"
                                       << ""
                                       << "" << qint64(10'000) << qint64(0);
        // The empty seconds count as 0, so the orange is 1:00, longer than the timer itself.
        QTest::newRow("minutes alone") << "1"
                                       << ""
                                       << ""
                                       << "" << yellowPast << qint64(0) << qint64(0);
        // The limit is included: a warning equal to the duration shows from the start and is
        // accepted.
        QTest::newRow("orange at the full duration") << "0"
                                                     << "15"
                                                     << ""
                                                     << ""
                                                     << "" << qint64(15'000) << qint64(750);
        // When both are typed neither is adjusted to the other, unlike the rows with a single one:
        // 5 s over 4 s is refused.
        QTest::newRow("red above orange") << "0"
                                          << "4"
                                          << "0"
                                          << "5" << redPast << qint64(0) << qint64(0);
    }
    void warningsSetInMinutesAndSeconds() {
        QFETCH(QString, yellowMinutes);
        QFETCH(QString, yellowSeconds);
        QFETCH(QString, redMinutes);
        QFETCH(QString, redSeconds);
        QFETCH(QString, error);
        _editor->setTitle(QStringLiteral("Annonce"));
        _editor->setMinutes(QStringLiteral("0"));
        _editor->setSeconds(QStringLiteral("15"));
        _editor->setYellowMinutes(yellowMinutes);
        _editor->setYellowSeconds(yellowSeconds);
        _editor->setRedMinutes(redMinutes);
        _editor->setRedSeconds(redSeconds);
        QSignalSpy messages(_editor.get(), &TimerEditorViewModel::message);
        const bool saved = _editor->save();
        QCOMPARE(saved, error.isEmpty());
        if (!saved) {
            QCOMPARE(messages.count(), 1);
            QCOMPARE(messages.at(0).at(0).toString(), error);
            return;
        }
        // Fetched only now, because these columns have a meaning only when the save succeeded.
        QFETCH(qint64, yellowMs);
        QFETCH(qint64, redMs);
        QCOMPARE(qint64(_editor->result()->warnYellowMs), yellowMs);
        QCOMPARE(qint64(_editor->result()->warnRedMs), redMs);
    }

    // Saving a new timer does not turn the editor into an edit of it. Each save makes a separate
    // record, so adding both results would give two timers with distinct ids.
    void newTimersGetANewIdAtEachSave() {
        _editor->setTitle(QStringLiteral("Keynote"));
        _editor->setMinutes(QStringLiteral("1"));
        QVERIFY(_editor->save());
        const std::string first = _editor->result()->id;
        QVERIFY(_editor->save());
        QVERIFY(!_editor->isEditing());
        QVERIFY(_editor->result()->id != first);
    }

    void openEditOfAnUnknownIdChangesNothing() {
        QVERIFY(_fixture->engine().addTimer(chronel::tests::timer("T", 60'000)).ok());
        QVERIFY(_editor->openEdit(QStringLiteral("T")));
        _editor->setTitle(QStringLiteral("typed"));
        // The lookup has to fail before any field is touched: the edit of T goes on, with its
        // unsaved title.
        QVERIFY(!_editor->openEdit(QStringLiteral("gone")));
        QVERIFY(_editor->isEditing());
        QCOMPARE(_editor->title(), QStringLiteral("typed"));
    }

    void openNewClearsAPreviousEdit() {
        QVERIFY(_fixture->engine().addTimer(chronel::tests::timer("T", 90'000)).ok());
        QVERIFY(_editor->openEdit(QStringLiteral("T")));
        // Saved first so that there is a result to clear. Otherwise the check below would pass
        // even if openNew left an earlier result in place.
        QVERIFY(_editor->save());
        _editor->openNew();
        QVERIFY(!_editor->isEditing());
        QVERIFY(!_editor->result());
        QCOMPARE(_editor->dialogTitle(), QStringLiteral("Nouveau timer"));
        QCOMPARE(_editor->title(), QString());
        QCOMPARE(_editor->speaker(), QString());
        QCOMPARE(_editor->notes(), QString());
        // The duration fields of a new timer start at 0, not empty like the texts.
        QCOMPARE(_editor->minutes(), QStringLiteral("0"));
        QCOMPARE(_editor->seconds(), QStringLiteral("0"));
    }
};

// Runs the slots under a QCoreApplication, without a display. The moc include that follows is
// needed because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TimerEditorViewModelTest)
#include "tst_timer_editor_view_model.moc"
