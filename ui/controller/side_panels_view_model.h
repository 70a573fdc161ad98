#pragma once

#include "models/app_settings.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace chronel::ui {

// The server and screens panels under the running order, each folded down to its heading or open,
// as the operator last left them (kept in the app settings, so the next launch opens the same way):
// folded, they leave the running order its rows during a show.
class SidePanelsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        bool serverCollapsed READ serverCollapsed WRITE setServerCollapsed NOTIFY serverCollapsedChanged)
    Q_PROPERTY(
        bool screensCollapsed READ screensCollapsed WRITE setScreensCollapsed NOTIFY screensCollapsedChanged)
public:
    explicit SidePanelsViewModel(QObject *parent = nullptr);

    [[nodiscard]] bool serverCollapsed() const { return _serverCollapsed; }
    [[nodiscard]] bool screensCollapsed() const { return _screensCollapsed; }
    void setServerCollapsed(bool value);
    void setScreensCollapsed(bool value);

signals:
    void serverCollapsedChanged();
    void screensCollapsedChanged();

private:
    void _onSettings(const models::AppSettings &settings);

    bool _serverCollapsed = false;
    bool _screensCollapsed = false;
};

} // namespace chronel::ui
