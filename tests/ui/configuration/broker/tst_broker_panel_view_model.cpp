/*
 * Takes the broker panel through one whole life of a link, against a broker run by the test
 * itself. `apply` returns an empty text on success or an error starting with the field's name. The
 * link is made and lost in the background, so colour and message count are waited for. The steps
 * build on each other and cannot be reordered.
 */
#include "server_test_support.h"
#include "test_broker.h"
#include "ui/common/palette.h"
#include "ui/configuration/broker/broker_panel_view_model.h"
#include "view_model_fixture.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using chronel::testing::waitFor;
using chronel::tests::ViewModelFixture;
using chronel::ui::BrokerPanelViewModel;
namespace palette = chronel::ui::palette;

class BrokerPanelViewModelTest : public QObject {
    Q_OBJECT

private slots:
    // Clears the stored settings, so that the checks of the default state do not depend on an
    // earlier run.
    void init() { QFile::remove(QSettings(QStringLiteral("Chronel"), QStringLiteral("Chronel")).fileName()); }

    // Off by default; a wrong field is refused whole; a broker set links the room and says so; a
    // broker gone is said with its reason.
    void followsTheLink() {
        // The fixture is declared first so that it outlives the panel.
        ViewModelFixture fixture;
        BrokerPanelViewModel panel;
        QCOMPARE(panel.status(), QStringLiteral("Aucun broker : la salle n'est publiée nulle part"));
        QCOMPARE(panel.statusColor(), palette::grey);
        QCOMPARE(panel.messagesOut(), QString());
        QCOMPARE(panel.prefix(), QStringLiteral("chronel/v1"));

        TestBroker broker;
        QVERIFY(broker.start());
        QSignalSpy urlChanged(&panel, &BrokerPanelViewModel::urlChanged);
        QVERIFY(
            panel.apply(broker.url(), QStringLiteral("Salle A"), QString(), QString(), QString(), QString())
                .startsWith(QStringLiteral("room:")));
        // The address was valid, but the room name was not: nothing of the form is kept.
        QCOMPARE(panel.url(), QString());
        QCOMPARE(urlChanged.count(), 0);

        QCOMPARE(panel.apply(broker.url(), QStringLiteral("salle-a"), QStringLiteral("chronel/v1"),
                             QStringLiteral("regie"), QStringLiteral("s3cret"), QString()),
                 QString());
        QCOMPARE(urlChanged.count(), 1);
        QVERIFY(panel.passwordSet());
        QVERIFY(waitFor([&] { return panel.statusColor() == palette::green; }));
        QCOMPARE(panel.status(), QStringLiteral("Connecté à %1 · salle « salle-a »").arg(broker.url()));
        // An exact count: publishing more or fewer messages on connection changes this text.
        QVERIFY(waitFor([&] { return panel.messagesOut() == QStringLiteral("3 messages envoyés"); }));

        broker.kill();
        // Red means a broker is set but not reached; grey, below, means none is set.
        QVERIFY(waitFor([&] { return panel.statusColor() == palette::red; }));
        QCOMPARE(panel.status(), QStringLiteral("Non connecté : connexion perdue ; nouvel essai bientôt"));

        // An empty password field keeps the one kept; forgetting it removes it.
        QCOMPARE(panel.apply(QString(), QString(), QString(), QString(), QString(), QString()), QString());
        // The empty address has turned the link off, yet the password stays until it is forgotten
        // explicitly.
        QVERIFY(panel.passwordSet());
        QCOMPARE(panel.statusColor(), palette::grey);
        panel.forgetPassword();
        QVERIFY(!panel.passwordSet());
    }
};

QTEST_MAIN(BrokerPanelViewModelTest)
#include "tst_broker_panel_view_model.moc"
