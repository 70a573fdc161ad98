/*
 * Checks the export, import and file handling of timers against fixture bytes and exact messages.
 * Time comes from a ManualClock passed to the service, so export times, file names and generated
 * ids are fixed values that can be compared. Text goes out through exportToCSV or exportToJSON and
 * saveFile, and comes back through readFile and the import calls; the last test runs that whole
 * chain for both formats. The time zone belongs to the whole process, so it is put back to UTC
 * before each test.
 */
#include "exchange_samples.h"

#include "models/clock.h"
#include "models/log_sink.h"
#include "services/storage/timer_export_import_service.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

using chronel::LogCapture;
using chronel::models::ManualClock;
using chronel::services::TimerExportImportService;

namespace {

// An unopenable file gives a marker instead of empty bytes, so it can't pass for a file that was
// read and found empty.
QByteArray readBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// QVERIFY and QCOMPARE return from the function they stand in, so a failure here is recorded but
// the calling test still runs on.
void writeBytes(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Changing TZ alone isn't enough: tzset makes the C library read it again.
void setTimeZone(const char *zone) {
    qputenv("TZ", zone);
    tzset();
}

} // namespace

class TimerExportImportServiceTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before every test function and every data row, so a zone set by
    // exportTimeIsLocal doesn't leak into the next one.
    void init() { setTimeZone("UTC"); }

    void exportsMatchTheFixtures() {
        const ManualClock clock(fixtureExportMs);
        const TimerExportImportService service(clock);
        QCOMPARE(service.exportToCSV(fixtureTimers()).toUtf8(), fixtureBytes("timers.csv"));
        QCOMPARE(service.exportToJSON(fixtureTimers()).toUtf8(), fixtureBytes("timers.json"));
    }

    void exportTimeIsLocal_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("exportedAt");
        QTest::newRow("UTC") << QByteArray("UTC") << "2024-06-10T06:13:20.000";
        // POSIX zone strings count the offset westward, so "CEST-2" is two hours ahead of UTC:
        // 06:13 becomes 08:13, while "EST5" gives 01:13.
        QTest::newRow("two hours east") << QByteArray("CEST-2") << "2024-06-10T08:13:20.000";
        QTest::newRow("five hours west") << QByteArray("EST5") << "2024-06-10T01:13:20.000";
    }
    void exportTimeIsLocal() {
        QFETCH(QByteArray, zone);
        QFETCH(QString, exportedAt);
        setTimeZone(zone.constData());
        const ManualClock clock(fixtureExportMs);
        const QString json = TimerExportImportService(clock).exportToJSON({});
        QVERIFY2(json.contains(QStringLiteral("\"exported_at\": \"%1\"").arg(exportedAt)), qPrintable(json));
    }

    void saveFileCreatesTheDocumentsFolder() {
        const ManualClock clock(fixtureExportMs);
        const TimerExportImportService service(clock);
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // Must come before the recursive deletion below: the test stops here if the documents path
        // doesn't begin with HOME.
        QVERIFY(documents.startsWith(qEnvironmentVariable("HOME")));
        // With the folder gone, the save can only succeed if saveFile creates it.
        QDir(documents).removeRecursively();

        const QString name = service.exportFileName(QStringLiteral("csv"));
        QCOMPARE(name, QStringLiteral("timers_1718000000000.csv"));
        const auto saved = service.saveFile(service.exportToCSV(fixtureTimers()), name);
        QVERIFY(saved.ok());
        QCOMPARE(saved.path, documents + QStringLiteral("/timers_1718000000000.csv"));
        QCOMPARE(readBytes(saved.path), fixtureBytes("timers.csv"));

        // Saving again under the same name must replace the longer CSV entirely, leaving just the
        // two UTF-8 bytes of "é".
        const auto replaced = service.saveFile(QStringLiteral("é"), name);
        QVERIFY(replaced.ok());
        QCOMPARE(readBytes(saved.path), QByteArray("\xC3\xA9"));
    }

    void saveFileFailures_data() {
        QTest::addColumn<QString>("folder"); // "<file>" stands for a path below a plain file
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        QTest::newRow("no documents folder") << QString() << "timers_1.csv"
                                             << "dossier Documents introuvable";
        QTest::newRow("folder below a file") << "<file>/sub"
                                             << "timers_1.csv"
                                             << "impossible de créer le dossier";
        // The name itself is acceptable, but a directory called "taken" already exists there, so
        // the failure comes at writing and not at the name check.
        QTest::newRow("name is a folder") << "<dir>"
                                          << "taken"
                                          << "impossible d'écrire";
        QTest::newRow("name with a slash") << "<dir>"
                                           << "../timers_1.csv"
                                           << "nom de fichier invalide";
        QTest::newRow("name with a backslash") << "<dir>"
                                               << "a\\b.csv"
                                               << "nom de fichier invalide";
        QTest::newRow("parent") << "<dir>"
                                << ".."
                                << "nom de fichier invalide";
        QTest::newRow("empty name") << "<dir>"
                                    << ""
                                    << "nom de fichier invalide";
    }
    void saveFileFailures() {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, error);
        QTemporaryDir temporary;
        QVERIFY(temporary.isValid());
        writeBytes(temporary.filePath("file"), "x");
        QVERIFY(QDir(temporary.path()).mkdir("taken"));
        folder.replace("<file>", temporary.filePath("file")).replace("<dir>", temporary.path());

        const ManualClock clock;
        // The second argument supplies the target folder, which keeps these cases away from the
        // real documents folder.
        const TimerExportImportService service(clock, [folder] { return folder; });
        const auto saved = service.saveFile(QStringLiteral("content"), name);
        QVERIFY(!saved.ok());
        QVERIFY2(saved.error->startsWith(error), qPrintable(*saved.error));
        QVERIFY(saved.path.isEmpty());
        // A failed save must leave the existing neighbour file as it was.
        QCOMPARE(readBytes(temporary.filePath("file")), QByteArray("x"));
    }

    void importFromJsonLogsOnceAndGivesNothing_data() {
        QTest::addColumn<QString>("text");
        // The element looks like a timer, but the import expects an object holding "timers", so a
        // bare array is refused.
        QTest::newRow("array at the top") << R"([{"id":"a","title":"T","duration_ms":1}])";
        QTest::newRow("not JSON") << "Nom,Intervenant";
        QTest::newRow("its one timer bad") << R"({"timers":[{"id":"b"}]})";
    }
    void importFromJsonLogsOnceAndGivesNothing() {
        QFETCH(QString, text);
        const ManualClock clock;
        // Has to exist before the import so that it catches the line logged there.
        LogCapture capture;
        QVERIFY(TimerExportImportService(clock).importFromJSON(text).empty());
        QCOMPARE(capture.lines().size(), std::size_t(1));
        QVERIFY(capture.containsPrefix("Erreur lors du parsing JSON: "));
    }

    void importFromCsvUsesTheClockForIds() {
        ManualClock clock(42);
        const TimerExportImportService service(clock);
        LogCapture capture;
        const auto timers = service.importFromCSV(QStringLiteral(
            "Nom\n\"Été\",\"Zoé\",\"1\",\"\",\"\",\"\"\n\"T\",\"\",\"99999999999999999\",\"\",\"\",\"\""));
        QCOMPARE(describe(timers), QStringList({QStringLiteral("42_1|Été|Zoé|60000|0|0|")}));
        QCOMPARE(capture.lines(),
                 std::vector<std::string>({"Erreur lors du parsing de la ligne 2: durée hors limites"}));
    }

    void parseCsvLine() {
        // A comma inside quotes doesn't split, a doubled quote stands for one, and spaces around
        // an unquoted field are kept.
        QCOMPARE(TimerExportImportService::_parseCSVLine(QStringLiteral("é,\"ü,\"\"ß\"\"\", x ")),
                 QStringList({QStringLiteral("é"), QStringLiteral("ü,\"ß\""), QStringLiteral(" x ")}));
    }

    void readFile_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        // The literal is split because a hex escape takes in every hex digit that follows, and "e"
        // is one.
        QTest::newRow("UTF-8") << QByteArray("Dur\xC3\xA9"
                                             "e\n")
                               << QString::fromUtf8("Durée\n") << QString();
        QTest::newRow("byte-order mark dropped") << QByteArray("\xEF\xBB\xBFNom") << "Nom" << QString();
        QTest::newRow("empty") << QByteArray() << "" << QString();
        // Byte E9 opens a multi-byte UTF-8 sequence that "e" can't continue. It follows "D", "u"
        // and "r", so the position counted from zero is 3.
        QTest::newRow("Latin-1") << QByteArray("Dur\xE9"
                                               "e")
                                 << QString()
                                 << "le fichier n'est pas un texte UTF-8 (octet invalide à la position 3)";
        QTest::newRow("missing file") << QByteArray("<none>") << QString() << "impossible de lire";
    }
    void readFile() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(QString, error);
        QTemporaryDir temporary;
        const QString path = temporary.filePath("picked.csv");
        if (bytes != "<none>") {
            writeBytes(path, bytes);
        }
        const auto file = TimerExportImportService::readFile(path);
        if (error.isEmpty()) {
            QVERIFY(file.ok());
            QCOMPARE(file.text, text);
        } else {
            QVERIFY(!file.ok());
            QVERIFY2(file.error->contains(error), qPrintable(*file.error));
            QVERIFY(file.error->contains(path));
        }
    }

    // Export, save, read the file back and import it, as the panel does.
    void roundTripThroughFiles() {
        ManualClock clock(fixtureExportMs);
        const TimerExportImportService service(clock);
        const auto timers = fixtureTimers();

        const auto csv = service.saveFile(service.exportToCSV(timers), service.exportFileName("csv"));
        QVERIFY(csv.ok());
        // One millisecond separates export from import, so the expected ids ending in 001 show
        // that the CSV import takes its time from the clock, not from the file name.
        clock.advance(1);
        const auto fromCsv = service.importFromCSV(TimerExportImportService::readFile(csv.path).text);
        QCOMPARE(
            describe(fromCsv),
            QStringList({"1718000000001_1|Ouverture||1200000|240000|60000|",
                         QString::fromUtf8("1718000000001_2|Le \"grand\" débat, 2e "
                                           "partie|Zoé Martin|90000|18000|4500|Micro HF\nPrévoir eau")}));

        const auto json = service.saveFile(service.exportToJSON(timers), service.exportFileName("json"));
        QVERIFY(json.ok());
        QCOMPARE(json.path.section('/', -1), QStringLiteral("timers_1718000000001.json"));
        // Unlike CSV, which gives new ids, JSON must bring back the same description as the
        // original timers, ids included.
        QCOMPARE(describe(service.importFromJSON(TimerExportImportService::readFile(json.path).text)),
                 describe(timers));
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TimerExportImportServiceTest)
#include "tst_timer_export_import_service.moc"
