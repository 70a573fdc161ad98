#pragma once

#include "models/timecode/frame_count.h"

#include <ltc.h>

#include <cmath>
#include <cstddef>
#include <vector>

// Linear timecode audio made with the library's encoder: samples from −1 to 1.
class LtcAudio {
public:
    LtcAudio(double fps, int sampleRate = 48000) {
        // Rates other than 25 and 24, such as 29.97 and 30, take the 525-line standard.
        const LTC_TV_STANDARD standard = fps == 25   ? LTC_TV_625_50
                                         : fps == 24 ? LTC_TV_FILM_24
                                                     : LTC_TV_525_60;
        _encoder = ltc_encoder_create(sampleRate, fps, standard, 0);
        _sampleRate = sampleRate;
    }
    ~LtcAudio() { ltc_encoder_free(_encoder); }
    LtcAudio(const LtcAudio &) = delete;
    LtcAudio &operator=(const LtcAudio &) = delete;

    // The next frame to encode.
    LtcAudio &at(const chronel::models::TimecodeValue &time) {
        SMPTETimecode code{};
        code.hours = static_cast<unsigned char>(time.hours);
        code.mins = static_cast<unsigned char>(time.minutes);
        code.secs = static_cast<unsigned char>(time.seconds);
        code.frame = static_cast<unsigned char>(time.frames);
        ltc_encoder_set_timecode(_encoder, &code);
        return *this;
    }
    // Frames that count up, or that play backwards and count down.
    LtcAudio &frames(int count, bool reversed = false) {
        for (int i = 0; i < count; ++i) {
            SMPTETimecode code{};
            ltc_encoder_get_timecode(_encoder, &code);
            const chronel::models::TimecodeValue encoded{code.hours, code.mins, code.secs, code.frame};
            if (reversed) {
                ltc_encoder_encode_reversed_frame(_encoder);
                ltc_encoder_dec_timecode(_encoder);
            } else {
                ltc_encoder_encode_frame(_encoder);
                ltc_encoder_inc_timecode(_encoder);
            }
            starts.push_back(samples.size());
            values.push_back(encoded);
            ltcsnd_sample_t *buffer = nullptr;
            const int size = ltc_encoder_get_bufferptr(_encoder, &buffer, 1);
            for (int s = 0; s < size; ++s) {
                samples.push_back((float(buffer[s]) - 128.0f) / 127.0f);
            }
        }
        return *this;
    }
    LtcAudio &silence(double seconds) {
        samples.insert(samples.end(), std::size_t(seconds * _sampleRate), 0.0f);
        return *this;
    }

    // The audio played at another speed (0.9: slower), resampled by linear interpolation; the
    // frames begin at their starts divided by the speed.
    [[nodiscard]] std::vector<float> playedAt(double speed) const {
        std::vector<float> out;
        for (double at = 0; at + 1 < double(samples.size()); at += speed) {
            const std::size_t i = std::size_t(at);
            const double weight = at - double(i);
            out.push_back(float((1 - weight) * samples[i] + weight * samples[i + 1]));
        }
        return out;
    }

    std::vector<float> samples;
    // Where each frame encoded begins in the samples, and its value.
    std::vector<std::size_t> starts;
    std::vector<chronel::models::TimecodeValue> values;

private:
    LTCEncoder *_encoder = nullptr;
    int _sampleRate = 48000;
};
