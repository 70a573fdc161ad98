#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace chronel::services {

// The file dialogs the exchange services need, kept behind an interface so that the services run
// without a window (the interface layer gives the real dialogs; tests give scripted answers).
// Dialogs may answer later, from the event loop: each call answers exactly once through its
// callback, or never when the dialog goes away unanswered.
class FileChooser {
public:
    using PathChosen = std::function<void(std::optional<QString> path)>;
    using FilesChosen = std::function<void(std::optional<QStringList> paths)>;
    // Where an open dialog starts: the documents folder (lists, configurations) or the pictures
    // folder (images for the displays).
    enum class StartFolder { documents, pictures };

    virtual ~FileChooser() = default;

    // A save dialog with a suggested file name, in the documents folder; extensions without dot
    // ("json"). None: cancelled.
    virtual void chooseSavePath(const QString &title, const QString &suggestedName,
                                const QStringList &extensions, PathChosen done) = 0;

    // An open dialog for one existing file. None (or an empty list): cancelled.
    virtual void chooseOpenFile(const QString &title, const QStringList &extensions, FilesChosen done,
                                StartFolder folder = StartFolder::documents) = 0;
};

} // namespace chronel::services
