/*
 * Posts notes from two senders and checks what the talkback bar shows at each step. Notes go in
 * through the fixture's provider and come out as the bar's signals and texts. Acknowledging
 * uncovers the older unseen note, then empties the bar.
 */
#include "view_model_fixture.h"
#include "providers/talkback_provider.h"
#include "ui/controller/talkback_bar_view_model.h"

#include <QSignalSpy>
#include <QTest>

using chronel::tests::ViewModelFixture;
using chronel::ui::TalkbackBarViewModel;

// The window's talkback bar: the newest note not seen, the count of the others waiting, the
// operator's "Vu", and the day's notes as lines.
class TalkbackBarViewModelTest : public QObject {
    Q_OBJECT

private slots:
    void showsTheNewestNoteUntilSeen() {
        ViewModelFixture fixture;
        chronel::providers::TalkbackNotifier &talkback = fixture.container().talkbackProvider();
        TalkbackBarViewModel bar;
        QSignalSpy arrived(&bar, &TalkbackBarViewModel::arrived);
        QSignalSpy changed(&bar, &TalkbackBarViewModel::noteChanged);
        QVERIFY(!bar.shown());

        talkback.post("a", "Tablette", "Speaker prêt");
        // The minute between the two posts gives them different times, so the timeText check below
        // is about the second note.
        fixture.clock.advance(60'000);
        talkback.post("b", "Cour", "Micro <b>HS</b>");
        QCOMPARE(arrived.count(), 2);
        QVERIFY(bar.shown());
        QCOMPARE(bar.sender(), QStringLiteral("Cour"));
        QCOMPARE(bar.text(), QStringLiteral("Micro <b>HS</b>"));
        QCOMPARE(bar.timeText(), TalkbackBarViewModel::timeOf(fixture.clock.nowMs()));
        QCOMPARE(bar.waitingText(), QStringLiteral("+ 1 autre note"));

        changed.clear();
        bar.acknowledge();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(bar.text(), QStringLiteral("Speaker prêt"));
        QCOMPARE(bar.waitingText(), QString());
        // The note marked is the one that was on display, Cour's, and not the older one still
        // waiting.
        QVERIFY(talkback.state().find(2)->acknowledged);
        QCOMPARE(bar.history().size(), 2);
        // History runs newest first. Only the end of each line is compared, which leaves out what
        // precedes the sender.
        QVERIFY(bar.history().front().endsWith(QStringLiteral(" · Cour · Micro <b>HS</b> · vue")));
        QVERIFY(bar.history().back().endsWith(QStringLiteral(" · Tablette · Speaker prêt · à voir")));

        bar.acknowledge();
        QVERIFY(!bar.shown());
        // A refused note changes nothing.
        talkback.post("b", "Cour", "");
        QCOMPARE(arrived.count(), 2);
        QVERIFY(!bar.shown());
    }
};

QTEST_GUILESS_MAIN(TalkbackBarViewModelTest)
#include "tst_talkback_bar_view_model.moc"
