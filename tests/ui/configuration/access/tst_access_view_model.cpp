/*
 * Exercises the access panel against the same pairing codes and session store that the fixture's
 * container hands out. Pairing is checked by redeeming the code the panel shows; sessions are
 * opened directly in the store and must appear in the panel's list, then go from both when revoked
 * through the panel. The session file on disk is shared between tests, so it is removed around
 * each one.
 */
#include "providers/container.h"
#include "services/remote/pairing_codes.h"
#include "services/remote/session_store.h"
#include "ui/configuration/access/access_view_model.h"
#include "view_model_fixture.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using chronel::models::SessionRole;
using chronel::tests::ViewModelFixture;
using chronel::ui::AccessViewModel;
using chronel::ui::SessionListModel;

// The Accès panel's rules: a pairing for the role chosen, the sessions listed, revocations.
class AccessViewModelTest : public QObject {
    Q_OBJECT

private:
    // Built before any panel: a panel takes no arguments and works on this fixture's container.
    std::unique_ptr<ViewModelFixture> _fixture;

    chronel::providers::Container &container() { return _fixture->container(); }

private slots:
    void init() {
        // Removed before the fixture is built, so that no session left by an earlier run can be
        // loaded.
        QFile::remove(chronel::services::SessionStore::defaultPath());
        _fixture = std::make_unique<ViewModelFixture>();
    }
    void cleanup() {
        // The fixture goes first, so that a file written as late as its teardown is removed too.
        _fixture.reset();
        QFile::remove(chronel::services::SessionStore::defaultPath());
    }

    void pairingIsMadeForTheRoleChosen() {
        AccessViewModel panel;
        QSignalSpy changed(&panel, &AccessViewModel::pairingChanged);
        QCOMPARE(panel.roleNames(), (QStringList{"Régie", "Plateau", "Lecture"}));
        // Roles are chosen by their place in `roleNames()`: 1 is Plateau.
        panel.createPairing(1);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(panel.pairingCode().size(), 9);
        QVERIFY(panel.pairingUrl().startsWith(QStringLiteral("http://")));
        // The code sits after `#`, the part of an address that a browser does not send in its
        // request.
        QVERIFY(panel.pairingUrl().endsWith(QStringLiteral("/pair#") + panel.pairingCode()));
        QVERIFY2(panel.pairingText().startsWith(QStringLiteral("Plateau · valable jusqu'à ")),
                 qPrintable(panel.pairingText()));
        // The code shown is the one the server takes, with the role chosen.
        QCOMPARE(container().pairingCodesProvider().redeem(panel.pairingCode()), SessionRole::plateau);

        // 7 is past the three roles, so no new pairing is announced.
        panel.createPairing(7);
        QCOMPARE(changed.size(), 1);
    }

    void sessionsAreListedAndRevoked() {
        chronel::services::SessionStore &store = container().sessionStoreProvider();
        AccessViewModel panel;
        QVERIFY(!panel.hasSessions());
        // The signal marks a change between no session and some, not each session. Opening two
        // gives one signal, revoking one of them gives none, and revoking the last gives the
        // second.
        QSignalSpy has(&panel, &AccessViewModel::hasSessionsChanged);
        const auto tablet =
            store.open(SessionRole::plateau, QStringLiteral("Tablette"), QStringLiteral("10.0.0.4"));
        (void)store.open(SessionRole::lecture, QStringLiteral("Mur"), QStringLiteral("10.0.0.5"));
        QCOMPARE(has.size(), 1);
        SessionListModel *list = panel.sessions();
        QCOMPARE(list->rowCount(), 2);
        const QModelIndex first = list->index(0);
        QCOMPARE(list->data(first, SessionListModel::NameRole).toString(), QStringLiteral("Tablette"));
        QCOMPARE(list->data(first, SessionListModel::RoleRole).toString(), QStringLiteral("Plateau"));
        QCOMPARE(list->data(first, SessionListModel::AddressRole).toString(), QStringLiteral("10.0.0.4"));
        QVERIFY(!list->data(first, SessionListModel::LastContactRole).toString().isEmpty());

        // Revoking goes by the session's id, while the store finds a session by its secret; the
        // secret must stop working at once.
        panel.revoke(tablet.session.id);
        QCOMPARE(list->rowCount(), 1);
        QVERIFY(store.find(tablet.secret) == nullptr);
        panel.revokeAll();
        QCOMPARE(list->rowCount(), 0);
        QVERIFY(!panel.hasSessions());
        QCOMPARE(has.size(), 2);
    }

    void contactIsShortToday_data() {
        QTest::addColumn<qint64>("contact");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<QString>("shown");
        // Noon on 1 January puts the day before in another year: it still shows as day and month,
        // 31/12, without the year.
        const QDateTime noon(QDate(2027, 1, 1), QTime(12, 0));
        QTest::newRow("today") << noon.toMSecsSinceEpoch() << noon.addSecs(3600).toMSecsSinceEpoch()
                               << QStringLiteral("12:00");
        QTest::newRow("yesterday") << noon.addDays(-1).toMSecsSinceEpoch() << noon.toMSecsSinceEpoch()
                                   << QStringLiteral("31/12 12:00");
    }

    void contactIsShortToday() {
        QFETCH(qint64, contact);
        QFETCH(qint64, now);
        QFETCH(QString, shown);
        // `now` is passed in, so the result does not depend on the day the test runs.
        QCOMPARE(SessionListModel::contactText(contact, now), shown);
    }
};

QTEST_MAIN(AccessViewModelTest)
#include "tst_access_view_model.moc"
