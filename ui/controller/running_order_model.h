#pragma once

#include "models/chronel.h"
#include "models/room_state.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace chronel::ui {

// The running order as rows for the list of the controller page. It follows the engine's states and
// changes only the rows a state touches: a state that keeps the running order (a tick, a timecode
// frame) signals nothing; an edit updates its row, rows added or taken out in one block (a timer,
// an import, its undo) are one insertion or removal however many they are, a reorder moves one
// row, a change of current timer updates the two rows concerned. Anything else resets the model.
class RunningOrderModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the controller page's view model")
    // The current timer's row, -1 without one: the list keeps it in view.
    Q_PROPERTY(int currentRow READ currentRow NOTIFY currentRowChanged)
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        SpeakerLineRole,  // "Orateur: …", empty without a speaker
        DurationLineRole, // "Durée: 5:00"
        WarnYellowTextRole,
        WarnRedTextRole,
        IsCurrentRole,
        PlannedStartLineRole, // "Début prévu: 14:10", empty without a planned start of the show
        KindLineRole, // what is not a plain countdown: "À zéro : lance le suivant · Début fixe 14:00", or
                      // empty
    };
    Q_ENUM(Role)

    explicit RunningOrderModel(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    void applyState(const models::RoomState &state);
    [[nodiscard]] int currentRow() const { return _currentRow; }

    // Where a dragged row lands, as the engine's reorder counts it (the rows before the dragged one
    // was taken out), or -1 when it stays where it is. rowUnder is the row under the dragged row's
    // centre, -1 when the centre is off the rows: above them the row goes first, below them last.
    Q_INVOKABLE int dropIndex(int draggedRow, int rowUnder, bool aboveRows) const;

signals:
    void currentRowChanged();

private:
    [[nodiscard]] bool _applyListChange(const models::TimerList &next);
    [[nodiscard]] int _rowOf(const std::optional<std::string> &id) const;
    // Recomputes the planned starts after a change of the list or of the plan, and tells the rows.
    void _applyPlan(std::optional<int> plannedStartMinutes, bool listChanged);

    models::TimerList _timers;
    std::optional<std::string> _currentId;
    int _currentRow = -1;
    std::optional<int> _plannedStartMinutes;
    std::vector<QString> _plannedStartLines; // one a row while there is a plan, else empty
};

} // namespace chronel::ui
