/*
 * Checks what guards remote commands: a token kept in a file, limits on failed or repeated
 * attempts, and stored switches. Token and preference files are deleted before each test, so
 * nothing carries over. Persistence is checked by building a second object and comparing it with
 * what the first one held. The limiters take their time from a manual clock, which lets the tests
 * step to the exact millisecond where a window ends. Log lines are captured to check their
 * wording, their number and that the token is not in them.
 */
#include "models/clock.h"
#include "models/log_sink.h"
#include "providers/remote_control_settings.h"
#include "services/remote/auth_rate_limiter.h"
#include "services/remote/remote_token_store.h"
#include "services/remote/sender_rate_limiter.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace chronel;
using chronel::services::AuthRateLimiter;
using chronel::services::RemoteTokenStore;

namespace {

// The mask drops the file type bits that stat also returns, so a private file gives exactly 0600.
// If stat fails the result is -1, which equals no mode and makes the comparison fail.
int fileMode(const QString &path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? static_cast<int>(info.st_mode & 07777)
                                                                   : -1;
}

QString preferencesFile() {
    return QSettings(QStringLiteral("Chronel"), QStringLiteral("Chronel")).fileName();
}

bool anyLineContains(const LogCapture &log, const QString &text) {
    for (const std::string &line : log.lines()) {
        if (QString::fromStdString(line).contains(text)) {
            return true;
        }
    }
    return false;
}

} // namespace

// The token, the failed-authentication limit and the switches: what every transport checks before a
// remote command.
class RemoteAccessTest : public QObject {
    Q_OBJECT

private slots:
    // QTest runs this before each test function and before each data row, so a token or switch
    // saved by one does not reach the next.
    void init() {
        QFile::remove(RemoteTokenStore::defaultPath());
        QFile::remove(preferencesFile());
    }

    void tokenIsMadeOnceAndKept() {
        LogCapture log;
        QString first;
        {
            // The inner block ends this store before the next one is built, so the token compared
            // below has to have been saved.
            RemoteTokenStore store;
            first = store.token();
            QVERIFY(RemoteTokenStore::isWellFormed(first));
            QCOMPARE(store.path(),
                     QFileInfo(preferencesFile()).absolutePath() + QStringLiteral("/remote_token"));
            QCOMPARE(fileMode(store.path()), 0600);
        }
        RemoteTokenStore again;
        QCOMPARE(again.token(), first);
        QVERIFY(again.matches(first));
        // Another machine, or a first launch elsewhere, gets another one.
        QFile::remove(RemoteTokenStore::defaultPath());
        QVERIFY(RemoteTokenStore().token() != first);
        QVERIFY(!anyLineContains(log, first));
    }

    void regenerationInvalidatesTheOldToken() {
        LogCapture log;
        RemoteTokenStore store;
        const QString old = store.token();
        QSignalSpy changed(&store, &RemoteTokenStore::tokenChanged);
        store.regenerate();
        QCOMPARE(changed.count(), 1);
        QVERIFY(store.token() != old);
        QVERIFY(!store.matches(old));
        QVERIFY(store.matches(store.token()));
        QCOMPARE(fileMode(store.path()), 0600);
        // A second store is built while the first is still alive, so the new token must already
        // have been written.
        QCOMPARE(RemoteTokenStore().token(), store.token());
        QVERIFY(!anyLineContains(log, old));
        QVERIFY(!anyLineContains(log, store.token()));
    }

    void matchesOnlyTheWholeToken_data() {
        // The token is not known when the rows are built, so a candidate is a code for a change
        // that the test applies to it: -1 drops the last character, +0 appends a zero. A null
        // candidate leaves the token as it is.
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<bool>("matches");
        QTest::newRow("the token") << QString() << true;
        QTest::newRow("empty") << QStringLiteral("") << false;
        QTest::newRow("one character short") << QStringLiteral("-1") << false;
        QTest::newRow("one character more") << QStringLiteral("+0") << false;
        QTest::newRow("last character changed") << QStringLiteral("~") << false;
        QTest::newRow("in capitals") << QStringLiteral("upper") << false;
    }

    void matchesOnlyTheWholeToken() {
        QFETCH(QString, candidate);
        QFETCH(bool, matches);
        RemoteTokenStore store;
        const QString token = store.token();
        QString presented = token;
        if (candidate == QLatin1String("-1")) {
            presented.chop(1);
        } else if (candidate == QLatin1String("+0")) {
            presented += QLatin1Char('0');
        } else if (candidate == QLatin1String("~")) {
            // Index 31 is the last of 32 characters. A final a becomes b and anything else becomes
            // a, so the result always differs in that one place and is still hexadecimal.
            presented[31] = token[31] == QLatin1Char('a') ? QLatin1Char('b') : QLatin1Char('a');
        } else if (candidate == QLatin1String("upper")) {
            presented = QStringLiteral("ABCDEF") + token.mid(6).toUpper();
        } else if (!candidate.isNull()) {
            presented = candidate;
        }
        QCOMPARE(store.matches(presented), matches);
    }

    void unreadableTokenFileIsReplaced_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("too short") << QByteArray("0123456789abcdef");
        QTest::newRow("not hexadecimal") << QByteArray("0123456789abcdef0123456789abcdeg");
        // The explicit size of 4 keeps the zero byte, which would otherwise end the string. Eight
        // repeats give 32 bytes, so the length is right and only the content is wrong.
        QTest::newRow("binary") << QByteArray("\xff\xfe\0\x01", 4).repeated(8);
    }

    void unreadableTokenFileIsReplaced() {
        QFETCH(QByteArray, content);
        const QString path = RemoteTokenStore::defaultPath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        // Gives mode 0604. The final comparison with 0600 then shows that replacing the content
        // also tightens a file that was there before.
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));

        RemoteTokenStore store;
        QVERIFY(RemoteTokenStore::isWellFormed(store.token()));
        QCOMPARE(RemoteTokenStore().token(), store.token());
        QCOMPARE(fileMode(path), 0600);
    }

    void aTokenLoosenedByHandIsClosedAgain() {
        const QString token = RemoteTokenStore().token();
        // The content stays valid and only the mode changes, to 0644. Unlike a malformed file,
        // this one must keep its token while the mode returns to 0600.
        QVERIFY(QFile::setPermissions(RemoteTokenStore::defaultPath(), QFile::ReadOwner | QFile::WriteOwner |
                                                                           QFile::ReadGroup |
                                                                           QFile::ReadOther));
        QCOMPARE(RemoteTokenStore().token(), token);
        QCOMPARE(fileMode(RemoteTokenStore::defaultPath()), 0600);
    }

    void failedAuthenticationsAreLimitedPerSender() {
        models::ManualClock clock;
        LogCapture log;
        AuthRateLimiter limiter(clock);
        const QHostAddress attacker(QStringLiteral("192.0.2.7"));
        const QHostAddress other(QStringLiteral("192.0.2.8"));
        // With a limit of ten this records nine failures, at 0 to 8 s, and leaves the clock at 9 s
        // for the tenth.
        for (int i = 0; i < AuthRateLimiter::maxFailures - 1; ++i) {
            limiter.recordFailure(attacker);
            clock.advance(1'000);
        }
        QVERIFY(!limiter.isBlocked(attacker));
        limiter.recordFailure(attacker);
        QVERIFY(limiter.isBlocked(attacker));
        QVERIFY(limiter.isBlocked(QStringLiteral("192.0.2.7")));
        // An address mapped into IPv6 is the same sender.
        QVERIFY(limiter.isBlocked(QHostAddress(QStringLiteral("::ffff:192.0.2.7"))));
        QVERIFY(!limiter.isBlocked(other));
        QCOMPARE(log.count("⚠️ Télécommande: authentification refusée pour 192.0.2.7"),
                 AuthRateLimiter::maxFailures);
        QVERIFY(log.contains(
            "⛔ Télécommande: 192.0.2.7 bloqué pour une minute après 10 échecs d'authentification"));

        // The first failure was at 0 s, the tenth at 9 s: at 60 s the first one has left the window.
        clock.advance(51'000 - 1);
        // The clock is at 9 000 + 50 999 = 59 999 ms, so the failure at 0 still counts and there
        // are ten.
        QVERIFY(limiter.isBlocked(attacker));
        clock.advance(1);
        QVERIFY(!limiter.isBlocked(attacker));
        // Nine failures, from 1 s to 9 s, are still in the window at 60 s, so a single new one is
        // enough to block again.
        limiter.recordFailure(attacker);
        QVERIFY(limiter.isBlocked(attacker));
        clock.advance(60'000);
        QVERIFY(!limiter.isBlocked(attacker));
    }

    void trackedSendersAreBounded() {
        models::ManualClock clock;
        LogCapture log;
        AuthRateLimiter limiter(clock);
        const QString blocked = QStringLiteral("10.0.0.1");
        for (int i = 0; i < AuthRateLimiter::maxFailures; ++i) {
            limiter.recordFailure(blocked);
        }
        // Makes the blocked sender older than all the newcomers, so a table that dropped entries
        // by age alone would lose it first.
        clock.advance(1);
        for (int i = 0; i < 1100; ++i) {
            limiter.recordFailure(QStringLiteral("10.1.%1.%2").arg(i / 256).arg(i % 256));
        }
        QVERIFY(limiter.trackedSenders() <= AuthRateLimiter::maxSenders);
        // New senders do not flush a blocked one out of the table.
        QVERIFY(limiter.isBlocked(blocked));
    }

    // Forged UDP senders, each guessing once: the guesses of all of them together are bounded, and
    // so are the log lines.
    void forgedSendersAreLimitedTogether() {
        models::ManualClock clock;
        LogCapture log;
        AuthRateLimiter limiter(clock,
                                {.maxFailuresPerSecond = AuthRateLimiter::maxForgeableFailuresPerSecond});
        // The clock stands still during a pass, so all 3000 senders fall in the same second. Each
        // pass returns how many got to guess before the shared limit closed.
        const auto guessFromEverySender = [&limiter] {
            int guesses = 0;
            for (int i = 0; i < 3000; ++i) {
                const QString sender = QStringLiteral("10.2.%1.%2").arg(i / 256).arg(i % 256);
                if (!limiter.isBlocked(sender)) {
                    limiter.recordFailure(sender);
                    ++guesses;
                }
            }
            return guesses;
        };
        QCOMPARE(guessFromEverySender(), AuthRateLimiter::maxForgeableFailuresPerSecond);
        // This address has not failed yet; it is blocked only because the limit is shared by all
        // senders.
        QVERIFY(limiter.isBlocked(QStringLiteral("192.0.2.9")));
        clock.advance(1'000);
        QVERIFY(!limiter.isBlocked(QStringLiteral("192.0.2.9")));
        QCOMPARE(guessFromEverySender(), AuthRateLimiter::maxForgeableFailuresPerSecond);
        QCOMPARE(log.lines().size(), std::size_t(AuthRateLimiter::maxLogLinesPerMinute));
        // The next minute starts with how many went unlogged.
        clock.advance(AuthRateLimiter::windowMs);
        limiter.recordFailure(QStringLiteral("192.0.2.9"));
        // The 28 are refusals left over from the two passes, so the figure depends on both the
        // limit per second and the limit on log lines.
        QVERIFY(log.contains("⚠️ Télécommande: 28 autres refus d'authentification non journalisés"));
    }

    void senderLimiterAllowsItsRate() {
        models::ManualClock clock;
        services::SenderRateLimiter limiter(clock, {.limit = 3, .windowMs = 1'000, .maxSenders = 2});
        const QString a = QStringLiteral("a");
        QVERIFY(limiter.tryRecord(a));
        QVERIFY(limiter.tryRecord(a));
        QVERIFY(limiter.tryRecord(a));
        QVERIFY(!limiter.tryRecord(a));
        // The three accepted calls were all at 0 ms, so at 1 000 ms they leave the window
        // together.
        clock.advance(1'000);
        QVERIFY(limiter.tryRecord(a));
        // A full table forgets the sender seen least recently.
        clock.advance(10);
        QVERIFY(limiter.tryRecord(QStringLiteral("b")));
        clock.advance(10);
        // The table holds two. Last seen at 1 000 ms, a is older than b at 1 010 ms, so c takes
        // its place.
        QVERIFY(limiter.tryRecord(QStringLiteral("c")));
        QCOMPARE(limiter.trackedSenders(), std::size_t(2));
        QVERIFY(!limiter.isBlocked(a));
    }

    void switchesAreKeptAndOffByDefault() {
        {
            providers::RemoteControlSettings settings;
            QVERIFY(!settings.httpEnabled());
            QVERIFY(!settings.oscEnabled());
            QCOMPARE(settings.oscPort(), 8000);
            QSignalSpy http(&settings, &providers::RemoteControlSettings::httpEnabledChanged);
            QSignalSpy port(&settings, &providers::RemoteControlSettings::oscPortChanged);
            settings.setHttpEnabled(true);
            settings.setHttpEnabled(true);
            settings.setOscEnabled(true);
            settings.setOscPort(9000);
            // Ports 0 and 70000 are outside 1 to 65535: both are ignored, without a signal, and
            // 9000 stays.
            settings.setOscPort(0);
            settings.setOscPort(70000);
            QCOMPARE(http.count(), 1);
            QCOMPARE(port.count(), 1);
        }
        providers::RemoteControlSettings settings;
        QVERIFY(settings.httpEnabled());
        QVERIFY(settings.oscEnabled());
        QCOMPARE(settings.oscPort(), 9000);
        // The token is not a preference: it never goes into the preference file.
        QFile preferences(preferencesFile());
        QVERIFY(preferences.open(QIODevice::ReadOnly));
        QVERIFY(!preferences.readAll().contains(RemoteTokenStore().token().toLatin1()));
    }

    void badStoredPortFallsBackToTheDefault() {
        // The temporary QSettings is destroyed at the end of the statement, which writes the value
        // out before the settings object reads it. 123456 is above 65535, the highest port.
        QSettings(QStringLiteral("Chronel"), QStringLiteral("Chronel"))
            .setValue(QStringLiteral("remote_osc_port"), 123456);
        // QVariant would convert the text yes to true, so the expected false shows that the switch
        // is read more strictly than that.
        QSettings(QStringLiteral("Chronel"), QStringLiteral("Chronel"))
            .setValue(QStringLiteral("remote_http_enabled"), QStringLiteral("yes"));
        LogCapture log;
        providers::RemoteControlSettings settings;
        QCOMPARE(settings.oscPort(), 8000);
        QVERIFY(!settings.httpEnabled());
    }
};

QTEST_GUILESS_MAIN(RemoteAccessTest)
#include "tst_remote_access.moc"
