/*
 * Checks that the sound panel's switches, volume and output choice end up where they belong:
 * chimes and volume in the show's state, the output in the application settings. The view model is
 * constructed without arguments, yet its changes are read back through the fixture, so each test
 * builds the fixture first and, both being locals, destroys it last.
 */
#include "providers/app_settings_provider.h"
#include "ui/configuration/sounds/sounds_view_model.h"
#include "view_model_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace chronel;
using tests::ViewModelFixture;
using ui::SoundsViewModel;

class SoundsViewModelTest : public QObject {
    Q_OBJECT

private slots:
    // Each switch reaches its own chime of the show, with its own notification; a moment the panel
    // does not know changes nothing.
    void switches_data() {
        QTest::addColumn<QString>("moment");
        QTest::addColumn<QString>("sounds");
        QTest::newRow("orange")
            << "warning"
            << R"({"warning":true,"danger":false,"zero":false,"overtime_minute":false,"volume":0.8})";
        QTest::newRow("red")
            << "danger"
            << R"({"warning":false,"danger":true,"zero":false,"overtime_minute":false,"volume":0.8})";
        QTest::newRow("zero")
            << "zero"
            << R"({"warning":false,"danger":false,"zero":true,"overtime_minute":false,"volume":0.8})";
        QTest::newRow("overtime minute")
            << "overtime_minute"
            << R"({"warning":false,"danger":false,"zero":false,"overtime_minute":true,"volume":0.8})";
        QTest::newRow("unknown")
            << "bell"
            << R"({"warning":false,"danger":false,"zero":false,"overtime_minute":false,"volume":0.8})";
    }
    void switches() {
        QFETCH(QString, moment);
        QFETCH(QString, sounds);
        ViewModelFixture fixture;
        SoundsViewModel vm;
        QSignalSpy warning(&vm, &SoundsViewModel::warningChanged);
        QSignalSpy danger(&vm, &SoundsViewModel::dangerChanged);
        QSignalSpy volume(&vm, &SoundsViewModel::volumeChanged);
        vm.setChime(moment, true);
        QCOMPARE(QString::fromStdString(models::dumpCompact(fixture.state().sounds.toJson())), sounds);
        // The switch itself gives the expected count: in the "danger" row warning() is false, so 0
        // notifications, and danger() is true, so exactly 1.
        QCOMPARE(warning.size(), int(vm.warning()));
        QCOMPARE(danger.size(), int(vm.danger()));
        QCOMPARE(volume.size(), 0);
    }

    void volumeIsKeptWithinRange() {
        ViewModelFixture fixture;
        SoundsViewModel vm;
        vm.setVolume(1.7);
        QCOMPARE(fixture.state().sounds.volume, 1.0);
        // 1.7 was cut to 1.0 and read from the show; -1 is raised to 0.0 and read from the view
        // model, so both ends are covered.
        vm.setVolume(-1);
        QCOMPARE(vm.volume(), 0.0);
    }

    // The default output first; an output saved on this machine but gone shows as the default.
    void outputs() {
        ViewModelFixture fixture;
        SoundsViewModel vm;
        QCOMPARE(vm.outputs().value(0), QString("Sortie par défaut"));
        fixture.container().appSettingsProvider().setSoundOutput("gone");
        QCOMPARE(vm.outputIndex(), 0);
        vm.chooseOutput(0);
        QCOMPARE(fixture.container().appSettingsProvider().state().soundOutput, std::string());
        // Saved again because choosing the default has just emptied it; a wrong fall back to the
        // default would now show as an empty string.
        fixture.container().appSettingsProvider().setSoundOutput("gone");
        vm.chooseOutput(99); // past the list: nothing changes
        QCOMPARE(fixture.container().appSettingsProvider().state().soundOutput, std::string("gone"));
    }
};

QTEST_GUILESS_MAIN(SoundsViewModelTest)
#include "tst_sounds_view_model.moc"
