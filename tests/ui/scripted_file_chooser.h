#pragma once

#include "services/storage/file_chooser.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>
#include <optional>

namespace chronel::tests {

// The window's file dialogs as a test scripts them. A dialog that opens takes the next scripted
// answer, or stays open until the test answers it. Answers arrive from the event loop, as a real
// dialog's do.
class ScriptedFileChooser final : public QObject, public services::FileChooser {
public:
    // Answers the open dialog, or else the next one to open: a path, or none for "Annuler".
    void answerNext(std::optional<QString> path) {
        if (_open) {
            _answer(std::exchange(_open, {}), std::move(path));
        } else {
            _script.push_back(std::move(path));
        }
    }

    // Forgets the script; an open dialog is dropped unanswered, as one that goes with its window.
    void clear() {
        _script.clear();
        _open = {};
        _last.clear();
    }

    [[nodiscard]] bool dialogOpen() const { return static_cast<bool>(_open); }
    // "save|<title>|<suggested name>|<extensions>" or "open|<title>|<extensions>" of the last
    // dialog opened, extensions joined by commas.
    [[nodiscard]] QString lastDialog() const { return _last; }
    // Where the last open dialog started.
    [[nodiscard]] StartFolder lastStartFolder() const { return _lastFolder; }

    void chooseSavePath(const QString &title, const QString &suggestedName, const QStringList &extensions,
                        PathChosen done) override {
        _last =
            QStringList{QStringLiteral("save"), title, suggestedName, extensions.join(QLatin1Char(','))}.join(
                QLatin1Char('|'));
        _ask(std::move(done));
    }

    void chooseOpenFile(const QString &title, const QStringList &extensions, FilesChosen done,
                        StartFolder folder = StartFolder::documents) override {
        _last = QStringList{QStringLiteral("open"), title, extensions.join(QLatin1Char(','))}.join(
            QLatin1Char('|'));
        _lastFolder = folder;
        _ask([done = std::move(done)](std::optional<QString> path) {
            done(path ? std::optional<QStringList>(QStringList{*path}) : std::nullopt);
        });
    }

private:
    using Answer = std::function<void(std::optional<QString>)>;

    void _ask(Answer done) {
        if (_script.empty()) {
            _open = std::move(done);
            return;
        }
        std::optional<QString> path = std::move(_script.front());
        _script.pop_front();
        _answer(std::move(done), std::move(path));
    }

    void _answer(Answer done, std::optional<QString> path) {
        QTimer::singleShot(0, this, [done = std::move(done), path = std::move(path)] { done(path); });
    }

    std::deque<std::optional<QString>> _script;
    Answer _open;
    QString _last;
    StartFolder _lastFolder = StartFolder::documents;
};

} // namespace chronel::tests
