/*
 * Keeps its own rows of browser sessions and formats them for a list view. The contact texts
 * depend on the time given through setNow, so that time must be set before setSessions resets the
 * rows; setting it alone notifies no view.
 */
#include "ui/configuration/access/session_list_model.h"

#include <QDateTime>

namespace chronel::ui {

void SessionListModel::setSessions(std::vector<services::BrowserSession> sessions) {
    // A full reset: views drop their indexes and read the rows again, even when a single session
    // changed.
    beginResetModel();
    _rows = std::move(sessions);
    endResetModel();
}

int SessionListModel::rowCount(const QModelIndex &parent) const {
    // The list is flat, so a valid parent, being a row, has no children.
    return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

QVariant SessionListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) {
        return {};
    }
    const services::BrowserSession &session = _rows[static_cast<std::size_t>(index.row())];
    switch (role) {
    case IdRole:
        return session.id;
    case NameRole:
        return session.name;
    case RoleRole:
        return roleLabel(session.role);
    case AddressRole:
        return session.address;
    case LastContactRole:
        return contactText(session.lastContactMs, _nowMs);
    default:
        return {};
    }
}

QHash<int, QByteArray> SessionListModel::roleNames() const {
    return {{IdRole, "sessionId"},
            {NameRole, "name"},
            {RoleRole, "roleLabel"},
            {AddressRole, "address"},
            {LastContactRole, "lastContact"}};
}

QString SessionListModel::roleLabel(models::SessionRole role) {
    switch (role) {
    case models::SessionRole::regie:
        return QStringLiteral("Régie");
    case models::SessionRole::plateau:
        return QStringLiteral("Plateau");
    case models::SessionRole::lecture:
        return QStringLiteral("Lecture");
    }
    return {};
}

QString SessionListModel::contactText(std::int64_t contactMs, std::int64_t nowMs) {
    const QDateTime contact = QDateTime::fromMSecsSinceEpoch(contactMs);
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs);
    // Compares calendar days in local time, not elapsed hours: at 00:10, a contact from 23:50 is
    // shown with its date though only twenty minutes have passed.
    return contact.date() == now.date() ? contact.toString(QStringLiteral("HH:mm"))
                                        : contact.toString(QStringLiteral("dd/MM HH:mm"));
}

} // namespace chronel::ui
