/*
 * Holds the timer form as the user types it and turns it into a timer on save. openNew() and
 * openEdit() load the fields, the setters take the edits and announce them, and the uses...()
 * methods tell which fields matter for the chosen kind. Durations stay as separate minute and
 * second texts and are converted when needed, both for the hints on automatic warnings and in
 * save(). A successful save() leaves the timer in _result and does not touch the running order.
 */
#include "ui/editor/timer_editor_view_model.h"

#include "providers/container.h"
#include "models/display/time_text.h"
#include "models/time_of_day.h"
#include "models/timer_rules.h"
#include "providers/room_state_provider.h"
#include "models/warning_thresholds.h"
#include "ui/common/view_model_support.h"

#include <QVariantMap>

#include <algorithm>
#include <array>
#include <limits>

namespace chronel::ui {

namespace {

constexpr std::int64_t msPerMinute = 60'000;
constexpr std::int64_t msPerSecond = 1'000;

struct Preset {
    const char *label;
    std::int64_t durationMs;
};
// presets() hands these to QML, and the duration chosen comes back through applyPreset(): 300'000
// fills the fields with 5 and 0.
constexpr std::array<Preset, 5> presetList{
    {{"30s", 30'000}, {"1m", 60'000}, {"2m", 120'000}, {"5m", 300'000}, {"10m", 600'000}}};

// In the order of TimerKind and EndAction.
constexpr std::array<const char *, 5> kindTexts{"Compte à rebours", "Jusqu'à une heure", "Chronomètre",
                                                "Horloge", "Sans minuteur"};
// The first entry means that the timer has no action of its own, so every other index is one more
// than its EndAction value. A new action needs its text at the matching place.
constexpr std::array<const char *, 6> endActionTexts{
    "Par défaut du spectacle", "Arrêt à 00:00",     "Dépassement",
    "Sélectionner le suivant", "Lancer le suivant", "Masquer les chiffres"};

// The field's number times the unit, or 0 when the field is empty, holds anything but the digits 0
// to 9, or the product does not fit.
std::int64_t fieldMs(const QString &digits, std::int64_t unitMs) {
    // The largest number whose product with the unit still fits. Dividing the maximum first means
    // that the final multiplication cannot overflow.
    const std::int64_t limit = std::numeric_limits<std::int64_t>::max() / unitMs;
    std::int64_t value = 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return 0;
        }
        const int digit = c.unicode() - u'0';
        // Tests value * 10 + digit against the limit without computing it. With a limit of 123,
        // the digits 1, 2, 3 pass because (123 - 3) / 10 is 12, while 1, 2, 4 give 0 because (123
        // - 4) / 10 is 11.
        if (value > (limit - digit) / 10) {
            return 0;
        }
        value = value * 10 + digit;
    }
    return value * unitMs;
}

} // namespace

models::TypedWarnings TimerEditorViewModel::_typedWarnings() const {
    const auto threshold = [](const QString &minutes, const QString &seconds) -> std::optional<std::int64_t> {
        // Two blank fields mean an automatic threshold. One filled field is enough for a typed
        // one: blank minutes with "30" seconds give 30'000, and a typed "0" is a threshold of 0,
        // not an automatic one.
        if (minutes.trimmed().isEmpty() && seconds.trimmed().isEmpty()) {
            return std::nullopt;
        }
        // Trimmed because fieldMs() gives 0 for a field that holds a space.
        return durationFromFields(minutes.trimmed(), seconds.trimmed());
    };
    return {.yellowMs = threshold(_yellowMinutes, _yellowSeconds),
            .redMs = threshold(_redMinutes, _redSeconds)};
}

TimerEditorViewModel::TimerEditorViewModel(QObject *parent) : QObject(parent) {}

QString TimerEditorViewModel::dialogTitle() const {
    return isEditing() ? QStringLiteral("Modifier le timer") : QStringLiteral("Nouveau timer");
}

void TimerEditorViewModel::setTitle(const QString &title) {
    if (title != _title) {
        _title = title;
        emit titleChanged();
    }
}

void TimerEditorViewModel::setSpeaker(const QString &speaker) {
    if (speaker != _speaker) {
        _speaker = speaker;
        emit speakerChanged();
    }
}

void TimerEditorViewModel::setMinutes(const QString &minutes) {
    if (minutes != _minutes) {
        _minutes = minutes;
        emit minutesChanged();
        // The general announcement goes out as well, because the hints for both warnings are
        // worked out from the duration fields.
        _announcer.announce();
    }
}

void TimerEditorViewModel::setSeconds(const QString &seconds) {
    if (seconds != _seconds) {
        _seconds = seconds;
        emit secondsChanged();
        _announcer.announce();
    }
}

// Shared by the fields that have only the general announcement. Setting a text that is already
// there stays silent, so a binding that writes back its own value does not loop.
void TimerEditorViewModel::_setField(QString &field, const QString &text) {
    if (text != field) {
        field = text;
        _announcer.announce();
    }
}

void TimerEditorViewModel::setYellowMinutes(const QString &text) {
    _setField(_yellowMinutes, text);
}

void TimerEditorViewModel::setYellowSeconds(const QString &text) {
    _setField(_yellowSeconds, text);
}

void TimerEditorViewModel::setRedMinutes(const QString &text) {
    _setField(_redMinutes, text);
}

void TimerEditorViewModel::setRedSeconds(const QString &text) {
    _setField(_redSeconds, text);
}

// The typed red value takes part because it can displace yellow's usual share. The reason shown is
// found by comparison: a result equal to the plain default for this duration is labelled "20 %", a
// different one is put down to red.
QString TimerEditorViewModel::yellowDefaultText() const {
    const std::int64_t duration = durationFromFields(_minutes, _seconds);
    const std::int64_t automatic = models::automaticWarnYellowMs(duration, _typedWarnings().redMs);
    return QStringLiteral("Par défaut : %1 (%2)")
        .arg(QString::fromStdString(models::formatDuration(automatic)),
             automatic == models::defaultWarnYellowMs(duration) ? QStringLiteral("20 %")
                                                                : QStringLiteral("comme le rouge"));
}

// The counterpart for red, with the typed yellow value as the one that can displace it. Duration
// fields that cannot be read count as 0 here.
QString TimerEditorViewModel::redDefaultText() const {
    const std::int64_t duration = durationFromFields(_minutes, _seconds);
    const std::int64_t automatic = models::automaticWarnRedMs(duration, _typedWarnings().yellowMs);
    return QStringLiteral("Par défaut : %1 (%2)")
        .arg(QString::fromStdString(models::formatDuration(automatic)),
             automatic == models::defaultWarnRedMs(duration) ? QStringLiteral("5 %")
                                                             : QStringLiteral("comme l'orange"));
}

void TimerEditorViewModel::_fillThreshold(QString &minutes, QString &seconds,
                                          std::optional<std::int64_t> ms) {
    // Empty fields are what _typedWarnings() reads back as automatic, so an absent value survives
    // being opened and saved.
    if (!ms) {
        _setField(minutes, {});
        _setField(seconds, {});
        return;
    }
    // Held at 0 because a minus sign would not be read back as a digit. 90'000 gives "1" and "30".
    const std::int64_t value = std::max<std::int64_t>(0, *ms);
    _setField(minutes, QString::number(value / msPerMinute));
    _setField(seconds, QString::number(value % msPerMinute / msPerSecond));
}

void TimerEditorViewModel::setNotes(const QString &notes) {
    if (notes != _notes) {
        _notes = notes;
        emit notesChanged();
    }
}

QVariantList TimerEditorViewModel::presets() {
    QVariantList list;
    for (const Preset &preset : presetList) {
        list.append(QVariantMap{{QStringLiteral("label"), QString::fromUtf8(preset.label)},
                                {QStringLiteral("durationMs"), qint64(preset.durationMs)}});
    }
    return list;
}

std::int64_t TimerEditorViewModel::durationFromFields(const QString &minutes, const QString &seconds) {
    // Each field is read alone, so a bad one counts as 0 and leaves the other standing. Seconds
    // may exceed 59: "1" and "90" give 60'000 + 90'000 = 150'000.
    const std::int64_t minutesMs = fieldMs(minutes, msPerMinute);
    const std::int64_t secondsMs = fieldMs(seconds, msPerSecond);
    // Both parts fit on their own; their sum is held at the largest duration rather than wrapping.
    if (minutesMs > std::numeric_limits<std::int64_t>::max() - secondsMs) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return minutesMs + secondsMs;
}

void TimerEditorViewModel::_fill(std::optional<std::string> editedId, const QString &title,
                                 const QString &speaker, std::int64_t durationMs, const QString &notes) {
    _editedId = std::move(editedId);
    // Dropped on every opening, so that the timer from an earlier save is not taken for this one's
    // result.
    _result.reset();
    setTitle(title);
    setSpeaker(speaker);
    applyPreset(durationMs);
    setNotes(notes);
    // Announced whatever the setters found, since they stay silent on equal texts while the edited
    // id may have changed, and the dialog's title with it.
    _announcer.announce();
    // The kind and its fields are in place by now, as both callers run _fillKind() first. The
    // warning fields are filled after this signal and announce themselves.
    emit loaded();
}

QStringList TimerEditorViewModel::kindLabels() {
    QStringList labels;
    for (const char *text : kindTexts) {
        labels << QString::fromUtf8(text);
    }
    return labels;
}

QStringList TimerEditorViewModel::endActionLabels() {
    QStringList labels;
    for (const char *text : endActionTexts) {
        labels << QString::fromUtf8(text);
    }
    return labels;
}

models::TimerKind TimerEditorViewModel::_kind() const {
    // The cast relies on kindTexts keeping the enum's order and on setKindIndex() refusing an
    // index outside it.
    return static_cast<models::TimerKind>(_kindIndex);
}

void TimerEditorViewModel::setKindIndex(int index) {
    // An index out of range leaves the choice as it was, such as the -1 a combo box reports when
    // nothing is selected.
    if (index >= 0 && index < static_cast<int>(kindTexts.size())) {
        _kindIndex = index;
        _announcer.announce();
    }
}

void TimerEditorViewModel::setEndActionIndex(int index) {
    if (index >= 0 && index < static_cast<int>(endActionTexts.size())) {
        _endActionIndex = index;
        _announcer.announce();
    }
}

void TimerEditorViewModel::setEndTime(const QString &text) {
    _setField(_endTime, text);
}

void TimerEditorViewModel::setEndText(const QString &text) {
    _setField(_endText, text);
}

void TimerEditorViewModel::setFixedStart(const QString &text) {
    _setField(_fixedStart, text);
}

bool TimerEditorViewModel::usesDuration() const {
    // A count-up takes the duration as an optional goal, which is why durationLabel() words it
    // differently.
    return _kind() == models::TimerKind::countdown || _kind() == models::TimerKind::countup;
}

QString TimerEditorViewModel::durationLabel() const {
    return _kind() == models::TimerKind::countup ? QStringLiteral("Objectif (optionnel)")
                                                 : QStringLiteral("Durée");
}

bool TimerEditorViewModel::usesEndTime() const {
    return _kind() == models::TimerKind::until;
}

bool TimerEditorViewModel::usesEndAction() const {
    return _kind() == models::TimerKind::countdown || _kind() == models::TimerKind::until ||
           _kind() == models::TimerKind::countup;
}

bool TimerEditorViewModel::usesEndText() const {
    // The enum value is moved up by one for the leading default entry. The first test keeps a
    // "hide" choice from counting once the kind has changed to one without an end action.
    return usesEndAction() && _endActionIndex == 1 + static_cast<int>(models::EndAction::hide);
}

void TimerEditorViewModel::_fillKind(const models::Chronel *timer) {
    // A null timer gives the values of a new one: the first kind, the show's default action and
    // empty texts. The members are written directly and announced together at the end.
    _kindIndex = timer == nullptr ? 0 : static_cast<int>(timer->kind);
    // An absent action opens as index 0 and a present one as its value plus 1; save() takes the 1
    // off again.
    _endActionIndex = timer == nullptr || !timer->endAction ? 0 : 1 + static_cast<int>(*timer->endAction);
    _endTime = timer == nullptr || !timer->endTimeMs
                   ? QString()
                   : QString::fromStdString(models::formatClockTime(*timer->endTimeMs));
    _endText = timer == nullptr ? QString() : QString::fromStdString(timer->endText);
    _fixedStart = timer == nullptr || !timer->fixedStartMs
                      ? QString()
                      : QString::fromStdString(models::formatClockTime(*timer->fixedStartMs));
    _announcer.announce();
}

void TimerEditorViewModel::openNew() {
    _fillKind(nullptr);
    _fill(std::nullopt, {}, {}, 0, {});
    _fillThreshold(_yellowMinutes, _yellowSeconds, std::nullopt);
    _fillThreshold(_redMinutes, _redSeconds, std::nullopt);
}

bool TimerEditorViewModel::openEdit(const QString &timerId) {
    const models::RoomStatePtr state = programContainer().roomStateProvider().state();
    const int index = state->indexOf(timerId.toStdString());
    // An unknown id, such as that of a timer removed meanwhile, leaves the form untouched and is
    // reported by the return value.
    if (index < 0) {
        return false;
    }
    // This refers into the list held by state, so that local has to outlive the use of timer.
    const models::Chronel &timer = (*state->timers)[static_cast<std::size_t>(index)];
    _fillKind(&timer);
    _fill(timer.id, QString::fromStdString(timer.title), QString::fromStdString(timer.speaker),
          timer.durationMs, QString::fromStdString(timer.notes));
    // A warning at its automatic value opens empty, so that it follows a new duration; one set by
    // hand (or imported) opens with its value.
    const models::TypedWarnings typed =
        models::typedWarnings(timer.durationMs, timer.warnYellowMs, timer.warnRedMs);
    _fillThreshold(_yellowMinutes, _yellowSeconds, typed.yellowMs);
    _fillThreshold(_redMinutes, _redSeconds, typed.redMs);
    return true;
}

void TimerEditorViewModel::applyPreset(qint64 durationMs) {
    // The fields take digits only: a negative duration (from an imported list) opens as 0 and 0.
    const std::int64_t duration = std::max<std::int64_t>(0, durationMs);
    // What remains below a second is dropped: 90'500 opens as 1 and 30, and would be saved as
    // 90'000.
    setMinutes(QString::number(duration / msPerMinute));
    setSeconds(QString::number(duration % msPerMinute / msPerSecond));
}

// Checks the two clock times, then lets makeTimer() judge the rest. A refusal emits one message,
// returns false and leaves the fields as typed, so the user can correct them.
bool TimerEditorViewModel::save() {
    const auto refuse = [this](const char *text) {
        emit message(QString::fromUtf8(text), QStringLiteral("error"), errorMessageMs);
        return false;
    };
    const std::optional<std::int64_t> endTime = models::parseClockTime(_endTime.trimmed().toStdString());
    // Checked only for the kind that uses it, so a half-typed time left in the field does not
    // block another kind. An empty field is not refused here and goes to makeTimer() as absent.
    if (usesEndTime() && !_endTime.trimmed().isEmpty() && !endTime) {
        return refuse("L'heure de fin doit être HH:MM ou HH:MM:SS");
    }
    const std::optional<std::int64_t> fixedStart =
        models::parseClockTime(_fixedStart.trimmed().toStdString());
    // Checked for every kind, because the fixed start is passed on whatever the kind.
    if (!_fixedStart.trimmed().isEmpty() && !fixedStart) {
        return refuse("Le début fixe doit être HH:MM");
    }
    // For these two kinds, typed thresholds are left out of the timer.
    const bool usesWarnings = _kind() != models::TimerKind::clock && _kind() != models::TimerKind::none;
    // Fields the chosen kind does not use are sent as 0, absent or empty, whatever they hold. The
    // form keeps their texts, so changing the kind back before saving finds them again.
    const std::variant<models::Chronel, models::FieldFault> made = models::makeTimer(
        {.id = _editedId,
         .title = _title.toStdString(),
         .speaker = _speaker.toStdString(),
         .durationMs = usesDuration() ? durationFromFields(_minutes, _seconds) : 0,
         .warnYellowMs = usesWarnings ? _typedWarnings().yellowMs : std::nullopt,
         .warnRedMs = usesWarnings ? _typedWarnings().redMs : std::nullopt,
         .notes = _notes.toStdString(),
         .kind = _kind(),
         .endTimeMs = usesEndTime() ? endTime : std::nullopt,
         .endAction = usesEndAction() && _endActionIndex > 0
                          ? std::optional(static_cast<models::EndAction>(_endActionIndex - 1))
                          : std::nullopt,
         .endText = usesEndText() ? _endText.toStdString() : std::string(),
         .fixedStartMs = fixedStart});
    // The fault is looked for first, since std::get throws when the variant holds the other
    // alternative.
    if (const auto *fault = std::get_if<models::FieldFault>(&made)) {
        emit message(QString::fromStdString(fault->message), QStringLiteral("error"), errorMessageMs);
        return false;
    }
    _result = std::get<models::Chronel>(made);
    return true;
}

} // namespace chronel::ui
