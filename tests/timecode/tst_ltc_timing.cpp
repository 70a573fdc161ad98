#include "ltc_audio.h"
#include "models/clock.h"
#include "models/timecode/sample_clock.h"
#include "models/timecode/timecode_text.h"
#include "services/timecode/ltc_audio_input.h"
#include "services/timecode/timecode_ingestor.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

using chronel::models::FrameRate;
using chronel::models::ManualClock;
using chronel::models::SampleClock;
using chronel::models::TimeCodeSignal;
using chronel::services::LtcAudioInput;
using chronel::services::TimeCodeIngestor;

namespace {

constexpr int sampleRate = LtcAudioInput::sampleRate;
constexpr std::int64_t startMs = 1'700'000'000'000;
// What the audio input is asked for: a block every 40 ms.
constexpr std::size_t blockSamples = sampleRate / 25;

// Plays the audio into the program's LTC path as its device does: blocks of 40 ms, each handed over
// once its last sample is in, some of them up to `lateMs` later (the system was busy).
std::vector<TimeCodeSignal> play(const std::vector<float> &samples, int lateMs) {
    ManualClock clock(startMs);
    TimeCodeIngestor ingestor(clock);
    QSignalSpy stream(&ingestor, &TimeCodeIngestor::timeCodeStream);
    std::uint32_t seed = 7;
    for (std::size_t at = 0; at < samples.size(); at += blockSamples) {
        const std::size_t count = std::min(blockSamples, samples.size() - at);
        seed = seed * 1664525 + 1013904223;
        // The first block on time: the stamps hold to the earliest arrivals.
        const int late =
            at > 0 && lateMs > 0 && (seed >> 16) % 3 == 0 ? int((seed >> 8) % std::uint32_t(lateMs + 1)) : 0;
        // The clock counts whole ms: the block is in at the first ms after its end.
        const std::int64_t endMs = startMs + (std::int64_t(at + count) * 1000 + sampleRate - 1) / sampleRate;
        clock.set(endMs + late);
        ingestor.ltcInput().consume(std::span<const float>(samples).subspan(at, count));
    }
    QCoreApplication::processEvents();
    std::vector<TimeCodeSignal> published;
    for (const QList<QVariant> &arguments : stream) {
        published.push_back(arguments.at(0).value<TimeCodeSignal>());
    }
    return published;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

class LtcTimingTest : public QObject {
    Q_OBJECT

private slots:
    // The value published is the frame on the air at its timestamp, measured against where each
    // frame begins in the audio the encoder wrote; and the rate is the one the frames count, at
    // any playing speed.
    void onTheAirAtItsStamp_data() {
        QTest::addColumn<double>("fps");
        QTest::addColumn<double>("speed");
        QTest::addColumn<bool>("backwards");
        QTest::addColumn<int>("lateMs");
        QTest::addColumn<int>("rate");
        QTest::newRow("24") << 24.0 << 1.0 << false << 0 << int(FrameRate::fps24);
        QTest::newRow("25") << 25.0 << 1.0 << false << 0 << int(FrameRate::fps25);
        QTest::newRow("29.97 drop frame") << 29.97 << 1.0 << false << 0 << int(FrameRate::fps2997);
        QTest::newRow("30") << 30.0 << 1.0 << false << 0 << int(FrameRate::fps30);
        QTest::newRow("25 at 0.9") << 25.0 << 0.9 << false << 0 << int(FrameRate::fps25);
        QTest::newRow("25 at 1.1") << 25.0 << 1.1 << false << 0 << int(FrameRate::fps25);
        QTest::newRow("24 at 1.1") << 24.0 << 1.1 << false << 0 << int(FrameRate::fps24);
        QTest::newRow("30 at 0.9") << 30.0 << 0.9 << false << 0 << int(FrameRate::fps30);
        QTest::newRow("25 backwards") << 25.0 << 1.0 << true << 0 << int(FrameRate::fps25);
        QTest::newRow("30, blocks up to 30 ms late") << 30.0 << 1.0 << false << 30 << int(FrameRate::fps30);
    }
    void onTheAirAtItsStamp() {
        QFETCH(double, fps);
        QFETCH(double, speed);
        QFETCH(bool, backwards);
        QFETCH(int, lateMs);
        QFETCH(int, rate);
        LtcAudio audio(fps);
        audio.at({10, 0, 58, 0}).frames(int(fps * 4), backwards);
        const std::vector<float> samples = audio.playedAt(speed);
        const std::vector<TimeCodeSignal> published = play(samples, lateMs);
        QVERIFY2(published.size() + 4 >= audio.values.size(), qPrintable(QString::number(published.size())));

        std::map<std::string, std::size_t> indexOf;
        for (std::size_t i = 0; i < audio.values.size(); ++i) {
            const auto &value = audio.values[i];
            indexOf[chronel::models::formatTimecode(value.hours, value.minutes, value.seconds,
                                                    value.frames)] = i;
        }
        // Where the audio is at an instant, in frames from the first (2.5: halfway through the third).
        const auto framesAt = [&](std::int64_t ms) {
            const double sample = double(ms - startMs) * sampleRate / 1000.0 * speed;
            const auto next = std::upper_bound(audio.starts.begin(), audio.starts.end(), std::size_t(sample));
            const std::size_t k = std::size_t(next - audio.starts.begin()) - 1;
            const double end = next == audio.starts.end() ? double(audio.samples.size()) : double(*next);
            return double(k) + (sample - double(audio.starts[k])) / (end - double(audio.starts[k]));
        };
        std::vector<double> errors;
        std::vector<double> guessed; // while the rate is guessed
        const double frameMs = 1000.0 / fps / speed;
        for (std::size_t i = 0; i < published.size(); ++i) {
            const TimeCodeSignal &signal = published[i];
            const auto found = indexOf.find(signal.tc);
            if (found == indexOf.end()) { // the frame after the last one played
                QCOMPARE(i, published.size() - 1);
                continue;
            }
            // Within the first second the rate is only guessed, and the frame read stands for one
            // that would begin another second.
            const bool counted = speed == 1.0 || double(i) > fps + 1;
            const double error = double(found->second) - framesAt(signal.timestamp);
            (counted ? errors : guessed).push_back(error);
            QVERIFY2(std::abs(error) < (counted ? 0.5 : 1.05),
                     qPrintable(QStringLiteral("%1 at %2: %3 frames")
                                    .arg(QString::fromStdString(signal.tc))
                                    .arg(signal.timestamp - startMs)
                                    .arg(error)));
            if (i > 0) {
                // One stamp a frame, a frame apart: not the block's arrival shared by the frames in it.
                const double step = double(signal.timestamp - published[i - 1].timestamp);
                QVERIFY2(std::abs(step - frameMs) <= 2.0,
                         qPrintable(QStringLiteral("%1 ms after the one before at %2")
                                        .arg(step)
                                        .arg(QString::fromStdString(signal.tc))));
            }
            // Once the count has wrapped to the next second, the rate is the count's.
            if (counted) {
                QCOMPARE(int(signal.fps), rate);
            }
        }
        QVERIFY(!errors.empty());
        const auto worst = [](const std::vector<double> &values) {
            double found = 0;
            for (const double value : values) {
                found = std::abs(value) > std::abs(found) ? value : found;
            }
            return found;
        };
        qInfo("LTC %s: value shown minus the audio, median %+.3f frames, worst %+.3f over %zu frames; "
              "while the rate is guessed, worst %+.3f over %zu frames",
              QTest::currentDataTag(), median(errors), worst(errors), errors.size(), worst(guessed),
              guessed.size());
    }

    // A late block is placed where the blocks before it say; an early one corrects them; a block far
    // too late (samples lost) starts afresh.
    void sampleClock_data() {
        QTest::addColumn<QList<qint64>>("arrivals"); // of blocks of 480 samples (10 ms)
        QTest::addColumn<qint64>("endMs");           // when the audio given ends, by the clock
        QTest::newRow("on time") << QList<qint64>{10, 20, 30} << qint64(30);
        QTest::newRow("the last one late") << QList<qint64>{10, 20, 38} << qint64(30);
        QTest::newRow("late then on time") << QList<qint64>{10, 25, 30, 40} << qint64(40);
        QTest::newRow("the first one late") << QList<qint64>{18, 20, 30} << qint64(30);
        QTest::newRow("late by more than a gap") << QList<qint64>{10, 20, 500} << qint64(500);
    }
    void sampleClock() {
        QFETCH(QList<qint64>, arrivals);
        QFETCH(qint64, endMs);
        SampleClock clock(48000);
        QCOMPARE(clock.timeOf(0), std::nullopt);
        for (const qint64 arrival : arrivals) {
            clock.blockArrived(480, arrival);
        }
        const std::int64_t end = 480 * arrivals.size();
        QCOMPARE(clock.timeOf(end), std::optional<std::int64_t>(endMs));
        QCOMPARE(clock.timeOf(end - 240), std::optional<std::int64_t>(endMs - 5));
    }
};

QTEST_GUILESS_MAIN(LtcTimingTest)
#include "tst_ltc_timing.moc"
