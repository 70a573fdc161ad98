#pragma once

#include "models/commands/show_command.h"
#include "models/room_state.h"
#include "models/speaker_message.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace chronel::providers {
class Container;
} // namespace chronel::providers

namespace chronel::ui {

// The message to the speaker: a text and a colour of the panel's own, and the three buttons that
// show, hide or flash it. The buttons share a busy period so that one press gives one change; the
// panel's look follows whether a message is visible on the displays.
class MessageControlsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString chosenColor READ chosenColor NOTIFY chosenColorChanged)
    // [{name, label, color}] in the order the chips stand.
    Q_PROPERTY(QVariantList colorChoices READ colorChoices CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool messageShown READ messageShown NOTIFY messageShownChanged)
    // The panel's look, each following messageShown.
    Q_PROPERTY(QString headerIcon READ headerIcon NOTIFY headerIconChanged)
    Q_PROPERTY(QColor headerColor READ headerColor NOTIFY headerColorChanged)
    Q_PROPERTY(QColor titleColor READ titleColor NOTIFY titleColorChanged)
    Q_PROPERTY(QColor cardColor READ cardColor NOTIFY cardColorChanged)
    Q_PROPERTY(QColor borderColor READ borderColor NOTIFY borderColorChanged)
    Q_PROPERTY(int borderWidth READ borderWidth NOTIFY borderWidthChanged)
public:
    static constexpr int showBusyMs = 300;
    static constexpr int hideBusyMs = 300;
    static constexpr int flashBusyMs = 500;

    explicit MessageControlsViewModel(QObject *parent = nullptr);

    [[nodiscard]] QString text() const { return _text; }
    void setText(const QString &text);
    [[nodiscard]] QString chosenColor() const;
    [[nodiscard]] models::MessageColor chosenMessageColor() const { return _color; }
    [[nodiscard]] static QVariantList colorChoices();
    [[nodiscard]] bool busy() const { return _busy; }

    [[nodiscard]] bool messageShown() const { return _messageShown; }
    [[nodiscard]] QString headerIcon() const;
    [[nodiscard]] QColor headerColor() const;
    [[nodiscard]] QColor titleColor() const;
    [[nodiscard]] QColor cardColor() const;
    [[nodiscard]] QColor borderColor() const;
    [[nodiscard]] int borderWidth() const { return _messageShown ? 2 : 0; }

    // "green", "orange" or "red"; used by the next show or flash. Any other name is ignored.
    Q_INVOKABLE void chooseColor(const QString &name);
    // "Afficher": the text, exactly as typed, in the chosen colour. Nothing with an empty text.
    Q_INVOKABLE void show();
    // "Masquer", whatever the text.
    Q_INVOKABLE void hide();
    // "Flash": shows the text as "Afficher" does, then flashes it. Nothing with an empty text.
    Q_INVOKABLE void flash();
    // The M key: hides the message on the displays, or shows the text as "Afficher" does.
    Q_INVOKABLE void toggleShown();

signals:
    void textChanged();
    void chosenColorChanged();
    void busyChanged();
    void messageShownChanged();
    void headerIconChanged();
    void headerColorChanged();
    void titleColorChanged();
    void cardColorChanged();
    void borderColorChanged();
    void borderWidthChanged();
    // A button acted: the panel gives the keyboard focus back to the window, out of the text.
    void focusReleased();

private:
    void _onState(const models::RoomStatePtr &state);
    void _setBusy(bool busy);
    // Busy from the press; the caller starts the period's end once its operation ran.
    void _beginBusy();
    // The command with the text and colour chosen here.
    void _dispatch(models::ShowCommandKind kind);

    providers::Container &_container;
    QString _text;
    models::MessageColor _color = models::MessageColor::green;
    bool _messageShown = false;
    bool _busy = false;
    // Owned here, so a panel that is gone never hears from it.
    QTimer _busyTimer;
};

} // namespace chronel::ui
