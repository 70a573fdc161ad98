#include "models/clock.h"
#include "models/log_sink.h"
#include "providers/app_settings_provider.h"
#include "providers/chime_player.h"
#include "providers/container.h"
#include "providers/room_state_provider.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <memory>
#include <optional>

using namespace chronel;
using models::Chime;
using providers::Container;

namespace {

constexpr int rate = 48000;

// A PulseAudio of the test's own, in a fresh runtime folder, whose only sink is a null sink: what
// the program plays there is heard by nobody and recorded from the sink's monitor.
class PrivatePulseAudio {
public:
    PrivatePulseAudio() {
        const QString base = _dir.path();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", base);
        env.insert("XDG_RUNTIME_DIR", base);
        env.insert("PULSE_RUNTIME_PATH", base + "/run");
        _server.setProcessEnvironment(env);
        _server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _server.setStandardOutputFile(QProcess::nullDevice());
        _socket = base + "/native";
        _server.start("pulseaudio", {"--daemonize=no", "-n", "--exit-idle-time=-1", "--use-pid-file=no",
                                     "--disable-shm=yes", "--log-level=error",
                                     "--load=module-native-protocol-unix auth-anonymous=1 socket=" + _socket,
                                     "--load=module-null-sink sink_name=chimes rate=48000 channels=1"});
        if (!_server.waitForStarted(5000)) {
            return;
        }
        for (int i = 0; i < 100 && !QFile::exists(_socket); ++i) {
            QTest::qWait(50);
        }
        _ready = QFile::exists(_socket);
    }
    ~PrivatePulseAudio() {
        _server.terminate();
        _server.waitForFinished(3000);
    }
    [[nodiscard]] bool ready() const { return _ready; }
    [[nodiscard]] QString server() const { return "unix:" + _socket; }

private:
    QTemporaryDir _dir;
    QProcess _server;
    QString _socket;
    bool _ready{};
};

// parec on the null sink's monitor, raw 16-bit mono. Each chunk's arrival tells when the
// recording's first sample was taken, at the latest: the earliest of (arrival - samples so far).
class MonitorRecording {
public:
    explicit MonitorRecording(const QString &server) {
        _clock.start();
        QObject::connect(&_parec, &QProcess::readyReadStandardOutput, [this] {
            _pcm += _parec.readAllStandardOutput();
            const double startMs = double(_clock.nsecsElapsed()) / 1e6 - samples() * 1000.0 / rate;
            _firstSampleMs = _firstSampleMs ? std::min(*_firstSampleMs, startMs) : startMs;
        });
        _parec.start("parec", {"--server=" + server, "--device=chimes.monitor", "--raw", "--format=s16le",
                               "--rate=48000", "--channels=1", "--latency-msec=5"});
    }
    ~MonitorRecording() {
        _parec.kill();
        _parec.waitForFinished(3000);
    }
    [[nodiscard]] bool started() { return _parec.waitForStarted(5000); }
    [[nodiscard]] qint64 samples() const { return _pcm.size() / 2; }
    [[nodiscard]] int sample(qint64 i) const {
        qint16 value = 0;
        std::memcpy(&value, _pcm.constData() + i * 2, 2);
        return value;
    }
    [[nodiscard]] double nowMs() const { return double(_clock.nsecsElapsed()) / 1e6; }
    // The instant of a sample, on nowMs's scale.
    [[nodiscard]] double msOf(qint64 i) const { return _firstSampleMs.value_or(0) + i * 1000.0 / rate; }
    [[nodiscard]] std::optional<qint64> firstAbove(int level, qint64 from) const {
        for (qint64 i = std::max<qint64>(from, 0); i < samples(); ++i) {
            if (std::abs(sample(i)) > level) {
                return i;
            }
        }
        return std::nullopt;
    }

private:
    QProcess _parec;
    QByteArray _pcm;
    QElapsedTimer _clock;
    std::optional<double> _firstSampleMs;
};

} // namespace

class ChimePlayerTest : public QObject {
    Q_OBJECT

private:
    // The real clock: the show's moments come with time alone, on short timers.
    models::SystemClock _clock;
    std::unique_ptr<PrivatePulseAudio> _pulse;
    std::unique_ptr<Container> _container;

    providers::RoomStateNotifier &engine() { return _container->roomStateProvider(); }

private slots:
    void initTestCase() {
        _pulse = std::make_unique<PrivatePulseAudio>();
        if (!_pulse->ready()) {
            QSKIP("pulseaudio could not start here (install pulseaudio and pulseaudio-utils): no chime to "
                  "record");
        }
        // Read by Qt Multimedia when it first looks for outputs, so set before anything plays.
        qputenv("PULSE_SERVER", _pulse->server().toUtf8());
    }

    void init() {
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
        _container = std::make_unique<Container>(_clock);
        _container->appSettingsProvider().setSoundOutput({});
        QVERIFY(engine()
                    .addTimer(models::Chronel::create({.id = "a",
                                                       .title = "Ouverture",
                                                       .durationMs = 900,
                                                       .warnYellowMs = 600,
                                                       .warnRedMs = 300}))
                    .ok());
    }
    void cleanup() { _container.reset(); }

    // Red only on: the red chime is in the recording, after a silence, from the instant the show
    // turned red (the onset's distance to that instant is printed).
    void theChimeIsRecordedAtItsInstant() {
        MonitorRecording recording(_pulse->server());
        QVERIFY(recording.started());
        QTRY_VERIFY(recording.samples() > rate / 10);
        providers::ChimePlayer &player = _container->chimePlayerProvider();
        QSignalSpy played(&player, &providers::ChimePlayer::played);
        engine().updateSettings({.sounds = models::ShowSounds{.danger = true, .volume = 0.8}});
        std::optional<double> firedMs;
        connect(&player, &providers::ChimePlayer::played, this, [&] {
            if (!firedMs) {
                firedMs = recording.nowMs();
            }
        });
        engine().selectTimer("a");
        engine().start();
        QTRY_COMPARE(played.size(), 1);
        QCOMPARE(played.at(0).at(0).value<Chime>(), Chime::danger);
        QTRY_VERIFY(recording.msOf(recording.samples()) > *firedMs + 600);
        QCOMPARE(played.size(), 1); // warning and zero are off

        const qint64 firedAt = qint64((*firedMs - recording.msOf(0)) * rate / 1000);
        QVERIFY(!recording.firstAbove(100, 0) || *recording.firstAbove(100, 0) > firedAt - rate / 5);
        const std::optional<qint64> onset = recording.firstAbove(int(0.8 * 32767 / 4), firedAt - rate / 5);
        QVERIFY2(onset, "no chime in the recording");
        qInfo("onset of the chime: %.1f ms after the instant it was played",
              recording.msOf(*onset) - *firedMs);
    }

    // No output by that name: the show runs on, the chimes are dropped and it is said once.
    void aMissingOutputIsLoggedOnce() {
        _container->appSettingsProvider().setSoundOutput("no-such-output");
        providers::ChimePlayer &player = _container->chimePlayerProvider();
        LogCapture log;
        player.test();
        player.test();
        QCOMPARE(log.count("Sons: aucune sortie audio disponible, le son n'est pas joué"), 1);
    }
};

QTEST_GUILESS_MAIN(ChimePlayerTest)
#include "tst_chime_player.moc"
