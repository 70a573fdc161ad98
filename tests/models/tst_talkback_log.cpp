#include "models/talkback/talkback_log.h"

#include <QTest>

using chronel::models::TalkbackLog;
using chronel::models::TalkbackNote;
using chronel::models::TalkbackRefusal;

namespace {

const TalkbackNote *noteOf(const std::variant<TalkbackNote, TalkbackRefusal> &posted) {
    return std::get_if<TalkbackNote>(&posted);
}

} // namespace

// The notes from the stage to the desk: what a text may be, how often a sender may send, and what
// the day keeps.
class TalkbackLogTest : public QObject {
    Q_OBJECT

private slots:
    void texts_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("kept"); // empty: refused
        QTest::newRow("preset") << QByteArray("Speaker prêt") << QByteArray("Speaker prêt");
        QTest::newRow("trimmed") << QByteArray("  Micro HS  ") << QByteArray("Micro HS");
        QTest::newRow("one line") << QByteArray("Micro\nHS\t2") << QByteArray("Micro HS 2");
        QTest::newRow("markup stays text") << QByteArray("<b>x</b>") << QByteArray("<b>x</b>");
        QTest::newRow("empty") << QByteArray("") << QByteArray();
        QTest::newRow("spaces only") << QByteArray("   ") << QByteArray();
        QTest::newRow("200 characters") << QByteArray(200, 'a') << QByteArray(200, 'a');
        QTest::newRow("201 characters") << QByteArray(201, 'a') << QByteArray();
        // Characters, not bytes: 200 accented letters are 400 bytes.
        QTest::newRow("200 accented")
            << QString(200, QChar(0xE9)).toUtf8() << QString(200, QChar(0xE9)).toUtf8();
        QTest::newRow("not UTF-8") << QByteArray("abc\xff") << QByteArray();
    }

    void texts() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, kept);
        TalkbackLog log;
        const auto posted = log.post("s", "Plateau", text.toStdString(), 1'000, 1);
        if (kept.isEmpty()) {
            QVERIFY(std::holds_alternative<TalkbackRefusal>(posted));
            QCOMPARE(std::get<TalkbackRefusal>(posted).reason,
                     std::string("text: expected a text of 1 to 200 characters"));
            QVERIFY(log.notes().empty());
        } else {
            QVERIFY(noteOf(posted) != nullptr);
            QCOMPARE(QByteArray::fromStdString(noteOf(posted)->text), kept);
        }
    }

    void senderRate() {
        TalkbackLog log;
        std::int64_t now = 0;
        QVERIFY(noteOf(log.post("a", "A", "1", now, 1)));
        // Within 2 s: refused, saying when; another sender is not held up.
        const auto early = log.post("a", "A", "2", now + 1'500, 1);
        QVERIFY(std::holds_alternative<TalkbackRefusal>(early));
        QCOMPARE(std::get<TalkbackRefusal>(early).retryAfterMs, std::int64_t(500));
        QVERIFY(noteOf(log.post("b", "B", "1", now + 1'500, 1)));
        // 20 in a minute, the 21st waits for the first to be a minute old.
        for (int i = 1; i < TalkbackLog::maxPerMinute; ++i) {
            now += TalkbackLog::minIntervalMs;
            QVERIFY2(noteOf(log.post("a", "A", "n", now, 1)), qPrintable(QString::number(i)));
        }
        now += TalkbackLog::minIntervalMs; // 40 s after the first
        const auto full = log.post("a", "A", "n", now, 1);
        QVERIFY(std::holds_alternative<TalkbackRefusal>(full));
        QCOMPARE(std::get<TalkbackRefusal>(full).reason, std::string("rate: 20 notes a minute at most"));
        QCOMPARE(std::get<TalkbackRefusal>(full).retryAfterMs, std::int64_t(20'000));
        QVERIFY(noteOf(log.post("a", "A", "n", 60'000, 1)));
    }

    void keepsTheLastFiftyOfTheDay() {
        TalkbackLog log;
        for (int i = 0; i < 55; ++i) {
            QVERIFY(noteOf(log.post(std::to_string(i), "S", "n" + std::to_string(i), i * 10, 7)));
        }
        QCOMPARE(log.notes().size(), TalkbackLog::maxNotes);
        QCOMPARE(log.notes().front().text, std::string("n5"));
        QCOMPARE(log.notes().back().id, std::uint64_t(55));
        QCOMPARE(log.unacknowledged(), 50);

        QVERIFY(log.acknowledge(55));
        QVERIFY(!log.acknowledge(55));
        QVERIFY(!log.acknowledge(3)); // dropped
        QCOMPARE(log.unacknowledged(), 49);
        QVERIFY(log.find(55)->acknowledged);

        // The next day starts empty; ids go on.
        const auto next = log.post("x", "S", "Bonjour", 100'000'000, 8);
        QCOMPARE(log.notes().size(), std::size_t(1));
        QCOMPARE(noteOf(next)->id, std::uint64_t(56));
    }
};

QTEST_APPLESS_MAIN(TalkbackLogTest)
#include "tst_talkback_log.moc"
