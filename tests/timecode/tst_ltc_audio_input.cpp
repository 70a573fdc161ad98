/*
 * Runs the LTC path from a sound device to the published signal against a PulseAudio server that
 * belongs to the test. initTestCase starts the server, has it build the device to read and points
 * this process at it, and that must come before the first use of the audio devices. One test then
 * plays generated LTC through pacat and waits for the TimeCodeIngestor's signals, and the other
 * asks for a channel that is not there. The server's socket, run directory and home live in one
 * temporary directory, and cleanupTestCase stops the server.
 */
#include "ltc_audio.h"
#include "models/clock.h"
#include "models/log_sink.h"
#include "services/timecode/ltc_audio_input.h"
#include "services/timecode/timecode_ingestor.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using chronel::LogCapture;
using chronel::models::FrameRate;
using chronel::models::ManualClock;
using chronel::models::TimeCodeSignal;
using chronel::models::TimeCodeType;
using chronel::services::LtcAudioInput;
using chronel::services::TimeCodeIngestor;

// Linear timecode through a real audio device: the test starts a sound server of its own with a
// null sink, plays LTC into it and the program reads the sink's monitor as its audio input (through
// a source remapped from it: the audio inputs the program lists leave monitors out).
class LtcAudioInputTest : public QObject {
    Q_OBJECT

private:
    // Holds the socket, the run directory and the HOME of the server. It is declared before
    // _server so that it is destroyed after it: members go in reverse order, and the directory
    // must outlast the process that uses it.
    QTemporaryDir _dir;
    // Null when initTestCase skipped before creating it, which cleanupTestCase checks for.
    std::unique_ptr<QProcess> _server;
    // Must be set before _environment() is called, because the server address given to each child
    // process is made from it.
    QString _socket;

    // Plays the audio into the null sink: silence on the left channel, LTC on the right.
    std::unique_ptr<QProcess> play(const std::vector<float> &samples) {
        // The caller has to keep the returned process as long as the audio should sound:
        // destroying a QProcess kills what it runs.
        auto player = std::make_unique<QProcess>();
        player->setProcessEnvironment(_environment());
        player->start(QStringLiteral("pacat"),
                      {QStringLiteral("--playback"), QStringLiteral("--device=chronel_ltc"),
                       QStringLiteral("--format=float32le"), QStringLiteral("--rate=48000"),
                       QStringLiteral("--channels=2"), QStringLiteral("--raw")});
        if (!player->waitForStarted()) {
            return nullptr;
        }
        QByteArray bytes;
        // Each mono sample becomes a stereo frame of two 4-byte floats, so one second at 48000 Hz
        // takes 384,000 bytes.
        bytes.reserve(qsizetype(samples.size() * 2 * sizeof(float)));
        for (const float sample : samples) {
            // LTC on one channel only makes the choice of channel count: reading the left one
            // would find silence.
            const float frame[2] = {0.0f, sample};
            bytes.append(reinterpret_cast<const char *>(frame), sizeof frame);
        }
        // write() only queues the bytes; they reach pacat while the event loop runs, which the
        // caller's QTRY waits see to. The channel closes once the queue is empty, and that end of
        // input is what lets pacat finish after the last sample.
        player->write(bytes);
        player->closeWriteChannel();
        return player;
    }

    // Starts from the inherited environment so that PATH and the rest still hold, then turns the
    // PulseAudio clients to the test's socket and keeps their files out of the user's home.
    QProcessEnvironment _environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + _socket);
        environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), _dir.filePath(QStringLiteral("run")));
        environment.insert(QStringLiteral("HOME"), _dir.path());
        return environment;
    }

private slots:
    void initTestCase() {
        // A skip in initTestCase skips the tests of the whole class, so a machine without these
        // tools reports no failure.
        if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("pacat")).isEmpty()) {
            QSKIP("No sound server to start (packages pulseaudio and pulseaudio-utils): LTC from audio not "
                  "tested");
        }
        QVERIFY(_dir.isValid());
        QDir(_dir.path()).mkpath(QStringLiteral("run"));
        _socket = _dir.filePath(QStringLiteral("native"));
        _server = std::make_unique<QProcess>();
        _server->setProcessEnvironment(_environment());
        _server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // With -n the server loads just the modules named here and no default script. It stays in
        // the foreground so that it remains a child that terminate() can reach, and a negative
        // idle time keeps it from leaving while no client is connected.
        _server->start(
            QStringLiteral("pulseaudio"),
            {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
             QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-target=stderr"),
             QStringLiteral("--log-level=error"),
             QStringLiteral("--load=module-null-sink sink_name=chronel_ltc rate=48000 channels=2"),
             QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + _socket});
        QVERIFY(_server->waitForStarted());
        // A started process is not yet a server that can be reached; the socket appears when the
        // protocol module has loaded, and pactl needs it.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(_socket), 10'000);
        QProcess remap;
        remap.setProcessEnvironment(_environment());
        remap.start(QStringLiteral("pactl"),
                    {QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                     QStringLiteral("master=chronel_ltc.monitor"),
                     QStringLiteral("source_name=chronel_ltc_input")});
        QVERIFY(remap.waitForFinished());
        // pactl returns a non-zero code when the server refuses the module, and without that
        // source there would be nothing to find in the device list.
        QCOMPARE(remap.exitCode(), 0);
        // Before the first use of the audio devices, which connects to the server.
        qputenv("PULSE_SERVER", (QStringLiteral("unix:") + _socket).toLocal8Bit());
        qputenv("PULSE_RUNTIME_PATH", _dir.filePath(QStringLiteral("run")).toLocal8Bit());
    }
    void cleanupTestCase() {
        if (_server) {
            _server->terminate();
            // Five seconds to end by itself, then by force, so that no server is left running
            // after the test.
            if (!_server->waitForFinished(5'000)) {
                _server->kill();
                _server->waitForFinished();
            }
        }
    }

    void readsLtcPlayedIntoAnAudioDevice() {
        QByteArray monitor;
        for (const LtcAudioInput::Device &device : LtcAudioInput::devices()) {
            if (device.id == "chronel_ltc_input") {
                monitor = device.id;
                // A stereo input offers its two channels, not the sound server's most.
                QCOMPARE(device.channels, 2);
            }
        }
        QVERIFY2(!monitor.isEmpty(), "the null sink's monitor is not among the audio inputs");

        ManualClock clock;
        TimeCodeIngestor ingestor(clock);
        // Both spies are connected before listening starts, so no signal can come before them.
        QSignalSpy stream(&ingestor, &TimeCodeIngestor::timeCodeStream);
        QSignalSpy lost(&ingestor, &TimeCodeIngestor::signalLost);
        LogCapture log;
        ingestor.configureProtocols(false, QStringLiteral("any"), false, false);
        // Channels count from 0 here: 1 is the right channel, where play() puts the LTC, and the
        // signal's source shows it as "canal 2".
        ingestor.configureLtc(true, monitor, 1);
        ingestor.startListening();
        QVERIFY(ingestor.ltcInput().isRunning());
        QVERIFY(log.containsPrefix("Écoute LTC sur l'entrée audio "));

        LtcAudio audio(25);
        // 50 frames at 25 per second are two seconds, 10:00:00:00 to 10:00:01:24, so the texts all
        // begin with "10:00:0". Waiting for 20 signals leaves room for frames missed at the start.
        audio.at({10, 0, 0, 0}).frames(50);
        const auto player = play(audio.samples);
        QVERIFY(player);
        QTRY_VERIFY_WITH_TIMEOUT(stream.count() >= 20, 15'000);
        const auto signal = stream.last().at(0).value<TimeCodeSignal>();
        QCOMPARE(signal.type, TimeCodeType::ltc);
        QCOMPARE(signal.fps, FrameRate::fps25);
        QVERIFY(signal.tc.starts_with("10:00:0"));
        QVERIFY(signal.source.starts_with("Audio ("));
        QVERIFY(signal.source.ends_with(", canal 2)"));
        QCOMPARE(ingestor.ltcInput().detectedRate(), std::optional(FrameRate::fps25));
        QVERIFY(ingestor.ltcInput().levelDb() > -20);
        // When the audio ends, so does the signal.
        QVERIFY(player->waitForFinished(15'000));
        QTRY_VERIFY_WITH_TIMEOUT(lost.count() == 1, 15'000);
        ingestor.stopListening();
        QVERIFY(!ingestor.ltcInput().isRunning());
    }

    // A channel number beyond the input's makes LTC alone fail: the error is logged and the input
    // does not run, but the ingestor goes on listening.
    void aChannelThatTheInputLacks() {
        ManualClock clock;
        TimeCodeIngestor ingestor(clock);
        LogCapture log;
        ingestor.configureProtocols(false, QStringLiteral("any"), false, false);
        ingestor.configureLtc(true, QByteArray(), 64);
        ingestor.startListening();
        QVERIFY(!ingestor.ltcInput().isRunning());
        QVERIFY(log.containsPrefix("Erreur de démarrage LTC: "));
        QVERIFY(ingestor.isListening());
    }
};

// Gives the tests a QCoreApplication, whose event loop the processes and the QTRY waits need,
// without asking for a display.
QTEST_GUILESS_MAIN(LtcAudioInputTest)
#include "tst_ltc_audio_input.moc"
