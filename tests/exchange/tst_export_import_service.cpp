/*
 * Exercises configuration export and import on real files in a temporary folder, with the file
 * dialogs replaced by a chooser that returns scripted answers. Each test sets the answer, calls
 * the service and checks what reached the callback; where it matters it also checks the file's
 * bytes, the dialog requests or the log. The chooser normally answers inside the call, so results
 * can be read on the next line; with delayed answers the test fires the stored callbacks itself.
 * All tests share one folder, so each test that writes uses its own file name there.
 */
#include "exchange_samples.h"

#include "models/clock.h"
#include "models/log_sink.h"
#include "services/storage/export_import_service.h"
#include "services/storage/timer_export_import_service.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <memory>

using chronel::LogCapture;
using chronel::models::ManualClock;
using chronel::services::ConfigurationExport;
using chronel::services::ConfigurationImport;
using chronel::services::ExportImportService;
using chronel::services::FileChooser;

namespace {

// Answers the dialogs with scripted values, at once or when the test says so.
class ScriptedChooser final : public FileChooser {
public:
    // No value stands for a cancelled dialog. A value holding an empty string is a separate
    // answer, which the export tests also try.
    std::optional<QString> savePath;
    std::optional<QStringList> openPaths;
    // Set this before calling the service: it is read when the dialog is requested, and decides
    // whether the callback runs at once or is parked below.
    bool answerLater = false;

    QStringList calls; // "save|<title>|<suggested name>|<extensions>" or "open|<title>|<extensions>"
    // Filled only when answerLater is set. Each slot holds one callback, so a second save request
    // would replace the first.
    PathChosen pendingSave;
    FilesChosen pendingOpen;

    // The request is recorded before it is answered, so calls is complete even if the callback
    // makes further checks.
    void chooseSavePath(const QString &title, const QString &suggestedName, const QStringList &extensions,
                        PathChosen done) override {
        calls << QStringList{"save", title, suggestedName, extensions.join(',')}.join('|');
        if (answerLater) {
            pendingSave = std::move(done);
        } else {
            done(savePath);
        }
    }

    // The start folder is accepted but not recorded, so a test comparing calls says nothing about
    // it.
    void chooseOpenFile(const QString &title, const QStringList &extensions, FilesChosen done,
                        StartFolder = StartFolder::documents) override {
        calls << QStringList{"open", title, extensions.join(',')}.join('|');
        if (answerLater) {
            pendingOpen = std::move(done);
        } else {
            done(openPaths);
        }
    }
};

// A file that cannot be opened yields a marker instead of an empty array, so a comparison fails
// with a readable cause and cannot match an expected empty file.
QByteArray readBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Opening with WriteOnly truncates an existing file, and the QFile destructor closes it, so the
// bytes are in place when the helper returns. A failed check marks the test as failed but, unless
// Qt Test is set to throw, returns only from this helper and not from the caller.
void writeBytes(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class ExportImportServiceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Setting the variable is not enough on its own: tzset makes the C library read it again,
        // so local times come out the same on every machine. Qt Test runs initTestCase before the
        // first test, ahead of any export.
        qputenv("TZ", "UTC");
        tzset();
        // Every path below is built from this folder. A failure here stops the whole run instead
        // of letting each test fail on its own.
        QVERIFY(_folder.isValid());
    }

    void exportWritesTheFile() {
        const ManualClock clock(fixtureExportMs);
        ScriptedChooser chooser;
        chooser.savePath = _folder.filePath("config.json");
        // The target already holds other bytes, so the exact comparison at the end also proves
        // that export replaces the content rather than appending to it.
        writeBytes(*chooser.savePath, "old content, longer than nothing");
        std::optional<ConfigurationExport> exported;
        // The service is a temporary that dies at the end of this statement. That works with an
        // immediate answer because the callback has run by then.
        ExportImportService(clock, chooser)
            .exportConfiguration(true, fixtureTimers(),
                                 [&](ConfigurationExport result) { exported = result; });
        QVERIFY(exported && exported->written && !exported->error);
        // One save request is expected, and the digits in the suggested name follow the clock,
        // which is why the clock is fixed.
        QCOMPARE(chooser.calls,
                 QStringList({"save|Exporter la configuration|chronel_config_1718000000000.json|json"}));
        QCOMPARE(readBytes(*chooser.savePath), fixtureBytes("configuration.json"));
    }

    // An empty log column marks the rows that count as a cancel, and the test branches on it. Both
    // a missing path and an empty path belong there.
    void exportCancelledOrFailed_data() {
        QTest::addColumn<std::optional<QString>>("path");
        QTest::addColumn<QString>("log");
        QTest::newRow("cancelled") << std::optional<QString>() << QString();
        QTest::newRow("empty path") << std::optional<QString>(QString()) << QString();
        // The folder "none" is not created by any test, so opening the file for writing fails. The
        // expected text stops after the path, and the test compares it as a prefix.
        QTest::newRow("folder missing")
            << std::optional<QString>(_folder.filePath("none/config.json"))
            << "Erreur lors de l'export: impossible d'écrire " + _folder.filePath("none/config.json");
    }
    void exportCancelledOrFailed() {
        QFETCH(std::optional<QString>, path);
        QFETCH(QString, log);
        const ManualClock clock;
        ScriptedChooser chooser;
        chooser.savePath = path;
        // Must exist before the service runs in order to catch the lines logged during the call.
        LogCapture capture;
        std::optional<ConfigurationExport> exported;
        ExportImportService(clock, chooser).exportConfiguration(false, {}, [&](ConfigurationExport result) {
            exported = result;
        });
        QVERIFY(exported && !exported->written);
        if (log.isEmpty()) {
            QVERIFY(exported->cancelled());
            QVERIFY(capture.lines().empty());
        } else {
            // A failed write is an error of its own, never taken for the operator's cancel.
            QVERIFY(!exported->cancelled());
            QVERIFY2(exported->error && ("Erreur lors de l'export: " + *exported->error).startsWith(log),
                     qPrintable(exported->error.value_or("no error")));
            // The count comes before the next check because front() needs at least one line.
            QCOMPARE(capture.lines().size(), std::size_t(1));
            QVERIFY2(capture.containsPrefix(log.toStdString()), capture.lines().front().c_str());
        }
    }

    // The panel makes a service per action and may drop it while the dialog is open.
    void dialogAnswersAfterTheServiceIsGone() {
        const ManualClock clock(fixtureExportMs);
        ScriptedChooser chooser;
        // Both callbacks now stay in the chooser, where they outlive the service destroyed at the
        // end of the block below.
        chooser.answerLater = true;
        std::optional<bool> written;
        std::optional<ConfigurationImport> imported;
        {
            const auto service = std::make_unique<ExportImportService>(clock, chooser);
            service->exportConfiguration(false, fixtureTimers(),
                                         [&](ConfigurationExport result) { written = result.written; });
            service->importConfiguration([&](ConfigurationImport result) { imported = std::move(result); });
        }
        // Neither result may be set yet, since no dialog has been answered.
        QVERIFY(!written && !imported);
        const QString path = _folder.filePath("later.json");
        // The order matters: answering the save dialog writes the file that the open dialog then
        // hands to the import.
        chooser.pendingSave(path);
        QCOMPARE(written, std::optional<bool>(true));
        chooser.pendingOpen(QStringList{path});
        QVERIFY(imported && imported->configuration);
        QCOMPARE(describe(imported->configuration->timers), describe(fixtureTimers()));
        QCOMPARE(imported->configuration->autoAdvance, false);
    }

    // An answer with an empty list is treated like no answer at all: both must report a cancel,
    // not an error.
    void importCancelled_data() {
        QTest::addColumn<std::optional<QStringList>>("paths");
        QTest::newRow("cancelled") << std::optional<QStringList>();
        QTest::newRow("no file") << std::optional<QStringList>(QStringList());
    }
    void importCancelled() {
        QFETCH(std::optional<QStringList>, paths);
        const ManualClock clock;
        ScriptedChooser chooser;
        chooser.openPaths = paths;
        std::optional<ConfigurationImport> imported;
        ExportImportService(clock, chooser).importConfiguration([&](ConfigurationImport r) {
            imported = std::move(r);
        });
        QVERIFY(imported && imported->cancelled());
        QCOMPARE(chooser.calls, QStringList({"open|Importer la configuration|json"}));
    }

    void importFailures_data() {
        QTest::addColumn<QByteArray>("bytes"); // "<none>": no file at all
        QTest::addColumn<QString>("error");    // the start of the error text
        QTest::newRow("timers missing") << QByteArray(R"({"version":1,"auto_advance":true})")
                                        << "Exception: Configuration invalide: clé \"timers\" manquante";
        QTest::newRow("top level array") << QByteArray("[]") << "configuration: objet JSON attendu";
        // Timers are numbered from 1 in the message: the first entry is complete, the second lacks
        // its id, so the text says "timer 2".
        QTest::newRow("timer without id")
            << QByteArray(
                   R"({"timers":[{"id":"a","title":"T","duration_ms":1},{"title":"T","duration_ms":1}]})")
            << "timer 2: clé \"id\" manquante";
        QTest::newRow("auto_advance not a boolean")
            << QByteArray(R"({"auto_advance":1,"timers":[]})") << "clé \"auto_advance\": booléen attendu";
        // The byte E9 announces a three-byte UTF-8 sequence, but a quote follows, so the JSON
        // parser itself rejects the text.
        QTest::newRow("not UTF-8") << QByteArray("{\"timers\":[],\"x\":\"\xE9\"}")
                                   << "[json.exception.parse_error";
        QTest::newRow("empty file") << QByteArray() << "[json.exception.parse_error";
        QTest::newRow("unreadable") << QByteArray("<none>") << "impossible de lire ";
    }
    void importFailures() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        const QString path = _folder.filePath("bad.json");
        QFile::remove(path);
        if (bytes != "<none>") {
            writeBytes(path, bytes);
        }
        const ManualClock clock;
        ScriptedChooser chooser;
        // Two paths are given, and the expected errors all come from the first; the second file is
        // not created.
        chooser.openPaths = QStringList{path, _folder.filePath("ignored.json")};
        LogCapture capture;
        std::optional<ConfigurationImport> imported;
        ExportImportService(clock, chooser).importConfiguration([&](ConfigurationImport r) {
            imported = std::move(r);
        });
        QVERIFY(imported && !imported->configuration && imported->error);
        QVERIFY2(imported->error->startsWith(error), qPrintable(*imported->error));
        // Comparing the whole list proves that a failure logs exactly one line, carrying the same
        // text as the callback's error.
        QCOMPARE(capture.lines(),
                 std::vector<std::string>({"Erreur lors de l'import: " + imported->error->toStdString()}));
    }

    // importFailures compares just the start of each message; here the full text must match, so
    // nothing may follow it.
    void missingTimersErrorText() {
        const QString path = _folder.filePath("no_timers.json");
        writeBytes(path, "{}");
        const ManualClock clock;
        ScriptedChooser chooser;
        chooser.openPaths = QStringList{path};
        LogCapture capture;
        std::optional<ConfigurationImport> imported;
        ExportImportService(clock, chooser).importConfiguration([&](ConfigurationImport r) {
            imported = std::move(r);
        });
        QCOMPARE(imported->error, std::optional<QString>(QString::fromUtf8(
                                      "Exception: Configuration invalide: clé \"timers\" manquante")));
        QVERIFY(capture.contains(
            "Erreur lors de l'import: Exception: Configuration invalide: clé \"timers\" manquante"));
    }

    void importReadsOnlyTimersAndAutoAdvance() {
        const QString path = _folder.filePath("only_timers.json");
        // The file starts with a UTF-8 byte-order mark, has version 2 and lacks auto_advance. None
        // of these may make the import fail.
        writeBytes(path, "\xEF\xBB\xBF"
                         R"({"version":2,"timers":[{"id":"a","title":"T","duration_ms":60000}]})");
        const ManualClock clock;
        ScriptedChooser chooser;
        chooser.openPaths = QStringList{path};
        std::optional<ConfigurationImport> imported;
        ExportImportService(clock, chooser).importConfiguration([&](ConfigurationImport r) {
            imported = std::move(r);
        });
        QVERIFY(imported && imported->configuration && !imported->error);
        // The file gives no warning times, so they are derived from the duration: 20% of 60000 is
        // 12000 and 5% is 3000.
        QCOMPARE(describe(imported->configuration->timers), QStringList({"a|T||60000|12000|3000|"}));
        QCOMPARE(imported->configuration->autoAdvance, false);
    }

    // The same file must also be readable by the timer import, which has to cope with the
    // configuration's other keys.
    void configurationFileIsATimerList() {
        const ManualClock clock(fixtureExportMs);
        ScriptedChooser chooser;
        chooser.savePath = _folder.filePath("as_timers.json");
        // The result is ignored, yet the file can be read right after this call because the
        // chooser answers at once.
        ExportImportService(clock, chooser)
            .exportConfiguration(true, fixtureTimers(), [](ConfigurationExport) {});
        const chronel::services::TimerExportImportService timers(clock);
        QCOMPARE(describe(timers.importFromJSON(QString::fromUtf8(readBytes(*chooser.savePath)))),
                 describe(fixtureTimers()));
    }

private:
    // Deleted from disk with the test object, so files last for the whole run and are visible to
    // later tests.
    QTemporaryDir _folder;
};

// Provides a QCoreApplication without any GUI. The moc file is included below because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(ExportImportServiceTest)
#include "tst_export_import_service.moc"
