/*
 * Unpacks the MIDI messages of an RTP datagram and turns the timecode among them into a signal.
 * The parser checks the RTP header, finds the bounds of the command section and hands them to a
 * reader, which walks the bytes once and collects messages. The decoder then feeds the timecode
 * messages, in packet order, to an assembler owned by the caller. A quarter frame carries only a
 * piece of a time, so the same assembler has to be passed for successive datagrams of a stream.
 */
#include "models/timecode/rtp_midi_decoder.h"

#include "models/timecode/timecode_text.h"

namespace chronel::models {

namespace {

constexpr std::size_t rtpHeaderLength = 12;
constexpr std::uint8_t payloadType = 97;
constexpr std::uint8_t sysExStart = 0xF0;
constexpr std::uint8_t sysExEnd = 0xF7;
constexpr std::uint8_t quarterFrameStatus = 0xF1;

// Data bytes that follow a status byte; real-time bytes and SysEx are handled apart.
std::size_t dataLength(std::uint8_t status) {
    // Channel messages are told apart by the high four bits alone: 0x93 masks to 0x90 and takes
    // two data bytes, 0xC5 masks to 0xC0 and takes one. For 0xF0 the whole byte decides.
    switch (status & 0xF0) {
    case 0xC0:
    case 0xD0:
        return 1;
    case 0xF0:
        return status == 0xF2 ? 2 : (status == 0xF1 || status == 0xF3) ? 1 : 0;
    default:
        return 2;
    }
}

// Reads the command list of bytes [position, end).
class CommandReader {
public:
    CommandReader(Datagram bytes, std::size_t position, std::size_t end)
        : _bytes(bytes), _position(position), _end(end) {}

    // The first command has a delta time only when deltaFirst is set; each later one must have it.
    // Every successful step moves the position forward, so the loop ends. On failure the messages
    // already added stay in the list.
    void read(bool deltaFirst, std::vector<MidiMessage> &messages) {
        bool first = true;
        while (_position < _end) {
            if ((!first || deltaFirst) && !_skipDeltaTime()) {
                return;
            }
            first = false;
            // A delta time with no command after it ends the list.
            if (_position >= _end || !_command(messages)) {
                return;
            }
        }
    }

private:
    // One to four bytes, all but the last with the top bit set.
    bool _skipDeltaTime() {
        // The value is not kept, only stepped over: 0x81 0x00 takes two bytes. Four bytes that all
        // have the top bit set make it fail.
        for (int i = 0; i < 4 && _position < _end; ++i) {
            if ((_bytes[_position++] & 0x80) == 0) {
                return true;
            }
        }
        return false;
    }

    bool _command(std::vector<MidiMessage> &messages) {
        const std::uint8_t byte = _bytes[_position];
        if (byte >= 0xF8) { // real time: one byte, running status untouched
            messages.push_back({.status = byte});
            ++_position;
            return true;
        }
        if (byte == sysExStart || byte == sysExEnd) {
            return _sysEx(messages);
        }
        std::uint8_t status = byte;
        // A data byte here means the status was left out. The position stays put, so this byte is
        // read below as the first data byte: after 90 3C 40 and a delta time, 3E 40 is another
        // 0x90 message.
        if (byte < 0x80) {
            if (_runningStatus == 0) {
                return false;
            }
            status = _runningStatus;
        } else {
            ++_position;
            // Channel messages set running status, system common messages clear it.
            _runningStatus = byte < 0xF0 ? byte : 0;
        }
        const std::size_t length = dataLength(status);
        // The position never exceeds _end here, so the unsigned subtraction cannot wrap.
        if (_end - _position < length) {
            return false;
        }
        for (std::size_t i = 0; i < length; ++i) {
            // A status byte among the data means the command is broken, and the rest cannot be
            // aligned again.
            if (_bytes[_position + i] >= 0x80) {
                return false;
            }
        }
        messages.push_back({.status = status, .data = _bytes.subspan(_position, length)});
        _position += length;
        return true;
    }

    // F0 … F7 is a whole message; a segment (F0 … F0, F7 … F0, F7 … F7) is passed over.
    bool _sysEx(std::vector<MidiMessage> &messages) {
        const std::uint8_t opening = _bytes[_position];
        // For F0 7F 01 F7 at position 0 the scan stops at i = 3, and the data is the two bytes
        // from position 1.
        for (std::size_t i = _position + 1; i < _end; ++i) {
            const std::uint8_t byte = _bytes[i];
            if (byte == sysExEnd || byte == sysExStart) {
                if (opening == sysExStart && byte == sysExEnd) {
                    messages.push_back(
                        {.status = sysExStart, .data = _bytes.subspan(_position + 1, i - _position - 1)});
                }
                // Moves past the closing byte for a skipped segment too, so reading resumes at the
                // next delta time.
                _position = i + 1;
                _runningStatus = 0;
                return true;
            }
        }
        // With no closing byte before _end, nothing is added and the list ends.
        return false;
    }

    Datagram _bytes;
    std::size_t _position;
    std::size_t _end;
    std::uint8_t _runningStatus = 0;
};

std::string rateText(FrameRate rate) {
    return std::string(frameRateText(rate));
}

} // namespace

std::optional<RtpMidiPacket> parseRtpMidiPacket(Datagram datagram) {
    const std::size_t n = datagram.size();
    // The shortest packet accepted has 13 bytes, the RTP header and one byte of command header.
    // The masks keep the version bits of byte 0 and drop the marker bit of byte 1.
    if (n < rtpHeaderLength + 1 || (datagram[0] & 0xC0) != 0x80 || (datagram[1] & 0x7F) != payloadType) {
        return std::nullopt;
    }
    RtpMidiPacket packet;
    packet.sequenceNumber = std::uint16_t(datagram[2] << 8 | datagram[3]);
    packet.ssrc = std::uint32_t(datagram[8]) << 24 | std::uint32_t(datagram[9]) << 16 |
                  std::uint32_t(datagram[10]) << 8 | datagram[11];
    // Command section header: B J Z P LEN (4 bits), and 8 more bits of length when B is set.
    const std::uint8_t header = datagram[rtpHeaderLength];
    std::size_t position = rtpHeaderLength + 1;
    std::size_t length = header & 0x0F;
    if (header & 0x80) {
        if (position >= n) {
            return std::nullopt;
        }
        // Header 0x81 followed by 0x2C gives 1 << 8 | 0x2C = 300 bytes.
        length = length << 8 | datagram[position++];
    }
    // Bytes left over after the section are allowed and not read; a section that claims more than
    // is there is refused.
    if (n - position < length) {
        return std::nullopt;
    }
    // Bit 0x20 of the header tells whether a delta time comes before the first command.
    CommandReader(datagram, position, position + length).read((header & 0x20) != 0, packet.messages);
    return packet;
}

DecodedDatagram decodeRtpMidiPacket(MtcAssembler &assembler, Datagram datagram, std::uint16_t port,
                                    std::string_view sender, std::int64_t nowMs, DecoderLog log) {
    DecodedDatagram result;
    const std::optional<RtpMidiPacket> packet = parseRtpMidiPacket(datagram);
    if (!packet) {
        return result;
    }
    std::optional<MtcTime> time;
    for (const MidiMessage &message : packet->messages) {
        std::optional<MtcTime> next;
        if (message.status == quarterFrameStatus && message.data.size() == 1) {
            next = assembler.quarterFrame(message.data[0]);
        } else if (message.status == sysExStart) {
            next = assembler.systemExclusive(message.data);
        }
        // Messages that complete no time leave an earlier one in place, so the last complete time
        // of the packet wins.
        if (next) {
            time = next;
        }
    }
    // A packet may well complete no time, as when it holds a single early quarter frame. It then
    // gives neither signal nor line.
    if (!time) {
        return result;
    }
    const TimecodeValue &value = time->value;
    result.signal =
        TimeCodeSignal{.type = TimeCodeType::rtpMidi,
                       .tc = formatTimecode(value.hours, value.minutes, value.seconds, value.frames),
                       .fps = time->rate,
                       .drop = time->drop,
                       .source = udpSource(port, sender),
                       .timestamp = nowMs};
    if (log == DecoderLog::lines) {
        result.logLines.push_back("RTP-MIDI MTC: " + result.signal->tc + ", Rate: " + rateText(time->rate) +
                                  ", DF: " + (time->drop ? "true" : "false"));
    }
    return result;
}

} // namespace chronel::models
