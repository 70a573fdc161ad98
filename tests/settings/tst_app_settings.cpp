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

namespace {

QString storePath() {
    return QSettings(QStringLiteral("Chronel"), QStringLiteral("Chronel")).fileName();
}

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
    void init() {
        QFile::remove(storePath());
        QDir(storePath()).removeRecursively();
    }

    void firstLaunchHasTheDefaults() {
        LogCapture log;
        AppSettingsNotifier settings;
        QVERIFY(!settings.state().autoStartServer);
        QVERIFY(!settings.state().selectedNetworkInterface);
        QVERIFY(!settings.state().timecodeNetworkInterface);
        QVERIFY(!settings.state().timecodeListening);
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
            QCOMPARE(log.lines(),
                     (std::vector<std::string>{"AppSettings: Sauvegarde auto_start_server = true",
                                               "AppSettings: Sauvegardé avec succès, état = true",
                                               "AppSettings: Vérification = true"}));
            settings.setSelectedNetworkInterface("192.168.1.20");
            settings.setTimecodeNetworkInterface("10.0.0.5");
            settings.setTimecodeListening(true);
            QVERIFY(settings.state().timecodeListening);
            QCOMPARE(spy.count(), 4);
        }
        {
            AppSettingsNotifier settings;
            QVERIFY(settings.state().autoStartServer);
            QCOMPARE(settings.state().selectedNetworkInterface.value_or(""), std::string("192.168.1.20"));
            QCOMPARE(settings.state().timecodeNetworkInterface.value_or(""), std::string("10.0.0.5"));
            QVERIFY(settings.state().timecodeListening); // the timecode listens again at launch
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

    void anObserverThatActsLeavesTheOthersTheirSettings() {
        AppSettingsNotifier settings;
        std::vector<bool> seenFirst;
        std::vector<bool> seenSecond;
        connect(&settings, &AppSettingsNotifier::stateChanged, this, [&](const models::AppSettings &sent) {
            if (sent.autoStartServer) {
                settings.setAutoStartServer(false);
            }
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
        writeStore("[General]\nauto_start_server=maybe\nselected_network_interface=10.0.0.1\n");
        LogCapture log;
        AppSettingsNotifier settings;
        QVERIFY(log.containsPrefix("Erreur lors du chargement des paramètres: "));
        QVERIFY(!settings.state().autoStartServer);
        QVERIFY(!settings.state().selectedNetworkInterface);
    }

    void failedWriteKeepsTheOldValue() {
        AppSettingsNotifier settings;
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
        QCOMPARE(spy.count(), 0);
        QVERIFY(!settings.state().autoStartServer);
        QVERIFY(!settings.state().selectedNetworkInterface);
        QVERIFY(!settings.state().timecodeListening);
        QVERIFY(log.containsPrefix("Erreur lors de la sauvegarde du paramètre auto_start_server: "));
        QVERIFY(log.containsPrefix("Erreur lors de la sauvegarde de l'interface réseau: "));
        QVERIFY(log.containsPrefix("Erreur lors de la sauvegarde de l'interface timecode: "));
        QVERIFY(log.containsPrefix("Erreur lors de la sauvegarde de l'état d'écoute timecode: "));
    }
};

QTEST_GUILESS_MAIN(AppSettingsTest)
#include "tst_app_settings.moc"
