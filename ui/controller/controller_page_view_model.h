#pragma once

#include "models/commands/show_command.h"
#include "models/room_state.h"
#include "ui/controller/running_order_model.h"
#include "ui/editor/timer_editor_view_model.h"

#include <QObject>
#include <QQuickWindow>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace chronel::providers {
class Container;
} // namespace chronel::providers

namespace chronel::ui {

// The controller page: the running order, the current timer's card, the server's state in the
// title bar, and every editing action on the list. It holds no show data of its own.
class ControllerPageViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(RunningOrderModel *runningOrder READ runningOrder CONSTANT)
    Q_PROPERTY(int timerCount READ timerCount NOTIFY timerCountChanged)
    Q_PROPERTY(QString headerText READ headerText NOTIFY headerTextChanged)
    Q_PROPERTY(bool hasCurrentTimer READ hasCurrentTimer NOTIFY hasCurrentTimerChanged)
    Q_PROPERTY(QString currentTitle READ currentTitle NOTIFY currentTitleChanged)
    Q_PROPERTY(QString currentSpeaker READ currentSpeaker NOTIFY currentSpeakerChanged)
    Q_PROPERTY(bool serverRunning READ serverRunning NOTIFY serverRunningChanged)
    // "Serveur actif · 3 écrans" while it runs, "Serveur arrêté" otherwise.
    Q_PROPERTY(QString serverStatusText READ serverStatusText NOTIFY serverStatusTextChanged)
    Q_PROPERTY(QString clearConfirmText READ clearConfirmText NOTIFY clearConfirmTextChanged)
    Q_PROPERTY(QString currentNotes READ currentNotes NOTIFY currentNotesChanged)
    // The show files that could not be read at launch, and where each is kept; empty when both
    // were read (or the operator dismissed the banner).
    Q_PROPERTY(QString loadWarning READ loadWarning NOTIFY loadWarningChanged)
public:
    static constexpr int clearedMessageMs = 2000;
    static constexpr int errorMessageMs = 4000;

    explicit ControllerPageViewModel(QObject *parent = nullptr);

    [[nodiscard]] RunningOrderModel *runningOrder() { return &_runningOrder; }
    [[nodiscard]] int timerCount() const { return _timerCount; }
    [[nodiscard]] QString headerText() const;
    [[nodiscard]] bool hasCurrentTimer() const { return _hasCurrentTimer; }
    [[nodiscard]] QString currentTitle() const { return _currentTitle; }
    [[nodiscard]] QString currentSpeaker() const { return _currentSpeaker; }
    [[nodiscard]] bool serverRunning() const { return _serverRunning; }
    [[nodiscard]] QString serverStatusText() const { return _serverStatusText; }
    [[nodiscard]] QString clearConfirmText() const;
    [[nodiscard]] QString currentNotes() const { return _currentNotes; }
    [[nodiscard]] QString loadWarning() const { return _loadWarning; }
    Q_INVOKABLE void dismissLoadWarning();

    // "Voulez-vous vraiment supprimer "<title>" ?"
    Q_INVOKABLE static QString deleteConfirmText(const QString &title);

    // The editor's record: added when it is new, replacing the timer of its id otherwise. A failed
    // save shows the error.
    Q_INVOKABLE void submitEditor(chronel::ui::TimerEditorViewModel *editor);
    Q_INVOKABLE void deleteTimer(const QString &id);
    Q_INVOKABLE void clearAllTimers();
    // Both indices as the list reports a drop: the new one counts the rows before the dragged one
    // was taken out.
    Q_INVOKABLE void reorderTimers(int oldIndex, int newIndex);
    // Selects the timer and starts it from its whole duration, in one change (the dispatcher's play).
    Q_INVOKABLE void playTimer(const QString &id);
    // The viewer address to share, empty (and logged) when the server cannot give one.
    Q_INVOKABLE QString viewerUrl() const;
    // The page's first frame is drawn: the automatic server start begins.
    Q_INVOKABLE void startAutoStartAfterFirstFrame(QQuickWindow *window);

signals:
    void timerCountChanged();
    void headerTextChanged();
    void hasCurrentTimerChanged();
    void currentTitleChanged();
    void currentSpeakerChanged();
    void clearConfirmTextChanged();
    void currentNotesChanged();
    void serverRunningChanged();
    void serverStatusTextChanged();
    void loadWarningChanged();
    // A transient bar at the bottom of the window; kind is "success", "warning" or "error".
    void message(const QString &text, const QString &kind, int durationMs);

private:
    void _onState(const models::RoomStatePtr &state);
    void _onServerStatus();
    // Hands an edit of the running order to the dispatcher; true when it was applied and saved.
    bool _edit(const models::ShowCommand &command);
    void _reportSave(const QString &error);

    providers::Container &_container;
    RunningOrderModel _runningOrder;
    // The values last announced, each with its own NOTIFY.
    int _timerCount = 0;
    bool _hasCurrentTimer = false;
    QString _currentTitle;
    QString _currentSpeaker;
    QString _currentNotes;
    bool _serverRunning = false;
    QString _serverStatusText;
    bool _autoStartRequested = false;
    QString _loadWarning;
};

} // namespace chronel::ui
