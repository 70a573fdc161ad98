/*
 * Opens one audio input at 48 kHz, pulls a single channel out of it as float samples, and turns
 * these into timecode frames and a peak level. A readiness event runs _read, which hands the
 * chosen channel to consume; there the sample clock is told of the block first, then the meter
 * runs, then the decoder, and each finished frame is emitted with its time. Both start and stop
 * pass through _reset, so the decoder, the sample clock and the meter's window begin afresh
 * together. _generation lets a running consume notice such a reset.
 */
#include "services/timecode/ltc_audio_input.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace chronel::services {

namespace {

// A tenth of a second: 4800 samples at 48000 per second.
constexpr int levelWindow = LtcAudioInput::sampleRate / 10;

QAudioDevice deviceOf(const QByteArray &id) {
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    for (const QAudioDevice &device : inputs) {
        if (device.id() == id) {
            return device;
        }
    }
    // Null on a machine with no audio input at all, which start checks for.
    return QMediaDevices::defaultAudioInput();
}

// The channels the input really has: its own format's. The most it could be opened with is often
// the sound server's limit, whatever the input (32 for a stereo input, say).
int channelCountOf(const QAudioDevice &device) {
    const int most = std::max(1, device.maximumChannelCount());
    const int own = device.preferredFormat().channelCount();
    return own > 0 ? std::min(own, most) : most;
}

} // namespace

LtcAudioInput::LtcAudioInput(const models::Clock &clock, QObject *parent)
    : QObject(parent), _clock(clock), _decoder(std::make_unique<models::LtcDecoder>(sampleRate)) {}

LtcAudioInput::~LtcAudioInput() {
    stop();
}

std::vector<LtcAudioInput::Device> LtcAudioInput::devices() {
    std::vector<Device> found;
    const QAudioDevice preferred = QMediaDevices::defaultAudioInput();
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    for (const QAudioDevice &device : inputs) {
        Device entry{.id = device.id(), .name = device.description(), .channels = channelCountOf(device)};
        if (device.id() == preferred.id()) {
            found.insert(found.begin(), entry);
        } else {
            found.push_back(entry);
        }
    }
    return found;
}

QString LtcAudioInput::start(const QByteArray &deviceId, int channel) {
    // Done before any check, so a start that fails leaves the input stopped rather than still
    // reading the earlier device.
    stop();
    const QAudioDevice device = deviceOf(deviceId);
    if (device.isNull()) {
        return QStringLiteral("aucune entrée audio");
    }
    if (channel < 0 || channel >= channelCountOf(device)) {
        return QStringLiteral("l'entrée %1 n'a pas de canal %2").arg(device.description()).arg(channel + 1);
    }
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    // Opens no more channels than needed to reach the chosen one, but two where the device can:
    // channel 0 of a stereo input opens 2, channel 5 opens 6, and a mono input opens 1.
    format.setChannelCount(std::max(channel + 1, std::min(2, device.maximumChannelCount())));
    format.setSampleFormat(QAudioFormat::Float);
    // Float is preferred; 16-bit integers are the fallback, and _read converts them.
    if (!device.isFormatSupported(format)) {
        format.setSampleFormat(QAudioFormat::Int16);
    }
    if (!device.isFormatSupported(format)) {
        return QStringLiteral("format audio refusé par l'entrée %1").arg(device.description());
    }
    _source = std::make_unique<QAudioSource>(device, format);
    // Small blocks: a frame of timecode lasts 33 to 42 ms.
    _source->setBufferSize(format.bytesForDuration(40'000));
    _audio = _source->start();
    if (!_audio || _source->error() != QAudio::NoError) {
        _source.reset();
        _audio = nullptr;
        return QStringLiteral("l'entrée %1 ne s'ouvre pas").arg(device.description());
    }
    _channel = channel;
    _channels = format.channelCount();
    _float = format.sampleFormat() == QAudioFormat::Float;
    _sourceName = QStringLiteral("%1, canal %2").arg(device.description()).arg(channel + 1);
    // A part of a sample frame left from an earlier stream would shift every channel of the new
    // one.
    _pending.clear();
    _reset();
    connect(_audio, &QIODevice::readyRead, this, &LtcAudioInput::_read);
    return {};
}

void LtcAudioInput::stop() {
    const bool wasRunning = _source != nullptr;
    if (_source) {
        _source->stop();
        _source.reset();
        _audio = nullptr;
    }
    _reset();
    const bool levelMoved = _levelDb != -100;
    _levelDb = -100;
    if (wasRunning || levelMoved) {
        emit levelChanged();
    }
}

// The decoder and the sample clock must be replaced together: a frame's endSample, counted by the
// one, is looked up in the other.
void LtcAudioInput::_reset() {
    ++_generation;
    _decoder = std::make_unique<models::LtcDecoder>(sampleRate);
    _sampleClock = models::SampleClock(sampleRate);
    _windowPeak = 0;
    _windowSamples = 0;
}

std::optional<models::FrameRate> LtcAudioInput::detectedRate() const {
    return _decoder->detectedRate();
}

void LtcAudioInput::_read() {
    if (!_audio) {
        return;
    }
    _pending += _audio->readAll();
    const int sampleBytes = _float ? int(sizeof(float)) : int(sizeof(std::int16_t));
    const int frameBytes = sampleBytes * _channels;
    // Whole sample frames only. With two 16-bit channels a frame is 4 bytes, so 1026 pending bytes
    // give 256 frames and the last 2 bytes wait for the next read.
    const qsizetype frames = _pending.size() / frameBytes;
    _mono.resize(std::size_t(frames));
    const char *bytes = _pending.constData();
    for (qsizetype i = 0; i < frames; ++i) {
        const char *at = bytes + i * frameBytes + _channel * sampleBytes;
        if (_float) {
            float sample = 0;
            // Copied rather than read through a cast pointer, since the bytes need not be aligned
            // for the sample's type.
            std::memcpy(&sample, at, sizeof sample);
            _mono[std::size_t(i)] = sample;
        } else {
            std::int16_t sample = 0;
            std::memcpy(&sample, at, sizeof sample);
            // Maps -32768 to exactly -1, and 32767 to just under 1.
            _mono[std::size_t(i)] = float(sample) / 32768.0f;
        }
    }
    _pending.remove(0, frames * frameBytes);
    consume(_mono);
}

void LtcAudioInput::consume(std::span<const float> mono) {
    // Must come before the decoding: the frames completed by this block are timed by its arrival.
    _sampleClock.blockArrived(std::int64_t(mono.size()), _clock.nowMs());
    _meter(mono);
    // A receiver may stop or restart the input: the frames left belong to the audio before.
    const std::uint64_t generation = _generation;
    for (const models::LtcFrame &frame : _decoder->write(mono)) {
        emit frameDecoded(frame, _sampleClock.timeOf(frame.endSample).value_or(_clock.nowMs()));
        if (_generation != generation) {
            return;
        }
    }
}

// The meter counts audio, not time: one reading for every tenth of a second of samples.
void LtcAudioInput::_meter(std::span<const float> mono) {
    // Splits the block at the window's edges. From an empty window, 10000 samples are taken as
    // 4800, 4800 and 400: two readings, with 400 samples kept for the next block. The window is
    // never full at the top of the loop, so each pass moves on.
    for (std::size_t start = 0; start < mono.size();) {
        const std::size_t count = std::min(mono.size() - start, std::size_t(levelWindow - _windowSamples));
        for (std::size_t i = start; i < start + count; ++i) {
            // A single infinity would otherwise hold the peak for the rest of the window.
            if (std::isfinite(mono[i])) {
                _windowPeak = std::max(_windowPeak, std::abs(mono[i]));
            }
        }
        _windowSamples += int(count);
        start += count;
        if (_windowSamples == levelWindow) {
            const float peak = _windowPeak;
            _levelDb = models::peakLevelDb(std::span<const float>(&peak, 1));
            // Cleared before the signal, so that a receiver which feeds or resets the input finds
            // a fresh window.
            _windowPeak = 0;
            _windowSamples = 0;
            emit levelChanged();
        }
    }
}

} // namespace chronel::services
