/*
 * Runs AppSettingsNotifier against a real QSettings store on the disk. The notifier loads the
 * store when it is constructed and writes each choice as it is set, so a restart is played by
 * destroying one notifier and constructing another. Each test, and each table row, starts with the
 * store removed. Besides the state, the tests check how often stateChanged is emitted and which
 * lines are logged.
 */
#include "models/log_sink.h"
#include "providers/app_settings_provider.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using namespace chronel;
using chronel::providers::AppSettingsNotifier;

Q_DECLARE_METATYPE(chronel::models::TimeCodeSettings)

namespace {

// Asks QSettings where it keeps the store for these names, so the tests write to and remove the
// very file that they read back.
QString storePath() {
    return QSettings(QStringLiteral("Chronel"), QStringLiteral("Chronel")).fileName();
}

// Replaces the whole store with the given INI text. The file is closed on return, so the bytes are
// on the disk before a notifier is constructed to read them. A failed open leaves this helper
// only, after marking the test as failed.
void writeStore(const QByteArray &content) {
    QDir().mkpath(QFileInfo(storePath()).absolutePath());
    QFile file(storePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

} // namespace

class AppSettingsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and each table row. Two removals are needed because
    // failedWriteKeepsTheOldValue leaves a folder at the store's path, which QFile::remove does
    // not delete.
    void init() {
        QFile::remove(storePath());
        QDir(storePath()).removeRecursively();
    }

    void firstLaunchHasTheDefaults() {
        // Has to exist before the notifier, since the lines checked below are logged while it is
        // being constructed.
        LogCapture log;
        AppSettingsNotifier settings;
        QVERIFY(!settings.state().autoStartServer);
        QVERIFY(!settings.state().selectedNetworkInterface);
        QVERIFY(!settings.state().timecode.networkInterface);
        QVERIFY(!settings.state().timecode.listening);
        QCOMPARE(log.lines(), (std::vector<std::string>{"AppSettings: Chargement des paramètres",
                                                        "  - auto_start_server: false",
                                                        "AppSettings: État final = autoStartServer: false"}));
    }

    void choicesSurviveARestart() {
        {
            AppSettingsNotifier settings;
            QSignalSpy spy(&settings, &AppSettingsNotifier::stateChanged);
            LogCapture log;
            settings.setAutoStartServer(true);
            // Checked before the other setters run, as their lines would join the same capture.
            QCOMPARE(log.lines(),
                     (std::vector<std::string>{"AppSettings: Sauvegarde auto_start_server = true",
                                               "AppSettings: Sauvegardé avec succès, état = true",
                                               "AppSettings: Vérification = true"}));
            settings.setSelectedNetworkInterface("192.168.1.20");
            settings.setTimecodeNetworkInterface("10.0.0.5");
            settings.setTimecodeListening(true);
            QVERIFY(settings.state().timecode.listening);
            // Four setters that each change a value, so four signals.
            QCOMPARE(spy.count(), 4);
        }
        {
            AppSettingsNotifier settings;
            QVERIFY(settings.state().autoStartServer);
            QCOMPARE(settings.state().selectedNetworkInterface.value_or(""), std::string("192.168.1.20"));
            QCOMPARE(settings.state().timecode.networkInterface.value_or(""), std::string("10.0.0.5"));
            QVERIFY(settings.state().timecode.listening); // the timecode listens again at launch
            // Clearing a choice must remove its key rather than store an empty value, which the
            // checks on the raw store below confirm.
            settings.setSelectedNetworkInterface(std::nullopt);
            settings.setTimecodeNetworkInterface(std::nullopt);
            QVERIFY(!settings.state().selectedNetworkInterface);
        }
        QSettings store(QStringLiteral("Chronel"), QStringLiteral("Chronel"));
        QVERIFY(!store.contains(QStringLiteral("selected_network_interface")));
        QVERIFY(!store.contains(QStringLiteral("timecode_network_interface")));
        QCOMPARE(store.value(QStringLiteral("timecode_listening")).toString(), QStringLiteral("true"));
        AppSettingsNotifier restarted;
        QVERIFY(!restarted.state().selectedNetworkInterface);
    }

    // Every timecode choice comes back at the next launch; a store written before some of them
    // existed, or holding a value that cannot be read, gives the defaults for those alone.
    void timecodeSettingsSurviveARestart_data() {
        // stored is the text of the store before launch, empty for none; setAll tells the test to
        // write the expected values through a notifier first.
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("setAll");
        QTest::addColumn<models::TimeCodeSettings>("expected");

        const models::TimeCodeSettings all{.listening = true,
                                           .networkInterface = "10.0.0.5",
                                           .artNet = false,
                                           .proDjLink = true,
                                           .rtpMidi = true,
                                           .ltc = true,
                                           .audioInput = "alsa_input.usb-stereo",
                                           .audioChannel = 1,
                                           .priority = {"ltc", "artnet"},
                                           .proDjLinkPlayer = 4,
                                           .proDjLinkRate = models::FrameRate::fps30};
        QTest::newRow("all of them set") << QByteArray() << true << all;
        // Fields that are not named in the expected value keep the defaults of the struct, so this
        // row also checks every setting missing from the store.
        QTest::newRow("an older store")
            << QByteArray("[General]\ntimecode_network_interface=10.0.0.5\ntimecode_listening=true\n")
            << false << models::TimeCodeSettings{.listening = true, .networkInterface = "10.0.0.5"};
        // Each bad value falls alone: ltc=true is kept beside artnet=maybe, and the priority loses
        // only "smpte", which leaves ltc and artnet in their order. The quotes around the priority
        // matter, as QSettings reads unquoted commas as a list of values.
        QTest::newRow("unreadable values")
            << QByteArray("[General]\ntimecode_artnet=maybe\ntimecode_ltc=true\ntimecode_audio_channel=many\n"
                          "timecode_priority=\"ltc,smpte,artnet\"\ntimecode_prodjlink_player=9\n"
                          "timecode_prodjlink_rate=50\n")
            << false << models::TimeCodeSettings{.ltc = true, .priority = {"ltc", "artnet"}};
    }

    void timecodeSettingsSurviveARestart() {
        QFETCH(QByteArray, stored);
        QFETCH(bool, setAll);
        QFETCH(models::TimeCodeSettings, expected);
        if (!stored.isEmpty()) {
            writeStore(stored);
        }
        if (setAll) {
            AppSettingsNotifier settings;
            QSignalSpy spy(&settings, &AppSettingsNotifier::stateChanged);
            settings.setTimecode(expected);
            // Setting an equal value again must stay silent, so one signal is expected for the two
            // calls.
            settings.setTimecode(expected);
            QCOMPARE(spy.count(), 1);
        }
        // Built after the first notifier has gone out of scope, so what it knows comes from the
        // store.
        AppSettingsNotifier restarted;
        QVERIFY(restarted.state().timecode == expected);
    }

    // The first observer changes the setting while the signal is still being delivered. Setting
    // true calls it with true; it sets false, which sends a second signal inside the first. Both
    // observers record false from that one, then the outer signal resumes and both record true.
    // The second still has to receive true although the state is already false, so what is sent
    // must not follow later changes.
    void anObserverThatActsLeavesTheOthersTheirSettings() {
        AppSettingsNotifier settings;
        std::vector<bool> seenFirst;
        std::vector<bool> seenSecond;
        connect(&settings, &AppSettingsNotifier::stateChanged, this, [&](const models::AppSettings &sent) {
            if (sent.autoStartServer) {
                settings.setAutoStartServer(false);
            }
            // Recorded after the nested call has returned, which is why false comes before true in
            // the list.
            seenFirst.push_back(sent.autoStartServer);
        });
        connect(&settings, &AppSettingsNotifier::stateChanged, this,
                [&](const models::AppSettings &sent) { seenSecond.push_back(sent.autoStartServer); });
        settings.setAutoStartServer(true);
        QCOMPARE(seenFirst, (std::vector<bool>{false, true}));
        QCOMPARE(seenSecond, (std::vector<bool>{false, true}));
        QVERIFY(!settings.state().autoStartServer);
    }

    void badStoredValueKeepsTheDefaults() {
        // One unreadable value here gives up the whole load: the interface beside it is valid, yet
        // it is not taken either. The timecode keys behave differently and fail one by one.
        writeStore("[General]\nauto_start_server=maybe\nselected_network_interface=10.0.0.1\n");
        LogCapture log;
        AppSettingsNotifier settings;
        QVERIFY(log.containsPrefix("Erreur lors du chargement des paramètres: "));
        QVERIFY(!settings.state().autoStartServer);
        QVERIFY(!settings.state().selectedNetworkInterface);
    }

    void failedWriteKeepsTheOldValue() {
        AppSettingsNotifier settings;
        // Writes the store once while that still works, so that the failures below come from the
        // folder alone.
        settings.setAutoStartServer(false);
        // A folder where the store's file should be: every write of the store fails.
        QFile::remove(storePath());
        QVERIFY(QDir().mkpath(storePath()));
        QSignalSpy spy(&settings, &AppSettingsNotifier::stateChanged);
        LogCapture log;
        settings.setAutoStartServer(true);
        settings.setSelectedNetworkInterface("10.0.0.2");
        settings.setTimecodeNetworkInterface("10.0.0.3");
        settings.setTimecodeListening(true);
        // No signal and no change of state: a value counts only once its write has succeeded. The
        // four setters were each given a value different from the current one, so a premature
        // change would show.
        QCOMPARE(spy.count(), 0);
        QVERIFY(!settings.state().autoStartServer);
        QVERIFY(!settings.state().selectedNetworkInterface);
        QVERIFY(!settings.state().timecode.listening);
        // Each setter reports its failure under its own text, so all four prefixes are expected in
        // the one capture.
        QVERIFY(log.containsPrefix("Erreur lors de la sauvegarde du paramètre auto_start_server: "));
        QVERIFY(log.containsPrefix("Erreur lors de la sauvegarde de l'interface réseau: "));
        QVERIFY(log.containsPrefix("Erreur lors de la sauvegarde de l'interface timecode: "));
        QVERIFY(log.containsPrefix("Erreur lors de la sauvegarde de l'état d'écoute timecode: "));
    }
};

// A core application without a graphical platform is enough for settings and signals.
QTEST_GUILESS_MAIN(AppSettingsTest)
#include "tst_app_settings.moc"
