#include "cases/case_file.h"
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
    // The rows the stage page's module runs too; bytes that are no UTF-8 only reach the C++ side.
    void texts_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("kept"); // empty: refused
        const chronel::models::Json cases = chronel::testing::readCaseFile("talkback_texts.json");
        QVERIFY(cases.is_object());
        for (const chronel::models::Json &row : cases["cases"]) {
            QTest::newRow(row["name"].get<std::string>().c_str())
                << QByteArray::fromStdString(row["text"].get<std::string>())
                << (row["kept"].is_null() ? QByteArray()
                                          : QByteArray::fromStdString(row["kept"].get<std::string>()));
        }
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
