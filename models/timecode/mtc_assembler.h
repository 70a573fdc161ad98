#pragma once

#include "models/timecode/decoded_datagram.h"
#include "models/timecode/frame_count.h"

#include <array>
#include <cstdint>
#include <optional>

namespace chronel::models {

// A time read from MIDI Time Code, with the rate it carries.
struct MtcTime {
    TimecodeValue value{};
    FrameRate rate{FrameRate::fps25};
    bool drop{};

    friend bool operator==(const MtcTime &, const MtcTime &) = default;
};

// Assembles MIDI Time Code. Eight quarter frames in a row, pieces 0 to 7 forwards or 7 to 0
// backwards, give a full time; from then on the time moves one frame every four quarter frames.
// The pieces carry the time at which the first of them was sent, two frames ago once the eighth
// has arrived, so the time given is moved two frames in the direction of play. A full-frame
// message sets the time at once. A piece out of sequence starts the count again.
class MtcAssembler {
public:
    // One quarter-frame message (F1 dd), given its data byte. Gives the current time when this piece
    // completes a full time or starts a new frame.
    [[nodiscard]] std::optional<MtcTime> quarterFrame(std::uint8_t data);
    // One SysEx message, given the bytes between F0 and F7. A full-frame message
    // (7F <device> 01 01 hr mn sc fr) gives its time; any other gives nothing.
    [[nodiscard]] std::optional<MtcTime> systemExclusive(Datagram body);
    // Forgets every piece: the next time needs eight new quarter frames.
    void reset();

private:
    [[nodiscard]] MtcTime _assembled() const;

    std::array<std::uint8_t, 8> _pieces{};
    int _lastPiece = -1;
    int _direction = 0; // +1 forwards, -1 backwards, 0 unknown
    int _run = 0;       // pieces received in sequence in _direction
    std::optional<MtcTime> _current;
};

} // namespace chronel::models
