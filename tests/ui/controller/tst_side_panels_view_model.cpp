/*
 * Checks that the folded state of the two side panels is stored and read back. Each fixture stands
 * for one launch of the program, and the settings store is what carries values from one to the
 * next. A test therefore ends one scope before it opens the next launch.
 */
#include "providers/app_settings_provider.h"
#include "ui/controller/side_panels_view_model.h"
#include "view_model_fixture.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTest>

using namespace chronel;
using chronel::ui::SidePanelsViewModel;

class SidePanelsViewModelTest : public QObject {
    Q_OBJECT

private slots:
    // Empties the store before each test, because what one test saves would otherwise be found by
    // the next.
    void init() { QSettings(QStringLiteral("Chronel"), QStringLiteral("Chronel")).clear(); }

    // Folded in one launch, folded in the next; each panel on its own.
    void foldsAreKeptAcrossLaunches() {
        {
            tests::ViewModelFixture firstLaunch;
            SidePanelsViewModel panels;
            QVERIFY(!panels.serverCollapsed() && !panels.screensCollapsed());
            QSignalSpy server(&panels, &SidePanelsViewModel::serverCollapsedChanged);
            QSignalSpy screens(&panels, &SidePanelsViewModel::screensCollapsedChanged);
            panels.setServerCollapsed(true);
            // Setting the same value again must not signal a second time, so one signal is
            // expected for the two calls.
            panels.setServerCollapsed(true);
            QCOMPARE(server.count(), 1);
            QCOMPARE(screens.count(), 0);
            QVERIFY(panels.serverCollapsed() && !panels.screensCollapsed());
        }
        tests::ViewModelFixture nextLaunch;
        SidePanelsViewModel panels;
        QVERIFY(panels.serverCollapsed());
        QVERIFY(!panels.screensCollapsed());
        panels.setScreensCollapsed(true);
        panels.setServerCollapsed(false);
        // Reads the provider, not the panels, to show that both changes reached the settings, one
        // of them an unfold.
        QVERIFY(!nextLaunch.container().appSettingsProvider().state().serverPanelCollapsed);
        QVERIFY(nextLaunch.container().appSettingsProvider().state().screensPanelCollapsed);
    }

    // A value that is no yes-or-no leaves its panel open and the other settings as stored.
    void anUnreadableFoldLeavesThePanelOpen() {
        {
            // The scope ends before the launch below, so the values are written out by the time
            // they are read.
            QSettings store(QStringLiteral("Chronel"), QStringLiteral("Chronel"));
            store.setValue(QStringLiteral("server_panel_collapsed"), QStringLiteral("peut-être"));
            store.setValue(QStringLiteral("screens_panel_collapsed"), true);
            store.setValue(QStringLiteral("auto_start_server"), true);
        }
        tests::ViewModelFixture launch;
        SidePanelsViewModel panels;
        QVERIFY(!panels.serverCollapsed());
        QVERIFY(panels.screensCollapsed());
        // The one bad value must not cost the good ones stored beside it.
        QVERIFY(launch.container().appSettingsProvider().state().autoStartServer);
    }
};

QTEST_GUILESS_MAIN(SidePanelsViewModelTest)
#include "tst_side_panels_view_model.moc"
