/*
 * Runs the timer export and import panel against real files and a scripted file dialog, then
 * checks the messages it sends, the files on disk and the timer list that results. init() wipes
 * the documents folder and builds a new fixture, chooser and panel for every data row, so counts
 * and file names can be compared exactly. Exports are checked as soon as exportTimers() returns.
 * Imports go through importFile(), which opens the dialog, has the chooser answer it and lets the
 * event loop run until the panel is idle. Input files are written to one temporary folder that
 * lives as long as the test object.
 */
#include "models/exchange/import_limits.h"
#include "providers/room_state_provider.h"
#include "scripted_file_chooser.h"
#include "ui/configuration/exchange/timer_export_import_view_model.h"
#include "ui/controller/controller_page_view_model.h"
#include "ui/controller/running_order_model.h"
#include "view_model_fixture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <set>

using chronel::tests::ScriptedFileChooser;
using chronel::tests::ViewModelFixture;
using chronel::ui::ControllerPageViewModel;
using chronel::ui::RunningOrderModel;
using chronel::ui::TimerExportImportViewModel;

namespace {

// init() deletes whatever stands at this path, so it must resolve to a place set aside for tests.
// exports_data() calls it before init() runs for its rows, so the result must not depend on the
// fixture.
QString documents() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// A file that cannot be opened gives a marker text, so a failed comparison does not look like an
// empty export.
QByteArray readBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// "kind|text" of each message shown.
QStringList shown(const QSignalSpy &spy) {
    QStringList texts;
    for (const QList<QVariant> &message : spy) {
        // The signal carries the text first and the kind second; they are swapped here so that an
        // expected value starts with "success|" or "error|".
        texts << message.at(1).toString() + QLatin1Char('|') + message.at(0).toString();
    }
    return texts;
}

// The six columns every data line must match. The closing line break lets the cases append data
// lines directly, and the "ligne 1" of a refusal is the first line after this header.
const QByteArray csvHeader =
    "Nom,Intervenant,Durée (minutes),Avertissement Jaune (minutes),Avertissement Rouge "
    "(minutes),Notes\n";

} // namespace

// Qt Test fills the rows of a slot from the slot of the same name ending in _data, and calls
// init() and cleanup() around each row, not once per function.
class TimerExportImportViewModelTest : public QObject {
    Q_OBJECT

private:
    // Declared before _panel, so that it also outlives the panel when the test object itself is
    // destroyed.
    std::unique_ptr<ViewModelFixture> _fixture;
    // Borrowed: init() hands the ownership to the container, so use it only between init() and
    // cleanup().
    ScriptedFileChooser *_chooser = nullptr;
    std::unique_ptr<TimerExportImportViewModel> _panel;
    QTemporaryDir _folder;

    // Returns the path once the bytes are on disk: the QFile is closed on return, before an
    // importer opens the same path. A short write counts as a failure. qFatal is used because the
    // QVERIFY macros expand to a bare return, which does not compile in a function that returns a
    // value.
    QString writeFile(const QString &name, const QByteArray &bytes) {
        const QString path = _folder.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            qFatal("cannot write the test file");
        }
        return path;
    }

    // The starting list of most cases: ids "a" and "b", which the cases below expect to find
    // titled "Timer a" and "Timer b".
    void addTwoTimers() {
        (void)_fixture->engine().addTimer(chronel::tests::timer("a", 60'000));
        (void)_fixture->engine().addTimer(chronel::tests::timer("b", 120'000));
    }

    // Picks the file in the import dialog of the format and waits for the panel to be done.
    void importFile(const QString &format, const std::optional<QString> &path) {
        // The panel must report that it is importing while the dialog is still open, before any
        // file is known. An empty path stands for a cancelled dialog. A failed check here leaves
        // only this helper, and the calling case goes on.
        _panel->importTimers(format);
        QVERIFY(_panel->importing());
        QCOMPARE(_chooser->lastDialog(), "open|Importer des timers " + format + "|" + format.toLower());
        _chooser->answerNext(path);
        // Runs the event loop for up to five seconds, the default of QTRY_VERIFY; the largest
        // import has to fit in that time too.
        QTRY_VERIFY(!_panel->importing());
    }

private slots:
    void init() {
        QVERIFY(_folder.isValid());
        QDir(documents()).removeRecursively();
        // removeRecursively() clears a folder but not a plain file, which is what the "no
        // documents folder" row leaves at this path.
        QFile::remove(documents());
        _fixture = std::make_unique<ViewModelFixture>();
        auto chooser = std::make_unique<ScriptedFileChooser>();
        _chooser = chooser.get();
        _fixture->container().installFileChooser(std::move(chooser));
        // Built last: it is given no arguments, so the fixture and the chooser have to be in place
        // before it.
        _panel = std::make_unique<TimerExportImportViewModel>();
    }

    void cleanup() {
        // The reverse of init(): the panel goes first, while the engine and the container it works
        // with still exist.
        _panel.reset();
        _fixture.reset();
    }

    void exports_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("withTimers");
        QTest::addColumn<bool>("documentsBlocked");
        // The complete message, compared for equality; the number in the file name therefore has
        // to be the same on every run.
        QTest::addColumn<QString>("message");
        const QString folder = documents();
        QTest::newRow("csv") << "CSV" << true << false
                             << "success|Export CSV réussi!\nFichier sauvegardé: " + folder +
                                    "/timers_1700000000000.csv";
        QTest::newRow("json") << "JSON" << true << false
                              << "success|Export JSON réussi!\nFichier sauvegardé: " + folder +
                                     "/timers_1700000000000.json";
        QTest::newRow("empty list") << "CSV" << false << false << "error|Aucun timer à exporter";
        // A file stands where the documents folder should be.
        QTest::newRow("no documents folder")
            << "JSON" << true << true
            << "error|Erreur lors de l'export JSON: impossible de créer le dossier " + folder;
    }
    void exports() {
        QFETCH(QString, format);
        QFETCH(bool, withTimers);
        QFETCH(bool, documentsBlocked);
        QFETCH(QString, message);
        if (withTimers) {
            addTwoTimers();
        }
        if (documentsBlocked) {
            // Opening for writing creates an empty file under the folder's name. It stays after
            // the QFile is closed, so the export finds the name taken and cannot create the
            // folder.
            QFile blocker(documents());
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        QSignalSpy messages(_panel.get(), &TimerExportImportViewModel::message);
        QSignalSpy exporting(_panel.get(), &TimerExportImportViewModel::exportingChanged);
        _panel->exportTimers(format);
        QCOMPARE(shown(messages), QStringList{message});
        // One change to true and one back to false. Refused and failed exports go through both as
        // well, so the panel cannot stay busy after an error.
        QCOMPARE(exporting.size(), 2);
        QVERIFY(!_panel->exporting());
        const QString file = documents() + "/timers_1700000000000." + format.toLower();
        // A file must exist after a success and must not after an error, whatever the message
        // claims.
        QCOMPARE(QFileInfo(file).isFile(), message.startsWith("success"));
        if (message.startsWith("success")) {
            // Looks for the second timer, which would be missing if only the first had been
            // written.
            QVERIFY(readBytes(file).contains("Timer b"));
        }
    }

    void imports_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("content");
        // Only the start of the expected message, since some errors end in a text or a size that
        // the rows leave open. titlesAfter is the whole list in order: imported timers go behind
        // the two already there.
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("titlesAfter");
        const QStringList before{"Timer a", "Timer b"};
        QTest::newRow("csv")
            << "CSV"
            << csvHeader + "\"Un\",\"\",\"5\",\"1\",\"0\",\"\"\n\"Deux\",\"\",\"5\",\"1\",\"0\",\"\"\n"
                           "\"Trois\",\"\",\"5\",\"1\",\"0\",\"\"\n"
            << "success|Import CSV réussi!\n3 timer(s) importé(s)"
            << before + QStringList{"Un", "Deux", "Trois"};
        // A byte order mark, semicolons, a decimal comma and Windows line ends in one file. The
        // optional fields may be empty: "Un;;2,5;;;" still has its six fields, and the comma in
        // 2,5 does not split one.
        QTest::newRow("csv from a spreadsheet set to French")
            << "CSV"
            << "\xEF\xBB\xBF" + QByteArray(csvHeader).replace(',', ';') + "Un;;2,5;;;\r\nDeux;;5;1;0;\r\n"
            << "success|Import CSV réussi!\n2 timer(s) importé(s)" << before + QStringList{"Un", "Deux"};
        // The header uses commas, so "Deux;;5;1;0;" counts as one field instead of six. With no
        // line left to import the result is an error, and the reasons follow it.
        QTest::newRow("csv lines refused, with their reasons")
            << "CSV" << csvHeader + "\"Un\",\"\",\"cinq\",\"\",\"\",\"\"\nDeux;;5;1;0;\n"
            << "error|Aucun timer trouvé dans le fichier CSV\n2 ligne(s) refusée(s) :\n"
               "ligne 1: durée invalide: \"cinq\"\nligne 2: 1 champ(s) au lieu de 6"
            << before;
        // "Deux,,5,1" has four fields and is refused alone; the lines before and after it are
        // imported, and the message stays a success that lists the refusal.
        QTest::newRow("csv with a refused line among good ones")
            << "CSV" << csvHeader + "Un,,5,1,0,\nDeux,,5,1\nTrois,,5,1,0,\n"
            << "success|Import CSV réussi!\n2 timer(s) importé(s)\n1 ligne(s) refusée(s) :\n"
               "ligne 2: 4 champ(s) au lieu de 6"
            << before + QStringList{"Un", "Trois"};
        // 16 MiB of spaces after the header. The file is refused for its size, not for having no
        // timer, and the expected text stops at the bracket where the details begin.
        QTest::newRow("csv too large")
            << "CSV" << csvHeader + QByteArray(16 * 1024 * 1024, ' ')
            << "error|Erreur lors de l'import CSV: fichier trop volumineux (" << before;
        QTest::newRow("csv header only")
            << "CSV" << csvHeader << "error|Aucun timer trouvé dans le fichier CSV" << before;
        QTest::newRow("json") << "JSON"
                              << QByteArray(
                                     R"({"timers": [{"id": "n1", "title": "Neuf", "duration_ms": 1000}]})")
                              << "success|Import JSON réussi!\n1 timer(s) importé(s)"
                              << before + QStringList{"Neuf"};
        // The second entry has no id. Refused entries are numbered from 1, hence "timer 2", and
        // the valid one before it is kept.
        QTest::newRow("json with an unreadable timer")
            << "JSON"
            << QByteArray(
                   R"({"timers": [{"id": "n1", "title": "Neuf", "duration_ms": 1000}, {"title": "?"}]})")
            << "success|Import JSON réussi!\n1 timer(s) importé(s)\n1 timer(s) refusé(s) :\ntimer 2: clé "
               "\"id\" manquante"
            << before + QStringList{"Neuf"};
        QTest::newRow("json that is no timer list")
            << "JSON" << QByteArray("[1, 2]")
            << "error|Aucun timer trouvé dans le fichier JSON\nfichier de timers: objet JSON attendu" << before;
        // The byte E9 followed by a quote is not valid UTF-8. The whole file is refused, not just
        // the line that holds it.
        QTest::newRow("not utf-8") << "CSV" << csvHeader + "\"Caf\xE9\",\"\",\"5\",\"1\",\"0\",\"\"\n"
                                   << "error|Erreur lors de l'import CSV: impossible de lire " << before;
    }
    void imports() {
        QFETCH(QString, format);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QFETCH(QStringList, titlesAfter);
        addTwoTimers();
        QSignalSpy messages(_panel.get(), &TimerExportImportViewModel::message);
        importFile(format, writeFile("timers." + format.toLower(), content));
        // One message per import, even when lines were refused: the reasons belong to the same
        // text.
        QCOMPARE(messages.size(), 1);
        QVERIFY2(shown(messages).first().startsWith(message), qPrintable(shown(messages).first()));
        QStringList titles;
        for (const auto &timer : *_fixture->state().timers) {
            titles << QString::fromStdString(timer.title);
        }
        QCOMPARE(titles, titlesAfter);
    }

    // The export for spreadsheets set to French reads back as it was written.
    void semicolonExport() {
        (void)_fixture->engine().addTimer(chronel::tests::timer("a", 90'000));
        QSignalSpy messages(_panel.get(), &TimerExportImportViewModel::message);
        _panel->exportTimers("CSV", true);
        const QString file = documents() + "/timers_1700000000000.csv";
        QCOMPARE(shown(messages), QStringList{"success|Export CSV réussi!\nFichier sauvegardé: " + file});
        const QByteArray bytes = readBytes(file);
        // The mark and the column name can share one literal because N is not a hexadecimal digit;
        // a name starting with A to F would be read as part of the last escape.
        QVERIFY2(bytes.startsWith("\xEF\xBB\xBFNom;Intervenant;"), bytes.constData());
        QVERIFY2(bytes.contains(";\"1,5\";"), bytes.constData());
        importFile("CSV", file);
        QCOMPARE(_fixture->state().timers->size(), std::size_t(2));
        // The list now holds the original and the copy read back; the last one is the copy, so its
        // duration comes from the file.
        QCOMPARE(_fixture->state().timers->back().durationMs, 90'000);
    }

    void cancelledDialogShowsNothing() {
        QSignalSpy messages(_panel.get(), &TimerExportImportViewModel::message);
        // The dialog closes without a path: the panel must become idle again without a message and
        // without touching the list.
        importFile("JSON", std::nullopt);
        QVERIFY(messages.isEmpty());
        QVERIFY(_fixture->state().timers->empty());
    }

    void sameExportImportedTwiceGetsFreshIds() {
        addTwoTimers();
        _panel->exportTimers("JSON");
        const QString exported = documents() + "/timers_1700000000000.json";
        // Attached after the export, so that its success message is not among those compared
        // below.
        QSignalSpy messages(_panel.get(), &TimerExportImportViewModel::message);
        importFile("JSON", exported);
        importFile("JSON", exported);
        QCOMPARE(shown(messages),
                 QStringList(
                     {"success|Import JSON réussi!\n2 timer(s) importé(s) (2 déjà présent(s) dans la liste: "
                      "nouvel identifiant attribué)",
                      "success|Import JSON réussi!\n2 timer(s) importé(s) (2 déjà présent(s) dans la liste: "
                      "nouvel identifiant attribué)"}));
        std::set<std::string> ids;
        for (const auto &timer : *_fixture->state().timers) {
            ids.insert(timer.id);
        }
        // Two timers at the start and two more per import. An id used twice would be stored once
        // in the set and make it smaller.
        QCOMPARE(ids.size(), std::size_t(6));
    }

    // A whole import is one step to undo, and undoing it leaves what was added after it.
    void anImportIsOneStepToUndo() {
        addTwoTimers();
        importFile("JSON",
                   writeFile("two.json", R"({"timers": [{"id": "n1", "title": "Un", "duration_ms": 1000},
                                                                {"id": "n2", "title": "Deux", "duration_ms": 1000}]})"));
        auto &engine = _fixture->engine();
        QCOMPARE(engine.undoLabel(), QStringLiteral("Import JSON : 2 timer(s) ajouté(s)"));
        QVERIFY(engine.addTimer(chronel::tests::timer("c", 1'000)).ok());
        QVERIFY(engine.updateTimer(chronel::tests::timer("n1", 9'000)).ok());
        // The first undo takes back the change to n1, the second the added timer c, the third the
        // whole import. Were the import one step per timer, n1 would still be in the list after
        // the third.
        QVERIFY(engine.undo().ok());
        QVERIFY(engine.undo().ok());
        QVERIFY(engine.undo().ok());
        QStringList ids;
        for (const auto &timer : *_fixture->state().timers) {
            ids << QString::fromStdString(timer.id);
        }
        QCOMPARE(ids, QStringList({"a", "b"}));
    }

    // The largest file allowed, with a plan and a running timer as during a show: one state, one
    // step to undo, and one insertion in the window's running order, not one a line.
    void largestImportIsOneChange_data() {
        QTest::addColumn<QString>("format");
        QTest::newRow("csv") << "CSV";
        QTest::newRow("json") << "JSON";
    }
    void largestImportIsOneChange() {
        QFETCH(QString, format);
        const bool csv = format == "CSV";
        QByteArray bytes = csv ? csvHeader : QByteArray("{\"timers\": [");
        // Fills the file exactly to the limit, so an importer that refuses at the limit instead of
        // past it fails here.
        for (std::size_t i = 0; i < chronel::models::maxImportedTimers; ++i) {
            const QByteArray n = QByteArray::number(static_cast<qulonglong>(i));
            if (csv) {
                bytes += "\"Intervention " + n + "\",\"\",\"5\",\"1\",\"0\",\"\"\n";
            } else {
                // The comma goes in front of every entry but the first, since JSON allows none
                // after the last.
                bytes += (i > 0 ? ",{\"id\": \"t" : "{\"id\": \"t") + n + "\", \"title\": \"Intervention " +
                         n + "\", \"duration_ms\": 300000}";
            }
        }
        bytes += csv ? "" : "]}";
        addTwoTimers();
        auto &engine = _fixture->engine();
        // The plan, the selection, the start and the page all come before the spies, so that their
        // own changes are not counted as the import's.
        engine.setPlannedStart(9 * 60);
        engine.selectTimer("a");
        engine.start();
        ControllerPageViewModel page;
        const RunningOrderModel &list = *page.runningOrder();
        QSignalSpy states(&engine, &chronel::providers::RoomStateNotifier::stateChanged);
        QSignalSpy steps(&engine, &chronel::providers::RoomStateNotifier::undoRemembered);
        QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);

        importFile(format, writeFile("many." + format.toLower(), bytes));

        const int added = static_cast<int>(chronel::models::maxImportedTimers);
        QCOMPARE(list.rowCount(), 2 + added);
        QCOMPARE(states.count(), 1);
        QCOMPARE(steps.count(), 1);
        QCOMPARE(inserted.count(), 1);
        // rowsInserted carries the parent, the first row and the last row. Rows 0 and 1 are taken,
        // so an import of 100 timers would fill rows 2 to 101.
        QCOMPARE(inserted.first().at(1).toInt(), 2);
        QCOMPARE(inserted.first().at(2).toInt(), 1 + added);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(changed.count(), 1); // the planned starts, all rows at once
        QVERIFY(engine.undo().ok());
        QCOMPARE(list.rowCount(), 2);
        // One more state than before: the undo removes all imported timers in a single change, as
        // the import added them.
        QCOMPARE(states.count(), 2);
    }

    // Timers added before the failed save stay; the operator learns the list was not stored.
    void failedSaveIsAnError() {
        (void)_fixture->engine(); // loaded before the block, as in a running program
        const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        // timers.json becomes a folder with something in it, so the list can neither be written to
        // that name nor replace it by a rename.
        QVERIFY(QDir().mkpath(appData + "/timers.json/blocked"));
        QSignalSpy messages(_panel.get(), &TimerExportImportViewModel::message);
        importFile("JSON", writeFile("one.json",
                                     R"({"timers": [{"id": "n1", "title": "Neuf", "duration_ms": 1000}]})"));
        // One message only: the error comes instead of a success, not after it.
        QCOMPARE(messages.size(), 1);
        QVERIFY2(shown(messages).first().startsWith("error|Erreur lors de l'import JSON: "),
                 qPrintable(shown(messages).first()));
        QCOMPARE(_fixture->state().timers->size(), std::size_t(1));
        // Removes the blocking folder, so that later cases can store their timers again.
        QDir(appData).removeRecursively();
    }

    void panelGoneBeforeTheDialogAnswers() {
        QSignalSpy messages(_panel.get(), &TimerExportImportViewModel::message);
        _panel->importTimers("CSV");
        // The panel is destroyed while its dialog is still open, and the answer comes afterwards.
        // The file is valid, so an import that went on regardless would show as a timer in the
        // list.
        _panel.reset();
        _chooser->answerNext(writeFile("t.csv", csvHeader + "\"Un\",\"\",\"5\",\"1\",\"0\",\"\"\n"));
        // Gives work queued by the answer time to run before the checks that nothing happened.
        QTest::qWait(20);
        QCOMPARE(messages.size(), 0);
        QVERIFY(_fixture->state().timers->empty());
    }
};

// No window system is needed, as the dialog is scripted. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TimerExportImportViewModelTest)
#include "tst_timer_export_import_view_model.moc"
