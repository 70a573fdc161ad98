#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>
#include <vector>

namespace chronel::providers {
class Container;
} // namespace chronel::providers

namespace chronel::testing {
class DisplayClient;
} // namespace chronel::testing

namespace chronel::tests {

class ScriptedFileChooser;

// The show as QML tests set it up and read it back: a thin door onto the program's engine.
class ShowFixture : public QObject {
    Q_OBJECT
    Q_PROPERTY(int timerCount READ timerCount)
    Q_PROPERTY(QString currentId READ currentId)
    Q_PROPERTY(bool running READ running)
    Q_PROPERTY(bool messageVisible READ messageVisible)
    Q_PROPERTY(QString messageText READ messageText)
    Q_PROPERTY(QString messageColor READ messageColor)
    Q_PROPERTY(bool autoAdvance READ autoAdvance)
    Q_PROPERTY(bool fileDialogOpen READ fileDialogOpen)
    Q_PROPERTY(QString lastFileDialog READ lastFileDialog)
    Q_PROPERTY(bool blackout READ blackout)
    Q_PROPERTY(bool overtime READ overtime)
    Q_PROPERTY(QString plannedStart READ plannedStart)
    Q_PROPERTY(bool serverRunning READ serverRunning)
    Q_PROPERTY(int serverPort READ serverPort)
public:
    explicit ShowFixture(providers::Container &container, QObject *parent = nullptr);
    ~ShowFixture() override;

    // An empty running order, no message, no blackout, the server stopped and its flag down, no
    // file dialog.
    Q_INVOKABLE void reset();
    // Appends a timer and returns its id.
    Q_INVOKABLE QString addTimer(const QString &title, const QString &speaker, qint64 durationMs);
    // A timer of the title with the other fields of its JSON form ("kind", "end_action", ...).
    Q_INVOKABLE QString addTimerFields(const QString &title, const QString &json);
    Q_INVOKABLE void setOnTheClock(bool value);
    Q_INVOKABLE void select(const QString &id);
    Q_INVOKABLE void start();
    Q_INVOKABLE void showMessage(const QString &text, const QString &color);
    // A browser paired with the role ("regie", "plateau", "lecture"), as /api/v1/pair opens it.
    Q_INVOKABLE void pairBrowser(const QString &role, const QString &name, const QString &address);
    // A note from the stage, as POST /api/v1/talkback hands it to the desk.
    Q_INVOKABLE void sendTalkback(const QString &sender, const QString &text);
    // Adds a message preset of that text and colour ("green", "orange" or "red").
    Q_INVOKABLE void addMessagePreset(const QString &text, const QString &color);
    Q_INVOKABLE void setServerRunning(bool running);
    Q_INVOKABLE void setBlackout(bool value);
    Q_INVOKABLE void setOvertime(bool value);
    // "HH:MM", or empty for no plan.
    Q_INVOKABLE void setPlannedStart(const QString &text);
    // Holds the port on every IPv4 interface, as another program would, until released.
    Q_INVOKABLE bool occupyPort(int port);
    Q_INVOKABLE void releasePort();
    // A fresh stopped server for this port, so that nothing a test sets off reaches a real 8080.
    Q_INVOKABLE void useServerPort(int port);
    // A display page on the running server, over a real WebSocket from this machine; it introduces
    // itself with the id (none when empty) and page options given. Returns false when it could not
    // connect.
    Q_INVOKABLE bool connectDisplay(const QString &clientId, const QString &view);
    // The display's own figures, as its metrics carry them.
    Q_INVOKABLE void sendDisplayFigures(int index, double rttMs, double clockOffsetMs);
    // The names the display was told to show, in order.
    Q_INVOKABLE QStringList identifiedNames(int index) const;
    // The data of the last "role" message that display was sent, in its compact JSON form; "" when
    // none.
    Q_INVOKABLE QString lastRole(int index) const;
    Q_INVOKABLE static QString clipboardText();
    Q_INVOKABLE static void setClipboardText(const QString &text);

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
    // Linear timecode from 01:00:00:00 plus `from` seconds, handed to the LTC input in blocks as its
    // audio device would, at −12 dBFS.
    Q_INVOKABLE void playLtc(double fps, int from, double seconds);

    // The displays' look: {logoUrl, backgroundUrl (empty when none), logoScale, logoPosition,
    // showCurrentTime, showTimecode}.
    Q_INVOKABLE QVariantMap customization() const;
    Q_INVOKABLE void setLogo(const QString &url, double scale, const QString &position);
    Q_INVOKABLE void startServer();
    // Every address the window asked the desktop to open since the last reset; none is opened.
    [[nodiscard]] Q_INVOKABLE QStringList openedUrls() const { return _openedUrls; }

    Q_INVOKABLE QString timerId(int index) const;
    Q_INVOKABLE QString timerTitle(int index) const;
    Q_INVOKABLE QString timerSpeaker(int index) const;
    Q_INVOKABLE qint64 timerDurationMs(int index) const;
    Q_INVOKABLE qint64 remainingMs() const;
    // The window's file dialogs are scripted: each answers the dialog that is open, or else the
    // next one to open. lastFileDialog reads "save|<title>|<suggested name>|<extensions>" or
    // "open|<title>|<extensions>".
    Q_INVOKABLE void answerNextFileDialog(const QString &path);
    Q_INVOKABLE void cancelNextFileDialog();
    [[nodiscard]] bool fileDialogOpen() const;
    [[nodiscard]] QString lastFileDialog() const;
    // Where the last open dialog started: "documents" or "pictures".
    Q_INVOKABLE QString lastFileDialogFolder() const;

    // A file of the given name in a folder of the run's own; writeTextFile gives false when the
    // file could not be written.
    Q_INVOKABLE QString scratchPath(const QString &name) const;
    Q_INVOKABLE static bool writeTextFile(const QString &path, const QString &text);

    // The names of the list items under item in the accessibility tree, in the tree's order: what
    // a screen reader reads of a list.
    Q_INVOKABLE static QStringList accessibleRowNames(QObject *item);
    // Runs the item's accessible action ("Press", "Toggle") as a screen reader would; false when
    // the item offers no such action.
    Q_INVOKABLE static bool doAccessibleAction(QObject *item, const QString &action);
    // The stored timecode settings: {listening, interface ("any" or an address), protocols}.
    Q_INVOKABLE QVariantMap timecodeSettings() const;

    // Where a screenshot of this name goes: the folder the run names in CHRONEL_SCREENSHOT_DIR.
    Q_INVOKABLE static QString screenshotPath(const QString &name);

    [[nodiscard]] int timerCount() const;
    [[nodiscard]] QString currentId() const;
    [[nodiscard]] bool running() const;
    [[nodiscard]] bool messageVisible() const;
    [[nodiscard]] QString messageText() const;
    [[nodiscard]] QString messageColor() const;
    [[nodiscard]] bool autoAdvance() const;
    [[nodiscard]] bool blackout() const;
    [[nodiscard]] bool overtime() const;
    // "HH:MM", or empty without a plan.
    [[nodiscard]] QString plannedStart() const;
    [[nodiscard]] bool serverRunning() const;
    [[nodiscard]] int serverPort() const;

private:
    providers::Container &_container;
    QStringList _openedUrls;
    std::unique_ptr<QTcpServer> _occupied;
    std::vector<std::unique_ptr<testing::DisplayClient>> _displays;
    // Installed in the container by the constructor, which owns it.
    ScriptedFileChooser *_fileChooser;
    QTemporaryDir _scratch;
};

} // namespace chronel::tests
