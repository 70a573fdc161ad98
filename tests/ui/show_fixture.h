#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace chronel::providers {
class Container;
} // namespace chronel::providers

namespace chronel::tests {

// The show as QML tests set it up and read it back: a thin door onto the program's engine.
class ShowFixture : public QObject {
    Q_OBJECT
    Q_PROPERTY(int timerCount READ timerCount)
    Q_PROPERTY(QString currentId READ currentId)
    Q_PROPERTY(bool running READ running)
    Q_PROPERTY(bool messageVisible READ messageVisible)
    Q_PROPERTY(QString messageText READ messageText)
    Q_PROPERTY(QString messageColor READ messageColor)
public:
    explicit ShowFixture(providers::Container &container, QObject *parent = nullptr);

    // An empty running order, no message, no blackout, the server flag down.
    Q_INVOKABLE void reset();
    // Appends a timer and returns its id.
    Q_INVOKABLE QString addTimer(const QString &title, const QString &speaker, qint64 durationMs);
    Q_INVOKABLE void select(const QString &id);
    Q_INVOKABLE void start();
    Q_INVOKABLE void showMessage(const QString &text, const QString &color);
    Q_INVOKABLE void setServerRunning(bool running);

    // The timecode ingest. {listening, artNet, proDjLink, rtpMidi, networkInterface}, as the last
    // configuration left them.
    Q_INVOKABLE QVariantMap timecodeIngestor() const;
    // The stored settings; an empty address removes it.
    Q_INVOKABLE void setTimecodeInterfaceSetting(const QString &address);
    Q_INVOKABLE QString timecodeInterfaceSetting() const;
    Q_INVOKABLE bool timecodeListeningSetting() const;
    // The tc of the show's last timecode; empty when there is none.
    Q_INVOKABLE QString showTimecode() const;
    Q_INVOKABLE static bool udpPortIsFree(int port);
    // An Art-Net OpTimeCode datagram to 127.0.0.1:6454, this machine only.
    Q_INVOKABLE static void sendArtNetTimecode(int hours, int minutes, int seconds, int frames, int type);

    Q_INVOKABLE QString timerId(int index) const;
    Q_INVOKABLE QString timerTitle(int index) const;
    Q_INVOKABLE QString timerSpeaker(int index) const;
    Q_INVOKABLE qint64 timerDurationMs(int index) const;
    Q_INVOKABLE qint64 remainingMs() const;
    // Where a screenshot of this name goes: the folder the run names in CHRONEL_SCREENSHOT_DIR.
    Q_INVOKABLE static QString screenshotPath(const QString &name);

    [[nodiscard]] int timerCount() const;
    [[nodiscard]] QString currentId() const;
    [[nodiscard]] bool running() const;
    [[nodiscard]] bool messageVisible() const;
    [[nodiscard]] QString messageText() const;
    [[nodiscard]] QString messageColor() const;

private:
    providers::Container &_container;
};

} // namespace chronel::tests
