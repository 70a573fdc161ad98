/*
 * Tests the decoder entirely in memory: LtcAudio makes the samples, decode() feeds them to a fresh
 * decoder in small blocks, and the frames that come out are compared as text. The cases cover
 * steady playback at each rate, breaks in the timecode, backwards playback and input that holds no
 * timecode at all. The peak level function is checked separately on a few samples.
 */
#include "ltc_audio.h"
#include "models/timecode/ltc_decoder.h"
#include "models/timecode/timecode_text.h"

#include <QStringList>
#include <QTest>

using namespace chronel::models;

namespace {

// Comparing text rather than fields makes a failed check print both timecodes.
QString text(const TimecodeValue &value) {
    return QString::fromStdString(formatTimecode(value.hours, value.minutes, value.seconds, value.frames));
}

// Decodes in blocks of 10 ms, as an audio input delivers them.
std::vector<LtcFrame> decode(const std::vector<float> &samples, int sampleRate = 48000) {
    // One decoder serves all blocks, because frames run across them: at 25 per second a frame is
    // 1920 samples, four blocks of 480.
    LtcDecoder decoder(sampleRate);
    std::vector<LtcFrame> frames;
    const std::size_t block = std::size_t(sampleRate / 100);
    for (std::size_t at = 0; at < samples.size(); at += block) {
        // The last block may be shorter. A call returns the frames completed by that block, which
        // is often none.
        const auto some =
            decoder.write(std::span<const float>(samples).subspan(at, std::min(block, samples.size() - at)));
        frames.insert(frames.end(), some.begin(), some.end());
    }
    return frames;
}

} // namespace

class LtcDecoderTest : public QObject {
    Q_OBJECT

private slots:
    // Every rate, forwards: each frame follows the one before, the rate is told from the audio.
    void everyRate_data() {
        QTest::addColumn<double>("fps");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("rate");
        QTest::newRow("24") << 24.0 << "10:00:00:00" << int(FrameRate::fps24);
        QTest::newRow("25") << 25.0 << "10:00:00:00" << int(FrameRate::fps25);
        // Frame 60 after the start is 00:01:00:02, because drop frame skips the numbers 00 and 01
        // there; the last one expected is 00:01:00:11.
        QTest::newRow("29.97 drop frame over a minute") << 29.97 << "00:00:58:00" << int(FrameRate::fps2997);
        // Here frame 60 is 00:00:00:00 and the last one expected is 00:00:00:09.
        QTest::newRow("30 over midnight") << 30.0 << "23:59:58:00" << int(FrameRate::fps30);
    }
    void everyRate() {
        QFETCH(double, fps);
        QFETCH(QString, start);
        QFETCH(int, rate);
        const QStringList parts = start.split(':');
        const TimecodeValue from{parts[0].toUInt(), parts[1].toUInt(), parts[2].toUInt(), parts[3].toUInt()};
        LtcAudio audio(fps);
        const int count = 70;
        // One more: a frame is read once the next one begins.
        audio.at(from).frames(count + 1);
        const std::vector<LtcFrame> frames = decode(audio.samples);
        // The first frame or two go to finding the bit period.
        QVERIFY2(frames.size() + 2 >= std::size_t(count), qPrintable(QString::number(frames.size())));
        for (std::size_t i = 1; i < frames.size(); ++i) {
            // The step uses the rate and drop flag that were decoded, so a wrong rate shows up
            // where the seconds or minutes roll over.
            QCOMPARE(text(frames[i].value),
                     text(addFrames(frames[i - 1].value, 1, frames[i].rate, frames[i].drop)));
            QVERIFY(!frames[i].reverse);
            QVERIFY(frames[i].startSample > frames[i - 1].startSample);
        }
        // Compared on the last frame, after more than two seconds of audio.
        QCOMPARE(int(frames.back().rate), rate);
        QCOMPARE(frames.back().drop, rate == int(FrameRate::fps2997));
        QStringList read;
        for (const LtcFrame &frame : frames) {
            read << text(frame.value);
        }
        // The last of the 70 frames lies 69 steps after the start. It is searched for in the list,
        // since the extra frame may have been read too.
        const QString last =
            text(addFrames(from, count - 1, FrameRate(rate), rate == int(FrameRate::fps2997)));
        QVERIFY2(read.contains(last), qPrintable(read.join(' ')));
    }

    void jumpDropoutAndReverse_data() {
        QTest::addColumn<QString>("play");
        QTest::addColumn<QStringList>("expected"); // some frames that must be read, in order
        QTest::addColumn<bool>("reverse");
        QTest::newRow("a jump") << "jump"
                                << QStringList{"01:00:00:08", "01:00:00:09", "05:00:00:00", "05:00:00:01"}
                                << false;
        QTest::newRow("a dropout") << "dropout"
                                   << QStringList{"01:00:00:08", "01:00:00:09", "01:00:10:00", "01:00:10:01"}
                                   << false;
        QTest::newRow("reversed") << "reversed" << QStringList{"01:00:00:09", "01:00:00:08", "01:00:00:07"}
                                  << true;
    }
    void jumpDropoutAndReverse() {
        QFETCH(QString, play);
        QFETCH(QStringList, expected);
        QFETCH(bool, reverse);
        LtcAudio audio(25);
        std::size_t silenceStart = 0;
        std::size_t silenceEnd = 0;
        if (play == "jump") {
            // The expected run crosses the seam: the last frame before the jump and the first
            // after it must both be read, with nothing in between.
            audio.at({1, 0, 0, 0}).frames(10).at({5, 0, 0, 0}).frames(10);
        } else if (play == "dropout") {
            audio.at({1, 0, 0, 0}).frames(10);
            // Ten frames of 1920 samples put the silence at sample 19200; its 24000 samples end at
            // 43200.
            silenceStart = audio.samples.size();
            audio.silence(0.5);
            silenceEnd = audio.samples.size();
            audio.at({1, 0, 10, 0}).frames(10);
        } else {
            // Counts down from frame 12 through 01:00:00:00 into the hour before. The expected run
            // begins at frame 09, which leaves three frames for the decoder to find the signal.
            audio.at({1, 0, 0, 12}).frames(20, true);
        }
        const std::vector<LtcFrame> frames = decode(audio.samples);
        QStringList read;
        for (const LtcFrame &frame : frames) {
            read << text(frame.value);
            QCOMPARE(frame.reverse, reverse);
            // Nothing is read out of the silence.
            QVERIFY(silenceEnd == 0 || frame.startSample < std::int64_t(silenceStart) ||
                    frame.startSample >= std::int64_t(silenceEnd));
        }
        const qsizetype at = read.indexOf(expected.first());
        QVERIFY2(at >= 0, qPrintable(read.join(' ')));
        // Takes as many frames as expected from the first match on, so one that is missing, extra
        // or out of order inside the run fails.
        QCOMPARE(read.mid(at, expected.size()), expected);
    }

    void silenceAndNoise() {
        std::vector<float> silence(48000, 0.0f);
        QVERIFY(decode(silence).empty());
        std::vector<float> noise(48000);
        // A fixed seed gives the same noise on every run, so a failure can be repeated.
        std::uint32_t seed = 1;
        for (float &sample : noise) {
            seed = seed * 1664525 + 1013904223;
            // The top 24 bits divided by 2^24 give 0 up to just below 1, spread here over -1 to 1.
            // The low bits of such a generator repeat after short periods, and 24 bits fit a float
            // exactly.
            sample = float(seed >> 8) / float(1 << 24) * 2 - 1;
        }
        QVERIFY(decode(noise).empty());
    }

    void level_data() {
        QTest::addColumn<float>("peak");
        QTest::addColumn<double>("db");
        QTest::newRow("full scale") << 1.0f << 0.0;
        // 20 · log10(0.5) is -6.02.
        QTest::newRow("half") << 0.5f << -6.02;
        // The logarithm of 0 has no finite value, so silence is reported as a floor of -100.
        QTest::newRow("silence") << 0.0f << -100.0;
    }
    void level() {
        QFETCH(float, peak);
        QFETCH(double, db);
        // The largest sample is negative and the positive one is half of it, so the check fails
        // unless the peak is taken from absolute values.
        const std::vector<float> samples{0.0f, -peak, peak / 2};
        QVERIFY(std::abs(peakLevelDb(samples) - db) < 0.01);
    }
};

// Nothing here needs an event loop, so no application object is created.
QTEST_APPLESS_MAIN(LtcDecoderTest)
#include "tst_ltc_decoder.moc"
