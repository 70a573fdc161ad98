/*
 * Replaces a file's content through POSIX calls, which set the mode as the file is created and
 * leave the cause of a failure in errno. A failed step before the rename leaves the old file
 * untouched.
 */
#include "services/remote/private_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace chronel::services {

namespace {

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

QString writePrivately(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temporary = target + ".tmp";
    ::unlink(temporary.constData());
    // O_EXCL refuses a name that exists, even as a symbolic link, so the bytes go to a file
    // created here. The unlink above clears what an interrupted write left behind.
    const int descriptor = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return systemError();
    }
    qsizetype written = 0;
    // write() may take only part of the bytes, so each pass resumes after those already written.
    while (written < bytes.size()) {
        const ssize_t result =
            ::write(descriptor, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (result < 0 && errno == EINTR) {
            continue;
        }
        if (result <= 0) {
            // Read before close() and unlink(), which may overwrite errno.
            const QString error = systemError();
            ::close(descriptor);
            ::unlink(temporary.constData());
            return error;
        }
        written += result;
    }
    // Flushing comes before the rename, so path never names content that has yet to reach the
    // disk.
    if (::fsync(descriptor) != 0 || ::close(descriptor) != 0 ||
        ::rename(temporary.constData(), target.constData()) != 0) {
        const QString error = systemError();
        ::unlink(temporary.constData());
        return error;
    }
    return {};
}

void keepPrivate(const QString &path) {
    ::chmod(QFile::encodeName(path).constData(), 0600);
}

} // namespace chronel::services
