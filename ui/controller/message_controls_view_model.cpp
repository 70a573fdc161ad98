/*
 * Drives the message panel: the text and colour being written, the presets, and the buttons that
 * act on the displays. Text, colour and the preset under edit live here, while the visibility and
 * the preset list are copies that _onState takes from the room state. The display actions follow
 * one path: refuse if busy, _beginBusy, dispatch, then start _busyTimer, whose timeout frees the
 * buttons. Preset changes go to the room state provider as a whole new list and come back through
 * _onState.
 */
#include "ui/controller/message_controls_view_model.h"

#include "models/commands/command_table.h"
#include "providers/container.h"
#include "providers/room_state_provider.h"
#include "providers/show_command_dispatcher.h"
#include "services/log.h"
#include "ui/common/notified_value.h"
#include "ui/common/palette.h"
#include "ui/common/view_model_support.h"

#include <QVariantMap>

#include <algorithm>
#include <array>

namespace chronel::ui {

using models::MessageColor;

namespace {

// shade is a reference, so the palette's colour has to outlive the table built below.
struct ColorChoice {
    MessageColor color;
    const char *label;
    const QColor &shade;
};
// The order counts: colorChoices lists the entries as they stand, and choiceOf falls back on the
// first one.
const std::array<ColorChoice, 3> &choices() {
    static const std::array<ColorChoice, 3> all{{{MessageColor::green, "Vert", palette::green},
                                                 {MessageColor::orange, "Orange", palette::orange},
                                                 {MessageColor::red, "Rouge", palette::red}}};
    return all;
}

// A colour missing from the table gets the first entry, green, so the returned reference is valid
// for any value.
const ColorChoice &choiceOf(MessageColor color) {
    for (const ColorChoice &choice : choices()) {
        if (choice.color == color) {
            return choice;
        }
    }
    return choices().front();
}

// The card's colour under a red tint of the given opacity.
QColor tinted(const QColor &base, const QColor &tint, double opacity) {
    // Linear mix of one channel: opacity 0 keeps the base and 1 gives the tint. At 0.1, a channel
    // going from 0.2 towards 1.0 becomes 0.2 + 0.8 × 0.1 = 0.28.
    const auto mix = [opacity](double from, double to) { return from + (to - from) * opacity; };
    return QColor::fromRgbF(static_cast<float>(mix(base.redF(), tint.redF())),
                            static_cast<float>(mix(base.greenF(), tint.greenF())),
                            static_cast<float>(mix(base.blueF(), tint.blueF())));
}

} // namespace

MessageControlsViewModel::MessageControlsViewModel(QObject *parent)
    : QObject(parent), _container(programContainer()) {
    _busyTimer.setSingleShot(true);
    connect(&_busyTimer, &QTimer::timeout, this, [this] { _setBusy(false); });
    auto &engine = _container.roomStateProvider();
    connect(&engine, &providers::RoomStateNotifier::stateChanged, this, &MessageControlsViewModel::_onState);
    _onState(engine.state());
}

void MessageControlsViewModel::_onState(const models::RoomStatePtr &state) {
    const auto samePresets = [](const std::vector<models::MessagePreset> &a,
                                const std::vector<models::MessagePreset> &b) {
        // The form of equal with four iterators also compares lengths, so a preset added or
        // removed at the end counts as a change.
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto &x, const auto &y) {
            return x.text == y.text && x.color == y.color;
        });
    };
    if (!samePresets(_presets, state->messagePresets)) {
        _presets = state->messagePresets;
        emit presetsChanged();
        // The list may have shrunk under an edit: with preset 5 being edited and 4 left,
        // savePreset would write past the end. The edit is dropped instead.
        if (_editedPreset > static_cast<int>(_presets.size())) {
            _setEditedPreset(0);
        }
        // Needed even when the edit number stays, because the size of the list counts too: a full
        // list that loses a preset has room for a new one.
        _updateCanSavePreset();
    }
    // Only the visibility changes the panel's look; any other change redraws nothing here.
    if (assignIfChanged(_messageShown, state->message.visible)) {
        emit messageShownChanged();
        emit headerIconChanged();
        emit headerColorChanged();
        emit titleColorChanged();
        emit cardColorChanged();
        emit borderColorChanged();
        emit borderWidthChanged();
    }
}

void MessageControlsViewModel::setText(const QString &text) {
    if (text != _text) {
        _text = text;
        emit textChanged();
        _updateCanSavePreset();
    }
}

void MessageControlsViewModel::_updateCanSavePreset() {
    // _canSavePreset is the value last announced, canSavePreset() the value as it stands now. Call
    // this after a change of the text, the edited number or the preset list, or the button keeps
    // its old state.
    if (assignIfChanged(_canSavePreset, canSavePreset())) {
        emit canSavePresetChanged();
    }
}

bool MessageControlsViewModel::canSavePreset() const {
    // The limit applies to additions only: a full list still accepts the replacement of the preset
    // under edit. Number 0 stands for no edit.
    return !_text.isEmpty() && (_editedPreset > 0 || _presets.size() < models::maxMessagePresets);
}

QString MessageControlsViewModel::savePresetLabel() const {
    return _editedPreset > 0 ? QStringLiteral("Enregistrer le préréglage %1").arg(_editedPreset)
                             : QStringLiteral("Ajouter aux préréglages");
}

void MessageControlsViewModel::_setEditedPreset(int number) {
    if (assignIfChanged(_editedPreset, number)) {
        emit editedPresetChanged();
        _updateCanSavePreset();
    }
}

// _presets is not touched here; it follows when the new state reaches _onState, which also emits
// presetsChanged.
void MessageControlsViewModel::_storePresets(std::vector<models::MessagePreset> presets) {
    _container.roomStateProvider().setMessagePresets(std::move(presets));
}

QVariantList MessageControlsViewModel::presets() const {
    QVariantList list;
    for (std::size_t i = 0; i < _presets.size(); ++i) {
        const models::MessagePreset &preset = _presets[i];
        // Numbers start at 1, as showPreset, editPreset and removePreset expect them; the index
        // into _presets is one less.
        list.append(QVariantMap{
            {QStringLiteral("number"), int(i + 1)},
            {QStringLiteral("text"), QString::fromStdString(preset.text)},
            {QStringLiteral("colorName"), QString::fromUtf8(models::messageColorName(preset.color))},
            {QStringLiteral("color"), choiceOf(preset.color).shade}});
    }
    return list;
}

QStringList MessageControlsViewModel::presetCommands() {
    QStringList names;
    for (const models::ShowCommandRow &row : models::commandTable()) {
        if (models::presetNumber(row.kind)) {
            names.append(QString::fromUtf8(row.name.data(), qsizetype(row.name.size())));
        }
    }
    return names;
}

void MessageControlsViewModel::showPreset(int number) {
    if (number < 1 || number > static_cast<int>(_presets.size()) || _busy) {
        return;
    }
    _beginBusy();
    // Computes the command from the number: 1 gives Preset1 and 3 gives Preset1 + 2. This relies
    // on the preset kinds having consecutive values in the enumeration. No text or colour is sent,
    // unlike in _dispatch, so what is being typed plays no part.
    _container.showCommandDispatcherProvider().dispatch(
        {.kind = static_cast<models::ShowCommandKind>(static_cast<int>(models::ShowCommandKind::Preset1) +
                                                      number - 1)});
    _busyTimer.start(showBusyMs);
}

void MessageControlsViewModel::savePreset() {
    if (!canSavePreset()) {
        return;
    }
    // Works on a copy, since _presets must keep matching the last state for _onState to notice the
    // change.
    std::vector<models::MessagePreset> presets = _presets;
    const models::MessagePreset preset{.text = _text.toStdString(), .color = _color};
    if (_editedPreset > 0) {
        presets[static_cast<std::size_t>(_editedPreset - 1)] = preset;
    } else {
        presets.push_back(preset);
    }
    _setEditedPreset(0);
    _storePresets(std::move(presets));
}

void MessageControlsViewModel::removePreset(int number) {
    if (number < 1 || number > static_cast<int>(_presets.size())) {
        return;
    }
    std::vector<models::MessagePreset> presets = _presets;
    presets.erase(presets.begin() + (number - 1));
    // The edit follows its preset when the list closes up: with 4 under edit, removing 2 makes it
    // 3, removing 4 ends the edit, and removing 6 changes nothing. It is renumbered before the
    // list is stored; if the new state arrived first, an edit of the last preset would look out of
    // range to _onState and be dropped.
    _setEditedPreset(_editedPreset == number  ? 0
                     : _editedPreset > number ? _editedPreset - 1
                                              : _editedPreset);
    _storePresets(std::move(presets));
}

void MessageControlsViewModel::editPreset(int number) {
    if (number < 1 || number > static_cast<int>(_presets.size())) {
        return;
    }
    // A copy, because the signals emitted below can run code that replaces _presets. The number is
    // set last, so text and colour are already in place when editedPresetChanged goes out.
    const models::MessagePreset preset = _presets[static_cast<std::size_t>(number - 1)];
    setText(QString::fromStdString(preset.text));
    chooseColor(QString::fromUtf8(models::messageColorName(preset.color)));
    _setEditedPreset(number);
}

void MessageControlsViewModel::cancelPresetEdit() {
    _setEditedPreset(0);
}

void MessageControlsViewModel::setEditingPresets(bool editing) {
    if (assignIfChanged(_editingPresets, editing)) {
        emit editingPresetsChanged();
        // Leaving the editing mode also ends the edit of a single preset; otherwise the next save
        // would overwrite that preset instead of adding one.
        if (!editing) {
            _setEditedPreset(0);
        }
    }
}

QString MessageControlsViewModel::chosenColor() const {
    return QString::fromUtf8(models::messageColorName(_color));
}

QVariantList MessageControlsViewModel::colorChoices() {
    QVariantList list;
    for (const ColorChoice &choice : choices()) {
        list.append(
            QVariantMap{{QStringLiteral("name"), QString::fromUtf8(models::messageColorName(choice.color))},
                        {QStringLiteral("label"), QString::fromUtf8(choice.label)},
                        {QStringLiteral("color"), choice.shade}});
    }
    return list;
}

QString MessageControlsViewModel::headerIcon() const {
    return _messageShown ? QStringLiteral("visibility") : QStringLiteral("visibility_off");
}

QColor MessageControlsViewModel::headerColor() const {
    return _messageShown ? palette::red : palette::primary;
}

QColor MessageControlsViewModel::titleColor() const {
    return _messageShown ? palette::red : palette::text;
}

QColor MessageControlsViewModel::cardColor() const {
    return _messageShown ? tinted(palette::surface, palette::red, 0.1) : palette::surface;
}

QColor MessageControlsViewModel::borderColor() const {
    return _messageShown ? palette::red : QColor(Qt::transparent);
}

// An unknown name keeps the present colour, and choosing the same colour again emits nothing.
void MessageControlsViewModel::chooseColor(const QString &name) {
    const std::optional<MessageColor> color = models::messageColorFromName(name.toStdString());
    if (!color || *color == _color) {
        return;
    }
    _color = *color;
    emit chosenColorChanged();
}

void MessageControlsViewModel::_setBusy(bool busy) {
    if (busy != _busy) {
        _busy = busy;
        emit busyChanged();
    }
}

// Marks the panel busy before the command leaves, so a second click in the meantime is refused.
// The caller has to start _busyTimer afterwards: nothing else here clears the flag.
void MessageControlsViewModel::_beginBusy() {
    _setBusy(true);
    emit focusReleased();
}

void MessageControlsViewModel::show() {
    logLine(lcWindow(), "🔵 Bouton AFFICHER cliqué");
    // The click is logged above even when it is refused here for want of text or because an action
    // is still under way.
    if (_text.isEmpty() || _busy) {
        return;
    }
    _beginBusy();
    _dispatch(models::ShowCommandKind::Message);
    _busyTimer.start(showBusyMs);
}

void MessageControlsViewModel::hide() {
    logLine(lcWindow(), "🟠 Bouton MASQUER cliqué");
    // Unlike show, this does not ask for a text: a message can be hidden after the field has been
    // emptied.
    if (_busy) {
        return;
    }
    _beginBusy();
    _dispatch(models::ShowCommandKind::HideMessage);
    _busyTimer.start(hideBusyMs);
}

void MessageControlsViewModel::toggleShown() {
    // Read once, before the dispatch: the command can change _messageShown through _onState, and
    // the busy time chosen at the end must match the action that was asked for.
    const bool hiding = _messageShown;
    logLine(lcWindow(), hiding ? "🟠 Bouton MASQUER cliqué" : "🔵 Bouton AFFICHER cliqué");
    // An empty text blocks showing only; hiding goes through.
    if (_busy || (!hiding && _text.isEmpty())) {
        return;
    }
    _beginBusy();
    _dispatch(models::ShowCommandKind::ToggleMessage);
    _busyTimer.start(hiding ? hideBusyMs : showBusyMs);
}

// The current text and colour go with every kind, hiding included, so the callers choose nothing
// but the kind.
void MessageControlsViewModel::_dispatch(models::ShowCommandKind kind) {
    _container.showCommandDispatcherProvider().dispatch(
        {.kind = kind, .text = _text.toStdString(), .color = _color});
}

void MessageControlsViewModel::flash() {
    logLine(lcWindow(), "⚡ Bouton FLASH cliqué");
    if (_text.isEmpty() || _busy) {
        return;
    }
    _beginBusy();
    _dispatch(models::ShowCommandKind::Flash);
    // The busy time has its own length for a flash, counted from after the dispatch as in the
    // other actions.
    _busyTimer.start(flashBusyMs);
}

} // namespace chronel::ui
