#pragma once

#include "services/remote/browser_session.h"

#include <QAbstractListModel>

#include <vector>

namespace chronel::models {
class Clock;
} // namespace chronel::models

namespace chronel::ui {

// The browsers' sessions as the Accès panel lists them: name, role, address, last contact.
class SessionListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, RoleRole, AddressRole, LastContactRole };

    explicit SessionListModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    void setSessions(std::vector<services::BrowserSession> sessions);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // "Régie", "Plateau", "Lecture".
    [[nodiscard]] static QString roleLabel(models::SessionRole role);
    // The last contact as the list shows it: "21:04" today, "31/12 21:04" before.
    [[nodiscard]] static QString contactText(std::int64_t contactMs, std::int64_t nowMs);

    void setNow(std::int64_t nowMs) { _nowMs = nowMs; }

private:
    std::vector<services::BrowserSession> _rows;
    std::int64_t _nowMs = 0;
};

} // namespace chronel::ui
