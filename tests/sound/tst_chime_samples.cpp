/*
 * Checks the generated chimes as plain numbers, with no audio device, and the reading of sound
 * settings from JSON. The shape rows ask for a chime at a volume, and one test measures the peak,
 * onset and tail of the samples that come back. The reading rows pair JSON text with the text
 * expected from it, so that settings read and errors refused go through the same comparison.
 */
#include "models/sound/chime_samples.h"
#include "models/sound/show_sounds.h"

#include <QTest>

#include <algorithm>
#include <cstdlib>

using namespace chronel::models;

// The data columns store values by meta-type, so Chime is declared as one for addColumn and
// QFETCH.
Q_DECLARE_METATYPE(Chime)

class ChimeSamplesTest : public QObject {
    Q_OBJECT

private slots:
    // Each chime: short, its loudest sample at the volume asked and never past full scale, sound
    // from the very first milliseconds, and dying away to silence by its end.
    void shape_data() {
        QTest::addColumn<Chime>("chime");
        QTest::addColumn<double>("volume");
        QTest::newRow("warning, full") << Chime::warning << 1.0;
        QTest::newRow("danger, 0.8") << Chime::danger << 0.8;
        QTest::newRow("zero, 0.5") << Chime::zero << 0.5;
        QTest::newRow("overtime minute, 0.2") << Chime::overtimeMinute << 0.2;
        // The expected peak is capped: min(3.0, 1.0) * 32767 = 32767.
        QTest::newRow("past full scale asked") << Chime::zero << 3.0;
    }
    void shape() {
        QFETCH(Chime, chime);
        QFETCH(double, volume);
        const std::vector<std::int16_t> samples = chimeSamples(chime, volume);
        // From half a second to two seconds. The lower bound also makes the later front() and the
        // step back from the end valid, since a failed check leaves the function here.
        QVERIFY(samples.size() >= std::size_t(chimeSampleRate / 2));
        QVERIFY(samples.size() <= std::size_t(chimeSampleRate * 2));
        int peak = 0;
        for (const std::int16_t sample : samples) {
            peak = std::max(peak, std::abs(int(sample)));
        }
        // An exact match, halves rounded away from zero: 0.8 gives 26213.6, so 26214, and 0.5
        // gives 16383.5, so 16384.
        QCOMPARE(peak, int(std::lround(std::min(volume, 1.0) * 32767)));
        QVERIFY(std::none_of(samples.begin(), samples.end(), [](std::int16_t s) { return s == -32768; }));
        const auto onset = std::find_if(samples.begin(), samples.end(),
                                        [peak](std::int16_t s) { return std::abs(int(s)) > peak / 4; });
        // Within the first 10 ms. Were no sample loud enough, find_if would give the end and the
        // distance would be the whole length, which fails too.
        QVERIFY(onset - samples.begin() < chimeSampleRate * 10 / 1000);
        // The last 10 ms stay under a fiftieth of the peak: for a peak of 6553 the limit is 131.
        const auto tail = samples.end() - chimeSampleRate / 100;
        QVERIFY(std::all_of(tail, samples.end(),
                            [peak](std::int16_t s) { return std::abs(int(s)) < peak / 50; }));
        QVERIFY(samples.front() == 0); // the ramp starts from silence: no click
    }

    // Kept apart from the shape rows, whose tail check asks for less than peak / 50 and could not
    // hold with a peak of 0.
    void silentAtVolumeZero() {
        const std::vector<std::int16_t> samples = chimeSamples(Chime::danger, 0.0);
        QVERIFY(std::all_of(samples.begin(), samples.end(), [](std::int16_t s) { return s == 0; }));
    }

    // Read over the current sounds: given keys change, the rest stays; a bad value names its key.
    void read_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("expected"); // the sounds read, or "field: error"
        // The same starting sounds as in read(); change both together, as the expected texts count
        // on warning staying on.
        const ShowSounds base{.warning = true, .volume = 0.5};
        QTest::newRow("nothing given") << QByteArray("{}") << QByteArray(dumpCompact(base.toJson()).c_str());
        QTest::newRow("some given")
            << QByteArray(R"({"zero": true, "volume": 1})")
            << QByteArray(
                   R"({"warning":true,"danger":false,"zero":true,"overtime_minute":false,"volume":1.0})");
        QTest::newRow("a number for a switch")
            << QByteArray(R"({"danger": 1})") << QByteArray("sounds.danger: expected true or false");
        QTest::newRow("volume below 0") << QByteArray(R"({"volume": -0.1})")
                                        << QByteArray("sounds.volume: expected a number from 0 to 1");
        QTest::newRow("volume as text") << QByteArray(R"({"volume": "fort"})")
                                        << QByteArray("sounds.volume: expected a number from 0 to 1");
        QTest::newRow("unknown key") << QByteArray(R"({"bell": true})")
                                     << QByteArray("sounds.bell: unknown field");
        QTest::newRow("not an object") << QByteArray("[true]") << QByteArray("sounds: expected an object");
    }
    void read() {
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, expected);
        const ShowSoundsRead read =
            readShowSounds(parseJson(json.toStdString()), ShowSounds{.warning = true, .volume = 0.5});
        // On failure sounds is empty, and the field and its error are joined into the form the
        // rows expect.
        const std::string got =
            read.sounds ? dumpCompact(read.sounds->toJson()) : read.field + ": " + read.error;
        QCOMPARE(QByteArray(got.c_str()), expected);
    }
};

QTEST_APPLESS_MAIN(ChimeSamplesTest)
#include "tst_chime_samples.moc"
