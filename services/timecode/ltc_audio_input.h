#pragma once

#include "models/timecode/ltc_decoder.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QAudioSource;
class QIODevice;

namespace chronel::services {

// Reads linear timecode from one channel of an audio input. Lives on the main thread: the audio
// arrives as readiness events of its loop.
class LtcAudioInput : public QObject {
    Q_OBJECT
public:
    struct Device {
        QByteArray id{};
        QString name{};
        int channels{};
    };

    explicit LtcAudioInput(QObject *parent = nullptr);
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

    static constexpr int sampleRate = 48000;

signals:
    void frameDecoded(const chronel::models::LtcFrame &frame);
    // About ten times a second while running, and once at the stop.
    void levelChanged();

private:
    void _read();

    std::unique_ptr<QAudioSource> _source;
    QIODevice *_audio = nullptr; // owned by _source
    std::unique_ptr<models::LtcDecoder> _decoder;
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
