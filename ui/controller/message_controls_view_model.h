#pragma once

#include "models/commands/show_command.h"
#include "models/room_state.h"
#include "models/speaker_message.h"

#include <QColor>
#include <QStringList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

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
    // The show's ready messages, [{number, text, colorName, color}] in the order of their keys.
    Q_PROPERTY(QVariantList presets READ presets NOTIFY presetsChanged)
    // Whether savePreset can keep the text and colour of the panel: a text, and fewer than nine
    // presets unless one is being edited.
    Q_PROPERTY(bool canSavePreset READ canSavePreset NOTIFY canSavePresetChanged)
    // The presets' buttons edit and remove them instead of showing them.
    Q_PROPERTY(bool editingPresets READ editingPresets WRITE setEditingPresets NOTIFY editingPresetsChanged)
    // The number of the preset being edited (its text and colour put in the panel), 0 for none.
    Q_PROPERTY(int editedPreset READ editedPreset NOTIFY editedPresetChanged)
    // The save button's text: "Ajouter aux préréglages", or "Enregistrer le préréglage 3".
    Q_PROPERTY(QString savePresetLabel READ savePresetLabel NOTIFY editedPresetChanged)
    // The command names of the preset keys, for the panel's shortcuts.
    Q_PROPERTY(QStringList presetCommands READ presetCommands CONSTANT)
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
    [[nodiscard]] QVariantList presets() const;
    [[nodiscard]] bool canSavePreset() const;
    [[nodiscard]] int editedPreset() const { return _editedPreset; }
    [[nodiscard]] bool editingPresets() const { return _editingPresets; }
    // Leaving the editing leaves the preset being edited as it was.
    void setEditingPresets(bool editing);
    [[nodiscard]] QString savePresetLabel() const;
    [[nodiscard]] static QStringList presetCommands();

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
    // A preset's button or key (number from 1): its text in its colour on the displays. Nothing for
    // a number the show has no preset for.
    Q_INVOKABLE void showPreset(int number);
    // When canSavePreset: the text and colour of the panel in place of the preset edited, or as
    // the next preset.
    Q_INVOKABLE void savePreset();
    // Removes the preset; the ones after it move up a number.
    Q_INVOKABLE void removePreset(int number);
    // Puts the preset's text and colour in the panel, for savePreset to put them back changed.
    Q_INVOKABLE void editPreset(int number);
    // Leaves the preset as it was; the panel's text stays.
    Q_INVOKABLE void cancelPresetEdit();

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
    void presetsChanged();
    void canSavePresetChanged();
    void editedPresetChanged();
    void editingPresetsChanged();
    // A button acted: the panel gives the keyboard focus back to the window, out of the text.
    void focusReleased();

private:
    void _onState(const models::RoomStatePtr &state);
    void _setBusy(bool busy);
    // Busy from the press; the caller starts the period's end once its operation ran.
    void _beginBusy();
    // The command with the text and colour chosen here.
    void _dispatch(models::ShowCommandKind kind);
    void _updateCanSavePreset();
    void _setEditedPreset(int number);
    void _storePresets(std::vector<models::MessagePreset> presets);

    providers::Container &_container;
    QString _text;
    models::MessageColor _color = models::MessageColor::green;
    bool _messageShown = false;
    std::vector<models::MessagePreset> _presets;
    bool _canSavePreset = false;
    int _editedPreset = 0;
    bool _editingPresets = false;
    bool _busy = false;
    // Owned here, so a panel that is gone never hears from it.
    QTimer _busyTimer;
};

} // namespace chronel::ui
