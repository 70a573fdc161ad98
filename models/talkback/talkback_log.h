#pragma once

#include "models/json_read.h"

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

namespace chronel::models {

// One note from the stage to the desk.
struct TalkbackNote {
    std::uint64_t id{};
    // The session that sent it ("Tablette plateau"), or "API" for the token.
    std::string sender{};
    std::string text{};
    std::int64_t sentAtMs{};
    // The operator has seen it.
    bool acknowledged{};

    // {"id", "sender", "text", "sent_at_ms", "acknowledged"}.
    [[nodiscard]] Json toJson() const;
};

// Why a note was not taken: the text ("text: ...") or the sender's rate ("rate: ...", with when
// it may send again).
struct TalkbackRefusal {
    std::string reason{};
    std::int64_t retryAfterMs{};
};

// The notes of the day, the last maxNotes of them, newest last, and the rules a note obeys: a text
// of 1 to maxTextChars characters (trimmed; line breaks and other control characters become
// spaces; never markup, the readers show it as text), and per sender at most one note every
// minIntervalMs and maxPerMinute in any minute. A note of another day than the last one clears the
// notes of the days before. Ids grow and are never reused.
class TalkbackLog {
public:
    static constexpr std::size_t maxNotes = 50;
    static constexpr std::size_t maxTextChars = 200;
    static constexpr std::int64_t minIntervalMs = 2'000;
    static constexpr int maxPerMinute = 20;
    static constexpr std::size_t maxSenderBytes = 120;
    // The notes a stage page offers ready-made.
    static constexpr std::array<std::string_view, 4> presets{"Speaker prêt", "Besoin de 2 min", "Micro HS",
                                                             "Prêt pour la suite"};

    // senderKey tells senders apart (a session's id, the token); day is the local day of nowMs
    // (any number that changes at local midnight).
    std::variant<TalkbackNote, TalkbackRefusal> post(const std::string &senderKey, const std::string &sender,
                                                     std::string_view text, std::int64_t nowMs,
                                                     std::int64_t day);
    // False when no note of that id is kept, or it was seen already.
    bool acknowledge(std::uint64_t id);

    [[nodiscard]] const std::deque<TalkbackNote> &notes() const { return _notes; }
    [[nodiscard]] const TalkbackNote *find(std::uint64_t id) const;
    // The notes not seen yet.
    [[nodiscard]] int unacknowledged() const;

    // The text as a note holds it, or none when it is empty or too long once cleaned.
    [[nodiscard]] static std::optional<std::string> cleanText(std::string_view text);

private:
    // When each sender sent its notes of the last minute, oldest first.
    std::unordered_map<std::string, std::deque<std::int64_t>> _sent;
    std::deque<TalkbackNote> _notes;
    std::uint64_t _lastId = 0;
    std::optional<std::int64_t> _day{};
};

} // namespace chronel::models
