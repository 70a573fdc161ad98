/*
 * Checks how the orange and red warnings a user types, or leaves empty, become the two values a
 * timer keeps. chooseWarnings returns either warnings or a refusal text, and typedWarnings goes
 * the other way, from kept values to what the fields show. Each accepted row makes the full
 * circle: choose, read back, choose again, with the same result required. The order red <= orange
 * <= duration holds in each accepted row.
 */
#include "models/warning_thresholds.h"

#include <QTest>

using namespace chronel::models;

namespace {

// Zero is a typed value; only a negative number stands for an empty field.
std::optional<std::int64_t> typed(qint64 ms) {
    return ms < 0 ? std::nullopt : std::optional<std::int64_t>(ms);
}

} // namespace

class WarningThresholdsTest : public QObject {
    Q_OBJECT

private slots:
    // -1: left empty. A warning left empty never crosses the one typed; a refusal names the values
    // typed, never an automatic one.
    void choose_data() {
        // In refused rows yellowMs and redMs are fillers: choose() returns before it fetches them.
        QTest::addColumn<qint64>("durationMs");
        QTest::addColumn<qint64>("yellow");
        QTest::addColumn<qint64>("red");
        QTest::addColumn<qint64>("yellowMs");
        QTest::addColumn<qint64>("redMs");
        QTest::addColumn<QString>("refusal");
        // For 600'000 ms the automatic pair is 120'000 and 30'000; the rows with one empty field
        // start from these.
        QTest::newRow("both empty") << qint64(600'000) << qint64(-1) << qint64(-1) << qint64(120'000)
                                    << qint64(30'000) << QString();
        QTest::newRow("red below the automatic orange") << qint64(600'000) << qint64(-1) << qint64(60'000)
                                                        << qint64(120'000) << qint64(60'000) << QString();
        // Red at 180'000 would lie above the automatic 120'000, so the empty orange is raised to
        // 180'000.
        QTest::newRow("red above the automatic orange holds it up")
            << qint64(600'000) << qint64(-1) << qint64(180'000) << qint64(180'000) << qint64(180'000)
            << QString();
        // Equal to the duration is still accepted, and orange is raised along with red.
        QTest::newRow("red at the whole duration") << qint64(600'000) << qint64(-1) << qint64(600'000)
                                                   << qint64(600'000) << qint64(600'000) << QString();
        // The mirror case: orange at 10'000 lies below the automatic 30'000, so the empty red
        // comes down to 10'000.
        QTest::newRow("orange below the automatic red brings it down")
            << qint64(600'000) << qint64(10'000) << qint64(-1) << qint64(10'000) << qint64(10'000)
            << QString();
        QTest::newRow("both typed") << qint64(600'000) << qint64(90'000) << qint64(45'000) << qint64(90'000)
                                    << qint64(45'000) << QString();
        // 660'000 ms is 11:00, past the 10:00 duration. The text names red, not the orange that
        // would have had to rise with it.
        QTest::newRow("red alone past the duration")
            << qint64(600'000) << qint64(-1) << qint64(660'000) << qint64(0) << qint64(0)
            << QStringLiteral("L'avertissement rouge (11:00) doit être inférieur ou égal à la durée (10:00)");
        QTest::newRow("orange past the duration")
            << qint64(600'000) << qint64(610'000) << qint64(-1) << qint64(0) << qint64(0)
            << QStringLiteral(
                   "L'avertissement orange (10:10) doit être inférieur ou égal à la durée (10:00)");
        // With both fields typed, neither is moved to fit the other: 90'000 over 60'000 is
        // refused.
        QTest::newRow("red above the typed orange")
            << qint64(600'000) << qint64(60'000) << qint64(90'000) << qint64(0) << qint64(0)
            << QStringLiteral("L'avertissement rouge (1:30) doit être inférieur ou égal à l'orange (1:00)");
    }
    void choose() {
        QFETCH(qint64, durationMs);
        QFETCH(qint64, yellow);
        QFETCH(qint64, red);
        QFETCH(QString, refusal);
        const WarningsChoice choice =
            chooseWarnings(durationMs, {.yellowMs = typed(yellow), .redMs = typed(red)});
        QCOMPARE(QString::fromStdString(choice.refusal), refusal);
        // An empty refusal and present warnings go together; a result with both or with neither
        // fails here.
        QCOMPARE(choice.warnings.has_value(), refusal.isEmpty());
        if (!choice.warnings) {
            return;
        }
        QFETCH(qint64, yellowMs);
        QFETCH(qint64, redMs);
        QCOMPARE(qint64(choice.warnings->yellowMs), yellowMs);
        QCOMPARE(qint64(choice.warnings->redMs), redMs);
        // Reopened, the warnings read back as typed, give or take one typed at its automatic value.
        const TypedWarnings back =
            typedWarnings(durationMs, choice.warnings->yellowMs, choice.warnings->redMs);
        // What reopening shows must lead to the same stored pair when it is confirmed unchanged.
        const WarningsChoice again = chooseWarnings(durationMs, back);
        QVERIFY(again.warnings);
        QCOMPARE(qint64(again.warnings->yellowMs), yellowMs);
        QCOMPARE(qint64(again.warnings->redMs), redMs);
        // A field reads back empty or exactly as typed. With only red typed at 180'000, orange is
        // stored as 180'000 too but must come back empty, or a derived value would turn into a
        // typed one.
        QVERIFY(!back.yellowMs || back.yellowMs == typed(yellow));
        QVERIFY(!back.redMs || back.redMs == typed(red));
    }
};

QTEST_APPLESS_MAIN(WarningThresholdsTest)
#include "tst_warning_thresholds.moc"
