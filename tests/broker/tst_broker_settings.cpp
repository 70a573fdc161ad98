/*
 * Checks the broker settings from the address text to what is stored on disk. Two table-driven
 * tests feed good and bad addresses, room names and prefixes to the checks; the other two write
 * values, build a BrokerSettings and look at what it loaded. These share the Chronel preferences
 * file, which init() removes before each test, while the password goes to a separate file in a
 * temporary folder.
 */
#include "models/broker/broker_address.h"
#include "models/broker/room_topics.h"
#include "providers/broker_settings.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using chronel::providers::BrokerSettings;

// A slot whose name ends in _data fills the table for the slot of the same name, which then runs
// once per row.
class TstBrokerSettings : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this before each test function and each row, so stored values from one cannot
    // reach the next. The QSettings object serves just to find the file's path.
    void init() { QFile::remove(QSettings(QStringLiteral("Chronel"), QStringLiteral("Chronel")).fileName()); }

    void readsBrokerAddresses_data() {
        // Column names and types must match the QFETCH calls in the test. Rows marked false carry
        // an empty host and port 0 as fillers that are not compared.
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        // Without a port, the scheme decides: 1883 for mqtt, 8883 for mqtts.
        QTest::newRow("plain, default port")
            << "mqtt://broker.local" << true << false << "broker.local" << 1883;
        QTest::newRow("tls, default port")
            << "mqtts://broker.example" << true << true << "broker.example" << 8883;
        QTest::newRow("port and trailing slash")
            << "mqtt://10.0.0.5:1884/" << true << false << "10.0.0.5" << 1884;
        // The brackets keep the address's own colons apart from the port's: [::1]:8884 gives host
        // ::1 and port 8884.
        QTest::newRow("ipv6") << "mqtts://[::1]:8884" << true << true << "::1" << 8884;
        QTest::newRow("other scheme") << "http://broker:1883" << false << false << "" << 0;
        QTest::newRow("websocket scheme") << "ws://broker:9001" << false << false << "" << 0;
        QTest::newRow("no host") << "mqtt://:1883" << false << false << "" << 0;
        // Zero and 65536 lie just outside the usable range of 1 to 65535.
        QTest::newRow("port zero") << "mqtt://broker:0" << false << false << "" << 0;
        QTest::newRow("port too large") << "mqtt://broker:65536" << false << false << "" << 0;
        QTest::newRow("port not a number") << "mqtt://broker:12a" << false << false << "" << 0;
        // A colon with nothing after it is refused, not read as the default port.
        QTest::newRow("empty port") << "mqtt://broker:" << false << false << "" << 0;
        QTest::newRow("user in address") << "mqtt://user@broker" << false << false << "" << 0;
        QTest::newRow("path") << "mqtt://broker/path" << false << false << "" << 0;
        QTest::newRow("unclosed bracket") << "mqtt://[::1:1883" << false << false << "" << 0;
        QTest::newRow("space in host") << "mqtt://bro ker" << false << false << "" << 0;
    }
    void readsBrokerAddresses() {
        QFETCH(QString, url);
        QFETCH(bool, valid);
        const auto address = chronel::models::parseBrokerUrl(url.toStdString());
        QCOMPARE(address.has_value(), valid);
        // The other columns are read for valid rows alone, since a refused address holds no value
        // to compare.
        if (valid) {
            QFETCH(bool, tls);
            QFETCH(QString, host);
            QFETCH(int, port);
            QCOMPARE(address->tls, tls);
            QCOMPARE(QString::fromStdString(address->host), host);
            QCOMPARE(address->port, port);
        }
    }

    // Room names and prefixes become topic levels: nothing that a wildcard or an empty level could
    // turn into another room's topic.
    void checksRoomNamesAndPrefixes_data() {
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("valid");
        // Each refused row spoils one field and keeps the other plain, so a failure points at the
        // rule concerned.
        QTest::newRow("plain") << "salle-a"
                               << "chronel/v1" << true;
        QTest::newRow("digits") << "plenary2"
                                << "venue/chronel/v1" << true;
        QTest::newRow("upper case room") << "Salle"
                                         << "chronel/v1" << false;
        QTest::newRow("leading dash") << "-salle"
                                      << "chronel/v1" << false;
        // A slash would add a level: chronel/v1/rooms/a/b/state instead of one level for the room.
        QTest::newRow("slash in room") << "a/b"
                                       << "chronel/v1" << false;
        // In a subscription + matches any single level, so a room of that name would cover its
        // neighbours.
        QTest::newRow("wildcard room") << "+"
                                       << "chronel/v1" << false;
        // Length is the one thing wrong here: 65 times the letter a.
        QTest::newRow("room too long") << QString(65, 'a') << "chronel/v1" << false;
        QTest::newRow("wildcard prefix") << "salle"
                                         << "chronel/#" << false;
        QTest::newRow("empty level") << "salle"
                                     << "chronel//v1" << false;
        QTest::newRow("leading slash") << "salle"
                                       << "/chronel" << false;
        QTest::newRow("space in prefix") << "salle"
                                         << "chronel v1" << false;
    }
    void checksRoomNamesAndPrefixes() {
        QFETCH(QString, room);
        QFETCH(QString, prefix);
        QFETCH(bool, valid);
        // The url is a fixed valid one, so a reported problem can come from the room or the prefix
        // alone. An empty result means the values are accepted.
        const auto problem = BrokerSettings::problemWith(
            {.url = QStringLiteral("mqtt://127.0.0.1"), .room = room, .prefix = prefix});
        QCOMPARE(!problem.has_value(), valid);
    }

    void keepsTheSettingsAndThePasswordPrivately() {
        QTemporaryDir dir;
        const QString passwordPath = dir.filePath(QStringLiteral("broker_password"));
        {
            // Lives in a scope of its own, so it is gone before a second object reads the same
            // files; what that one returns comes from storage.
            BrokerSettings settings(passwordPath);
            QVERIFY(!settings.isComplete());
            // The prefix has a default even when nothing is stored, so completeness depends on the
            // other values.
            QCOMPARE(settings.values().prefix, QStringLiteral("chronel/v1"));
            QSignalSpy changed(&settings, &BrokerSettings::changed);
            // A broker without a room is refused whole: nothing changes.
            QVERIFY(settings.setValues({.url = QStringLiteral("mqtt://broker.local")}).has_value());
            QCOMPARE(changed.count(), 0);
            // No prefix is given here; the check after reloading expects the default, chronel/v1.
            QVERIFY(!settings
                         .setValues({.url = QStringLiteral("mqtts://broker.local:8884"),
                                     .room = QStringLiteral("salle-a"),
                                     .user = QStringLiteral("régie")})
                         .has_value());
            QVERIFY(!settings.setPassword(QStringLiteral("s3cret")).has_value());
            // One signal for the accepted values and one for the password; the refused call added
            // none.
            QCOMPARE(changed.count(), 2);
        }
        // Qt reports the owner's rights twice, as Owner and as User for the account running the
        // test. The exact comparison fails if group or others have any right.
        QCOMPARE(QFile::permissions(passwordPath), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                       QFileDevice::ReadUser | QFileDevice::WriteUser);
        BrokerSettings again(passwordPath);
        QVERIFY(again.isComplete());
        QCOMPARE(again.values().url, QStringLiteral("mqtts://broker.local:8884"));
        QCOMPARE(again.values().room, QStringLiteral("salle-a"));
        QCOMPARE(again.values().prefix, QStringLiteral("chronel/v1"));
        // The accented letter also checks that text beyond ASCII survives storage.
        QCOMPARE(again.values().user, QStringLiteral("régie"));
        QCOMPARE(again.password(), QStringLiteral("s3cret"));
        // The preferences never hold the password.
        QFile preferences(QSettings(QStringLiteral("Chronel"), QStringLiteral("Chronel")).fileName());
        QVERIFY(preferences.open(QIODevice::ReadOnly));
        QVERIFY(!preferences.readAll().contains("s3cret"));

        // Setting an empty password counts as success and removes the file, rather than leaving an
        // empty one.
        QVERIFY(!again.setPassword(QString()).has_value());
        QVERIFY(!QFile::exists(passwordPath));
    }

    // Values edited by hand into something unusable leave the link off rather than half set.
    void unusableStoredValuesLeaveTheLinkOff() {
        // Writes the keys directly, past the checks of setValues(), as a hand edit would.
        QSettings preferences(QStringLiteral("Chronel"), QStringLiteral("Chronel"));
        preferences.setValue(QStringLiteral("broker_url"), QStringLiteral("mqtt://broker.local"));
        preferences.setValue(QStringLiteral("broker_room"), QStringLiteral("Salle A/B"));
        // Flushes the values to the file before BrokerSettings loads them.
        preferences.sync();
        QTemporaryDir dir;
        const BrokerSettings settings(dir.filePath(QStringLiteral("broker_password")));
        QVERIFY(!settings.isComplete());
        // The stored url was valid by itself; it is dropped with the bad room name, so no half of
        // the pair remains.
        QCOMPARE(settings.values().url, QString());
    }
};

QTEST_GUILESS_MAIN(TstBrokerSettings)
#include "tst_broker_settings.moc"
