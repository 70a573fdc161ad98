#include "models/timecode/mtc_assembler.h"

#include <array>

namespace chronel::models {

namespace {

constexpr int pieceCount = 8;

struct RateCode {
    FrameRate rate;
    bool drop;
};

// The two rate bits of MIDI Time Code: 24, 25, 30 drop-frame (29.97), 30.
RateCode rateOf(unsigned code) {
    static constexpr RateCode rates[] = {{FrameRate::fps24, false},
                                         {FrameRate::fps25, false},
                                         {FrameRate::fps2997, true},
                                         {FrameRate::fps30, false}};
    return rates[code & 3];
}

// The bits of each piece's nibble that carry nothing and must be zero: the high nibbles of frames,
// seconds and minutes, and the hours' piece beside its high bit and rate code.
constexpr std::array<std::uint8_t, pieceCount> reservedBits{0x0, 0xE, 0x0, 0xC, 0x0, 0xC, 0x0, 0x8};

// Whether each part of the time lies within a day at its rate.
bool isTimeOfDay(const MtcTime &time) {
    return time.value.hours < 24 && time.value.minutes < 60 && time.value.seconds < 60 &&
           time.value.frames < nominalFramesPerSecond(time.rate);
}

} // namespace

std::optional<MtcTime> MtcAssembler::quarterFrame(std::uint8_t data) {
    const int piece = (data >> 4) & 0x07;
    if ((data & reservedBits[std::size_t(piece)]) != 0) {
        return std::nullopt; // not a piece of any time: as if it never came
    }
    int direction = 0;
    if (_lastPiece >= 0) {
        if (piece == (_lastPiece + 1) % pieceCount) {
            direction = 1;
        } else if (piece == (_lastPiece + pieceCount - 1) % pieceCount) {
            direction = -1;
        }
    }
    if (direction == 0) {
        _run = 0; // this piece starts a new run
        _current.reset();
    } else if (direction != _direction) {
        // The piece before is the first of the run: of a new one, or the one that turned back.
        _run = 1;
        _current.reset();
    }
    _direction = direction;
    ++_run;
    _lastPiece = piece;
    _pieces[std::size_t(piece)] = data & 0x0F;

    const int lastOfSet = _direction > 0 ? 7 : 0;
    const int middle = _direction > 0 ? 3 : 4;
    if (_direction != 0 && piece == lastOfSet && _run >= pieceCount) {
        MtcTime time = _assembled();
        if (!isTimeOfDay(time)) {
            _current.reset();
            return std::nullopt;
        }
        time.value = addFrames(time.value, 2 * _direction, time.rate, time.drop);
        _current = time;
        return _current;
    }
    if (_current && piece == middle) {
        _current->value = addFrames(_current->value, _direction, _current->rate, _current->drop);
        return _current;
    }
    return std::nullopt;
}

std::optional<MtcTime> MtcAssembler::systemExclusive(Datagram body) {
    // Universal real time (7F), any device, MIDI time code (01), full message (01).
    if (body.size() != 8 || body[0] != 0x7F || body[2] != 0x01 || body[3] != 0x01) {
        return std::nullopt;
    }
    const RateCode rate = rateOf(body[4] >> 5);
    const MtcTime time{.value = {.hours = body[4] & 0x1Fu,
                                 .minutes = body[5] & 0x7Fu,
                                 .seconds = body[6] & 0x7Fu,
                                 .frames = body[7] & 0x7Fu},
                       .rate = rate.rate,
                       .drop = rate.drop};
    if (!isTimeOfDay(time)) {
        return std::nullopt;
    }
    reset();
    _current = time;
    return _current;
}

void MtcAssembler::reset() {
    _pieces = {};
    _lastPiece = -1;
    _direction = 0;
    _run = 0;
    _current.reset();
}

MtcTime MtcAssembler::_assembled() const {
    const RateCode rate = rateOf(_pieces[7] >> 1);
    // Even pieces hold the low four bits, odd ones the high bits: 37 seconds arrive as 5 and 2.
    return {.value = {.hours = _pieces[6] | (_pieces[7] & 0x01u) << 4,
                      .minutes = _pieces[4] | (_pieces[5] & 0x03u) << 4,
                      .seconds = _pieces[2] | (_pieces[3] & 0x03u) << 4,
                      .frames = _pieces[0] | (_pieces[1] & 0x01u) << 4},
            .rate = rate.rate,
            .drop = rate.drop};
}

} // namespace chronel::models
