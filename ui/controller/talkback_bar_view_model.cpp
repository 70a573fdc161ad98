/*
 * Follows the talkback notes and boils them down to one note to show, a count of the others and a
 * list of history lines. Every change of the provider rebuilds all of it in _refresh(), which
 * signals the shown note and the history separately. Acknowledging only tells the provider; the
 * bar moves on with the change that follows.
 */
#include "ui/controller/talkback_bar_view_model.h"

#include "providers/talkback_provider.h"
#include "ui/common/view_model_support.h"

#include <QDateTime>

namespace chronel::ui {

TalkbackBarViewModel::TalkbackBarViewModel(QObject *parent)
    : QObject(parent), _talkback(programContainer().talkbackProvider()) {
    connect(&_talkback, &providers::TalkbackNotifier::changed, this, &TalkbackBarViewModel::_refresh);
    connect(&_talkback, &providers::TalkbackNotifier::noteAdded, this, &TalkbackBarViewModel::arrived);
    _refresh();
}

QString TalkbackBarViewModel::timeOf(std::int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm"));
}

void TalkbackBarViewModel::acknowledge() {
    // Id 0 stands for no note shown, as in shown(), so real notes need other ids.
    if (_shownId != 0) {
        _talkback.acknowledge(_shownId);
    }
}

void TalkbackBarViewModel::_refresh() {
    const auto &notes = _talkback.state().notes();
    const models::TalkbackNote *newest = nullptr;
    int waiting = 0;
    QStringList history;
    for (auto it = notes.rbegin(); it != notes.rend(); ++it) {
        if (!it->acknowledged) {
            // The walk starts at the end of the list, so the first unseen note met is kept and
            // later ones are only counted.
            newest = newest == nullptr ? &*it : newest;
            ++waiting;
        }
        // One arg() call with four texts replaces the places in a single pass, so a "%1" typed in
        // a note stays as it is.
        history << QStringLiteral("%1 · %2 · %3 · %4")
                       .arg(timeOf(it->sentAtMs), QString::fromStdString(it->sender),
                            QString::fromStdString(it->text),
                            it->acknowledged ? QStringLiteral("vue") : QStringLiteral("à voir"));
    }
    const std::uint64_t id = newest != nullptr ? newest->id : 0;
    // The count includes the shown note, hence the minus one: 3 unseen give "+ 2 autres notes",
    // while 1 or 0 give an empty text.
    const QString others = waiting > 2    ? QStringLiteral("+ %1 autres notes").arg(waiting - 1)
                           : waiting == 2 ? QStringLiteral("+ 1 autre note")
                                          : QString();
    // Sender, text and time are taken to go with the id, so they are not compared.
    if (id != _shownId || others != _waitingText) {
        _shownId = id;
        _sender = newest != nullptr ? QString::fromStdString(newest->sender) : QString();
        _text = newest != nullptr ? QString::fromStdString(newest->text) : QString();
        _timeText = newest != nullptr ? timeOf(newest->sentAtMs) : QString();
        _waitingText = others;
        emit noteChanged();
    }
    if (history != _history) {
        _history = history;
        emit historyChanged();
    }
}

} // namespace chronel::ui
