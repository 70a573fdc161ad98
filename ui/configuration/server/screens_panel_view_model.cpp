/*
 * Presents the connected displays as a flat list model whose rows are read directly from the
 * display list provider, with no copy kept here. The provider's paired signals, before and after
 * each change, are turned into the matching begin and end calls of the Qt model. Operator actions
 * go back to the provider by display id, and those that cannot reach the display raise a message.
 * Contact ages are worked out when read, so a one-second tick asks the views to read them again
 * while the panel is active and has rows. The static functions at the end turn raw figures into
 * French text.
 */
#include "screens_panel_view_model.h"

#include "providers/container.h"
#include "providers/display_list_provider.h"
#include "ui/common/view_model_support.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace chronel::ui {

namespace {

// The shortest step contactText shows is one second, so a faster tick would change nothing.
constexpr int contactTickMs = 1000;
constexpr int failureMessageMs = 4000;

// The views of viewChoices, in its order.
constexpr std::array<std::optional<models::DisplayView>, 5> roleViews{
    std::nullopt, models::DisplayView::full, models::DisplayView::timer, models::DisplayView::schedule,
    models::DisplayView::next};

// The position in roleViews is also the index in viewChoices: a role without a view gives 0,
// schedule gives 3.
int viewIndexOf(const models::DisplayRole &role) {
    return static_cast<int>(std::find(roleViews.begin(), roleViews.end(), role.view) - roleViews.begin());
}

// One decimal with a French comma, whatever the system locale: 2.5 gives "2,5".
QString decimal(double value) {
    return QString::number(value, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}

// A whole duration in its largest unit: "850 ms", "2,5 s", "3 min", "5 h", "12 j".
QString durationText(double ms) {
    // Rounds to the nearest millisecond, while minutes, hours and days below are cut: 150 000 ms
    // reads "2 min".
    if (ms < 1000) {
        return QStringLiteral("%1 ms").arg(static_cast<qint64>(std::round(ms)));
    }
    if (ms < 60'000) {
        return decimal(ms / 1000) + QStringLiteral(" s");
    }
    if (ms < 3'600'000) {
        return QStringLiteral("%1 min").arg(static_cast<qint64>(ms / 60'000));
    }
    // Hours run up to 48 before days take over: 36 hours reads "36 h", 72 hours reads "3 j".
    if (ms < 48 * 3'600'000.0) {
        return QStringLiteral("%1 h").arg(static_cast<qint64>(ms / 3'600'000));
    }
    return QStringLiteral("%1 j").arg(static_cast<qint64>(ms / 86'400'000));
}

} // namespace

ScreensPanelViewModel::ScreensPanelViewModel(QObject *parent)
    : QAbstractListModel(parent), _container(programContainer()),
      _displays(_container.displayListProvider()) {
    _contactTick.setInterval(contactTickMs);
    connect(&_contactTick, &QTimer::timeout, this, &ScreensPanelViewModel::_refreshContacts);
    // The rows follow the list one change at a time, so the operator's typing is never reset.
    connect(&_displays, &providers::DisplayListNotifier::displayAboutToBeAdded, this,
            [this](int row) { beginInsertRows({}, row, row); });
    // Closes the insertion begun by displayAboutToBeAdded. Qt needs the count to change between
    // the two calls, so the provider's signals must stay paired and in this order.
    connect(&_displays, &providers::DisplayListNotifier::displayAdded, this, [this] { endInsertRows(); });
    connect(&_displays, &providers::DisplayListNotifier::displayAboutToBeRemoved, this,
            [this](int row) { beginRemoveRows({}, row, row); });
    connect(&_displays, &providers::DisplayListNotifier::displayRemoved, this, [this] { endRemoveRows(); });
    // A row moved keeps its delegate, and so what is being typed in it.
    connect(&_displays, &providers::DisplayListNotifier::displayAboutToBeMoved, this,
            [this](int from, int to) { beginMoveRows({}, from, from, {}, to > from ? to + 1 : to); });
    // Closes the move begun above. Qt takes the target as the row to insert before, counted before
    // the move: going down from 1 to 3 is passed as 4, going up from 3 to 1 stays 1.
    connect(&_displays, &providers::DisplayListNotifier::displayMoved, this, [this] { endMoveRows(); });
    // A display's figures leave its name alone, so a name being typed stays as it is.
    connect(&_displays, &providers::DisplayListNotifier::displayUpdated, this, [this](int row, bool renamed) {
        if (renamed) {
            // Without a list of roles, views reread all of them, the name included.
            emit dataChanged(index(row), index(row));
        } else {
            emit dataChanged(index(row), index(row),
                             {CanRenameRole, AddressRole, ViewRole, RttRole, OffsetRole, ContactRole,
                              AddressLineRole, FiguresRole, AccessibleRole, ViewIndexRole, BlackoutRole});
        }
    });
    // The first display to arrive may start the contact tick, and the last to leave stops it.
    connect(&_displays, &providers::DisplayListNotifier::countChanged, this, [this] {
        emit countChanged();
        emit countTextChanged();
        _updateTicking();
    });
}

int ScreensPanelViewModel::rowCount(const QModelIndex &parent) const {
    // A valid parent is a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : _displays.count();
}

int ScreensPanelViewModel::count() const {
    return _displays.count();
}

QHash<int, QByteArray> ScreensPanelViewModel::roleNames() const {
    return {{DisplayIdRole, "displayId"},
            {NameRole, "name"},
            {CanRenameRole, "canRename"},
            {AddressRole, "address"},
            {ViewRole, "viewOptions"},
            {RttRole, "rtt"},
            {OffsetRole, "offset"},
            {ContactRole, "contact"},
            {AddressLineRole, "addressLine"},
            {FiguresRole, "figures"},
            {AccessibleRole, "accessibleText"},
            {ViewIndexRole, "viewIndex"},
            {BlackoutRole, "screenBlackout"}};
}

QVariant ScreensPanelViewModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= _displays.count()) {
        return {};
    }
    const providers::DisplayListNotifier::Entry &entry =
        _displays.displays()[static_cast<std::size_t>(index.row())];
    const services::DisplayInfo &display = entry.display;
    switch (role) {
    case DisplayIdRole:
        // Sent as text because a QML number is a double, exact for integers only up to 2^53; the
        // actions turn it back with toULongLong.
        return QString::number(display.id);
    case NameRole:
        return QString::fromStdString(entry.name);
    case CanRenameRole:
        // A display that gave no client id is reported as not renamable.
        return !display.clientId.empty();
    case AddressRole:
        return display.address;
    case ViewRole:
        return viewText(display.view);
    case RttRole:
        return rttText(display.rttMs);
    case OffsetRole:
        return offsetText(display.clockOffsetMs);
    case ContactRole:
        // The age depends on the moment of reading, so it goes stale without any change in the
        // provider; _refreshContacts covers this.
        return contactText(_container.clock().nowMs() - display.lastContactAt);
    case AddressLineRole:
        return display.address + QStringLiteral(" · ") + viewText(display.view);
    case FiguresRole:
        return QStringLiteral("Aller-retour %1 · Décalage %2 · %3")
            .arg(rttText(display.rttMs), offsetText(display.clockOffsetMs),
                 contactText(_container.clock().nowMs() - display.lastContactAt));
    // One spoken sentence in place of the separate fields; the blackout part appears only while it
    // is on.
    case AccessibleRole:
        return QStringLiteral("%1, %2, vue %3%4, aller-retour %5, décalage %6, %7")
            .arg(QString::fromStdString(providers::DisplayListNotifier::labelOf(entry)), display.address,
                 viewChoices().at(viewIndexOf(entry.role)).toLower(),
                 entry.role.blackout ? QStringLiteral(", au noir") : QString(), rttText(display.rttMs),
                 offsetText(display.clockOffsetMs),
                 contactText(_container.clock().nowMs() - display.lastContactAt));
    case ViewIndexRole:
        return viewIndexOf(entry.role);
    case BlackoutRole:
        return entry.role.blackout;
    default:
        return {};
    }
}

// Showing the panel refreshes the ages at once, since they may have aged while the tick was
// stopped; otherwise old ages would stay up to a second longer.
void ScreensPanelViewModel::setActive(bool active) {
    if (_active == active) {
        return;
    }
    _active = active;
    emit activeChanged();
    _updateTicking();
    if (active) {
        _refreshContacts();
    }
}

void ScreensPanelViewModel::_updateTicking() {
    if (_active && count() > 0) {
        // Starting a running timer would begin its second again, so displays coming and going
        // could keep putting off the next tick.
        if (!_contactTick.isActive()) {
            _contactTick.start();
        }
    } else {
        _contactTick.stop();
    }
}

void ScreensPanelViewModel::_refreshContacts() {
    // With no rows, count() - 1 would be -1 and give an invalid index.
    if (count() > 0) {
        // Names the three roles that contain the contact age; a new role showing it must be added
        // here.
        emit dataChanged(index(0), index(count() - 1), {ContactRole, FiguresRole, AccessibleRole});
    }
}

void ScreensPanelViewModel::rename(const QString &displayId, const QString &name) {
    _displays.rename(displayId.toULongLong(), name.toStdString());
}

void ScreensPanelViewModel::identify(const QString &displayId) {
    // A false answer is reported as a display that has gone, which can happen between drawing the
    // row and the click.
    if (!_displays.identify(displayId.toULongLong())) {
        emit message(QStringLiteral("Cet écran n'est plus connecté"), QStringLiteral("warning"),
                     failureMessageMs);
    }
}

// The order must match the colors array in sendMessage, which receives only the index chosen here.
QStringList ScreensPanelViewModel::messageColors() {
    return {QStringLiteral("Vert"), QStringLiteral("Orange"), QStringLiteral("Rouge")};
}

void ScreensPanelViewModel::sendMessage(const QString &displayId, const QString &text, int colorIndex) {
    static constexpr std::array colors{models::MessageColor::green, models::MessageColor::orange,
                                       models::MessageColor::red};
    // An index outside the list, such as -1 for no selection, falls back to green instead of
    // dropping the message.
    const models::MessageColor color = colorIndex >= 0 && colorIndex < static_cast<int>(colors.size())
                                           ? colors[static_cast<std::size_t>(colorIndex)]
                                           : models::MessageColor::green;
    if (!_displays.sendMessage(displayId.toULongLong(), text.trimmed().toStdString(), color)) {
        emit message(QStringLiteral("Cet écran n'est plus connecté"), QStringLiteral("warning"),
                     failureMessageMs);
    }
}

void ScreensPanelViewModel::setView(const QString &displayId, int viewIndex) {
    const int row = _displays.rowOf(displayId.toULongLong());
    // Either an id no longer in the list or an unknown view index leaves the role as it is,
    // without a message.
    if (row < 0 || viewIndex < 0 || viewIndex >= static_cast<int>(roleViews.size())) {
        return;
    }
    // Works on a copy of the whole role, so changing the view keeps the blackout setting;
    // setBlackout does the reverse.
    models::DisplayRole role = _displays.displays()[static_cast<std::size_t>(row)].role;
    role.view = roleViews[static_cast<std::size_t>(viewIndex)];
    _displays.setRole(displayId.toULongLong(), role);
}

void ScreensPanelViewModel::setBlackout(const QString &displayId, bool blackout) {
    const int row = _displays.rowOf(displayId.toULongLong());
    if (row < 0) {
        return;
    }
    models::DisplayRole role = _displays.displays()[static_cast<std::size_t>(row)].role;
    role.blackout = blackout;
    _displays.setRole(displayId.toULongLong(), role);
}

// Must keep the order and length of roleViews: setView uses the chosen index there, and the
// accessible text looks up its label here.
QStringList ScreensPanelViewModel::viewChoices() {
    return {QStringLiteral("Selon l'adresse"), QStringLiteral("Complet"),
            QStringLiteral("Compte à rebours seul"), QStringLiteral("Planning"), QStringLiteral("Ensuite")};
}

// French keeps the singular for zero: "0 écran", "1 écran", "2 écrans".
QString ScreensPanelViewModel::countText(int count) {
    return count > 1 ? QStringLiteral("%1 écrans").arg(count) : QStringLiteral("%1 écran").arg(count);
}

// A dash means no measurement yet available; a real value under 1 ms reads "< 1 ms" rather than a
// rounded 0 or 1.
QString ScreensPanelViewModel::rttText(std::optional<double> ms) {
    if (!ms) {
        return QStringLiteral("—");
    }
    return *ms < 1 ? QStringLiteral("< 1 ms") : durationText(*ms);
}

QString ScreensPanelViewModel::offsetText(std::optional<double> ms) {
    if (!ms) {
        return QStringLiteral("—");
    }
    // Below half a millisecond the value would round to 0, so it is shown without a sign. From 0.5
    // up it rounds to at least 1: -850 gives "−850 ms" and 2500 gives "+2,5 s".
    if (std::abs(*ms) < 0.5) {
        return QStringLiteral("0 ms");
    }
    return (*ms > 0 ? QStringLiteral("+") : QStringLiteral("−")) + durationText(std::abs(*ms));
}

// A negative age, from a contact stamped later than the clock read, also falls in the first case.
// Units are cut, not rounded: 59 999 ms reads "il y a 59 s" and 7 199 s reads "il y a 1 h".
QString ScreensPanelViewModel::contactText(std::int64_t ageMs) {
    if (ageMs < 1000) {
        return QStringLiteral("à l'instant");
    }
    const std::int64_t seconds = ageMs / 1000;
    if (seconds < 60) {
        return QStringLiteral("il y a %1 s").arg(seconds);
    }
    if (seconds < 3600) {
        return QStringLiteral("il y a %1 min").arg(seconds / 60);
    }
    return QStringLiteral("il y a %1 h").arg(seconds / 3600);
}

// Drops one leading question mark: "?view=timer" reads "view=timer", while an empty query or a
// lone "?" reads "par défaut".
QString ScreensPanelViewModel::viewText(const std::string &query) {
    QString text = QString::fromStdString(query);
    if (text.startsWith(QLatin1Char('?'))) {
        text.remove(0, 1);
    }
    return text.isEmpty() ? QStringLiteral("par défaut") : text;
}

} // namespace chronel::ui
