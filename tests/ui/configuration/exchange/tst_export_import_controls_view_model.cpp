/*
 * Checks the panel that exports the whole show to a file and imports one in its place. A scripted
 * file chooser stands in for the desktop's dialogs: the panel asks for a file, the test checks the
 * request, then gives the answer, and the result arrives through the event loop. An import has two
 * steps, since reading a file leads to a confirmation request and the show is replaced when
 * applyImport is called. The tests follow both steps, the failures that stop before the
 * confirmation, and a save that fails after it.
 */
#include "providers/room_state_provider.h"
#include "scripted_file_chooser.h"
#include "ui/configuration/exchange/export_import_controls_view_model.h"
#include "view_model_fixture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using chronel::tests::ScriptedFileChooser;
using chronel::tests::ViewModelFixture;
using chronel::ui::ExportImportControlsViewModel;

namespace {

// What a test puts in the open dialog's answer.
enum class Pick { cancel, file, missingFile };

// Gives an empty text when nothing was recorded, so it can be used in a failure message without
// reading past the end of the list.
QString firstArgument(const QSignalSpy &spy) {
    return spy.isEmpty() ? QString() : spy.first().at(0).toString();
}

} // namespace

// Lets a QVariant hold a Pick, which the data column needs. It stands outside the unnamed
// namespace because the macro specialises a Qt template and must be at global scope.
Q_DECLARE_METATYPE(Pick)

class ExportImportControlsViewModelTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ViewModelFixture> _fixture;
    // Borrowed: the container owns the chooser, and init sets this pointer anew for each test.
    ScriptedFileChooser *_chooser = nullptr;
    std::unique_ptr<ExportImportControlsViewModel> _panel;
    // One folder for the whole run, removed with the test object. Rows that write the same name,
    // such as config.json, replace the earlier file.
    QTemporaryDir _folder;

    QString writeFile(const QString &name, const QByteArray &bytes) {
        const QString path = _folder.filePath(name);
        QFile file(path);
        // A QVERIFY returns without a value and cannot be used in a function that returns a path,
        // so a failed or short write stops the run here.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            qFatal("cannot write the test file");
        }
        // The file is closed, and its buffer written out, when "file" goes out of scope, before
        // the caller can hand the path to the panel.
        return path;
    }

    // The message the panel showed once the dialog answered, as "kind|text".
    QString messageAfter(QSignalSpy &spy) {
        // Runs the event loop until the next message. A message sent before this call would not
        // end the wait, so call it straight after answerNext.
        if (!spy.wait(1000)) {
            return QStringLiteral("<no message>");
        }
        // The signal has the text first and the kind second; they are swapped here to match the
        // expected strings.
        return spy.first().at(1).toString() + QLatin1Char('|') + spy.first().at(0).toString();
    }

    void addShow() {
        (void)_fixture->engine().addTimer(chronel::tests::timer("a", 60'000));
        (void)_fixture->engine().addTimer(chronel::tests::timer("b", 120'000));
        // The second timer is made current, so an import that selects its first timer shows as a
        // change.
        _fixture->engine().selectTimer("b");
    }

private slots:
    void init() {
        QVERIFY(_folder.isValid());
        _fixture = std::make_unique<ViewModelFixture>();
        auto chooser = std::make_unique<ScriptedFileChooser>();
        // Taken before the move, which leaves the local pointer empty.
        _chooser = chooser.get();
        _fixture->container().installFileChooser(std::move(chooser));
        // Built last, once the container holds the scripted chooser.
        _panel = std::make_unique<ExportImportControlsViewModel>();
    }

    void cleanup() {
        // The panel goes before the fixture it works with.
        _panel.reset();
        _fixture.reset();
    }

    void exportOutcomes_data() {
        QTest::addColumn<std::optional<QString>>("path");
        QTest::addColumn<QString>("shown");
        QTest::newRow("written") << std::optional<QString>(_folder.filePath("show.json"))
                                 << "success|✅ Configuration exportée avec succès";
        // An optional without a value is how the chooser reports a cancel.
        QTest::newRow("cancelled") << std::optional<QString>() << "warning|Export annulé";
        // A failed write is an error, never shown as the operator's cancel.
        QTest::newRow("failed write") << std::optional<QString>(_folder.filePath("missing/show.json"))
                                      << "error|❌ Erreur lors de l'export: impossible d'écrire " +
                                             _folder.filePath("missing/show.json");
    }
    void exportOutcomes() {
        QFETCH(std::optional<QString>, path);
        QFETCH(QString, shown);
        addShow();
        QSignalSpy messages(_panel.get(), &ExportImportControlsViewModel::message);
        _panel->exportConfiguration();
        // The dialog is already requested when exportConfiguration returns; the answer is given
        // afterwards, as an operator would.
        QCOMPARE(_chooser->lastDialog(),
                 QString("save|Exporter la configuration|chronel_config_1700000000000.json|json"));
        _chooser->answerNext(path);
        // Compared by its beginning, which leaves room for a reason after the path when a write
        // fails.
        QVERIFY2(messageAfter(messages).startsWith(shown), qPrintable(firstArgument(messages)));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().at(2).toInt(), ExportImportControlsViewModel::messageMs);
        if (shown.startsWith("success")) {
            // The path is read in the success case alone, as the cancelled row has none.
            QVERIFY(QFile::exists(*path));
        }
    }

    void importFailures_data() {
        QTest::addColumn<Pick>("pick");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("shown");
        QTest::newRow("cancelled") << Pick::cancel << QByteArray() << "warning|Import annulé";
        // The expected text ends at the colon, so the parser's own wording is not tied to the
        // test.
        QTest::newRow("not json") << Pick::file << QByteArray("pas du json")
                                  << "error|❌ Erreur lors de l'import: ";
        // The file is valid JSON but lacks the "timers" key. An empty list is another matter:
        // importOfNoTimersEmptiesTheShow accepts it.
        QTest::newRow("no timers")
            << Pick::file << QByteArray(R"({"version": 1, "auto_advance": true})")
            << "error|❌ Erreur lors de l'import: Exception: Configuration invalide: clé "
               "\"timers\" manquante";
        QTest::newRow("timer without id")
            << Pick::file << QByteArray(R"({"timers": [{"title": "A", "duration_ms": 1000}]})")
            << "error|❌ Erreur lors de l'import: ";
        QTest::newRow("file gone") << Pick::missingFile << QByteArray()
                                   << "error|❌ Erreur lors de l'import: impossible de lire ";
    }
    void importFailures() {
        QFETCH(Pick, pick);
        QFETCH(QByteArray, content);
        QFETCH(QString, shown);
        addShow();
        // A copy taken before the import, to compare the whole state with at the end.
        const auto before = _fixture->engine().state();
        QSignalSpy messages(_panel.get(), &ExportImportControlsViewModel::message);
        QSignalSpy confirmations(_panel.get(), &ExportImportControlsViewModel::confirmationRequested);
        _panel->importConfiguration();
        QCOMPARE(_chooser->lastDialog(), QString("open|Importer la configuration|json"));
        switch (pick) {
        case Pick::cancel:
            _chooser->answerNext(std::nullopt);
            break;
        case Pick::file:
            _chooser->answerNext(writeFile("config.json", content));
            break;
        case Pick::missingFile:
            // This name is never written to the folder, so the dialog succeeds and the reading
            // fails.
            _chooser->answerNext(_folder.filePath("gone.json"));
            break;
        }
        QVERIFY2(messageAfter(messages).startsWith(shown), qPrintable(firstArgument(messages)));
        QCOMPARE(confirmations.size(), 0);
        // After a failure no import may be left waiting: applying must change nothing.
        _panel->applyImport();
        QCOMPARE(_fixture->engine().state(), before);
    }

    void importAsksThenReplacesTheShow() {
        addShow();
        QSignalSpy messages(_panel.get(), &ExportImportControlsViewModel::message);
        QSignalSpy confirmations(_panel.get(), &ExportImportControlsViewModel::confirmationRequested);
        _panel->importConfiguration();
        _chooser->answerNext(writeFile("two.json", R"({"auto_advance": true, "timers": [
            {"id": "x", "title": "Ouverture", "duration_ms": 300000},
            {"id": "y", "title": "Clôture", "duration_ms": 60000}]})"));
        // The file is read after the answer, so the request for confirmation has to be waited for.
        QVERIFY(confirmations.wait(1000));
        QCOMPARE(firstArgument(confirmations),
                 QString("Cette action va remplacer tous les timers actuels par ceux du fichier importé.\n\n"
                         "2 timer(s) seront importés.\n\nVoulez-vous continuer ?"));
        QVERIFY(messages.isEmpty());
        QCOMPARE(_fixture->state().timers->size(), std::size_t(2));
        // Old and new show both have two timers, so the size proves nothing; the first id, still
        // "a", shows that nothing was replaced yet.
        QCOMPARE(_fixture->state().timers->front().id, std::string("a"));

        _panel->applyImport();
        const auto &state = _fixture->state();
        QCOMPARE(state.timers->size(), std::size_t(2));
        QCOMPARE(state.timers->front().title, std::string("Ouverture"));
        // The first imported timer becomes current, stopped and with its full 300000 ms left,
        // although "b" was selected before.
        QCOMPARE(state.currentId, std::optional<std::string>("x"));
        QVERIFY(!state.transport.running);
        QCOMPARE(state.transport.remainingMs, std::int64_t(300'000));
        QVERIFY(state.autoAdvance);
        // The message is sent during applyImport, so no wait is needed here.
        QCOMPARE(firstArgument(messages), QString("✅ Configuration importée: 2 timer(s)"));
        QCOMPARE(messages.first().at(1).toString(), QString("success"));

        // The confirmation applies its import once.
        _panel->applyImport();
        QCOMPARE(messages.size(), 1);
    }

    void importOfNoTimersEmptiesTheShow() {
        addShow();
        QSignalSpy confirmations(_panel.get(), &ExportImportControlsViewModel::confirmationRequested);
        _panel->importConfiguration();
        _chooser->answerNext(writeFile("empty.json", R"({"timers": []})"));
        QVERIFY(confirmations.wait(1000));
        // The line break in front of the 0 matters: without it "10 timer(s)" would match as well.
        QVERIFY(firstArgument(confirmations).contains("\n0 timer(s) seront importés."));
        _panel->applyImport();
        QVERIFY(_fixture->state().timers->empty());
        // With no timer left there can be no current one.
        QVERIFY(!_fixture->state().currentId);
        QVERIFY(!_fixture->state().autoAdvance);
    }

    // The show is replaced, but a running order that was not saved would be lost at the next start.
    void importWhoseSaveFailsSaysSo() {
        addShow();
        const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        // What counts is that the folder is gone, so that nothing already saved stands in the way
        // of the next step.
        QVERIFY(QDir(appData).removeRecursively() || !QDir(appData).exists());
        // Makes a folder, with another inside it, where the save needs a file. It can neither be
        // opened for writing nor be replaced by a renamed file.
        QVERIFY(QDir().mkpath(appData + "/timers.json/blocked"));
        QSignalSpy messages(_panel.get(), &ExportImportControlsViewModel::message);
        QSignalSpy confirmations(_panel.get(), &ExportImportControlsViewModel::confirmationRequested);
        _panel->importConfiguration();
        _chooser->answerNext(
            writeFile("one.json", R"({"timers": [{"id": "x", "title": "T", "duration_ms": 1000}]})"));
        QVERIFY(confirmations.wait(1000));
        _panel->applyImport();
        // The error is the single message: no success may be announced beside it.
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().at(1).toString(), QString("error"));
        QVERIFY2(firstArgument(messages).startsWith("❌ Erreur lors de la sauvegarde: "),
                 qPrintable(firstArgument(messages)));
        // Left in place, the blocking folder would make the saves of later tests fail.
        QDir(appData).removeRecursively();
    }

    // The operator may leave the page while a dialog is open: the answer then shows nothing.
    void panelGoneBeforeTheDialogAnswers() {
        QSignalSpy messages(_panel.get(), &ExportImportControlsViewModel::message);
        _panel->exportConfiguration();
        // The dialog is still open here. An answer that reached the destroyed panel would use
        // freed memory.
        _panel.reset();
        _chooser->answerNext(std::nullopt);
        // Lets the event loop deliver the late answer before the count is checked.
        QTest::qWait(20);
        QCOMPARE(messages.size(), 0);
    }
};

QTEST_GUILESS_MAIN(ExportImportControlsViewModelTest)
#include "tst_export_import_controls_view_model.moc"
