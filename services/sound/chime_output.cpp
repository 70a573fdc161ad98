/*
 * Each chime gets a new sink that pulls its PCM from a buffer owned by the object, so play()
 * returns as soon as the sink has started. The chosen output is held only as an id and looked up
 * again at each play, so one plugged in or out between two chimes is noticed.
 */
#include "services/sound/chime_output.h"

#include "models/sound/chime_samples.h"
#include "services/log.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

namespace chronel::services {

namespace {

QAudioFormat chimeFormat() {
    QAudioFormat format;
    format.setSampleRate(models::chimeSampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

} // namespace

ChimeOutput::ChimeOutput(QObject *parent) : QObject(parent) {}

ChimeOutput::~ChimeOutput() {
    // _buffer is declared after _sink, so it is destroyed first; stopping here ends the sink's
    // reading while the buffer still exists.
    if (_sink) {
        _sink->stop();
    }
}

std::vector<SoundOutputDevice> ChimeOutput::devices() {
    std::vector<SoundOutputDevice> list;
    for (const QAudioDevice &device : QMediaDevices::audioOutputs()) {
        list.push_back({device.id(), device.description()});
    }
    return list;
}

void ChimeOutput::play(const std::vector<std::int16_t> &samples) {
    QAudioDevice device;
    if (_deviceId.isEmpty()) {
        device = QMediaDevices::defaultAudioOutput();
    } else {
        for (const QAudioDevice &output : QMediaDevices::audioOutputs()) {
            if (output.id() == _deviceId) {
                device = output;
            }
        }
    }
    // An id that matches no present output also leaves the device null: the chime is dropped, with
    // no fallback to the default output.
    if (device.isNull()) {
        _fail(QStringLiteral("Sons: aucune sortie audio disponible, le son n'est pas joué"));
        return;
    }
    const QAudioFormat format = chimeFormat();
    if (!device.isFormatSupported(format)) {
        _fail(QStringLiteral("Sons: la sortie audio « %1 » refuse le format des sons")
                  .arg(device.description()));
        return;
    }
    // The old sink reads from _buffer, so it must stop before the buffer is closed and refilled.
    if (_sink) {
        _sink->stop();
    }
    _buffer.close();
    // setData has no effect on an open buffer, hence the close before it. It copies the samples,
    // so the caller's vector may go after the call. The size is in bytes: 100 samples give 200.
    _buffer.setData(reinterpret_cast<const char *>(samples.data()),
                    static_cast<qsizetype>(samples.size() * sizeof(std::int16_t)));
    _buffer.open(QIODevice::ReadOnly);
    _sink = std::make_unique<QAudioSink>(device, format);
    _sink->start(&_buffer);
    if (_sink->error() != QAudio::NoError) {
        _fail(QStringLiteral("Sons: la sortie audio « %1 » ne s'ouvre pas").arg(device.description()));
        return;
    }
    _failureLogged = false;
}

void ChimeOutput::_fail(const QString &line) {
    if (!_failureLogged) {
        logLine(lcSound(), line);
        _failureLogged = true;
    }
}

} // namespace chronel::services
