/*
 * Takes in the stage's notes: the text is cleaned and measured, then the sender's recent times are
 * tested, and only a note that passes both is numbered and stored. A refusal records nothing
 * against the sender. Time and day come from the caller, so the notes of an earlier day go when
 * the next note is accepted, not at midnight itself.
 */
#include "models/talkback/talkback_log.h"

#include "models/display/display_profiles.h"
#include "models/exchange/utf8.h"

#include <algorithm>

namespace chronel::models {

namespace {

constexpr std::int64_t minuteMs = 60'000;

// Strips spaces only, which is enough once control characters have become spaces. A text of
// nothing but spaces comes back empty.
std::string trimmed(std::string text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

} // namespace

Json TalkbackNote::toJson() const {
    return {{"id", id},
            {"sender", sender},
            {"text", text},
            {"sent_at_ms", sentAtMs},
            {"acknowledged", acknowledged}};
}

std::optional<std::string> TalkbackLog::cleanText(std::string_view text) {
    if (findInvalidUtf8(text)) {
        return std::nullopt;
    }
    // One line: control characters become spaces (boundedText), within no byte bound of its own.
    std::string clean = trimmed(boundedText(text, text.size()));
    // Measured after trimming, so spaces around a text of 200 characters do not make it too long.
    const std::size_t characters = characterCount(clean);
    if (characters == 0 || characters > maxTextChars) {
        return std::nullopt;
    }
    return clean;
}

std::variant<TalkbackNote, TalkbackRefusal> TalkbackLog::post(const std::string &senderKey,
                                                              const std::string &sender,
                                                              std::string_view text, std::int64_t nowMs,
                                                              std::int64_t day) {
    std::optional<std::string> clean = cleanText(text);
    if (!clean) {
        return TalkbackRefusal{"text: expected a text of 1 to " + std::to_string(maxTextChars) +
                               " characters"};
    }
    std::deque<std::int64_t> &sent = _sent[senderKey];
    // The window is open at its old end: at nowMs 100 000, a note sent at 40 000 is dropped and
    // one sent at 40 001 still counts.
    while (!sent.empty() && sent.front() <= nowMs - minuteMs) {
        sent.pop_front();
    }
    // With the last note at 10 000 and nowMs 11 500, the note is refused with a wait of 500 ms.
    // Trying too early does not lengthen the wait.
    if (!sent.empty() && nowMs - sent.back() < minIntervalMs) {
        return TalkbackRefusal{"rate: one note every 2 s", sent.back() + minIntervalMs - nowMs};
    }
    // A place comes free when the oldest note of the window is a minute old: sent at 5 000 with
    // nowMs 50 000, that is in 15 000 ms.
    if (sent.size() >= static_cast<std::size_t>(maxPerMinute)) {
        return TalkbackRefusal{"rate: 20 notes a minute at most", sent.front() + minuteMs - nowMs};
    }
    // The tests above take the front as oldest and the back as newest, so this order must be kept.
    sent.push_back(nowMs);
    // Senders silent for a minute hold nothing.
    std::erase_if(_sent, [&](const auto &entry) { return entry.second.empty(); });
    // The very first note has no day to compare with. _lastId is left alone, so an id from a
    // cleared day cannot match a newer note.
    if (_day && *_day != day) {
        _notes.clear();
    }
    _day = day;
    TalkbackNote note{.id = ++_lastId,
                      .sender = boundedText(sender, maxSenderBytes),
                      .text = std::move(*clean),
                      .sentAtMs = nowMs,
                      .acknowledged = false};
    _notes.push_back(note);
    while (_notes.size() > maxNotes) {
        _notes.pop_front();
    }
    return note;
}

bool TalkbackLog::acknowledge(std::uint64_t id) {
    const auto it =
        std::find_if(_notes.begin(), _notes.end(), [id](const TalkbackNote &note) { return note.id == id; });
    if (it == _notes.end() || it->acknowledged) {
        return false;
    }
    it->acknowledged = true;
    return true;
}

// The pointer leads into _notes: a later post may drop that note, by a change of day or by the
// limit, so do not keep it across one.
const TalkbackNote *TalkbackLog::find(std::uint64_t id) const {
    const auto it =
        std::find_if(_notes.begin(), _notes.end(), [id](const TalkbackNote &note) { return note.id == id; });
    return it == _notes.end() ? nullptr : &*it;
}

int TalkbackLog::unacknowledged() const {
    return static_cast<int>(std::count_if(_notes.begin(), _notes.end(),
                                          [](const TalkbackNote &note) { return !note.acknowledged; }));
}

} // namespace chronel::models
