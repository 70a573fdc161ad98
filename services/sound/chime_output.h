#pragma once

#include <QBuffer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class QAudioSink;

namespace chronel::services {

// One audio output the chimes can go to: its system id and the name the operator sees.
struct SoundOutputDevice {
    QByteArray id;
    QString name;
};

// Plays the chimes' PCM on one audio output, through the system's sound server, without waiting:
// a chime replaces the one still playing. A missing or unusable output is logged once (until a
// chime plays again) and the chime dropped; nothing else is held up. Lives on the main thread.
class ChimeOutput : public QObject {
    Q_OBJECT
public:
    explicit ChimeOutput(QObject *parent = nullptr);
    ~ChimeOutput() override;

    [[nodiscard]] static std::vector<SoundOutputDevice> devices();

    // Empty: the system's default output.
    void setDevice(const QByteArray &id) { _deviceId = id; }
    // 16-bit mono samples at models::chimeSampleRate.
    void play(const std::vector<std::int16_t> &samples);

private:
    void _fail(const QString &line);

    QByteArray _deviceId;
    std::unique_ptr<QAudioSink> _sink;
    QBuffer _buffer;
    bool _failureLogged{};
};

} // namespace chronel::services
