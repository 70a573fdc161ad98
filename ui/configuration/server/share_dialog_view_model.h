#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace chronel::ui {

// The address given to the displays, with the page's options and the copy to the clipboard. The
// dialog offers the address of each of the page's views (the whole page, the stage manager's
// schedule, what comes next): the one chosen is shown, given as a QR code and copied.
class ShareDialogViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(QString optionsText READ optionsText NOTIFY optionsTextChanged)
    Q_PROPERTY(QStringList viewNames READ viewNames CONSTANT)
    Q_PROPERTY(int viewIndex READ viewIndex WRITE setViewIndex NOTIFY viewIndexChanged)
    Q_PROPERTY(QString viewUrl READ viewUrl NOTIFY viewUrlChanged)
public:
    static constexpr int copiedMessageMs = 4000;

    using QObject::QObject;

    [[nodiscard]] QString url() const { return _url; }
    void setUrl(const QString &url);
    // The address with each viewer option appended as it stands, one per line.
    [[nodiscard]] QString optionsText() const;

    // The views' names as the dialog shows them, in their order.
    [[nodiscard]] static QStringList viewNames();
    [[nodiscard]] int viewIndex() const { return _viewIndex; }
    // An index outside the views is ignored.
    void setViewIndex(int index);
    // The address of the chosen view: the address itself, or it with the view's option.
    [[nodiscard]] QString viewUrl() const;

    // Copies the chosen view's address.
    Q_INVOKABLE void copyUrl();

signals:
    void urlChanged();
    void optionsTextChanged();
    void viewIndexChanged();
    void viewUrlChanged();
    void message(const QString &text, const QString &kind, int durationMs);

private:
    QString _url;
    int _viewIndex = 0;
};

} // namespace chronel::ui
