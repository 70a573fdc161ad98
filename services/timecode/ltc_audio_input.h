#pragma once

#include "models/clock.h"
#include "models/timecode/ltc_decoder.h"
#include "models/timecode/sample_clock.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QAudioSource;
class QIODevice;

namespace chronel::services {

// Reads linear timecode from one channel of an audio input. Lives on the main thread: the audio
// arrives as readiness events of its loop. Each frame is stamped with the instant its last bit was
// captured, told by the sample's place in the blocks and when they arrived.
class LtcAudioInput : public QObject {
    Q_OBJECT
public:
    struct Device {
        QByteArray id{};
        QString name{};
        int channels{};
    };

    // The clock is not owned and must outlive the input.
    explicit LtcAudioInput(const models::Clock &clock, QObject *parent = nullptr);
    ~LtcAudioInput() override;

    // The machine's audio inputs, the default one first.
    [[nodiscard]] static std::vector<Device> devices();

    // Opens the input (the default one for an empty or unknown id) and reads the channel (from 0).
    // Gives the reason when it cannot, empty on success.
    [[nodiscard]] QString start(const QByteArray &deviceId, int channel);
    void stop();
    [[nodiscard]] bool isRunning() const { return _source != nullptr; }
    // "<input name>, canal <n>" of the running input.
    [[nodiscard]] const QString &sourceName() const { return _sourceName; }
    // The peak level over the last tenth of a second, in dB relative to full scale.
    [[nodiscard]] double levelDb() const { return _levelDb; }
    [[nodiscard]] std::optional<models::FrameRate> detectedRate() const;

    // One block of the chosen channel, its last sample captured now: what every read of the input
    // goes through. Meters it, decodes it and emits the frames it completed.
    void consume(std::span<const float> mono);

    static constexpr int sampleRate = 48000;

signals:
    // endedAtMs: when the frame's last bit was captured, on the program's clock.
    void frameDecoded(const chronel::models::LtcFrame &frame, qint64 endedAtMs);
    // About ten times a second while running, and once at the stop.
    void levelChanged();

private:
    void _read();
    void _meter(std::span<const float> mono);
    void _reset();

    const models::Clock &_clock;
    std::unique_ptr<QAudioSource> _source;
    QIODevice *_audio = nullptr; // owned by _source
    std::unique_ptr<models::LtcDecoder> _decoder;
    models::SampleClock _sampleClock{sampleRate};
    std::uint64_t _generation = 0; // counts the resets of the decoder
    int _channel = 0;
    int _channels = 1;
    bool _float = true;
    QString _sourceName;
    QByteArray _pending;      // bytes of a sample frame cut by the end of a read
    std::vector<float> _mono; // the chosen channel of the last read
    float _windowPeak = 0;
    int _windowSamples = 0;
    double _levelDb = -100;
};

} // namespace chronel::services
