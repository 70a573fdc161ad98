#pragma once

#include "models/clock.h"
#include "models/talkback/talkback_log.h"

#include <QObject>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace chronel::providers {

// Talkback: the notes the stage sends to the desk today, held for the window's bar and the pages
// of the operators, with the sender's rate and the text's rules of models::TalkbackLog. Lives on
// the main thread.
class TalkbackNotifier : public QObject {
    Q_OBJECT
public:
    // The clock is not owned and must outlive the holder.
    explicit TalkbackNotifier(const models::Clock &clock, QObject *parent = nullptr);

    // senderKey tells senders apart; sender is the name the desk sees.
    std::variant<models::TalkbackNote, models::TalkbackRefusal>
    post(const std::string &senderKey, const std::string &sender, std::string_view text);
    // The operator saw it; false when it is unknown or was seen already.
    bool acknowledge(std::uint64_t id);
    // Every note not seen yet.
    void acknowledgeAll();

    [[nodiscard]] const models::TalkbackLog &state() const { return _log; }

signals:
    // A note came in (the id of the newest note of the log).
    void noteAdded(quint64 id);
    // Any change of the notes: a new one, one seen, the day's cleared.
    void changed();

private:
    const models::Clock &_clock;
    models::TalkbackLog _log;
};

} // namespace chronel::providers
