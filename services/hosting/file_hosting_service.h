#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace chronel::services {

// Copies pictures picked by the operator into the application's "hosted_images" directory, which
// the viewer server serves under /hosted_images/ so that every display can load them.
class FileHostingService {
public:
    // A path, or the reason there is none.
    struct Result {
        QString value{};
        std::optional<QString> error{};
        [[nodiscard]] bool ok() const { return !error.has_value(); }
    };

    // baseDirectory: where "hosted_images" is made; by default the per-user application-support
    // directory.
    explicit FileHostingService(std::function<QString()> baseDirectory = {});

    // The directory, created with its parents when missing. Determined once, then kept even when
    // its creation failed.
    [[nodiscard]] Result getImagesDirectory();

    // Copies the file into the directory under its base name, replacing a file of that name, and
    // gives that name. A file larger than maxFileBytes is refused, with its size in the error.
    [[nodiscard]] Result hostFile(const QString &file);

    // Writes the bytes into the directory under that plain name, replacing a file of that name (a
    // failed write leaves it in place), and gives the name.
    [[nodiscard]] Result hostBytes(const QString &name, const QByteArray &bytes);

    // The usual extension of a picture the displays can show, read from its first bytes: "png",
    // "jpg" or "webp"; empty for anything else (SVG, which can carry scripts, included).
    [[nodiscard]] static QString imageExtension(const QByteArray &bytes);

    // "/hosted_images/" + name, unescaped.
    [[nodiscard]] static QString getLocalUrl(const QString &fileName);

    static constexpr const char *urlPrefix = "/hosted_images/";
    // The largest file that may be hosted, and that the server serves from the directory: room for
    // an uncompressed 4K picture (3840 × 2160 × 4 bytes is 32 MiB) twice over, while a display's
    // browser can still be expected to decode it.
    static constexpr qint64 maxFileBytes = 64 * 1024 * 1024;

private:
    std::function<QString()> _baseDirectory;
    std::optional<QString> _directory;
};

} // namespace chronel::services
