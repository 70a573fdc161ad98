/*
 * Checks WindowFileChooser against real dialogs drawn in a real QML window. Before each test
 * function init builds an engine and a window from a QML literal, and cleanup drops the engine,
 * which takes the window with it. A dialog test makes a chooser over both, asks for a path, finds
 * the dialog object under the window's content item, reads its properties by name and then invokes
 * accept or reject on it in place of a click. The callbacks write into locals of the test, so a
 * test compares those locals once the dialog is answered.
 */
#include "ui/shell/qt_translations.h"
#include "ui/shell/window_file_chooser.h"

#include <QCoreApplication>

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

using chronel::ui::WindowFileChooser;

// The real dialogs over a real window, answered the way the operator's clicks answer them.
class WindowFileChooserTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function, and skips the function when a check here fails.
    void init() {
        _engine = std::make_unique<QQmlApplicationEngine>();
        _engine->loadData("import QtQuick\nWindow { width: 900; height: 700; visible: true }\n");
        // Checked before first() is called, since a literal that failed to load leaves the list
        // empty.
        QCOMPARE(_engine->rootObjects().size(), 1);
        _window = qobject_cast<QQuickWindow *>(_engine->rootObjects().first());
        QVERIFY(_window);
        // mkpath also succeeds on a folder that is already there, so it can run before each test.
        QDir().mkpath(documents());
    }

    // The engine owns the root window. A test that has already reset the engine, as
    // windowGoneAnswersCancelled does, leaves a null pointer here, and resetting that does
    // nothing.
    void cleanup() { _engine.reset(); }

    void nameFilters_data() {
        QTest::addColumn<QStringList>("extensions");
        QTest::addColumn<QStringList>("filters");
        QTest::newRow("one") << QStringList{"json"} << QStringList{"Fichiers JSON (*.json)"};
        // Several extensions share one filter: names in capitals joined by commas, patterns joined
        // by spaces.
        QTest::newRow("several") << QStringList{"png", "jpg"}
                                 << QStringList{"Fichiers PNG, JPG (*.png *.jpg)"};
        // No extension means no filter at all, rather than a filter with an empty pattern.
        QTest::newRow("any") << QStringList{} << QStringList{};
    }
    void nameFilters() {
        QFETCH(QStringList, extensions);
        QFETCH(QStringList, filters);
        QCOMPARE(WindowFileChooser::nameFilters(extensions), filters);
    }

    void saveDialogSuggestsANameInTheDocumentsFolder() {
        WindowFileChooser chooser(*_engine, *_window);
        // Two levels: the outer optional tells whether the callback ran, the inner one whether it
        // brought a path. With a single level, a cancelled dialog and a silent one would look the
        // same.
        std::optional<std::optional<QString>> answer;
        chooser.chooseSavePath("Exporter la configuration", "chronel_config_1.json", {"json"},
                               [&](std::optional<QString> path) { answer = path; });
        QObject *dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->property("title").toString(), QString("Exporter la configuration"));
        // A save dialog reads 2 here, where the open dialog of openDialogCancelled reads 0.
        QCOMPARE(dialog->property("fileMode").toInt(), 2);
        QCOMPARE(dialog->property("nameFilters").toStringList(), QStringList{"Fichiers JSON (*.json)"});
        QCOMPARE(dialog->property("selectedFile").toUrl().fileName(), QString("chronel_config_1.json"));

        // The operator keeps the suggested name, in the documents folder.
        const QString chosen = QDir(documents()).filePath("chronel_config_1.json");
        QMetaObject::invokeMethod(dialog, "accept");
        // Checked with no return to the event loop, so the chooser has to answer while accept
        // runs.
        QVERIFY(answer);
        QCOMPARE(answer->value_or("<none>"), chosen);
        // The dialog object may go later than the answer does, hence a check that polls.
        QTRY_VERIFY(openDialog() == nullptr);
    }

    void openDialogCancelled() {
        WindowFileChooser chooser(*_engine, *_window);
        int answers = 0;
        // Starts with a value, so that finding it empty afterwards proves the callback wrote it.
        std::optional<QStringList> paths{QStringList{"not answered"}};
        chooser.chooseOpenFile("Importer la configuration", {"json"}, [&](std::optional<QStringList> chosen) {
            ++answers;
            paths = chosen;
        });
        QObject *dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->property("fileMode").toInt(), 0);
        QMetaObject::invokeMethod(dialog, "reject");
        QCOMPARE(answers, 1);
        QVERIFY(!paths);
        QTRY_VERIFY(openDialog() == nullptr);
    }

    // French buttons, and a start in the documents or pictures folder (made when missing), never in
    // the program's working folder.
    void dialogsSpeakFrenchAndStartInTheUsersFolders_data() {
        QTest::addColumn<bool>("save");
        QTest::addColumn<bool>("pictures");
        QTest::addColumn<QString>("acceptLabel");
        QTest::newRow("save: documents") << true << false << "Enregistrer";
        QTest::newRow("open: documents") << false << false << "Ouvrir";
        QTest::newRow("open an image: pictures") << false << true << "Ouvrir";
    }
    void dialogsSpeakFrenchAndStartInTheUsersFolders() {
        QFETCH(bool, save);
        QFETCH(bool, pictures);
        QDir(documents()).removeRecursively();
        QDir(picturesFolder()).removeRecursively();
        WindowFileChooser chooser(*_engine, *_window);
        if (save) {
            chooser.chooseSavePath("Exporter", "timers_1.csv", {"csv"}, [](std::optional<QString>) {});
        } else {
            chooser.chooseOpenFile(
                "Importer", {"png"}, [](std::optional<QStringList>) {},
                pictures ? WindowFileChooser::StartFolder::pictures
                         : WindowFileChooser::StartFolder::documents);
        }
        QObject *dialog = openDialog();
        QVERIFY(dialog);
        // QTEST compares with the column of that name in the current data row.
        QTEST(dialog->property("acceptLabel").toString(), "acceptLabel");
        QCOMPARE(dialog->property("rejectLabel").toString(), QString("Annuler"));
        const QString folder = pictures ? picturesFolder() : documents();
        QCOMPARE(dialog->property("currentFolder").toUrl().toLocalFile(), folder);
        // Both folders were removed at the start of the test, so the one found here was made for
        // the dialog.
        QVERIFY(QDir(folder).exists());
        QMetaObject::invokeMethod(dialog, "reject");
    }

    // Every word of a dialog as the operator reads it, Qt's own included.
    void qtTextsInFrench() {
        // The translations go in before the dialog is made, so that its texts are looked up with
        // them in place.
        const QStringList loaded = chronel::ui::installQtTranslations(*QCoreApplication::instance());
        QCOMPARE(loaded, (QStringList{"qtbase_fr", "qtdeclarative_fr"}));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Save"), QString("Enregistrer"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Annuler"));
        WindowFileChooser chooser(*_engine, *_window);
        chooser.chooseSavePath("Exporter la liste", "timers.csv", {"csv"}, [](std::optional<QString>) {});
        QObject *dialog = openDialog();
        QVERIFY(dialog);
        QStringList shown;
        // Each poll collects the texts again, and the list that ends the wait is the one the
        // checks below read.
        QTRY_VERIFY(!(shown = textsShown()).isEmpty());
        for (const char *english : {"File name", "Filter", "Open", "Save", "Cancel"}) {
            // A whole text has to match: "Save" is found only where an item shows exactly that
            // word.
            QVERIFY2(!shown.contains(QLatin1String(english)), qPrintable(shown.join(" | ")));
        }
        QVERIFY2(shown.contains("Nom du fichier") && shown.contains("Filtre"), qPrintable(shown.join(" | ")));
        QMetaObject::invokeMethod(dialog, "reject");
    }

    void windowGoneAnswersCancelled() {
        WindowFileChooser chooser(*_engine, *_window);
        // The window goes while the chooser stays, so the request below has no window to open a
        // dialog in.
        _engine.reset();
        int answers = 0;
        chooser.chooseOpenFile("Importer", {"csv"}, [&](std::optional<QStringList> chosen) {
            ++answers;
            QVERIFY(!chosen);
        });
        // No event loop runs in between: the chooser has to answer within the call, and once.
        QCOMPARE(answers, 1);
    }

private:
    static QString documents() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }
    static QString picturesFolder() {
        return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    }

    // The texts on show in the window and its popups, by the items drawn.
    QStringList textsShown() const {
        QStringList texts;
        // A std::function captured by reference, because a plain lambda cannot name itself to
        // recurse.
        const std::function<void(const QQuickItem *)> visit = [&](const QQuickItem *item) {
            // An item hidden by an ancestor also reads as not visible, so a hidden branch can be
            // left whole.
            if (!item->isVisible()) {
                return;
            }
            // Matched by class name, as Qt keeps the class private. Types derived from it count
            // too, but the content of an input field does not.
            if (item->inherits("QQuickText") && !item->property("text").toString().isEmpty()) {
                texts << item->property("text").toString();
            }
            for (const QQuickItem *child : item->childItems()) {
                visit(child);
            }
        };
        visit(_window->contentItem());
        return texts;
    }

    // Searches by object name through QObject children, at any depth, and gives null when no
    // dialog is there. The tests rely on both results.
    QObject *openDialog() const { return _window->contentItem()->findChild<QObject *>("fileDialog"); }

    std::unique_ptr<QQmlApplicationEngine> _engine;
    // Borrowed from the engine: it is stale once the engine is reset, until init sets it again.
    QQuickWindow *_window = nullptr;
};

QTEST_MAIN(WindowFileChooserTest)
#include "tst_window_file_chooser.moc"
