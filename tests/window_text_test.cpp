// The texts of the window: the application title, the decoding of the run's bytes
// and the breaking of long box texts.

#include <QFontMetrics>
#include <QGuiApplication>
#include <QTest>

#include <string>

#include "transformacja/application_title.h"
#include "transformacja/message_text.h"

using namespace transformacja;

// Qt Test calls each slot ending in _data to fill a table, then runs the slot of the same name
// without the ending once per row. A new table needs both names to match. OwnLineEndsAreKept has
// no table and runs once.
class TWindowTextTest : public QObject {
    Q_OBJECT

private slots:
    void ApplicationTitleFollowsTheExecutableName_data();
    void ApplicationTitleFollowsTheExecutableName();
    void BytesAreDecodedAsUtf8OrWindows1250_data();
    void BytesAreDecodedAsUtf8OrWindows1250();
    void LongTextsAreBrokenAtTheGivenWidth_data();
    void LongTextsAreBrokenAtTheGivenWidth();
    void OwnLineEndsAreKept();
};

// The rows fix how the steps combine: the directory goes, then everything from the first full
// stop, and the letters after the first are lowered. /opt/wersja.2/Prog gives Prog because a full
// stop in the directory does not count.
void TWindowTextTest::ApplicationTitleFollowsTheExecutableName_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("upper case with extension") << "TRANSFORM.EXE" << "Transform";
    QTest::newRow("lower case stays") << "transformacja" << "transformacja";
    QTest::newRow("cut at the first full stop") << "a.b.c" << "a";
    QTest::newRow("directory dropped") << "/usr/local/bin/TRANSFORMACJA" << "Transformacja";
    QTest::newRow("full stop in the directory only") << "/opt/wersja.2/Prog" << "Prog";
    // Lowering limited to ASCII would give "ŻÓŁw": Ó and Ł must change too, while Ż, the first
    // letter, stays.
    QTest::newRow("Polish letters") << QStringLiteral("ŻÓŁW.exe") << QStringLiteral("Żółw");
    QTest::newRow("first letter kept as it is") << "tRANSFORM" << "transform";
    QTest::newRow("digits and signs after the first") << "Transformacja-2.0" << "Transformacja-2";
    // The cut at the first full stop leaves nothing here, so the title is empty rather than the
    // whole name.
    QTest::newRow("name beginning with a full stop") << "/bin/.ukryty" << "";
}

void TWindowTextTest::ApplicationTitleFollowsTheExecutableName() {
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(ApplicationTitle(path), title);
}

void TWindowTextTest::BytesAreDecodedAsUtf8OrWindows1250_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // The prefix holds Polish letters of its own, so with a Windows-1250 number behind it one
    // message carries two encodings. A single decision for the whole text would garble one of
    // them.
    const QString outside = QStringLiteral("Współrzędne poza powiatem ");
    QTest::newRow("ASCII") << QByteArray("Wynik w pliku :/tmp/x/wynik_2000.txt")
                           << QStringLiteral("Wynik w pliku :/tmp/x/wynik_2000.txt");
    QTest::newRow("number in UTF-8") << (outside.toUtf8() + "\xC5\xBC\xC3\xB3\xC5\x82w-1")
                                     << outside + QStringLiteral("żółw-1");
    QTest::newRow("number in Windows-1250") << (outside.toUtf8() + "\xBF\xF3\xB3w-1")
                                            << outside + QStringLiteral("żółw-1");
    QTest::newRow("every Polish letter in Windows-1250")
        << QByteArray("\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF \xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF")
        << QStringLiteral("ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ");
    // A \x escape swallows every hexadecimal digit that follows it. These literals need no
    // splitting because the letters after the escapes (k, l, s) are not such digits; a letter from
    // a to f there would change the byte.
    QTest::newRow("UTF-8 directory, Windows-1250 file name")
        << QByteArray("/dane/pomiary_\xC5\x82\xC4\x85ka/\x8Cl\xB9sk.txt")
        << QStringLiteral("/dane/pomiary_łąka/Śląsk.txt");
    // C3 B3 alone would be ó in UTF-8, but the BF after it belongs to no sequence, so the three
    // bytes are read singly: Ă, ł, ż.
    QTest::newRow("stretch valid only in part is Windows-1250")
        << QByteArray("nr \xC3\xB3\xBF") << QStringLiteral("nr Ăłż");
    QTest::newRow("unassigned byte") << QByteArray("a\x81z") << QStringLiteral("a\uFFFDz");
    QTest::newRow("overlong UTF-8 is not UTF-8") << QByteArray("\xC0\xAF") << QStringLiteral("ŔŻ");
    QTest::newRow("empty") << QByteArray() << QString();
}

void TWindowTextTest::BytesAreDecodedAsUtf8OrWindows1250() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(DecodeMessageText(bytes.toStdString()), text);
}

void TWindowTextTest::LongTextsAreBrokenAtTheGivenWidth_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("minimumLines");
    QTest::newRow("short text stays on one line") << QStringLiteral("Rezygnacja z wyboru pliku") << 400 << 1;
    QTest::newRow("words broken at spaces")
        << QStringLiteral("W pliku wejściowym nie stwierdzono współrzędnych w układzie 1965 !") << 150 << 3;
    QTest::newRow("path without spaces broken inside")
        << QStringLiteral("Wynik w pliku :/home/geodeta/dokumentacja/operaty/2013/operat_0421/wynik_2000.txt")
        << 200 << 3;
}

// The number of lines depends on the font of the machine, so the table gives a lower bound; the
// width and the content are checked exactly.
void TWindowTextTest::LongTextsAreBrokenAtTheGivenWidth() {
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(int, minimumLines);
    // The same font goes to the wrapping and to the metrics below, otherwise the two widths could
    // not be compared.
    const QFont font = QGuiApplication::font();
    const QString wrapped = WrapMessageText(text, font, width);
    const QStringList lines = wrapped.split(u'\n');
    QVERIFY(lines.size() >= minimumLines);
    if (minimumLines == 1) QCOMPARE(wrapped, text);
    const QFontMetrics metrics(font);
    for (const QString& line : lines) {
        // A line broken at a space keeps that space, which may reach past the width unseen;
        // trimming leaves it out of the measure.
        QVERIFY2(metrics.horizontalAdvance(line.trimmed()) <= width, qPrintable(line));
    }
    // Taking the breaks out must give the text back, so wrapping may add line ends but lose no
    // character, not even the space at a break. This holds for rows without line ends of their
    // own.
    QString joined = wrapped;
    joined.remove(u'\n');
    QCOMPARE(joined, text);
}

// Covers what the joined comparison above cannot: line ends already in the text, the empty third
// line among them, come back unchanged.
void TWindowTextTest::OwnLineEndsAreKept() {
    const QString text = QStringLiteral("pierwsza\ndruga\n\nczwarta");
    QCOMPARE(WrapMessageText(text, QGuiApplication::font(), 400), text);
}

// Creates the application object before the slots run, as fonts and metrics need one. The moc file
// is included below because the Q_OBJECT class is declared in a source file, not a header.
QTEST_MAIN(TWindowTextTest)
#include "window_text_test.moc"
