#include "ui/common/qr_code_item.h"
#include "ui/common/qr_matrix.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <string>

using chronel::ui::QrCodeItem;
using chronel::ui::QrMatrix;

namespace {

// The 15 format bits as a reader takes them from beside the top-left finder pattern.
int formatBits(const QrMatrix &matrix) {
    int bits = 0;
    auto take = [&](int bit, int x, int y) { bits |= (matrix.dark(x, y) ? 1 : 0) << bit; };
    for (int i = 0; i <= 5; ++i) {
        take(i, 8, i);
    }
    take(6, 8, 7);
    take(7, 8, 8);
    take(8, 7, 8);
    for (int i = 9; i < 15; ++i) {
        take(i, 14 - i, 8);
    }
    return bits ^ 0x5412;
}

// Whether the 10 check bits of the format field match its 5 data bits.
bool formatChecks(int format) {
    int remainder = format >> 10;
    for (int i = 0; i < 10; ++i) {
        remainder = (remainder << 1) ^ ((remainder >> 9) * 0x537);
    }
    return (format & 0x3FF) == remainder;
}

constexpr int levelLow = 1; // the two level bits of the format field: L 01, M 00, Q 11, H 10

} // namespace

class QrCodeTest : public QObject {
    Q_OBJECT

private slots:
    // The smallest version that holds the text at level L: 17 bytes in version 1, 32 in version 2,
    // 53 in version 3. A text that level M would also hold in the same version stays at L.
    void versionAndLevel_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("size");

        QTest::newRow("17 bytes: version 1") << QString(17, QLatin1Char('a')) << 21;
        QTest::newRow("root address: version 2") << "http://192.168.1.20:8080" << 25;
        QTest::newRow("viewer address: version 2") << "http://192.168.1.20:8081/viewer" << 25;
        QTest::newRow("33 bytes: version 3") << "http://192.168.100.200:8080/viewe" << 29;
    }
    void versionAndLevel() {
        QFETCH(QString, text);
        const QrMatrix matrix = chronel::ui::qrMatrix(text.toStdString());
        QTEST(matrix.size, "size");
        QCOMPARE(matrix.modules.size(), static_cast<std::size_t>(matrix.size * matrix.size));
        const int format = formatBits(matrix);
        QVERIFY2(formatChecks(format), "the format field does not read back");
        QCOMPARE(format >> 13, levelLow);
    }

    void textTooLongDrawsNothing() {
        const QrMatrix matrix = chronel::ui::qrMatrix(std::string(3000, 'a'));
        QCOMPARE(matrix.size, 0);
        QrCodeItem item;
        item.setText(QString(3000, QLatin1Char('a')));
        QCOMPARE(item.moduleCount(), 0);
    }

    // Black modules on white inside a 10-pixel white margin of a 200 × 200 item.
    void paintsModulesInsideTheMargin() {
        QrCodeItem item;
        item.setSize(QSizeF(200, 200));
        item.setText(QStringLiteral("http://192.168.1.20:8080"));
        QCOMPARE(item.moduleCount(), 25);
        QImage image(200, 200, QImage::Format_RGB32);
        image.fill(Qt::red);
        {
            QPainter painter(&image);
            item.paint(&painter);
        }
        const qreal module = 180.0 / 25;
        auto at = [&](qreal x, qreal y) {
            return image.pixelColor(static_cast<int>(x), static_cast<int>(y));
        };
        for (int edge : {0, 5, 9}) {
            QCOMPARE(at(edge, 100), QColor(Qt::white));
            QCOMPARE(at(100, edge), QColor(Qt::white));
            QCOMPARE(at(199 - edge, 100), QColor(Qt::white));
            QCOMPARE(at(100, 199 - edge), QColor(Qt::white));
        }
        // The top-left finder: a dark ring, a light ring, a dark centre.
        QCOMPARE(at(10 + module / 2, 10 + module / 2), QColor(Qt::black));
        QCOMPARE(at(10 + module * 1.5, 10 + module * 1.5), QColor(Qt::white));
        QCOMPARE(at(10 + module * 3.5, 10 + module * 3.5), QColor(Qt::black));
        // Its right neighbour, the separator column, is light; the top-right finder is dark again.
        QCOMPARE(at(10 + module * 7.5, 10 + module / 2), QColor(Qt::white));
        QCOMPARE(at(190 - module / 2, 10 + module / 2), QColor(Qt::black));
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::white));
    }
};

QTEST_MAIN(QrCodeTest)
#include "tst_qr_code.moc"
