/*
 * Turns successive room states into narrow list-model signals, so that views can keep their rows.
 * applyState compares the new list with the held one by id and announces edits in place, one moved
 * row, one block added or removed, or else a reset. It then recomputes the planned starts and
 * finally the current row, since the rows these later signals name must be those of the new list.
 * data answers from what is held at that moment, including in the middle of a change.
 */
#include "ui/controller/running_order_model.h"

#include "models/display/time_text.h"
#include "models/schedule/schedule_projection.h"
#include "models/time_of_day.h"

#include <QStringList>

#include <algorithm>

namespace chronel::ui {

using models::Chronel;

namespace {

// Reads as many elements from b as lie between a and aEnd, so the caller must make sure that b has
// them. Ids alone are compared, not contents.
bool sameIds(std::vector<Chronel>::const_iterator a, std::vector<Chronel>::const_iterator aEnd,
             std::vector<Chronel>::const_iterator b) {
    return std::equal(a, aEnd, b, [](const Chronel &x, const Chronel &y) { return x.id == y.id; });
}

// The first position where the two lists' ids differ, or the shorter length.
std::size_t firstDifference(const std::vector<Chronel> &a, const std::vector<Chronel> &b) {
    const std::size_t length = std::min(a.size(), b.size());
    std::size_t i = 0;
    // The length test comes first, so neither list is read past its end. [A B C] against [A C B]
    // gives 1; [A B] against [A B C] gives 2, where the added row begins.
    while (i < length && a[i].id == b[i].id) {
        ++i;
    }
    return i;
}

// A row's duration: the kinds without one say what they count instead.
QString durationLine(const Chronel &timer) {
    // With no default, a compiler can warn when a new kind has no case here. A countdown leaves
    // the switch for the plain duration line at the end.
    switch (timer.kind) {
    case models::TimerKind::until:
        return QStringLiteral("Jusqu'à ") +
               QString::fromStdString(models::formatClockTime(timer.endTimeMs.value_or(0)));
    case models::TimerKind::countup:
        return timer.durationMs > 0 ? QStringLiteral("Chronomètre, objectif ") +
                                          QString::fromStdString(models::formatDuration(timer.durationMs))
                                    : QStringLiteral("Chronomètre");
    case models::TimerKind::clock:
        return QStringLiteral("Horloge");
    case models::TimerKind::none:
        return QStringLiteral("Sans minuteur");
    case models::TimerKind::countdown:
        break;
    }
    return QStringLiteral("Durée: ") + QString::fromStdString(models::formatDuration(timer.durationMs));
}

QString kindLine(const Chronel &timer) {
    QStringList parts;
    // An end action may be set on a timer that never gets to zero; it is named only when
    // kindReachesZero accepts the kind and duration.
    if (timer.endAction && models::kindReachesZero(timer.kind, timer.durationMs)) {
        switch (*timer.endAction) {
        case models::EndAction::stop:
            parts << QStringLiteral("À zéro : arrêt");
            break;
        case models::EndAction::overtime:
            parts << QStringLiteral("À zéro : dépassement");
            break;
        case models::EndAction::selectNext:
            parts << QStringLiteral("À zéro : sélectionne le suivant");
            break;
        case models::EndAction::startNext:
            parts << QStringLiteral("À zéro : lance le suivant");
            break;
        case models::EndAction::hide:
            parts << QStringLiteral("À zéro : masque les chiffres");
            break;
        }
    }
    if (timer.fixedStartMs) {
        parts << QStringLiteral("Début fixe ") +
                     QString::fromStdString(models::formatClockTime(*timer.fixedStartMs));
    }
    return parts.join(QStringLiteral(" · "));
}

} // namespace

// A real empty list rather than null, because rowCount and data dereference _timers even before
// the first applyState.
RunningOrderModel::RunningOrderModel(QObject *parent)
    : QAbstractListModel(parent), _timers(models::emptyTimerList()) {}

int RunningOrderModel::rowCount(const QModelIndex &parent) const {
    // The list is flat: a valid parent is one of its rows, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(_timers->size());
}

QVariant RunningOrderModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) {
        return {};
    }
    const Chronel &timer = (*_timers)[static_cast<std::size_t>(index.row())];
    switch (role) {
    case IdRole:
        return QString::fromStdString(timer.id);
    case TitleRole:
        return QString::fromStdString(timer.title);
    case SpeakerLineRole:
        return timer.speaker.empty() ? QString()
                                     : QStringLiteral("Orateur: ") + QString::fromStdString(timer.speaker);
    case DurationLineRole:
        return durationLine(timer);
    case WarnYellowTextRole:
        return QString::fromStdString(models::formatDuration(timer.warnYellowMs));
    case WarnRedTextRole:
        return QString::fromStdString(models::formatDuration(timer.warnRedMs));
    case IsCurrentRole:
        return _currentId.has_value() && *_currentId == timer.id;
    case PlannedStartLineRole:
        // While _applyListChange signals, these lines still belong to the previous list and can be
        // fewer than the rows. A row beyond them reads as empty until _applyPlan announces the new
        // lines.
        return static_cast<std::size_t>(index.row()) < _plannedStartLines.size()
                   ? _plannedStartLines[static_cast<std::size_t>(index.row())]
                   : QString();
    case KindLineRole:
        return kindLine(timer);
    default:
        return {};
    }
}

// QML delegates bind to these strings, so a renamed one breaks them without a compile error.
QHash<int, QByteArray> RunningOrderModel::roleNames() const {
    return {{IdRole, "timerId"},
            {TitleRole, "title"},
            {SpeakerLineRole, "speakerLine"},
            {DurationLineRole, "durationLine"},
            {WarnYellowTextRole, "warnYellowText"},
            {WarnRedTextRole, "warnRedText"},
            {IsCurrentRole, "isCurrent"},
            {PlannedStartLineRole, "plannedStartLine"},
            {KindLineRole, "kindLine"}};
}

int RunningOrderModel::dropIndex(int draggedRow, int rowUnder, bool aboveRows) const {
    const int count = rowCount();
    if (draggedRow < 0 || draggedRow >= count) {
        return -1;
    }
    int target = rowUnder;
    // The check above has refused every dragged row of an empty list, so count is at least 1 and
    // count - 1 is a real row.
    if (target < 0 || target >= count) {
        target = aboveRows ? 0 : count - 1;
    }
    // With five rows, row 1 dropped on row 3 gives 4 and row 3 dropped on row 1 gives 1. Row 4
    // dropped below the list has itself as target and stays.
    if (target == draggedRow) {
        return -1;
    }
    // Moving down, the engine counts the dragged row still in place above the target.
    return target > draggedRow ? target + 1 : target;
}

int RunningOrderModel::_rowOf(const std::optional<std::string> &id) const {
    // No id and an id absent from the list both end as -1.
    if (!id) {
        return -1;
    }
    const auto found =
        std::find_if(_timers->begin(), _timers->end(), [&id](const Chronel &t) { return t.id == *id; });
    return found == _timers->end() ? -1 : static_cast<int>(found - _timers->begin());
}

void RunningOrderModel::applyState(const models::RoomState &state) {
    const std::optional<std::string> previousCurrent = _currentId;
    const models::TimerList &next = state.timers;
    bool reset = false;
    // Compares the list handles, not the timers, so a state carrying the same list costs no walk
    // through the rows.
    const bool listChanged = next != _timers;
    if (listChanged) {
        reset = !_applyListChange(next);
    }
    // Must follow the list change: the starts are computed from _timers, and the signal covers its
    // rows.
    _applyPlan(state.plannedStartMinutes, listChanged);
    _currentId = state.currentId;
    // After the rows moved, so that a move or a removal above the current row counts too.
    if (const int row = _rowOf(_currentId); row != _currentRow) {
        _currentRow = row;
        emit currentRowChanged();
    }
    if (reset || previousCurrent == _currentId) {
        return;
    }
    // Looked up by id after the list changed: a move or removal may have shifted the rows.
    const int oldRow = _rowOf(previousCurrent);
    const int newRow = _rowOf(_currentId);
    const QList<int> roles{IsCurrentRole};
    // -1 when no timer was current before, or when this state removed it: no row is left to tell.
    if (oldRow >= 0) {
        emit dataChanged(index(oldRow), index(oldRow), roles);
    }
    if (newRow >= 0 && newRow != oldRow) {
        emit dataChanged(index(newRow), index(newRow), roles);
    }
}

void RunningOrderModel::_applyPlan(std::optional<int> plannedStartMinutes, bool listChanged) {
    // Nothing to do when the plan is the same and either the list is too or there is no plan at
    // all. With a plan kept, a changed list still recomputes, as it may alter the starts.
    if (plannedStartMinutes == _plannedStartMinutes && (!listChanged || !_plannedStartMinutes)) {
        return;
    }
    _plannedStartMinutes = plannedStartMinutes;
    _plannedStartLines.clear();
    if (_plannedStartMinutes) {
        // A bare state with just the list and the plan, so nothing else in the room's state can
        // influence the starts.
        models::RoomState plan;
        plan.timers = _timers;
        plan.plannedStartMinutes = _plannedStartMinutes;
        const std::vector<std::int64_t> starts = models::plannedStartsOfTimers(plan);
        _plannedStartLines.reserve(starts.size());
        for (const std::int64_t start : starts) {
            _plannedStartLines.push_back(QStringLiteral("Début prévu: ") +
                                         QString::fromStdString(models::plannedStartTimeOfDay(start)));
        }
    }
    // Also reached when the plan was taken away, so that the rows drop their line. An empty list
    // has no first or last index to signal.
    if (rowCount() > 0) {
        emit dataChanged(index(0), index(rowCount() - 1), {PlannedStartLineRole});
    }
}

// Returns false only when it had to reset. Each structural branch replaces _timers between its
// begin and end calls, as Qt's models require: views may read the model from either signal.
bool RunningOrderModel::_applyListChange(const models::TimerList &nextList) {
    const models::TimerList previous = _timers; // keeps `before` alive while _timers moves on
    const std::vector<Chronel> &before = *previous;
    const std::vector<Chronel> &after = *nextList;
    const std::size_t first = firstDifference(before, after);

    if (before.size() == after.size()) {
        if (first == before.size()) {
            // Same rows in the same order: only contents may differ.
            _timers = nextList;
            for (std::size_t i = 0; i < after.size(); ++i) {
                // No roles are named, which tells views that the whole row may have changed.
                if (!sameTimer(before[i], after[i])) {
                    emit dataChanged(index(static_cast<int>(i)), index(static_cast<int>(i)));
                }
            }
            return true;
        }
        // One row moved: either the row at `first` went further down, or a row further down came up to
        // `first`.
        for (std::size_t to = first + 1; to < after.size(); ++to) {
            // Down: [A B C D] to [A C D B] has first = 1 and matches at to = 3, with B found
            // there, C and D shifted up by one and nothing after them. Swapped neighbours match
            // here too, as a move down.
            if (before[first].id == after[to].id &&
                sameIds(before.begin() + first + 1, before.begin() + to + 1, after.begin() + first) &&
                sameIds(before.begin() + to + 1, before.end(), after.begin() + to + 1)) {
                // Qt counts the destination as the row to insert before, in the old numbering:
                // moving 1 to 3 passes 4. As to is at least first + 1, it is never the row's own
                // place, which beginMoveRows refuses.
                beginMoveRows({}, static_cast<int>(first), static_cast<int>(first), {},
                              static_cast<int>(to) + 1);
                _timers = nextList;
                endMoveRows();
                return true;
            }
            // Up: [A B C D] to [A D B C] has first = 1 and matches at to = 3, with B and C shifted
            // down by one. The destination needs no + 1, since it lies above the moved row.
            if (after[first].id == before[to].id &&
                sameIds(before.begin() + first, before.begin() + to, after.begin() + first + 1) &&
                sameIds(before.begin() + to + 1, before.end(), after.begin() + to + 1)) {
                beginMoveRows({}, static_cast<int>(to), static_cast<int>(to), {}, static_cast<int>(first));
                _timers = nextList;
                endMoveRows();
                return true;
            }
        }
    } else if (after.size() > before.size()) {
        // Rows added in one block (a timer, an import, an undone deletion): the list views keep
        // their delegates and their place, whatever the number of rows.
        const std::size_t added = after.size() - before.size();
        // [A B] to [A X Y B] gives first = 1 and added = 2: B must be found again at 3, and rows 1
        // to 2 are announced, both ends included.
        if (sameIds(before.begin() + first, before.end(), after.begin() + first + added)) {
            beginInsertRows({}, static_cast<int>(first), static_cast<int>(first + added - 1));
            _timers = nextList;
            endInsertRows();
            return true;
        }
    } else {
        const std::size_t removed = before.size() - after.size();
        // The mirror of the insertion: [A X Y B] to [A B] removes rows 1 to 2. When the block was
        // at the end, first equals the new size and the empty range matches.
        if (sameIds(after.begin() + first, after.end(), before.begin() + first + removed)) {
            beginRemoveRows({}, static_cast<int>(first), static_cast<int>(first + removed - 1));
            _timers = nextList;
            endRemoveRows();
            return true;
        }
    }
    // Reached when no single step explains the change, such as rows added in two separate places,
    // or one added while another moved.
    beginResetModel();
    _timers = nextList;
    endResetModel();
    return false;
}

} // namespace chronel::ui
