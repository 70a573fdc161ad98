#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>

namespace chronel::providers {
class TalkbackNotifier;
} // namespace chronel::providers

namespace chronel::ui {

// The talkback bar of the live page: the newest note from the stage not seen yet, with its sender
// and time, how many more wait, and the day's notes as lines. Acknowledging it tells the sender's
// page "Vu par la régie" and shows the next one waiting.
class TalkbackBarViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY noteChanged)
    Q_PROPERTY(QString sender READ sender NOTIFY noteChanged)
    Q_PROPERTY(QString text READ text NOTIFY noteChanged)
    // "14:05"
    Q_PROPERTY(QString timeText READ timeText NOTIFY noteChanged)
    // "" with none other waiting, "+ 2 autres notes"
    Q_PROPERTY(QString waitingText READ waitingText NOTIFY noteChanged)
    // "14:05 · Tablette plateau · Micro HS · vue", newest first
    Q_PROPERTY(QStringList history READ history NOTIFY historyChanged)
public:
    explicit TalkbackBarViewModel(QObject *parent = nullptr);

    [[nodiscard]] bool shown() const { return _shownId != 0; }
    [[nodiscard]] QString sender() const { return _sender; }
    [[nodiscard]] QString text() const { return _text; }
    [[nodiscard]] QString timeText() const { return _timeText; }
    [[nodiscard]] QString waitingText() const { return _waitingText; }
    [[nodiscard]] QStringList history() const { return _history; }

    // The note shown was seen.
    Q_INVOKABLE void acknowledge();

    // "HH:MM" of an instant, in local time.
    [[nodiscard]] static QString timeOf(std::int64_t ms);

signals:
    void noteChanged();
    void historyChanged();
    // A note came in: the bar pulses once.
    void arrived();

private:
    void _refresh();

    providers::TalkbackNotifier &_talkback;
    std::uint64_t _shownId = 0;
    QString _sender;
    QString _text;
    QString _timeText;
    QString _waitingText;
    QStringList _history;
};

} // namespace chronel::ui
