/*
 * Checks in both directions that the icon names written in the UI sources agree with the SVG files
 * in the resources. The scan reads the QML and C++ sources from disk at run time and gathers the
 * quoted names into one set. One test draws each name found and counts its opaque pixels; the
 * other lists the SVG files and looks each up in the same set.
 */
#include "ui/common/icons.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using chronel::ui::Icons;

namespace {

// A file that cannot be opened reads as empty text, so it adds no names and raises no error here.
QString readAll(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

QStringList sourcesUnder(const QString &suffix) {
    QStringList paths;
    QDirIterator it(QStringLiteral(CHRONEL_UI_SOURCE_DIR), {suffix}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        paths << it.next();
    }
    return paths;
}

// Takes capture group 1 of each match, so `literal` must have one. Empty texts are skipped, as
// they name no file.
void addLiterals(const QString &text, const QRegularExpression &literal, QSet<QString> &names) {
    for (const auto &match : literal.globalMatch(text)) {
        if (!match.captured(1).isEmpty()) {
            names.insert(match.captured(1));
        }
    }
}

// The icon names written in the window's sources: the quoted texts given to an `iconName`, or to
// the `name` of an `Icon`, in QML; and those a view model's `…Icon()` returns.
QSet<QString> namesInSources() {
    static const QRegularExpression quoted(QString::fromLatin1(R"re("([^"]*)")re"));
    static const QRegularExpression iconName(QString::fromLatin1(R"re(^\s*iconName\s*:)re"));
    static const QRegularExpression name(QString::fromLatin1(R"re(^\s*name\s*:)re"));
    static const QRegularExpression objectStart(QString::fromLatin1(R"re(^\s*(\w+)\s*\{\s*$)re"));
    QSet<QString> names;
    for (const QString &path : sourcesUnder(QStringLiteral("*.qml"))) {
        QString object;
        for (const QString &line : readAll(path).split(u'\n')) {
            // A line holding just `Word {` sets the current object, which stays until the next
            // such line. An Icon's `name` therefore has to come before any object nested in it to
            // be counted.
            if (const auto start = objectStart.match(line); start.hasMatch()) {
                object = start.captured(1);
            }
            // Every quoted text on the line counts: `iconName: on ? "a" : "b"` gives both names.
            if (iconName.match(line).hasMatch() || (object == u"Icon" && name.match(line).hasMatch())) {
                addLiterals(line, quoted, names);
            }
        }
    }
    // The body ends at the first newline directly followed by `}`, a brace in column 0, so
    // indented braces inside the getter do not cut it short.
    static const QRegularExpression getter(QString::fromLatin1(R"re(Icon\(\) const \{(.*?)\n\})re"),
                                           QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression literal(QString::fromLatin1(R"re(QStringLiteral\("([^"]*)"\))re"));
    for (const QString &path : sourcesUnder(QStringLiteral("*.cpp"))) {
        for (const auto &body : getter.globalMatch(readAll(path))) {
            addLiterals(body.captured(1), literal, names);
        }
    }
    return names;
}

QString resourcePath(const QString &name) {
    return u':' + Icons::source(name).path();
}

} // namespace

// A misspelt or missing icon shows as an empty square in the window with only a warning in its log;
// these catch it at build time, along with an SVG renderer missing from the machine.
class TestIcons : public QObject {
    Q_OBJECT

private slots:
    void everyNamedIconDraws_data() {
        QTest::addColumn<QString>("name");
        const QSet<QString> names = namesInSources();
        QVERIFY2(names.size() > 10, "the sources' icon names were not found: the scan lost track of them");
        // A QSet has no fixed order; sorting keeps the rows in the same order from run to run.
        QStringList sorted(names.begin(), names.end());
        sorted.sort();
        for (const QString &name : sorted) {
            QTest::newRow(qPrintable(name)) << name;
        }
    }

    void everyNamedIconDraws() {
        QFETCH(QString, name);
        QImageReader reader(resourcePath(name));
        reader.setScaledSize({24, 24});
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(),
                 qPrintable(reader.fileName() + QStringLiteral(": ") + reader.errorString()));
        // An image can load and still be blank. Of the 576 pixels of a 24 × 24 drawing, at least
        // 20 must be more than half opaque.
        int inked = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                inked += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
            }
        }
        QVERIFY2(inked >= 20, qPrintable(QStringLiteral("%1 draws only %2 pixels").arg(name).arg(inked)));
    }

    void everyFileIsNamed() {
        const QSet<QString> names = namesInSources();
        // `any` is a placeholder to reach the icons' folder; no such file has to exist.
        const QDir icons(QFileInfo(resourcePath(QStringLiteral("any"))).path());
        const QStringList files = icons.entryList({QStringLiteral("*.svg")});
        QVERIFY(!files.isEmpty());
        for (const QString &file : files) {
            QVERIFY2(names.contains(QFileInfo(file).completeBaseName()),
                     qPrintable(file + QStringLiteral(" is named nowhere")));
        }
    }
};

QTEST_GUILESS_MAIN(TestIcons)
#include "tst_icons.moc"
