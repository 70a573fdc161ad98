#pragma once

#include "models/chronel.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace chronel::ui {

// The timer editor dialog's fields and rules. It changes nothing in the show: a valid save leaves
// the record in result() for the page to add or update.
class TimerEditorViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isEditing READ isEditing NOTIFY loaded)
public:
    explicit TimerEditorViewModel(QObject *parent = nullptr);

    [[nodiscard]] bool isEditing() const { return _editedId.has_value(); }
    [[nodiscard]] std::optional<models::Chronel> result() const { return _result; }

signals:
    void loaded();

private:
    std::optional<std::string> _editedId;
    std::optional<models::Chronel> _result;
};

} // namespace chronel::ui
