#pragma once

#include "services/storage/file_chooser.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QQmlEngine;
class QQuickWindow;

namespace chronel::ui {

// The window's file dialogs (Qt Quick Dialogs' FileDialog), behind the interface the exchange
// services take. They speak French (the Qt translations main loads, and our own button labels)
// and open in the documents or pictures folder, never in the program's working folder. Each question gets a
// dialog of its own over the window, answered once and then deleted; a dialog that goes away with the window
// never answers.
class WindowFileChooser final : public QObject, public services::FileChooser {
    Q_OBJECT
public:
    // Neither is owned: the dialogs are made by the engine that loaded the window. Once either is
    // gone, every question answers "cancelled" at once.
    WindowFileChooser(QQmlEngine &engine, QQuickWindow &window);

    void chooseSavePath(const QString &title, const QString &suggestedName, const QStringList &extensions,
                        PathChosen done) override;
    void chooseOpenFile(const QString &title, const QStringList &extensions, FilesChosen done,
                        StartFolder folder = StartFolder::documents) override;

    // The folder a dialog opens in, made when it is missing; the home folder when it cannot be.
    [[nodiscard]] static QString startFolder(StartFolder folder);

    // One filter naming every extension: {"json"} gives "Fichiers JSON (*.json)".
    [[nodiscard]] static QStringList nameFilters(const QStringList &extensions);

private:
    // Opens the dialog; answer gets the chosen local path, or none when the operator cancelled.
    void _open(bool save, const QString &title, const QString &suggestedName, const QStringList &extensions,
               StartFolder folder, std::function<void(std::optional<QString>)> answer);

    QPointer<QQmlEngine> _engine;
    QPointer<QQuickWindow> _window;
};

} // namespace chronel::ui
