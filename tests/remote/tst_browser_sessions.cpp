/*
 * Checks the store of browser sessions and the pairing codes against a clock moved by hand. The
 * session tests open sessions through a store on a file in a temporary folder, then build another
 * store on the same path, so what the second one knows can only have come through the file. The
 * pairing tests use no file: they issue codes, move the clock and redeem. No state is kept in the
 * test class, so the tests do not depend on their order.
 */
#include "models/clock.h"
#include "services/remote/pairing_codes.h"
#include "services/remote/session_store.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace chronel;
using models::SessionRole;
using services::PairingCodes;
using services::SessionStore;

namespace {

// The mask keeps the permission bits with setuid, setgid and sticky, and drops the file type, so
// the result compares directly with an octal mode such as 0600. A path that cannot be read gives
// -1, which equals no mode.
int fileMode(const QString &path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? static_cast<int>(info.st_mode & 07777)
                                                                   : -1;
}

// A file that cannot be opened and an empty file both give an empty array; a caller that looks for
// something absent has to rule that out first.
QByteArray contentOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The sessions browsers get by pairing, and the codes that pair them.
class BrowserSessionsTest : public QObject {
    Q_OBJECT

private slots:
    // Opens a session in one store and looks it up in a second one on the same file, an hour later
    // by the clock.
    void sessionIsKeptHashedAcrossRestarts() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("browser_sessions"));
        models::ManualClock clock;
        QString secret;
        QString id;
        {
            // This scope ends the first store before the file is read; only the copied secret and
            // id outlive it.
            SessionStore store(clock, path);
            const SessionStore::Opened opened =
                store.open(SessionRole::plateau, QStringLiteral("Tablette"), QStringLiteral("127.0.0.1"));
            secret = opened.secret;
            id = opened.session.id;
            QCOMPARE(secret.size(), 32);
            QVERIFY(store.find(secret) != nullptr);
        }
        const QByteArray stored = contentOf(path);
        // Without this check an unreadable file would pass the next one, since empty content does
        // not contain the secret either.
        QVERIFY(!stored.isEmpty());
        QVERIFY2(!stored.contains(secret.toLatin1()), "the file holds the identifier in the clear");
        // Finding the hash shows that the session itself was written, not just that the secret is
        // missing.
        QVERIFY(stored.contains(SessionStore::hashOf(secret)));
        QCOMPARE(fileMode(path), 0600);

        // 3'600'000 ms is one hour: the session has to survive both the restart and the time gone
        // by.
        clock.advance(3'600'000);
        SessionStore reopened(clock, path);
        const services::BrowserSession *found = reopened.find(secret);
        QVERIFY(found != nullptr);
        QCOMPARE(found->id, id);
        QCOMPARE(found->role, SessionRole::plateau);
        QCOMPARE(found->name, QStringLiteral("Tablette"));
        QCOMPARE(found->address, QStringLiteral("127.0.0.1"));
        // The public id lets no one in.
        QVERIFY(reopened.find(id) == nullptr);
        // The secret is matched case for case, unlike a pairing code, which is also accepted in
        // lower case.
        QVERIFY(reopened.find(secret.toUpper()) == nullptr);
        QVERIFY(reopened.find(QString()) == nullptr);
    }

    // Each revocation is looked at from three sides: the store in memory, the signal, and a new
    // store reading the file.
    void revokingClosesTheSessionAndIsSaved() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("browser_sessions"));
        models::ManualClock clock;
        SessionStore store(clock, path);
        const auto first =
            store.open(SessionRole::regie, QStringLiteral("Régie"), QStringLiteral("10.0.0.2"));
        const auto second = store.open(SessionRole::lecture, QString(), QStringLiteral("10.0.0.3"));
        // A session opened with an empty name gets the default one.
        QCOMPARE(second.session.name, QStringLiteral("Navigateur"));
        // Made after both sessions are open, so the counts below hold only what revoking emits.
        QSignalSpy revoked(&store, &SessionStore::revoked);

        QVERIFY(store.revoke(first.session.id));
        // A second revocation of the same id finds nothing, returns false and emits no signal, so
        // the count below stays at 1.
        QVERIFY(!store.revoke(first.session.id));
        QCOMPARE(revoked.size(), 1);
        // The signal carries a list of ids, so one emission can announce several closed sessions.
        QCOMPARE(revoked.at(0).at(0).toStringList(), QStringList{first.session.id});
        QVERIFY(store.find(first.secret) == nullptr);
        // The line before asks the store in memory; this temporary store knows only what the file
        // holds.
        QVERIFY(SessionStore(clock, path).find(first.secret) == nullptr);
        QVERIFY(SessionStore(clock, path).find(second.secret) != nullptr);

        // The result is the number of sessions closed: 1, as the first was already gone.
        QCOMPARE(store.revokeAll(), 1);
        QCOMPARE(revoked.size(), 2);
        QCOMPARE(revoked.at(1).at(0).toStringList(), QStringList{second.session.id});
        QVERIFY(SessionStore(clock, path).sessions().empty());
    }

    // A touch updates the session in memory at once, but the file only when the save interval has
    // passed or the address has changed.
    void lastContactIsSavedAtMostOnceAMinute() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("browser_sessions"));
        models::ManualClock clock;
        SessionStore store(clock, path);
        const auto opened =
            store.open(SessionRole::lecture, QStringLiteral("Mur"), QStringLiteral("10.0.0.2"));
        const std::int64_t openedAt = clock.nowMs();
        clock.advance(1000);
        store.touch(opened.session.id, QStringLiteral("10.0.0.2"));
        QCOMPARE(store.findById(opened.session.id)->lastContactMs, openedAt + 1000);
        // One second after opening, memory holds openedAt + 1000 while the file still holds
        // openedAt.
        QCOMPARE(SessionStore(clock, path).findById(opened.session.id)->lastContactMs, openedAt);
        // A whole interval after the previous touch, the next one is due to be written.
        clock.advance(SessionStore::contactSaveIntervalMs);
        store.touch(opened.session.id, QStringLiteral("10.0.0.2"));
        QCOMPARE(SessionStore(clock, path).findById(opened.session.id)->lastContactMs, clock.nowMs());
        // A new address is saved at once.
        clock.advance(1000);
        // Only a second has passed since the last save, so the interval alone would hold this one
        // back.
        store.touch(opened.session.id, QStringLiteral("10.0.0.9"));
        QCOMPARE(SessionStore(clock, path).findById(opened.session.id)->address, QStringLiteral("10.0.0.9"));
    }

    // Each row gives the text of a file and the number of sessions a store must keep from it.
    void badFilesStartEmptyAndKeepWhatReads_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("kept");
        // Written with ' for ", so the JSON reads in a plain literal.
        const auto json = [](QByteArray text) { return text.replace('\'', '"'); };
        // One complete entry; the rows below repeat it or spoil a single field, so a drop can only
        // come from that field.
        const QByteArray good =
            json("{'id':'0123456789abcdef','secret_sha256':'" + QByteArray(64, 'a') +
                 "','role':'regie','name':'A','address':'x','created_at':1,'last_contact':2}");
        const QByteArray head = json("{'sessions':[");
        QTest::newRow("not JSON") << QByteArray("{sessions") << 0;
        QTest::newRow("no list") << json("{'sessions':3}") << 0;
        QTest::newRow("one good") << QByteArray(head + good + "]}") << 1;
        // replace() changes the array in place, so it works on a copy and leaves the good entry as
        // it is.
        QTest::newRow("bad role dropped")
            << QByteArray(head + QByteArray(good).replace("regie", "admin") + "]}") << 0;
        QTest::newRow("short hash dropped")
            << QByteArray(head + QByteArray(good).replace(QByteArray(64, 'a'), "abc") + "]}") << 0;
        // Of the three items, the second repeats the id and the third is a number, not an object:
        // one session is left.
        QTest::newRow("duplicate id once") << QByteArray(head + good + "," + good + ",7]}") << 1;
    }

    void badFilesStartEmptyAndKeepWhatReads() {
        QFETCH(QByteArray, content);
        QFETCH(int, kept);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("browser_sessions"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Closing writes out what is still buffered, before the store reads the same path.
        file.close();
        models::ManualClock clock;
        SessionStore store(clock, path);
        QCOMPARE(static_cast<int>(store.sessions().size()), kept);
    }

    void namesAreCleaned_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("plain") << QStringLiteral("iPad de Léa") << QStringLiteral("iPad de Léa");
        // The line feed and the escape character each become a space; the printable "[31m" after
        // the escape stays.
        QTest::newRow("controls") << QStringLiteral("a\nb\x1b[31m") << QStringLiteral("a b [31m");
        QTest::newRow("blank") << QStringLiteral("  \t ") << QStringLiteral("Navigateur");
        // 200 characters are cut to maxNameLength, with nothing added to mark the cut.
        QTest::newRow("long") << QString(200, QLatin1Char('x'))
                              << QString(SessionStore::maxNameLength, QLatin1Char('x'));
    }

    void namesAreCleaned() {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(SessionStore::cleanName(typed), kept);
    }

    // Fills the store to its limit, then opens one more: the oldest session has to make room and
    // be announced as revoked.
    void storeIsBounded() {
        QTemporaryDir folder;
        models::ManualClock clock;
        SessionStore store(clock, folder.filePath(QStringLiteral("browser_sessions")));
        const auto oldest = store.open(SessionRole::lecture, QStringLiteral("0"), QStringLiteral("a"));
        // Starts at 1 because the session opened above is the first; the loop ends with exactly
        // maxSessions.
        for (std::size_t i = 1; i < SessionStore::maxSessions; ++i) {
            // One millisecond between openings gives each session its own time, so there is a
            // single oldest.
            clock.advance(1);
            (void)store.open(SessionRole::lecture, QString::number(i), QStringLiteral("a"));
        }
        clock.advance(1);
        QSignalSpy revoked(&store, &SessionStore::revoked);
        (void)store.open(SessionRole::lecture, QStringLiteral("new"), QStringLiteral("a"));
        QCOMPARE(store.sessions().size(), SessionStore::maxSessions);
        QVERIFY(store.find(oldest.secret) == nullptr);
        QCOMPARE(revoked.size(), 1);
    }

    // Follows a code through its ways out: redeemed once, then refused, or expired by the clock.
    void pairingCodeIsSingleUseAndExpires() {
        models::ManualClock clock;
        PairingCodes codes(clock);
        const PairingCodes::Pairing plateau = codes.issue(SessionRole::plateau);
        // The extra character is the dash shown to the user, which normalize() takes out again.
        QCOMPARE(plateau.code.size(), PairingCodes::codeLength + 1);
        QCOMPARE(plateau.expiresAtMs, clock.nowMs() + PairingCodes::lifetimeMs);
        for (const QChar c : PairingCodes::normalize(plateau.code)) {
            QVERIFY(QString::fromLatin1(PairingCodes::alphabet.data(), 32).contains(c));
        }
        // Typed by hand: any case, with or without the dash.
        QCOMPARE(codes.redeem(PairingCodes::normalize(plateau.code).toLower()), SessionRole::plateau);
        QCOMPARE(codes.redeem(plateau.code), std::nullopt);

        const PairingCodes::Pairing regie = codes.issue(SessionRole::regie);
        // One millisecond before the limit the code is still pending; when the clock equals
        // expiresAtMs it is already refused.
        clock.advance(PairingCodes::lifetimeMs - 1);
        QCOMPARE(codes.pending().size(), std::size_t{1});
        clock.advance(1);
        QCOMPARE(codes.redeem(regie.code), std::nullopt);
        QVERIFY(codes.pending().empty());

        // No code is pending at this point, and text that matches none gives no role rather than
        // an error.
        QCOMPARE(codes.redeem(QString()), std::nullopt);
        QCOMPARE(codes.redeem(QStringLiteral("ABCD-EFGH-IJ")), std::nullopt);
    }

    // The first code plus maxPending more is one too many. The clock does not move, so the first
    // code is pushed out by the limit and not by its age.
    void pendingCodesAreBounded() {
        models::ManualClock clock;
        PairingCodes codes(clock);
        const PairingCodes::Pairing first = codes.issue(SessionRole::lecture);
        for (std::size_t i = 0; i < PairingCodes::maxPending; ++i) {
            (void)codes.issue(SessionRole::lecture);
        }
        QCOMPARE(codes.pending().size(), PairingCodes::maxPending);
        QCOMPARE(codes.redeem(first.code), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(BrowserSessionsTest)
#include "tst_browser_sessions.moc"
