/*
 * Checks how the program is launched at two levels: parseLaunch is called directly on tables of
 * arguments, then the built program is started without a window and driven over HTTP. In the table
 * tests, Qt Test runs the function once for each row of the _data function of the same name. The
 * last test is one sequence on one process object: a refused start, a served start, the host
 * check, a page, the remote token, a remote command and a stop. Its steps keep that order because
 * the token file is read once the program serves, and the command needs the token.
 */
#include "headless_program.h"
#include "main/launch_options.h"
#include "server_test_support.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using chronel::launch::LaunchRequest;
using chronel::launch::parseLaunch;
using chronel::testing::exchange;
using chronel::testing::request;
using chronel::testing::waitFor;

// Lets the nested enum travel in a QVariant, which is how Qt Test stores the "action" column. It
// stands at global scope, ahead of the addColumn and QFETCH calls that use the type.
Q_DECLARE_METATYPE(LaunchRequest::Action)

class LaunchTest : public QObject {
    Q_OBJECT

private slots:
    // Rows that end in an error or in the version expect headless false and no port; rows that run
    // expect the options as given.
    void commandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<LaunchRequest::Action>("action");
        QTest::addColumn<bool>("headless");
        QTest::addColumn<int>("port"); // 0: none
        // A fragment to find anywhere in launch.text, so the rest of the wording can change
        // without touching the table. Most of the error rows look for the refused value itself.
        QTest::addColumn<QString>("textPart");
        using Action = LaunchRequest::Action;
        QTest::newRow("window") << QStringList{} << Action::run << false << 0 << "";
        QTest::newRow("headless on a port")
            << QStringList{"--headless", "--port", "9090"} << Action::run << true << 9090 << "";
        // The port rows bracket the accepted range: 65535 passes, while 0 and 65536 are refused.
        QTest::newRow("port with =") << QStringList{"--port=65535"} << Action::run << false << 65535 << "";
        QTest::newRow("port zero") << QStringList{"--port", "0"} << Action::error << false << 0 << "--port";
        QTest::newRow("port past the last")
            << QStringList{"--port", "65536"} << Action::error << false << 0 << "65536";
        QTest::newRow("port not a number")
            << QStringList{"--port", "huit"} << Action::error << false << 0 << "huit";
        QTest::newRow("port missing") << QStringList{"--port"} << Action::error << false << 0 << "port";
        QTest::newRow("unknown option")
            << QStringList{"--fenetre"} << Action::error << false << 0 << "fenetre";
        QTest::newRow("stray argument")
            << QStringList{"show.json"} << Action::error << false << 0 << "show.json";
        // Help wins over a switch given beside it: --headless is on the line, yet the row expects
        // headless false.
        QTest::newRow("help lists every option")
            << QStringList{"--headless", "--help"} << Action::help << false << 0 << "--remote-osc";
        QTest::newRow("version") << QStringList{"-v"} << Action::version << false << 0 << "Chronel ";
        QTest::newRow("broker and room")
            << QStringList{"--headless", "--broker", "mqtts://broker.example", "--room", "salle-a"}
            << Action::run << true << 0 << "";
        QTest::newRow("broker turned off") << QStringList{"--broker", ""} << Action::run << false << 0 << "";
        // The scheme decides here: the address has a host and a port, and is refused for http,
        // where the row above it with mqtts runs.
        QTest::newRow("broker of another scheme") << QStringList{"--broker", "http://broker:1883"}
                                                  << Action::error << false << 0 << "http://broker";
        // A slash separates the levels of an MQTT topic, so salle/a would span two of them;
        // salle-a, in an earlier row, is a single level and is accepted.
        QTest::newRow("room that is no topic level")
            << QStringList{"--room", "salle/a"} << Action::error << false << 0 << "salle/a";
    }
    void commandLine() {
        QFETCH(QStringList, arguments);
        // The rows hold what follows the program's name; the name goes first, as in argv.
        arguments.prepend(QStringLiteral("chronel"));
        const LaunchRequest launch = parseLaunch(arguments);
        QFETCH(LaunchRequest::Action, action);
        QCOMPARE(launch.action, action);
        QFETCH(bool, headless);
        QCOMPARE(launch.options.headless, headless);
        QFETCH(int, port);
        // An absent port becomes 0 to match the column. A port read as 0 would look the same here,
        // so the "port zero" row depends on the action compared above.
        QCOMPARE(launch.options.port.value_or(0), port);
        QFETCH(QString, textPart);
        QVERIFY2(launch.text.contains(textPart), qPrintable(launch.text));
    }

    // Each timecode switch gives one field of the settings in the API's form; a bad value is
    // refused with the switch named.
    void timecodeSwitches_data() {
        QTest::addColumn<QStringList>("arguments");
        // timecodeSwitches tells the two uses apart by the first character: a brace opens a
        // change, and the error parts start with the switch's name.
        QTest::addColumn<QString>("change"); // the settings' change, or the error's part
        QTest::newRow("none") << QStringList{} << "{}";
        // The comparison is on compact text, so it also fixes the order of the fields and their
        // types: the channel and the player are numbers, while the rate stays a string, "29.97".
        QTest::newRow("all of them")
            << QStringList{"--timecode",
                           "on",
                           "--timecode-interface",
                           "any",
                           "--timecode-protocols",
                           "ltc,artnet",
                           "--timecode-priority",
                           "ltc",
                           "--timecode-audio-input",
                           "usb",
                           "--timecode-audio-channel",
                           "2",
                           "--timecode-prodjlink-player",
                           "2",
                           "--timecode-prodjlink-rate",
                           "29.97"}
            << R"({"listening":true,"interface":"any","protocols":["ltc","artnet"],"priority":["ltc"],)"
               R"("audio_input":"usb","audio_channel":2,"prodjlink_player":2,"prodjlink_rate":"29.97"})";
        // A list given with nothing in it is a change of its own, an empty array; it differs from
        // the switch being left out, which gives no field at all.
        QTest::newRow("no protocol") << QStringList{"--timecode-protocols="} << R"({"protocols":[]})";
        QTest::newRow("listening off") << QStringList{"--timecode", "off"} << R"({"listening":false})";
        QTest::newRow("listening neither") << QStringList{"--timecode", "oui"} << "--timecode : on ou off";
        // One unknown name refuses the whole list, and the message names that entry, smpte, not
        // the valid one before it.
        QTest::newRow("unknown protocol") << QStringList{"--timecode-protocols", "artnet,smpte"}
                                          << "--timecode-protocols : unknown protocol smpte";
        QTest::newRow("interface by name") << QStringList{"--timecode-interface", "eth0"}
                                           << "--timecode-interface : expected any or an IPv4";
        QTest::newRow("channel 0") << QStringList{"--timecode-audio-channel", "0"}
                                   << "--timecode-audio-channel : expected a channel";
        // Text that is no number gets the same message as channel 0, which is a number out of
        // range.
        QTest::newRow("channel not a number") << QStringList{"--timecode-audio-channel", "deux"}
                                              << "--timecode-audio-channel : expected a channel";
        QTest::newRow("player 0") << QStringList{"--timecode-prodjlink-player", "0"}
                                  << "--timecode-prodjlink-player : expected a player";
        QTest::newRow("rate 50") << QStringList{"--timecode-prodjlink-rate", "50"}
                                 << "--timecode-prodjlink-rate : expected 24, 25";
    }
    void timecodeSwitches() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, change);
        arguments.prepend(QStringLiteral("chronel"));
        const LaunchRequest launch = parseLaunch(arguments);
        if (change.startsWith(QLatin1Char('{'))) {
            QCOMPARE(launch.action, LaunchRequest::Action::run);
            // The whole object is compared, so a field for a switch that was not given would fail
            // the row; with no switch the expected object is {}.
            QCOMPARE(QString::fromStdString(chronel::models::dumpCompact(launch.options.timecode)), change);
        } else {
            QCOMPARE(launch.action, LaunchRequest::Action::error);
            QVERIFY2(launch.text.contains(change), qPrintable(launch.text));
        }
    }

    // A rack machine's run: no display server, the displays served, a remote command obeyed, and a
    // service manager's stop ends it cleanly.
    void headlessServesObeysAndStops() {
        // Declared before the program so that it is destroyed after it: the directory outlives the
        // process that uses it.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        HeadlessProgram headless(home);
        QProcess &program = headless.process;
        QByteArray &output = headless.output;
        // This first run has to end by itself. The same QProcess is used again below, and it
        // cannot start a second program while one is running.
        program.start(QStringLiteral(CHRONEL_PROGRAM), {"--headless", "--port", "18_000"});
        QVERIFY(program.waitForFinished(20'000));
        QCOMPARE(program.exitCode(), 2); // a port that is not a plain number is refused

        const quint16 port = headless.startServing(
            {"--headless", "--port", "18311", "--remote-http", "--allowed-hosts", "regie.salle.example"});
        QVERIFY2(port != 0, output.constData());
        // Another name than this machine's and the venue's is a page pointed here by its DNS.
        const QByteArray status = "GET /api/status HTTP/1.1\r\nHost: ";
        // exchange takes the request as raw text, which lets the test choose the Host header. The
        // name was allowed without a port and still matches with :18311 behind it.
        QCOMPARE(exchange(port, status + "regie.salle.example:18311\r\n\r\n").status, 200);
        QCOMPARE(exchange(port, status + "attacker.example:18311\r\n\r\n").status, 421);

        const auto page = request(port, "GET", "/viewer");
        QCOMPARE(page.status, 200);
        QVERIFY(page.body.contains("<html"));

        QFile tokenFile(home.filePath(QStringLiteral(".config/Chronel/remote_token")));
        QVERIFY(tokenFile.open(QIODevice::ReadOnly));
        // Trimmed because the token goes into a header line below, where a line break at its end
        // would cut the header short.
        const QByteArray token = tokenFile.readAll().trimmed();
        QVERIFY(output.contains(tokenFile.fileName().toUtf8()));
        QVERIFY2(!output.contains(token), "the token never reaches a log that is not a terminal");
        // The é takes two bytes in UTF-8, so this body is 45 bytes for 44 characters.
        // Content-Length is counted in bytes, which is what size() gives.
        const QByteArray body = R"({"text":"Bonjour la régie","color":"orange"})";
        const auto obeyed =
            exchange(port, "POST /api/v1/message HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                               token + "\r\nContent-Type: application/json\r\nContent-Length: " +
                               QByteArray::number(body.size()) + "\r\n\r\n" + body);
        QCOMPARE(obeyed.status, 200);
        // The text searched for stops before the é, so the check holds whether the JSON carries
        // that letter as it is or as an escape.
        QVERIFY(request(port, "GET", "/api/v1/state").body.contains("Bonjour la r"));

        // On Unix this sends SIGTERM. A program that did not handle it would be ended by the
        // signal, and exitStatus would then be CrashExit instead of NormalExit.
        program.terminate();
        QVERIFY(program.waitForFinished(20'000));
        // Picks up what was still waiting in the pipe when the process ended, since the messages
        // about stopping are the last ones written.
        output += program.readAll();
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY2(output.contains("SIGTERM reçu") && output.contains("arrêté proprement"), output.constData());
    }
};

// Gives the tests a QCoreApplication, with no GUI application and so no need for a display.
QTEST_GUILESS_MAIN(LaunchTest)
#include "tst_launch.moc"
