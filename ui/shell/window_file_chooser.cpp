/*
 * Asks for a path through a QML FileDialog built at run time and hands the reply to a callback.
 * Saving and opening both go through _open, which fills in the dialog's properties, attaches a
 * DialogAnswer and opens it without waiting. The reply then comes from the dialog's accepted or
 * rejected signal, by way of DialogAnswer. When no dialog can be made, the callback runs with no
 * path before _open returns, so callers must be ready for an answer during their own call.
 */
#include "ui/shell/window_file_chooser.h"

#include "services/log.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QUrl>

namespace chronel::ui {

namespace {

using Answer = std::function<void(std::optional<QString>)>;

// FileDialog.FileMode
constexpr int openFileMode = 0;
constexpr int saveFileMode = 2;

// Carries one dialog's answer back; a child of its dialog, so it goes when the dialog goes.
class DialogAnswer : public QObject {
    Q_OBJECT
public:
    DialogAnswer(QObject *dialog, Answer answer)
        : QObject(dialog), _dialog(dialog), _answer(std::move(answer)) {
        // Connected by signal name, because the dialog is held as a plain QObject and its signals
        // are only known at run time.
        connect(dialog, SIGNAL(accepted()), this, SLOT(accepted()));
        connect(dialog, SIGNAL(rejected()), this, SLOT(rejected()));
    }

private slots:
    void accepted() {
        const QUrl file = _dialog->property("selectedFile").toUrl();
        // The callback takes a path on disk, so a URL with any other scheme counts as cancelled.
        _finish(file.isLocalFile() ? std::optional<QString>(file.toLocalFile()) : std::nullopt);
    }
    void rejected() { _finish(std::nullopt); }

private:
    void _finish(std::optional<QString> path) {
        if (!_answer) {
            return;
        }
        // Emptying _answer before the call makes a second signal stop at the check above. The
        // local copy also keeps the callback alive whatever happens to this object, which dies
        // with the dialog. The deletion is deferred because the dialog is still emitting the
        // signal that led here.
        const Answer answer = std::exchange(_answer, {});
        _dialog->deleteLater();
        answer(std::move(path));
    }

    QObject *_dialog;
    Answer _answer;
};

} // namespace

QString WindowFileChooser::startFolder(StartFolder folder) {
    const QString path =
        QStandardPaths::writableLocation(folder == StartFolder::pictures ? QStandardPaths::PicturesLocation
                                                                         : QStandardPaths::DocumentsLocation);
    // mkpath also succeeds when the folder already exists.
    if (!path.isEmpty() && QDir().mkpath(path)) {
        return path;
    }
    return QDir::homePath();
}

WindowFileChooser::WindowFileChooser(QQmlEngine &engine, QQuickWindow &window)
    : _engine(&engine), _window(&window) {}

QStringList WindowFileChooser::nameFilters(const QStringList &extensions) {
    if (extensions.isEmpty()) {
        return {};
    }
    QStringList patterns;
    for (const QString &extension : extensions) {
        patterns << QStringLiteral("*.") + extension;
    }
    // {"json", "csv"} gives the single entry "Fichiers JSON, CSV (*.json *.csv)"; the patterns
    // keep the case they were given in.
    return {QStringLiteral("Fichiers ") + extensions.join(QStringLiteral(", ")).toUpper() +
            QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')')};
}

void WindowFileChooser::chooseSavePath(const QString &title, const QString &suggestedName,
                                       const QStringList &extensions, PathChosen done) {
    _open(true, title, suggestedName, extensions, StartFolder::documents, std::move(done));
}

void WindowFileChooser::chooseOpenFile(const QString &title, const QStringList &extensions, FilesChosen done,
                                       StartFolder folder) {
    // The dialog picks one file, so its path is wrapped in a list of one; a cancel stays an empty
    // optional, not an empty list.
    _open(false, title, {}, extensions, folder, [done = std::move(done)](std::optional<QString> path) {
        done(path ? std::optional<QStringList>(QStringList{*path}) : std::nullopt);
    });
}

void WindowFileChooser::_open(bool save, const QString &title, const QString &suggestedName,
                              const QStringList &extensions, StartFolder start, Answer answer) {
    if (!_engine || !_window || !_window->contentItem()) {
        answer(std::nullopt);
        return;
    }
    QQmlComponent component(_engine.data());
    component.setData("import QtQuick.Dialogs\nFileDialog {}\n", QUrl());
    const QString folder = startFolder(start);
    QVariantMap properties{
        {QStringLiteral("objectName"), QStringLiteral("fileDialog")},
        {QStringLiteral("title"), title},
        {QStringLiteral("fileMode"), save ? saveFileMode : openFileMode},
        {QStringLiteral("nameFilters"), nameFilters(extensions)},
        {QStringLiteral("parentWindow"), QVariant::fromValue<QWindow *>(_window.data())},
        {QStringLiteral("currentFolder"), QUrl::fromLocalFile(folder)},
        {QStringLiteral("acceptLabel"), save ? QStringLiteral("Enregistrer") : QStringLiteral("Ouvrir")},
        {QStringLiteral("rejectLabel"), QStringLiteral("Annuler")},
    };
    // The suffix completes a name typed without one: with {"json", "csv"}, "show" becomes
    // "show.json".
    if (save && !extensions.isEmpty()) {
        properties.insert(QStringLiteral("defaultSuffix"), extensions.first());
    }
    if (save && !suggestedName.isEmpty()) {
        properties.insert(QStringLiteral("selectedFile"),
                          QUrl::fromLocalFile(QDir(folder).filePath(suggestedName)));
    }
    QObject *dialog = component.createWithInitialProperties(properties, _engine->rootContext());
    if (dialog == nullptr) {
        logLine(lcWindow(),
                QStringLiteral("❌ Boîte de dialogue de fichiers indisponible: ") + component.errorString());
        answer(std::nullopt);
        return;
    }
    // Owned by the window's content, so a window that goes takes its open dialogs along.
    dialog->setParent(_window->contentItem());
    // Attached before the dialog opens, so that no signal can come before its slots are connected.
    new DialogAnswer(dialog, std::move(answer));
    QMetaObject::invokeMethod(dialog, "open");
}

} // namespace chronel::ui

#include "window_file_chooser.moc"
