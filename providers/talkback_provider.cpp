/*
 * Timestamps each note from the stage, lets the log accept or refuse it, and tells listeners when
 * the notes held have changed.
 */
#include "providers/talkback_provider.h"

#include "services/log.h"

#include <QDateTime>

namespace chronel::providers {

TalkbackNotifier::TalkbackNotifier(const models::Clock &clock, QObject *parent)
    : QObject(parent), _clock(clock) {}

std::variant<models::TalkbackNote, models::TalkbackRefusal>
TalkbackNotifier::post(const std::string &senderKey, const std::string &sender, std::string_view text) {
    const std::int64_t now = _clock.nowMs();
    // The date is taken in local time, so the day number turns at local midnight, not at midnight
    // UTC.
    const std::int64_t day = QDateTime::fromMSecsSinceEpoch(now).date().toJulianDay();
    auto posted = _log.post(senderKey, sender, text, now, day);
    if (const auto *note = std::get_if<models::TalkbackNote>(&posted)) {
        logLine(lcRemote(), "Note du plateau (" + note->sender + "): " + note->text);
        emit noteAdded(note->id);
        emit changed();
    }
    return posted;
}

bool TalkbackNotifier::acknowledge(std::uint64_t id) {
    if (!_log.acknowledge(id)) {
        return false;
    }
    emit changed();
    return true;
}

void TalkbackNotifier::acknowledgeAll() {
    bool any = false;
    for (const models::TalkbackNote &note : _log.notes()) {
        // The call stands before the ||: the other way round, the first success would
        // short-circuit the rest and leave later notes unseen.
        any = _log.acknowledge(note.id) || any;
    }
    if (any) {
        emit changed();
    }
}

} // namespace chronel::providers
