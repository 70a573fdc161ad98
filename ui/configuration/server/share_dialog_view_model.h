#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace chronel::ui {

// The address given to the displays, with the page's options and the copy to the clipboard.
class ShareDialogViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(QString optionsText READ optionsText NOTIFY optionsTextChanged)
public:
    static constexpr int copiedMessageMs = 4000;

    using QObject::QObject;

    [[nodiscard]] QString url() const { return _url; }
    void setUrl(const QString &url);
    // The address with each viewer option appended as it stands, one per line.
    [[nodiscard]] QString optionsText() const;

    Q_INVOKABLE void copyUrl();

signals:
    void urlChanged();
    void optionsTextChanged();
    void message(const QString &text, const QString &kind, int durationMs);

private:
    QString _url;
};

} // namespace chronel::ui
