#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;
class QWindow;

namespace chronel::services {
class KeepAwakeService;
} // namespace chronel::services

namespace chronel::ui {

// The desktop window's frame: where it opens, its title bar, and the end of the program once the
// operator confirmed the close. One per program, made by main before the window loads.
class WindowShell : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // The keep-awake lock is not owned and must outlive the shell; null when there is none.
    explicit WindowShell(services::KeepAwakeService *keepAwake = nullptr, QObject *parent = nullptr);
    ~WindowShell() override;

    // QML's access: the program's shell when main made one, else a shell of its own (tests).
    static WindowShell *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    // Size 1400 × 900, centred on the screen under the pointer (the primary one when none is), in
    // the normal state; then shown, focused and given a dark title bar where the platform has one.
    static void showCentred(QWindow &window);

    // Releases the keep-awake lock and ends the program; the window goes with it.
    Q_INVOKABLE void closeWindow();

signals:
    void closing();

private:
    services::KeepAwakeService *_keepAwake;
};

} // namespace chronel::ui
