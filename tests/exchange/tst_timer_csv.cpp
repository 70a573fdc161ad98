/*
 * Follows CSV from bytes to timers and back. The smaller steps come first: cutting a line into
 * fields, cutting a text into records, and turning minutes into text or rounding them. Whole
 * imports then compare both the timers and the lines logged for refused rows. Ids are not stored
 * in the file: an import builds them from the time it is given and the line where the record
 * starts, so expected ids also check how line breaks inside quotes are counted. Round trips
 * therefore take over or compute the id before they compare.
 */
#include "exchange_samples.h"

#include "models/exchange/csv.h"
#include "models/exchange/import_limits.h"
#include "models/exchange/timer_csv.h"
#include "models/exchange/utf8.h"
#include "models/log_sink.h"

#include <QTest>

using namespace chronel::models;

namespace {

constexpr std::int64_t importMs = 1'718'000'000'000;
// The literal is cut after \xA9 because the "e" that follows is a hexadecimal digit and would join
// the escape. With the two bytes of "é" the header is 99 bytes long, a number the positions in
// nonUtf8Text_data rely on.
const QByteArray header = "Nom,Intervenant,Dur\xC3\xA9"
                          "e (minutes),Avertissement Jaune (minutes),Avertissement Rouge (minutes),Notes\n";
// What a spreadsheet set to French saves.
const QByteArray semicolonHeader = QByteArray(header).replace(',', ';');
const QByteArray byteOrderMark = "\xEF\xBB\xBF";

// Only borrows the bytes; the array has to live as long as the view is read.
std::string_view view(const QByteArray &bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// QString lists let QCOMPARE show readable accents and the first differing entry when a comparison
// fails.
QStringList toList(const std::vector<std::string> &fields) {
    QStringList list;
    for (const std::string &field : fields) {
        list << QString::fromStdString(field);
    }
    return list;
}

// Reads what the capture has collected so far, so it must be called after the import under test.
QStringList logLines(const chronel::LogCapture &capture) {
    QStringList lines;
    for (const std::string &line : capture.lines()) {
        lines << QString::fromStdString(line);
    }
    return lines;
}

} // namespace

// Private slots are the tests, and a slot ending in _data supplies the rows of its namesake.
// Several slots carry the name of the function they test, which hides that function inside the
// class.
class TimerCsvTest : public QObject {
    Q_OBJECT

private slots:
    void parseLine_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("quoted comma") << QByteArray(R"(a,"b,c",d)") << QStringList{"a", "b,c", "d"};
        QTest::newRow("doubled quote") << QByteArray(R"("x""y")") << QStringList{"x\"y"};
        QTest::newRow("blanks stay") << QByteArray(" a , b ") << QStringList{" a ", " b "};
        // A quote in the middle of a field still switches quoting on and disappears: ab"c,d"e
        // keeps its comma and becomes abc,de. The record reader is stricter and does not let such
        // a quote run over a line break.
        QTest::newRow("quote inside a field") << QByteArray(R"(ab"c,d"e,f)") << QStringList{"abc,de", "f"};
        // Without a closing quote the field simply runs to the end of the line, commas included.
        QTest::newRow("unterminated quote") << QByteArray("a,\"b,c") << QStringList{"a", "b,c"};
        // An empty line is one empty field, never an empty list. The import does not meet this
        // case for blank lines, as the record reader passes over them.
        QTest::newRow("empty line") << QByteArray("") << QStringList{""};
        QTest::newRow("trailing comma") << QByteArray("a,") << QStringList{"a", ""};
        QTest::newRow("empty quoted") << QByteArray(R"("",)") << QStringList{"", ""};
        // Four quotes are an opening one, a doubled one that stands for a single quote, and a
        // closing one.
        QTest::newRow("only a quote pair") << QByteArray(R"("""")") << QStringList{"\""};
        QTest::newRow("line break inside quotes") << QByteArray("\"a\nb\",c") << QStringList{"a\nb", "c"};
    }
    void parseLine() {
        QFETCH(QByteArray, line);
        QFETCH(QStringList, fields);
        QCOMPARE(toList(parseCsvLine(view(line))), fields);
    }

    // Each record as "<line index>:<text>".
    void splitRecords_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("records");
        QTest::newRow("lines") << QByteArray("a\nb\n") << QStringList{"0:a", "1:b"};
        // The index counts physical lines from 0. The empty line and the one with only blanks give
        // no record but still count, so "b" is at 3.
        QTest::newRow("blank lines are counted") << QByteArray("a\n\n \t\nb") << QStringList{"0:a", "3:b"};
        QTest::newRow("CR LF and blanks trimmed") << QByteArray("  a \r\nb\r\n") << QStringList{"0:a", "1:b"};
        QTest::newRow("quoted line break")
            << QByteArray("\"a\nb\",c\nd") << QStringList{"0:\"a\nb\",c", "2:d"};
        // Trimming applies to the ends of a record only. Blanks before a break inside quotes
        // belong to the field and stay, and so does the blank line.
        QTest::newRow("quoted blank line and trailing blanks kept")
            << QByteArray("x,\"a  \n\n  b\"\ny") << QStringList{"0:x,\"a  \n\n  b\"", "3:y"};
        QTest::newRow("line breaks in two fields")
            << QByteArray("\"a\nb\",\"c\nd\",e\nf") << QStringList{"0:\"a\nb\",\"c\nd\",e", "3:f"};
        // The CR inside the quotes is data and stays; the one that ends the record is removed with
        // the line end.
        QTest::newRow("CR LF inside quotes kept")
            << QByteArray("\"a\r\nb\"\r\nc") << QStringList{"0:\"a\r\nb\"", "2:c"};
        // Only a quote at the start of a field can carry a record over a line end. Otherwise an
        // inch sign in a title would pull in the lines after it.
        QTest::newRow("quote opened inside a field stays on its line")
            << QByteArray("ab\"c\nd\"e\nf") << QStringList{"0:ab\"c", "1:d\"e", "2:f"};
        // When no closing quote follows, the record ends at its own line end, so one stray quote
        // does not swallow the rest of the file.
        QTest::newRow("quote never closed stays on its line")
            << QByteArray("\"a\nb\nc") << QStringList{"0:\"a", "1:b", "2:c"};
        // A quote followed by "c" does not close the field, as neither a separator nor a line end
        // comes after it. The opening line then stands alone.
        QTest::newRow("closing quote not at a field end stays on its line")
            << QByteArray("\"a\nb\"c\nd") << QStringList{"0:\"a", "1:b\"c", "2:d"};
        QTest::newRow("second field falls back, first kept")
            << QByteArray("\"a\nb\",\"c\nd\nx\"y") << QStringList{"0:\"a\nb\",\"c", "2:d", "3:x\"y"};
        // A blank between the closing quote and the line end does not spoil the closing; it is
        // trimmed off with the CR.
        QTest::newRow("closing quote before a blank then the line end")
            << QByteArray("\"a\nb\" \r\nc") << QStringList{"0:\"a\nb\"", "2:c"};
        QTest::newRow("empty text") << QByteArray("") << QStringList{};
        QTest::newRow("only line feeds") << QByteArray("\n\n") << QStringList{};
    }
    void splitRecords() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, records);
        QStringList actual;
        CsvRecordReader reader(view(text));
        // The reader hands out records until it returns an empty optional. Joining index and text
        // into one string checks both with a single list comparison.
        while (const auto record = reader.next()) {
            actual << QString::number(record->lineIndex) + QLatin1Char(':') +
                          QString::fromStdString(std::string(record->text));
        }
        QCOMPARE(actual, records);
    }

    void roundedMinutes_data() {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<qint64>("minutes");
        QTest::newRow("1.5 rounds up") << qint64(90'000) << qint64(2);
        QTest::newRow("0.3") << qint64(18'000) << qint64(0);
        QTest::newRow("0.075") << qint64(4'500) << qint64(0);
        // Halves go away from zero on both sides: 2.5 becomes 3, and -1.5 becomes -2 further down.
        QTest::newRow("2.5 away from zero") << qint64(150'000) << qint64(3);
        QTest::newRow("just below a half") << qint64(149'999) << qint64(2);
        QTest::newRow("negative half") << qint64(-90'000) << qint64(-2);
        // -29999 ms is just short of half a minute, so it gives 0 rather than -1.
        QTest::newRow("negative below half") << qint64(-29'999) << qint64(0);
        // The exact quotient is about 153722867280912.93. Adding half a minute before dividing
        // would overflow at this end of the range, and subtracting it would at the other.
        QTest::newRow("largest") << qint64(INT64_MAX) << qint64(153'722'867'280'913);
        QTest::newRow("smallest") << qint64(INT64_MIN) << qint64(-153'722'867'280'913);
    }
    void roundedMinutes() {
        QFETCH(qint64, ms);
        QFETCH(qint64, minutes);
        // The qualified name is needed because this slot hides the free function of the same name.
        QCOMPARE(chronel::models::roundedMinutes(ms), minutes);
    }

    // Timers as "id|title|speaker|duration|yellow|red|notes"; ids start with importMs.
    void importCsv_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("timers");
        QTest::addColumn<QStringList>("log");
        const QString id = QString::number(importMs) + QLatin1Char('_');
        const QByteArray row = R"("T","S","10","2","1","N")";
        const QString timer = QStringLiteral("|T|S|600000|120000|60000|N");

        QTest::newRow("empty file") << QByteArray() << QStringList{} << QStringList{};
        // Removes the final line feed, leaving a header that ends with the file.
        QTest::newRow("header only") << header.chopped(1) << QStringList{} << QStringList{};
        QTest::newRow("header and line feed") << header << QStringList{} << QStringList{};
        QTest::newRow("one line") << header + row << QStringList{id + "1" + timer} << QStringList{};
        QTest::newRow("no header loses the first timer") << row + "\n" + row + "\n"
                                                         << QStringList{id + "1" + timer} << QStringList{};
        QTest::newRow("CR LF") << QByteArray(header).replace("\n", "\r\n") + row + "\r\n" + row + "\r\n"
                               << QStringList{id + "1" + timer, id + "2" + timer} << QStringList{};
        // The mark must not get in the way of the header behind it, from which the separator is
        // found.
        QTest::newRow("byte-order mark")
            << "\xEF\xBB\xBF" + header + row << QStringList{id + "1" + timer} << QStringList{};
        QTest::newRow("blank lines count in ids")
            << header + "\n  \n" + row << QStringList{id + "3" + timer} << QStringList{};
        QTest::newRow("unquoted fields")
            << header + "T,S,10,2,1,N" << QStringList{id + "1" + timer} << QStringList{};
        // The short row is refused alone and logged with its line; the one after it still comes in
        // under its own number, 2.
        QTest::newRow("five fields reported")
            << header + R"("T","S","10","","")" + "\n" + row << QStringList{id + "2" + timer}
            << QStringList{"Erreur lors du parsing de la ligne 1: 5 champ(s) au lieu de 6"};
        QTest::newRow("sixth field added")
            << header + R"("T","S","10","","","")" << QStringList{id + "1|T|S|600000|0|0|"} << QStringList{};
        // Fields past the known columns are dropped without a message.
        QTest::newRow("seventh field ignored")
            << header + row + R"(,"extra")" << QStringList{id + "1" + timer} << QStringList{};
        QTest::newRow("quoted blanks kept")
            << header + R"(" T "," S ","10","2","1"," N ")"
            << QStringList{id + "1| T | S |600000|120000|60000| N "} << QStringList{};
        // An empty warning is read as 0 here. It does not get the defaults that a new timer would
        // take from its duration.
        QTest::newRow("minutes 1.5") << header + R"("T","","1.5","","","")"
                                     << QStringList{id + "1|T||90000|0|0|"} << QStringList{};
        // A comma works as decimal sign even in a comma file, provided the field is quoted.
        // 0.333333 min is 19999.98 ms and rounds to 20000.
        QTest::newRow("decimal comma") << header + R"("T","","0,5","0,333333","0,25","")"
                                       << QStringList{id + "1|T||30000|20000|15000|"} << QStringList{};
        // Digits may be missing on one side of the point, and a long fraction is rounded instead
        // of refused.
        QTest::newRow("fraction alone and point alone")
            << header + R"("T","",".5","2.","1.0000000000000000001","")"
            << QStringList{id + "1|T||30000|120000|60000|"} << QStringList{};
        // One millisecond is about 0.0000167 min, so the limit lies near 0.00000833. 0.0000083
        // gives 0.498 ms and becomes 0, while 0.0000084 gives 0.504 ms and becomes 1.
        QTest::newRow("decimals round to the millisecond")
            << header + R"("T","","0.0000083","0.0000084","0.00000833","")" << QStringList{id + "1|T||0|1|0|"}
            << QStringList{};
        // "-0" has a minus sign but no negative value, so it passes where "-0.5" is refused.
        QTest::newRow("plus sign and negative zero") << header + R"("T","","+5","-0","+0","")"
                                                     << QStringList{id + "1|T||300000|0|0|"} << QStringList{};
        QTest::newRow("minutes with blanks") << header + "\"T\",\"\",\" 7 \",\"\t3\t\",\"\",\"\""
                                             << QStringList{id + "1|T||420000|180000|0|"} << QStringList{};
        QTest::newRow("minutes 9999999999999")
            << header + R"("T","","9999999999999","","","")"
            << QStringList{id + "1|T||599999999999940000|0|0|"} << QStringList{};
        // The number is well formed but its milliseconds do not fit 64 bits. That loses the row
        // with a message, and the following row is unharmed.
        QTest::newRow("minutes past 64-bit milliseconds")
            << header + R"("T","","9999999999999999999999","","","")" + "\n" + row
            << QStringList{id + "2" + timer}
            << QStringList{"Erreur lors du parsing de la ligne 1: durée hors limites"};
        // Times 60000 this is below INT64_MIN, so the message speaks of the range and not of the
        // sign. The range has to be settled before a value exists whose sign could be judged.
        QTest::newRow("red threshold past 64-bit milliseconds")
            << header + R"("T","","1","1","-153722867280913","")" << QStringList{}
            << QStringList{"Erreur lors du parsing de la ligne 1: avertissement rouge hors limites"};
        // 153722867280912 * 60000 leaves 55807 ms up to INT64_MAX, less than a minute, so the next
        // whole minute would not fit. Compare the count that is refused just above with its sign
        // turned round.
        QTest::newRow("largest minutes that fit")
            << header + R"("T","","153722867280912","","","")"
            << QStringList{id + "1|T||9223372036854720000|0|0|"} << QStringList{};
        QTest::newRow("unterminated quote on the last line")
            << header + "\"T\",\"S\",\"10\",\"2\",\"1\",\"no end" + "\n"
            << QStringList{id + "1|T|S|600000|120000|60000|no end"} << QStringList{};
        // The open quote ends at its own line, so the note is "no end" and the next row is still
        // read as a row of its own.
        QTest::newRow("unterminated quote keeps the lines after it")
            << header + "\"T\",\"S\",\"10\",\"2\",\"1\",\"no end" + "\n" + row
            << QStringList{id + "1|T|S|600000|120000|60000|no end", id + "2" + timer} << QStringList{};
        // The quote after the 5 opens quoting in the middle of the field and swallows the commas.
        // That leaves one field in place of six, but costs this line only.
        QTest::newRow("stray quote in a title")
            << header + "5\" floppy,S,10,2,1,N\n" + row << QStringList{id + "2" + timer}
            << QStringList{"Erreur lors du parsing de la ligne 1: 1 champ(s) au lieu de 6"};
        // The header decides on the semicolon. After that a bare comma is a decimal sign, and
        // quotes are needed only around a text that holds a semicolon.
        QTest::newRow("semicolons, decimal commas")
            << semicolonHeader + "T;S;10;1,5;0,25;N\n\"U\";\"\";\"2,5\";\"\";\"\";\"a, b; c\"\n"
            << QStringList{id + "1|T|S|600000|90000|15000|N", id + "2|U||150000|0|0|a, b; c"}
            << QStringList{};
        QTest::newRow("semicolons after a byte-order mark, CR LF")
            << byteOrderMark + QByteArray(semicolonHeader).replace("\n", "\r\n") + "T;S;10;2;1;N\r\n"
            << QStringList{id + "1" + timer} << QStringList{};
        QTest::newRow("semicolons, quoted line break")
            << semicolonHeader + "\"A\";\"S\";\"10\";\"2\";\"1\";\"one\ntwo\"\n" +
                   QByteArray(row).replace(',', ';')
            << QStringList{id + "1|A|S|600000|120000|60000|one\ntwo", id + "3" + timer} << QStringList{};
        // The comma sits inside quotes and must not be taken for the separator. The choice rests
        // on the unquoted part of the header.
        QTest::newRow("semicolon header with a comma in a quoted name")
            << QByteArray("\"Nom, titre\";Intervenant;Dur\xC3\xA9"
                          "e;Jaune;Rouge;Notes\nT;S;10;2;1;N")
            << QStringList{id + "1" + timer} << QStringList{};
        QTest::newRow("comma file keeps semicolons in its fields")
            << header + "\"a;b\",S;x,10,2,1,N" << QStringList{id + "1|a;b|S;x|600000|120000|60000|N"}
            << QStringList{};
        // The separator is chosen once, from the header, and holds for the whole file. A row
        // written with commas is then one single field.
        QTest::newRow("semicolon file read with its separator only")
            << semicolonHeader + "T,S,10,2,1,N" << QStringList{}
            << QStringList{"Erreur lors du parsing de la ligne 1: 1 champ(s) au lieu de 6"};
        QTest::newRow("line break in notes; ids keep the start line")
            << header + "\"A\",\"S\",\"10\",\"2\",\"1\",\"one" + "\n\ntwo\"\n" + row
            << QStringList{id + "1|A|S|600000|120000|60000|one\n\ntwo", id + "4" + timer} << QStringList{};
    }
    void importCsv() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, timers);
        QFETCH(QStringList, log);
        chronel::LogCapture capture;
        // The capture is open before this call, and both results are compared whole: a timer too
        // many or an unexpected log line fails the row.
        QCOMPARE(describe(timersFromCsv(view(text), importMs)), timers);
        QCOMPARE(logLines(capture), log);
    }

    // A minute field that is not a number of minutes, or is negative, loses its line and is reported;
    // the line after it is still imported.
    void oddMinutes_data() {
        // Only the three minute columns are given, quotes and commas included; the test adds
        // title, speaker and notes around them.
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<QString>("error");
        // Common number parsers accept NaN, inf, exponents and hexadecimal. The import takes
        // nothing but digits with a sign and one decimal mark, so these four rows must fail.
        QTest::newRow("NaN") << QByteArray(R"("NaN","","")") << R"(durée invalide: "NaN")";
        QTest::newRow("inf") << QByteArray(R"("inf","","")") << R"(durée invalide: "inf")";
        QTest::newRow("exponent") << QByteArray(R"("1e30","","")") << R"(durée invalide: "1e30")";
        QTest::newRow("hexadecimal") << QByteArray(R"("0x10","","")") << R"(durée invalide: "0x10")";
        // The duration is required, while an empty warning means 0.
        QTest::newRow("empty duration") << QByteArray(R"("","1","1")") << R"(durée invalide: "")";
        QTest::newRow("blank duration") << QByteArray(R"(" ","1","1")") << R"(durée invalide: " ")";
        QTest::newRow("negative duration")
            << QByteArray(R"("-5","","")") << R"(durée invalide: "-5" (valeur négative))";
        // The sign is judged on the value before rounding to minutes could hide it.
        QTest::newRow("negative fraction")
            << QByteArray(R"("-0.5","","")") << R"(durée invalide: "-0.5" (valeur négative))";
        QTest::newRow("negative yellow")
            << QByteArray(R"("10","-1","")") << R"(avertissement jaune invalide: "-1" (valeur négative))";
        QTest::newRow("two points") << QByteArray(R"("1.5.1","","")") << R"(durée invalide: "1.5.1")";
        // A decimal mark alone has no digit on either side; ".5" and "2." each have one and are
        // valid.
        QTest::newRow("point alone") << QByteArray(R"("10",".","")")
                                     << R"(avertissement jaune invalide: ".")";
        QTest::newRow("unit after the number")
            << QByteArray(R"("10","","1,5 min")") << R"(avertissement rouge invalide: "1,5 min")";
        QTest::newRow("sign alone") << QByteArray(R"("10","","+")") << R"(avertissement rouge invalide: "+")";
        // The quoted text is shortened in the message. The cut comes before the multi-byte
        // character that follows the 39 letters, never inside it, so the log line stays valid
        // UTF-8.
        QTest::newRow("long text cut") << QByteArray("\"10\",\"" + QByteArray(39, 'x') + "Ã©xxx\",\"\"")
                                       << "avertissement jaune invalide: \"" + QString(39, u'x') + "…\"";
    }
    void oddMinutes() {
        QFETCH(QByteArray, fields);
        QFETCH(QString, error);
        const QByteArray text =
            header + R"("Odd","S",)" + fields + R"(,"N")" + "\n" + R"("T","S","10","2","1","N")";
        chronel::LogCapture capture;
        QCOMPARE(describe(timersFromCsv(view(text), importMs)),
                 QStringList{QString::number(importMs) + "_2|T|S|600000|120000|60000|N"});
        QCOMPARE(logLines(capture), QStringList{"Erreur lors du parsing de la ligne 1: " + error});
    }

    void nonUtf8Text_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error");
        // Positions are byte offsets from 0. "Nom,Dur" takes 0 to 6, so the Latin-1 byte is at 7.
        QTest::newRow("Latin-1 header") << QByteArray("Nom,Dur\xE9"
                                                      "e\n\"T\",\"\",\"1\",\"\",\"\",\"\"")
                                        << "texte non UTF-8 (octet invalide à la position 7)";
        // The header fills bytes 0 to 98, the quote and the T are 99 and 100, and the lone lead
        // byte is 101. A sequence cut off by the end of the text counts as invalid at its first
        // byte.
        QTest::newRow("truncated sequence at the end")
            << header + "\"T\xC3"
            << "texte non UTF-8 (octet invalide à la position 101)";
        // C0 AF would decode to "/", which has a one-byte form. UTF-8 allows only the shortest
        // form, so a lenient decoder is not enough here.
        QTest::newRow("overlong slash") << header + "\xC0\xAF"
                                        << "texte non UTF-8 (octet invalide à la position 99)";
        // These three bytes would decode to U+D800, a surrogate, which UTF-8 does not allow.
        QTest::newRow("surrogate") << header + "\xED\xA0\x80"
                                   << "texte non UTF-8 (octet invalide à la position 99)";
        // F4 may be followed by 80 to 8F only; with 90 the value would be U+110000, one past the
        // last code point.
        QTest::newRow("past U+10FFFF") << header + "\xF4\x90\x80\x80"
                                       << "texte non UTF-8 (octet invalide à la position 99)";
    }
    void nonUtf8Text() {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        // Bad encoding stops the whole import with an exception, unlike a bad row, which is logged
        // and left out.
        try {
            (void)timersFromCsv(view(text), importMs);
            QFAIL("no error");
        } catch (const TextEncodingError &caught) {
            QCOMPARE(QString::fromUtf8(caught.what()), error);
        }
    }

    // The window says why lines were left out: every refusal counts, the first ones are kept.
    void refusalsAreReported() {
        const QByteArray text = semicolonHeader + "T;S;10;2;1;N\nA;S\n\nB;S;dix;;;\nC;S;-1;;;\nD\nE\n";
        chronel::LogCapture capture;
        const TimerImport read = readTimersCsv(view(text), importMs);
        QCOMPARE(read.timers.size(), std::size_t(1));
        QCOMPARE(read.refusals.count, std::size_t(5));
        // Only the first three texts are kept although five rows were refused. They have no
        // "Erreur lors du parsing" prefix, which belongs to the log.
        QCOMPARE(toList(read.refusals.first),
                 QStringList({"ligne 2: 2 champ(s) au lieu de 6", R"(ligne 4: durée invalide: "dix")",
                              R"(ligne 5: durée invalide: "-1" (valeur négative))"}));
        // The log is not cut to three and holds one line per refusal.
        QCOMPARE(logLines(capture).size(), 5);
        QCOMPARE(logLines(capture).first(), "Erreur lors du parsing de la ligne 2: 2 champ(s) au lieu de 6");
    }

    // The French dialect: semicolons, decimal commas, a byte-order mark; it reads back to the
    // millisecond, and texts with semicolons and commas stay whole.
    void semicolonExport() {
        const std::vector<Chronel> timers{
            Chronel::create(
                {.id = "a", .title = "Ouverture; accueil", .speaker = "Léa, Marc", .durationMs = 90'000}),
            Chronel::create(
                {.id = "b", .title = "Table ronde", .durationMs = 1'200'000, .notes = "1,5\n2;3"})};
        // The missing warnings were filled in by create at 20 % and 5 %: 90000 ms gives 18000 and
        // 4500, written as 0,3 and 0,075.
        const std::string text = timersToCsv(timers, CsvDialect::semicolon);
        QCOMPARE(QByteArray::fromStdString(text),
                 byteOrderMark + semicolonHeader +
                     "\"Ouverture; accueil\";\"L\xC3\xA9"
                     "a, Marc\";\"1,5\";\"0,3\";\"0,075\";\"\"\n"
                     "\"Table ronde\";\"\";\"20\";\"4\";\"1\";\"1,5\n2;3\"\n");
        const std::vector<Chronel> back = timersFromCsv(text, importMs);
        QCOMPARE(back.size(), timers.size());
        for (std::size_t i = 0; i < timers.size(); ++i) {
            Chronel expected = timers[i];
            // The file has no id column, so the new id is taken over before the other fields are
            // compared.
            expected.id = back[i].id;
            QCOMPARE(describe(back[i]), describe(expected));
        }
    }

    // Without a dialect argument the export uses commas and decimal points.
    void exportMatchesFixture() { QCOMPARE(timersToCsv(fixtureTimers()), fixtureText("timers.csv")); }

    // Equality with the plain header also shows that the default dialect starts without a
    // byte-order mark, and that a list without other kinds gets no extra columns.
    void exportEmptyListIsTheHeaderAlone() { QCOMPARE(QByteArray::fromStdString(timersToCsv({})), header); }

    void minutesText_data() {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0";
        QTest::newRow("whole minutes") << qint64(7'500'000) << "125";
        // Six decimals at most. The last one is worth 0.06 ms, so the rounding error stays near
        // 0.03 ms and the import can find the exact millisecond again.
        QTest::newRow("20 s") << qint64(20'000) << "0.333333";
        QTest::newRow("30 s") << qint64(30'000) << "0.5";
        QTest::newRow("90 s") << qint64(90'000) << "1.5";
        QTest::newRow("59:59") << qint64(3'599'000) << "59.983333";
        QTest::newRow("1 ms") << qint64(1) << "0.000017";
        // 5999999 / 60000 is 99.99998333...; the text must not round up to 100.
        QTest::newRow("last millisecond of a minute") << qint64(5'999'999) << "99.999983";
        // 5999997 / 60000 is exactly 99.99995, so the sixth decimal would be a zero and is left
        // out.
        QTest::newRow("trailing zero dropped") << qint64(5'999'997) << "99.99995";
        QTest::newRow("negative") << qint64(-4'500) << "-0.075";
        // The text has 21 digits, more than a double can hold, so the figures come out right only
        // with integer arithmetic.
        QTest::newRow("largest") << qint64(INT64_MAX) << "153722867280912.930117";
        // The remainder is 55808 ms here against 55807 at the other end, hence the different last
        // digits. The magnitude itself does not fit a signed 64-bit number, so simply negating the
        // value would overflow.
        QTest::newRow("smallest") << qint64(INT64_MIN) << "-153722867280912.930133";
    }
    void minutesText() {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(csvMinutesText(ms)), text);
        // The second argument changes the decimal sign and nothing else.
        QCOMPARE(QString::fromStdString(csvMinutesText(ms, ',')), QString(text).replace('.', ','));
    }

    // Durations under a minute or between minutes come back to the millisecond, warnings included.
    void decimalMinutesRoundTrip() {
        std::vector<Chronel> timers;
        // No warnings are given, so create derives them, and the table below also shows 20 % and 5
        // % of odd durations: 3599000 ms gives 719800 and 179950.
        for (const std::int64_t ms : {20'000, 30'000, 90'000, 3'599'000, 7'500'000}) {
            timers.push_back(Chronel::create({.id = "x", .title = "T", .durationMs = ms}));
        }
        // These warnings are set by hand and are no whole share of a minute: 1234 ms is written as
        // 0.020567, which reads back as 1234.02 and rounds to 1234.
        timers.push_back(Chronel::create(
            {.id = "w", .title = "W", .durationMs = 15'000, .warnYellowMs = 5'000, .warnRedMs = 1'234}));
        const std::string text = timersToCsv(timers);
        QCOMPARE(QByteArray::fromStdString(text),
                 header + "\"T\",\"\",\"0.333333\",\"0.066667\",\"0.016667\",\"\"\n"
                          "\"T\",\"\",\"0.5\",\"0.1\",\"0.025\",\"\"\n"
                          "\"T\",\"\",\"1.5\",\"0.3\",\"0.075\",\"\"\n"
                          "\"T\",\"\",\"59.983333\",\"11.996667\",\"2.999167\",\"\"\n"
                          "\"T\",\"\",\"125\",\"25\",\"6.25\",\"\"\n"
                          "\"W\",\"\",\"0.25\",\"0.083333\",\"0.020567\",\"\"\n");
        const std::vector<Chronel> back = timersFromCsv(text, importMs);
        QCOMPARE(back.size(), timers.size());
        for (std::size_t i = 0; i < timers.size(); ++i) {
            // Compares milliseconds directly. The text form was already checked above, and the ids
            // differ after an import.
            QCOMPARE(back[i].durationMs, timers[i].durationMs);
            QCOMPARE(back[i].warnYellowMs, timers[i].warnYellowMs);
            QCOMPARE(back[i].warnRedMs, timers[i].warnRedMs);
        }
    }

    // Every text field carries the characters that need care; durations are whole minutes, which
    // come back exactly as well.
    void roundTrip() {
        // The last text is made of quotes, separators and a line break, so it looks like the
        // border between two rows and comes back whole only if quotes are doubled on the way out.
        const std::vector<std::string> texts{"plain",
                                             "",
                                             "comma, inside",
                                             "\"quoted\" and \"\"doubled\"\"",
                                             "\"",
                                             "line\nbreak",
                                             "\nstarts and ends with a break\n",
                                             "blank\n\nline",
                                             "CR LF\r\ninside",
                                             "  blanks kept  ",
                                             "naïve café ☕ 日本語 🎤",
                                             "\",\"\n\",\""};
        std::vector<Chronel> timers;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            // Takes the list from its other end, so speaker and notes of a timer hold different
            // texts and a swap of columns would show.
            const std::string &other = texts[texts.size() - 1 - i];
            timers.push_back(Chronel::create({.id = "id" + std::to_string(i),
                                              .title = texts[i] + "x", // titles are never empty in the editor
                                              .speaker = other,
                                              .durationMs = static_cast<std::int64_t>(i) * 60'000,
                                              .warnYellowMs = 60'000,
                                              .warnRedMs = 9'999'999'999'999 * 60'000,
                                              .notes = texts[i]}));
        }
        const std::vector<Chronel> back = timersFromCsv(timersToCsv(timers), importMs);
        QCOMPARE(back.size(), timers.size());
        std::size_t line = 1;
        for (std::size_t i = 0; i < timers.size(); ++i) {
            Chronel expected = timers[i];
            // Predicts the id from the start line instead of copying it, so a miscounted line
            // break fails the test.
            expected.id = std::to_string(importMs) + "_" + std::to_string(line);
            QCOMPARE(describe(back[i]), describe(expected));
            // A record takes one line plus the line feeds inside its three texts. The first timer
            // has one in its speaker, so the second starts at 1 + 1 + 1 = 3. CR LF holds a single
            // line feed and counts once.
            line += 1 + static_cast<std::size_t>(
                            std::count(expected.title.begin(), expected.title.end(), '\n') +
                            std::count(expected.speaker.begin(), expected.speaker.end(), '\n') +
                            std::count(expected.notes.begin(), expected.notes.end(), '\n'));
        }
    }

    // A list with other kinds gains five columns that read back; a countdown among them keeps its
    // empty defaults, and a value outside the JSON form's names refuses its row alone.
    void kindsRoundTrip() {
        // Gives the designated initialisers a named type to fill, so that the list below can be
        // written in one expression.
        const auto made = [](Chronel::Fields fields) { return Chronel::create(std::move(fields)); };
        const std::vector<Chronel> timers{made({.id = "a", .title = "Ouverture", .durationMs = 60'000}),
                                          made({.id = "b",
                                                .title = "Jusqu'au dîner",
                                                .durationMs = 0,
                                                .warnYellowMs = 0,
                                                .warnRedMs = 0,
                                                .kind = TimerKind::until,
                                                .endTimeMs = (19 * 3600 + 30 * 60 + 15) * 1000,
                                                .endAction = EndAction::hide,
                                                .endText = "Bon appétit, à tout à l'heure",
                                                .fixedStartMs = 18 * 3'600'000}),
                                          made({.id = "c",
                                                .title = "Chrono",
                                                .durationMs = 0,
                                                .warnYellowMs = 0,
                                                .warnRedMs = 0,
                                                .kind = TimerKind::countup,
                                                .endAction = EndAction::overtime})};
        const std::string text = timersToCsv(timers, CsvDialect::semicolon);
        QVERIFY(text.find("Notes;Type;Heure de fin;À zéro;Texte de fin;Début fixe\n") != std::string::npos);
        // (19 * 3600 + 30 * 60 + 15) * 1000 is 70215000 ms since midnight and is written as
        // 19:30:15; kind and end action are written as names.
        QVERIFY(text.find(";\"until\";\"19:30:15\";\"hide\";") != std::string::npos);
        const std::vector<Chronel> back = timersFromCsv(text, importMs);
        QCOMPARE(back.size(), timers.size());
        for (std::size_t i = 0; i < timers.size(); ++i) {
            Chronel expected = timers[i];
            expected.id = back[i].id;
            // The seven fields compared elsewhere as text do not include the kind or the end
            // settings, so this check uses sameTimer.
            QVERIFY2(sameTimer(back[i], expected), timers[i].title.c_str());
        }
        // The rows stop at 7, 8 or 9 of the 11 columns, which is allowed, as D shows. A has an
        // unknown kind, B an unknown end action and C an hour past 23, so three rows are refused
        // and D alone comes in.
        const TimerImport read = readTimersCsv("Nom,Intervenant,Durée,J,R,Notes,Type,Fin,À zéro,Texte,Début\n"
                                               "\"A\",\"\",\"1\",\"\",\"\",\"\",\"minuteur\"\n"
                                               "\"B\",\"\",\"1\",\"\",\"\",\"\",\"\",\"\",\"suivant\"\n"
                                               "\"C\",\"\",\"1\",\"\",\"\",\"\",\"until\",\"25:00\"\n"
                                               "\"D\",\"\",\"1\",\"\",\"\",\"\",\"countup\"\n",
                                               importMs);
        QCOMPARE(read.timers.size(), std::size_t{1});
        QCOMPARE(read.timers.front().kind, TimerKind::countup);
        QCOMPARE(read.refusals.count, std::size_t{3});
    }

    // Huge files; each must come back with the expected count. The quoting shapes would make a reader
    // that looks ahead for closing quotes from every line take quadratic time: a megabyte of them is
    // enough to show it, as it is for the long minute fields.
    void hugeFiles_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("count");
        // 10 MiB for the plain shapes. The row of 55 bytes then repeats about 190,000 times, far
        // past the 10,000 timers kept.
        constexpr int size = 10 * 1024 * 1024;
        constexpr int shapeSize = 1024 * 1024;
        const QByteArray row = R"("Titre","Intervenant","10","2","1","Notes de la ligne")"
                               "\n";
        QTest::newRow("many lines, the first 10000 kept")
            << header + row.repeated(size / row.size()) << 10'000;
        QTest::newRow("one long note")
            << header + "\"T\",\"S\",\"1\",\"0\",\"0\",\"" + QByteArray(size, 'n') + "\"\n"
            << 1;
        // No closing quote follows anywhere, so the records fall back to single lines with one
        // field each and none becomes a timer.
        QTest::newRow("quote never closed") << header + "\"" + QByteArray("a\n").repeated(shapeSize / 2) << 0;
        QTest::newRow("quote on every line") << header + QByteArray("\"a\n").repeated(shapeSize / 3) << 0;
        // The doubled quotes look like a possible end on line after line, yet none of them closes
        // the field opened at the start.
        QTest::newRow("doubled quotes on every line")
            << header + "\"a\n" + QByteArray(",\"\"\"\n").repeated(shapeSize / 5) << 0;
        // The digits are valid but the value does not fit 64 bits, so the row is refused after a
        // megabyte has been read.
        QTest::newRow("a megabyte of minutes")
            << header + "\"T\",\"\",\"" + QByteArray(shapeSize, '9') + "\",\"0\",\"0\",\"\"" << 0;
        // Length alone is no reason to refuse: leading zeros add nothing to the value, and the
        // field means 7 minutes.
        QTest::newRow("a megabyte of leading zeros")
            << header + "\"T\",\"\",\"" + QByteArray(shapeSize, '0') + "7\",\"0\",\"0\",\"\"" << 1;
    }
    void hugeFiles() {
        QFETCH(QByteArray, text);
        QFETCH(int, count);
        // Collects the messages, of which the broken shapes give one per refused record; only the
        // number of timers is compared.
        chronel::LogCapture capture;
        QCOMPARE(timersFromCsv(view(text), importMs).size(), std::size_t(count));
    }

    void importBounds() {
        const QByteArray row = R"("T","S","10","2","1","N")"
                               "\n";
        chronel::LogCapture capture;
        QCOMPARE(timersFromCsv(view(header + row.repeated(10'001)), importMs).size(), maxImportedTimers);
        QCOMPARE(logLines(capture), QStringList{"Erreur lors du parsing de la ligne 10001: limite de 10000 "
                                                "timers atteinte, lignes suivantes ignorées"});
        // Blanks alone would be passed over as an empty line, so size is the only reason to throw.
        // The padding fills the limit and the header goes over it.
        const QByteArray tooBig = header + QByteArray(int(maxImportBytes), ' ');
        QVERIFY_THROWS_EXCEPTION(std::length_error, (void)timersFromCsv(view(tooBig), importMs));
    }
};

// No application object is created, as the tests need no event loop. The .moc include has to come
// after the Q_OBJECT class in this .cpp file.
QTEST_APPLESS_MAIN(TimerCsvTest)
#include "tst_timer_csv.moc"
