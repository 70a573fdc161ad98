/*
 * Plays timed scripts of incoming time codes against SourceSelector and checks which source
 * reaches the show, which ones are present and when each is lost. selects() walks a script from
 * selects_data() on one selector, with an offer() for a time heard and an expire() for a "="
 * check, so the order of the steps matters. Moments are passed as arguments, which makes a gap
 * exact to the millisecond. Sources are written as letters on both the input and the expected
 * side, so typeOf() and letterOf() must stay inverses of each other.
 */
#include "models/timecode/source_selector.h"

#include <QTest>

using namespace chronel::models;

namespace {

// L: LTC, A: Art-Net, M: MIDI Time Code, D: Pro DJ Link; all at 25 fps, so each is lost 160 ms after
// its last time, MIDI Time Code 80 ms after.
TimeCodeType typeOf(QChar letter) {
    // Letters other than L, M and D read as Art-Net, so a new source needs its own case here
    // before a script can use it.
    switch (letter.toLatin1()) {
    case 'L':
        return TimeCodeType::ltc;
    case 'M':
        return TimeCodeType::rtpMidi;
    case 'D':
        return TimeCodeType::proDjLink;
    default:
        return TimeCodeType::artnet;
    }
}

QChar letterOf(TimeCodeType type) {
    switch (type) {
    case TimeCodeType::ltc:
        return 'L';
    case TimeCodeType::rtpMidi:
        return 'M';
    case TimeCodeType::proDjLink:
        return 'D';
    case TimeCodeType::artnet:
        return 'A';
    }
    // Reached only by a value outside the four cases; "?" matches no letter used in the rows.
    return '?';
}

QString lettersOf(const std::vector<TimeCodeType> &types) {
    QString letters;
    for (const TimeCodeType type : types) {
        letters += letterOf(type);
    }
    return letters;
}

std::vector<TimeCodeType> typesOf(const QString &letters) {
    std::vector<TimeCodeType> types;
    for (const QChar letter : letters) {
        types.push_back(typeOf(letter));
    }
    return types;
}

} // namespace

class SourceSelectorTest : public QObject {
    Q_OBJECT

private slots:
    // A script of steps: "<ms><source>+" a time that reaches the show, "<ms><source>-" one held back,
    // "<ms>=<source>" the source in use once the silent ones are dropped at that moment ("-": none).
    void selects_data() {
        // An empty priority keeps the selector's default order, LTC, Art-Net, MIDI Time Code, Pro
        // DJ Link.
        QTest::addColumn<QString>("priority");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("present"); // at the end, in priority order

        QTest::newRow("two at once: the lower never interrupts")
            << ""
            << "0A+ 20M- 40A+ 60M- 80A+ 100M- 120A+ 140M- 150=A"
            << "AM";
        QTest::newRow("a higher one takes over as soon as it is heard")
            << ""
            << "0M+ 20M+ 30A+ 40M- 70A+ 75M- 100=A"
            << "AM";
        // The loss delay counts from the last time heard: the one at 159 moves Art-Net's loss from
        // 160 to 319, so it still holds at 300.
        QTest::newRow("held through a gap shorter than its loss delay")
            << ""
            << "0A+ 10M- 90M- 150M- 159=A 159A+ 230M- 300=A"
            << "AM";
        QTest::newRow("lost: the next present takes over at once") << ""
                                                                   << "0A+ 50M- 100M- 150M- 160=M 170M+ 180A+"
                                                                   << "AM";
        // LTC is lost at 160 and Art-Net, last heard at 100, follows. Its time at 180 carries it
        // to 340, when MIDI Time Code takes over until LTC returns at 400. At 559 LTC has 1 ms
        // left, Art-Net lasts until 580, and MIDI Time Code, last heard at 410, went at 490.
        QTest::newRow("three sources, stops and returns")
            << ""
            << "0L+ 10A- 20M- 100A- 110M- 159=L 160=A 170M- 180A+ 250M- 330M- 340=M 340M+ 400L+ 410M- 420A- "
               "559=L"
            << "LA";
        QTest::newRow("all lost: none in use, then the first back") << ""
                                                                    << "0A+ 40M- 120=A 160=- 400M+ 410=M"
                                                                    << "M";
        QTest::newRow("the operator's order") << "MA"
                                              << "0A+ 10M+ 20A- 30M+ 90=M"
                                              << "MA";
        // Only D is given, so the order becomes D, L, A, M. D is heard at 10 and lost at 170,
        // hence the check at 169.
        QTest::newRow("the operator's order, the left out follow") << "D"
                                                                   << "0L+ 10D+ 20L- 169=D"
                                                                   << "DL";
    }
    void selects() {
        QFETCH(QString, priority);
        QFETCH(QString, script);
        QFETCH(QString, present);
        SourceSelector selector;
        if (!priority.isEmpty()) {
            selector.setPriority(typesOf(priority));
        }
        constexpr std::int64_t start = 1'700'000'000'000;
        for (const QString &step : script.split(' ')) {
            qsizetype digits = 0;
            // A step needs a sign or letter after its digits, and steps are parted by exactly one
            // space: this loop has no other end.
            while (step[digits].isDigit()) {
                ++digits;
            }
            const std::int64_t at = start + step.left(digits).toLongLong();
            const QString rest = step.mid(digits);
            if (rest.startsWith('=')) {
                selector.expire(at);
                const auto inUse = selector.inUse();
                QCOMPARE(inUse ? QString(letterOf(*inUse)) : QStringLiteral("-"), rest.mid(1));
                continue;
            }
            const TimeCodeSignal signal{
                .type = typeOf(rest[0]), .tc = "01:00:00:00", .fps = FrameRate::fps25};
            // The message names the failing step, as one row runs many of them.
            QVERIFY2(selector.offer(signal, at) == (rest[1] == '+'), qPrintable(step));
            // Held back, it is still present: the source in use is another one.
            QCOMPARE(letterOf(*selector.inUse()) == rest[0], rest[1] == '+');
        }
        QCOMPARE(lettersOf(selector.present()), present);
    }

    void priorityKeepsEverySourceOnce_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("kept");
        QTest::newRow("none: the default") << ""
                                           << "LAMD";
        QTest::newRow("a full order") << "DMAL"
                                      << "DMAL";
        // The first M counts, the second is dropped, and the missing L and D follow in their
        // default order.
        QTest::newRow("repeats and gaps") << "MMA"
                                          << "MALD";
    }
    void priorityKeepsEverySourceOnce() {
        QFETCH(QString, given);
        QFETCH(QString, kept);
        SourceSelector selector;
        selector.setPriority(typesOf(given));
        QCOMPARE(lettersOf(selector.priority()), kept);
    }

    // What the ingestor arms its timer for, and what a stop forgets.
    void nextLossAndClear() {
        SourceSelector selector;
        QCOMPARE(selector.nextLossMs(), std::nullopt);
        QVERIFY(selector.offer({.type = TimeCodeType::artnet, .fps = FrameRate::fps25}, 1000));
        QVERIFY(!selector.offer({.type = TimeCodeType::rtpMidi, .fps = FrameRate::fps30}, 1010));
        // The earliest loss of the two: Art-Net's is at 1160, while two frames at 30 fps are 66.7
        // ms, rounded up to 67.
        QCOMPARE(selector.nextLossMs(), std::optional<std::int64_t>(1010 + 67));
        // A source is already lost at the very millisecond of its deadline. The one in use does
        // not change, since Art-Net held that place.
        const SourceSelector::Expiry expiry = selector.expire(1077);
        QCOMPARE(lettersOf(expiry.lost), QStringLiteral("M"));
        QVERIFY(!expiry.inUseChanged);
        QCOMPARE(selector.nextLossMs(), std::optional<std::int64_t>(1160));
        selector.clear();
        QCOMPARE(selector.inUse(), std::nullopt);
        QVERIFY(selector.present().empty());
    }
};

QTEST_APPLESS_MAIN(SourceSelectorTest)
#include "tst_source_selector.moc"
