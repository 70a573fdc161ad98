/*
 * Exercises image hosting against a real temporary directory: files are written to source folders,
 * passed to the service, then checked through the returned result, the bytes on disk and the
 * captured log. Each test builds its own service over the same base path, so what a service
 * remembers does not carry over, while files on disk would. For that reason the support directory
 * is wiped before each test and each data row. The source folders beside it stay, and the tests
 * overwrite the files they need there.
 */
#include "models/log_sink.h"
#include "services/hosting/file_hosting_service.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace chronel;
using chronel::services::FileHostingService;

namespace {

// Creates missing parent folders first, since QFile does not. The file is closed when the function
// returns, so the bytes are flushed before a test hands the path to the service.
void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A file that can't be opened reads as empty, so comparing with non-empty bytes also proves that
// the file exists.
QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class FileHostingServiceTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir _base;
    // This subfolder does not exist at the start of a test, which leaves its creation to the
    // service.
    QString base() const { return _base.path() + QStringLiteral("/support"); }
    // The lambda captures this, so a service must not outlive the test object.
    FileHostingService service() const {
        return FileHostingService([this] { return base(); });
    }

private slots:
    void init() { QDir(base()).removeRecursively(); }

    void directoryIsCreatedOnceWithItsParents() {
        FileHostingService hosting = service();
        LogCapture log;
        const FileHostingService::Result first = hosting.getImagesDirectory();
        const FileHostingService::Result second = hosting.getImagesDirectory();
        const QString expected = base() + QStringLiteral("/hosted_images");
        QVERIFY(first.ok() && second.ok());
        QCOMPARE(first.value, expected);
        QCOMPARE(second.value, expected);
        QVERIFY(QFileInfo(expected).isDir());
        // Comparing the whole list, not searching it, proves that the second call logged nothing.
        QCOMPARE(log.lines(), std::vector<std::string>{
                                  ("FileHostingService: Répertoire créé: " + expected).toStdString()});
    }

    void aLaterFileOfTheSameNameReplacesTheFirst() {
        writeFile(_base.path() + QStringLiteral("/a/logo.png"), "first");
        writeFile(_base.path() + QStringLiteral("/b/logo.png"), "second");
        FileHostingService hosting = service();
        LogCapture log;
        const auto first = hosting.hostFile(_base.path() + QStringLiteral("/a/logo.png"));
        const auto second = hosting.hostFile(_base.path() + QStringLiteral("/b/logo.png"));
        QVERIFY(first.ok() && second.ok());
        QCOMPARE(first.value, QStringLiteral("logo.png"));
        QCOMPARE(second.value, QStringLiteral("logo.png"));
        const QString target = base() + QStringLiteral("/hosted_images/logo.png");
        QCOMPARE(readFile(target), QByteArray("second"));
        // A single entry shows that the second file took the first one's place instead of getting
        // a changed name beside it.
        QCOMPARE(QDir(base() + QStringLiteral("/hosted_images")).entryList(QDir::Files),
                 QStringList{"logo.png"});
        QCOMPARE(log.count(("FileHostingService: Fichier copié vers " + target).toStdString()), 2);

        // Hosting the hosted copy itself keeps it.
        QVERIFY(hosting.hostFile(target).ok());
        // Source and target are the same path here; removing the target before copying would
        // destroy the only copy.
        QCOMPARE(readFile(target), QByteArray("second"));
    }

    void aFailedCopyKeepsTheEarlierPicture() {
        writeFile(_base.path() + QStringLiteral("/a/logo.png"), "first");
        FileHostingService hosting = service();
        QVERIFY(hosting.hostFile(_base.path() + QStringLiteral("/a/logo.png")).ok());
        LogCapture log;
        const auto missing = hosting.hostFile(_base.path() + QStringLiteral("/nowhere/logo.png"));
        QVERIFY(!missing.ok());
        QVERIFY(log.containsPrefix("FileHostingService: Erreur lors de la copie: "));
        QCOMPARE(readFile(base() + QStringLiteral("/hosted_images/logo.png")), QByteArray("first"));
    }

    // Past the cap the file is refused with its size, and the picture hosted under its name stays.
    void aFileAboveTheCapIsRefused_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("sizeText");
        // The size text is expected to round up: one byte over the cap gives 64,1, as 64,0 would
        // seem to be within the limit. 80.5 × 1024 × 1024 is exact and stays 80,5.
        QTest::newRow("a byte past") << FileHostingService::maxFileBytes + 1 << QStringLiteral("64,1 Mo");
        QTest::newRow("far past") << qint64(80.5 * 1024 * 1024) << QStringLiteral("80,5 Mo");
    }

    void aFileAboveTheCapIsRefused() {
        QFETCH(qint64, size);
        QFETCH(QString, sizeText);
        FileHostingService hosting = service();
        writeFile(_base.path() + QStringLiteral("/a/fond.png"), "first");
        QVERIFY(hosting.hostFile(_base.path() + QStringLiteral("/a/fond.png")).ok());
        const QString large = _base.path() + QStringLiteral("/b/fond.png");
        writeFile(large, {});
        QVERIFY(QFile(large).resize(size)); // sparse: no room taken on the disk
        LogCapture log;
        const auto refused = hosting.hostFile(large);
        const QString error =
            QStringLiteral("fichier trop volumineux pour les écrans (%1, 64 Mo au plus): ").arg(sizeText) +
            large;
        // The full text is compared, so the size, the limit and the source path must all appear in
        // it.
        QCOMPARE(refused.error, std::optional<QString>(error));
        QVERIFY(log.contains(("FileHostingService: Erreur lors de la copie: " + error).toStdString()));
        QCOMPARE(readFile(base() + QStringLiteral("/hosted_images/fond.png")), QByteArray("first"));
    }

    void directoryFailureIsReportedOnce() {
        // A plain file at the base path makes it impossible to create hosted_images beneath it.
        writeFile(base(), "a file where the directory should be");
        FileHostingService hosting = service();
        const auto first = hosting.getImagesDirectory();
        QVERIFY(!first.ok());
        QCOMPARE(first.value, base() + QStringLiteral("/hosted_images"));
        // Remembered: not tried again.
        const auto second = hosting.getImagesDirectory();
        // The second call reports success with the same path although the directory still does not
        // exist: the first attempt settles the answer for this service.
        QVERIFY(second.ok());
        QCOMPARE(second.value, first.value);
        // The cleanup in init() removes directories only, so this plain file would otherwise block
        // later tests.
        QFile::remove(base());
    }

    void localUrlKeepsTheNameAsItIs() {
        // The space is not percent-encoded. The call is static and needs no hosted file.
        QCOMPARE(FileHostingService::getLocalUrl(QStringLiteral("my logo.png")),
                 QStringLiteral("/hosted_images/my logo.png"));
    }
};

QTEST_GUILESS_MAIN(FileHostingServiceTest)
#include "tst_file_hosting_service.moc"
