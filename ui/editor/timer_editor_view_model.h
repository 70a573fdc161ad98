#pragma once

#include "models/chronel.h"
#include "models/warning_thresholds.h"
#include "ui/common/property_announcer.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>
#include <string>

namespace chronel::ui {

// The timer editor dialog's fields and rules. It changes nothing in the show: a valid save leaves
// the record in result() for the page to add or update.
class TimerEditorViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isEditing READ isEditing NOTIFY isEditingChanged)
    Q_PROPERTY(QString dialogTitle READ dialogTitle NOTIFY dialogTitleChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QString speaker READ speaker WRITE setSpeaker NOTIFY speakerChanged)
    Q_PROPERTY(QString minutes READ minutes WRITE setMinutes NOTIFY minutesChanged)
    Q_PROPERTY(QString seconds READ seconds WRITE setSeconds NOTIFY secondsChanged)
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY notesChanged)
    // The orange and red warnings, minutes and seconds; both fields of one left empty keep the
    // automatic value (20 % and 5 % of the duration, held on the side of the other warning when
    // that one is typed: see models/warning_thresholds.h).
    Q_PROPERTY(QString yellowMinutes READ yellowMinutes WRITE setYellowMinutes NOTIFY yellowMinutesChanged)
    Q_PROPERTY(QString yellowSeconds READ yellowSeconds WRITE setYellowSeconds NOTIFY yellowSecondsChanged)
    Q_PROPERTY(QString redMinutes READ redMinutes WRITE setRedMinutes NOTIFY redMinutesChanged)
    Q_PROPERTY(QString redSeconds READ redSeconds WRITE setRedSeconds NOTIFY redSecondsChanged)
    // "Par défaut : 0:04 (20 %)", or "Par défaut : 2:00 (comme le rouge)" when the typed red holds
    // the automatic orange up, from the fields as they stand.
    Q_PROPERTY(QString yellowDefaultText READ yellowDefaultText NOTIFY yellowDefaultTextChanged)
    Q_PROPERTY(QString redDefaultText READ redDefaultText NOTIFY redDefaultTextChanged)
    // [{label, durationMs}] in the order the buttons stand.
    Q_PROPERTY(QVariantList presets READ presets CONSTANT)
    // The kind of timer, an index into kindLabels ("Compte à rebours", ...).
    Q_PROPERTY(QStringList kindLabels READ kindLabels CONSTANT)
    Q_PROPERTY(int kindIndex READ kindIndex WRITE setKindIndex NOTIFY kindIndexChanged)
    // What it does at zero: 0 for the show's default, then each end action.
    Q_PROPERTY(QStringList endActionLabels READ endActionLabels CONSTANT)
    Q_PROPERTY(int endActionIndex READ endActionIndex WRITE setEndActionIndex NOTIFY endActionIndexChanged)
    // "HH:MM" or "HH:MM:SS" for an until timer; "HH:MM" for a fixed start, empty for none.
    Q_PROPERTY(QString endTime READ endTime WRITE setEndTime NOTIFY endTimeChanged)
    Q_PROPERTY(QString endText READ endText WRITE setEndText NOTIFY endTextChanged)
    Q_PROPERTY(QString fixedStart READ fixedStart WRITE setFixedStart NOTIFY fixedStartChanged)
    // Which fields the kind uses: a duration (the target of a chronometer, optional), an end time,
    // an end action, an end text (for the action that hides the digits), warnings.
    Q_PROPERTY(bool usesDuration READ usesDuration NOTIFY usesDurationChanged)
    Q_PROPERTY(QString durationLabel READ durationLabel NOTIFY durationLabelChanged)
    Q_PROPERTY(bool usesEndTime READ usesEndTime NOTIFY usesEndTimeChanged)
    Q_PROPERTY(bool usesEndAction READ usesEndAction NOTIFY usesEndActionChanged)
    Q_PROPERTY(bool usesEndText READ usesEndText NOTIFY usesEndTextChanged)
public:
    static constexpr int errorMessageMs = 4000;

    explicit TimerEditorViewModel(QObject *parent = nullptr);

    [[nodiscard]] bool isEditing() const { return _editedId.has_value(); }
    [[nodiscard]] std::optional<models::Chronel> result() const { return _result; }
    [[nodiscard]] QString dialogTitle() const;

    [[nodiscard]] QString title() const { return _title; }
    [[nodiscard]] QString speaker() const { return _speaker; }
    [[nodiscard]] QString minutes() const { return _minutes; }
    [[nodiscard]] QString seconds() const { return _seconds; }
    [[nodiscard]] QString notes() const { return _notes; }
    void setTitle(const QString &title);
    void setSpeaker(const QString &speaker);
    void setMinutes(const QString &minutes);
    void setSeconds(const QString &seconds);
    void setNotes(const QString &notes);
    [[nodiscard]] QString yellowMinutes() const { return _yellowMinutes; }
    [[nodiscard]] QString yellowSeconds() const { return _yellowSeconds; }
    [[nodiscard]] QString redMinutes() const { return _redMinutes; }
    [[nodiscard]] QString redSeconds() const { return _redSeconds; }
    void setYellowMinutes(const QString &text);
    void setYellowSeconds(const QString &text);
    void setRedMinutes(const QString &text);
    void setRedSeconds(const QString &text);
    [[nodiscard]] QString yellowDefaultText() const;
    [[nodiscard]] QString redDefaultText() const;

    [[nodiscard]] static QVariantList presets();
    [[nodiscard]] static QStringList kindLabels();
    [[nodiscard]] static QStringList endActionLabels();
    [[nodiscard]] int kindIndex() const { return _kindIndex; }
    void setKindIndex(int index);
    [[nodiscard]] int endActionIndex() const { return _endActionIndex; }
    void setEndActionIndex(int index);
    [[nodiscard]] QString endTime() const { return _endTime; }
    void setEndTime(const QString &text);
    [[nodiscard]] QString endText() const { return _endText; }
    void setEndText(const QString &text);
    [[nodiscard]] QString fixedStart() const { return _fixedStart; }
    void setFixedStart(const QString &text);
    [[nodiscard]] bool usesDuration() const;
    [[nodiscard]] QString durationLabel() const;
    [[nodiscard]] bool usesEndTime() const;
    [[nodiscard]] bool usesEndAction() const;
    [[nodiscard]] bool usesEndText() const;

    // The duration the two time fields stand for. A field that is empty, holds anything but digits
    // or stands for more milliseconds than a 64-bit integer holds counts as 0.
    [[nodiscard]] static std::int64_t durationFromFields(const QString &minutes, const QString &seconds);

    // Empty fields, 0 and 0, for a new timer.
    Q_INVOKABLE void openNew();
    // The fields of the engine's timer of that id; false, and nothing changed, when there is none.
    Q_INVOKABLE bool openEdit(const QString &timerId);
    // Writes a duration into the minutes and seconds fields; the other fields keep their text.
    Q_INVOKABLE void applyPreset(qint64 durationMs);
    // Validates the fields. Valid: result() holds the new record and true comes back. Otherwise the
    // reason goes out as a message and the fields stay as they are.
    Q_INVOKABLE bool save();

signals:
    // The fields were filled for a new timer or the one edited.
    void loaded();
    void titleChanged();
    void speakerChanged();
    void minutesChanged();
    void secondsChanged();
    void notesChanged();
    void isEditingChanged();
    void dialogTitleChanged();
    void yellowMinutesChanged();
    void yellowSecondsChanged();
    void redMinutesChanged();
    void redSecondsChanged();
    void yellowDefaultTextChanged();
    void redDefaultTextChanged();
    void kindIndexChanged();
    void endActionIndexChanged();
    void endTimeChanged();
    void endTextChanged();
    void fixedStartChanged();
    void usesDurationChanged();
    void durationLabelChanged();
    void usesEndTimeChanged();
    void usesEndActionChanged();
    void usesEndTextChanged();
    // A transient bar at the bottom of the window; kind is "success", "warning" or "error".
    void message(const QString &text, const QString &kind, int durationMs);

private:
    void _fill(std::optional<std::string> editedId, const QString &title, const QString &speaker,
               std::int64_t durationMs, const QString &notes);
    void _fillKind(const models::Chronel *timer);
    [[nodiscard]] models::TimerKind _kind() const;
    void _setField(QString &field, const QString &text);
    void _fillThreshold(QString &minutes, QString &seconds, std::optional<std::int64_t> ms);
    // The warning fields as typed: none for one whose two fields are empty.
    [[nodiscard]] models::TypedWarnings _typedWarnings() const;

    std::optional<std::string> _editedId;
    std::optional<models::Chronel> _result;
    QString _title;
    QString _speaker;
    QString _minutes{QStringLiteral("0")};
    QString _seconds{QStringLiteral("0")};
    QString _notes;
    QString _yellowMinutes;
    QString _yellowSeconds;
    QString _redMinutes;
    QString _redSeconds;
    int _kindIndex = 0;
    int _endActionIndex = 0;
    QString _endTime;
    QString _endText;
    QString _fixedStart;
    PropertyAnnouncer _announcer{this,
                                 {"isEditing", "dialogTitle", "yellowMinutes", "yellowSeconds", "redMinutes",
                                  "redSeconds", "yellowDefaultText", "redDefaultText", "kindIndex",
                                  "endActionIndex", "endTime", "endText", "fixedStart", "usesDuration",
                                  "durationLabel", "usesEndTime", "usesEndAction", "usesEndText"}};
};

} // namespace chronel::ui
