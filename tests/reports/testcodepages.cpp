#include "reports/rtf/TRTFReader.h"
#include "reports/text/CodePages.h"

#include <QBuffer>
#include <QTest>
#include <QTextCursor>

using namespace vmr::reports;

namespace {

QString ReadBody(const QByteArray& rtf)
{
    TReportDocument document;
    QByteArray data = rtf;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    TRTFReader().Read(buffer, document);
    QString text = document.Body().toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text.trimmed();
}

} // namespace

class TestCodePages : public QObject {
    Q_OBJECT

private slots:
    void charsetText_data();
    void charsetText();
    void fontCodePageWins();
    void flatFontTableKeepsEachCharset();
    void unknownCodePageFallsBack();
    void symbolFontsShowTheirSymbols_data();
    void symbolFontsShowTheirSymbols();
};

void TestCodePages::charsetText_data()
{
    QTest::addColumn<int>("charset");
    QTest::addColumn<QByteArray>("escapes");
    QTest::addColumn<QString>("expected");

    const auto row = [](const char* name, int charset, const char* escapes, const char16_t* expected) {
        QTest::newRow(name) << charset << QByteArray(escapes) << QString::fromUtf16(expected);
    };
    row("western", 0, "\\'e9\\'80", u"\u00e9\u20ac");
    row("japanese", 128, "\\'83\\'56\\'83\\'93", u"\u30b7\u30f3");
    row("simplified chinese", 134, "\\'d6\\'d0\\'ce\\'c4", u"\u4e2d\u6587");
    row("korean", 129, "\\'c7\\'d1", u"\ud55c");
    row("traditional chinese", 136, "\\'a4\\'a4", u"\u4e2d");
    row("greek", 161, "\\'e1\\'e2", u"\u03b1\u03b2");
    row("turkish", 162, "\\'fd\\'f0", u"\u0131\u011f");
    row("hebrew", 177, "\\'e0", u"\u05d0");
    row("arabic", 178, "\\'c7", u"\u0627");
    row("baltic", 186, "\\'e0", u"\u0105");
    row("cyrillic", 204, "\\'c0\\'e1", u"\u0410\u0431");
    row("thai", 222, "\\'a1", u"\u0e01");
    row("central european", 238, "\\'b9\\'e8", u"\u0105\u010d");
    row("mac roman", 77, "\\'8e\\'a9", u"\u00e9\u00a9");
    row("mac japanese", 78, "\\'83\\'56\\'81\\'5b", u"\u30b7\u30fc");
    row("mac korean", 79, "\\'c7\\'d1", u"\ud55c");
    row("mac simplified chinese", 80, "\\'d6\\'d0", u"\u4e2d");
    row("mac traditional chinese", 81, "\\'a4\\'a4", u"\u4e2d");
    row("mac arabic", 84, "\\'c7", u"\u0627");
    row("mac greek", 85, "\\'e1", u"\u03b1");
    row("mac turkish", 86, "\\'da", u"\u011e");
    row("mac central european", 88, "\\'88", u"\u0105");
    row("mac cyrillic", 89, "\\'80", u"\u0410");
}

void TestCodePages::charsetText()
{
    QFETCH(int, charset);
    QFETCH(QByteArray, escapes);
    QFETCH(QString, expected);
    // The document's own code page is another one: the font's charset must win.
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}"
                           "{\\f1\\fnil\\fcharset"
        + QByteArray::number(charset) + " Other;}}\\f0 a\\f1 " + escapes + "\\f0 b\\par}";
    QCOMPARE(ReadBody(rtf), QStringLiteral("a") + expected + QStringLiteral("b"));
}

void TestCodePages::fontCodePageWins()
{
    // \cpg names the font's code page whatever its charset says, in either order.
    QCOMPARE(ReadBody("{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset0\\cpg1251 A;}}\\f0 \\'c0\\par}"),
        QStringLiteral("\u0410"));
    QCOMPARE(ReadBody("{\\rtf1\\ansi{\\fonttbl{\\f0\\cpg1251\\fcharset0 A;}}\\f0 \\'c0\\par}"),
        QStringLiteral("\u0410"));
    // Text in no font, or a font with the default charset, takes the document's code page.
    QCOMPARE(ReadBody("{\\rtf1\\ansi\\ansicpg1251 \\'c0\\par}"), QStringLiteral("\u0410"));
    QCOMPARE(
        ReadBody("{\\rtf1\\mac{\\fonttbl{\\f0\\fcharset1 A;}}\\f0 \\'8e\\par}"), QStringLiteral("\u00e9"));
}

void TestCodePages::flatFontTableKeepsEachCharset()
{
    // Fonts listed one after another without their own groups, as Mac programs write them:
    // each font has its own charset, not the one of the font before it.
    const QByteArray rtf = "{\\rtf1\\mac\\ansicpg10001{\\fonttbl\\f0\\fswiss\\fcharset77 Helvetica;"
                           "\\f1\\fnil\\fcharset78 HiraKakuPro-W3;\\f2\\fnil HiraMin;}"
                           "\\f0 \\'a9 \\f1 \\'83\\'56\\'83\\'93\\f2 \\'83\\'5a\\par}";
    QCOMPARE(ReadBody(rtf), QString::fromUtf16(u"\u00a9 \u30b7\u30f3\u30bb"));
}

void TestCodePages::unknownCodePageFallsBack()
{
    QCOMPARE(CodePageOfCharset(3), 0);
    QCOMPARE(DecodeCodePage(99999, "\xe9"), QString::fromUtf16(u"\u00e9"));
    // A truncated double-byte character becomes one replacement character, the rest stays.
    QCOMPARE(DecodeCodePage(932, "a\x83"), QString::fromUtf16(u"a\ufffd"));
}

void TestCodePages::symbolFontsShowTheirSymbols_data()
{
    QTest::addColumn<QByteArray>("font");
    QTest::addColumn<QByteArray>("escapes");
    QTest::addColumn<QString>("expected");
    const auto row = [](const char* name, const char* font, const char* escapes, const char16_t* expected) {
        QTest::newRow(name) << QByteArray(font) << QByteArray(escapes) << QString::fromUtf16(expected);
    };
    row("symbol letters", "Symbol", "ab\\'b7 1", u"\u03b1\u03b2\u2022 1");
    row("symbol private codes", "Symbol", "\\u-4031?\\u-3999?", u"\u0391\u03b1");
    row("zapf dingbats", "Zapf Dingbats", "H\\'ac", u"\u2605\u2460");
    row("monotype sorts", "Monotype Sorts", "\\u-4063?", u"\u2701");
    row("wingdings", "Wingdings", "\\'fc\\u-3844?", u"\u2714\u2714");
    row("other fonts keep their codes", "Arial", "a\\u-4031?", u"a\uf041");
}

void TestCodePages::symbolFontsShowTheirSymbols()
{
    QFETCH(QByteArray, font);
    QFETCH(QByteArray, escapes);
    QFETCH(QString, expected);
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}{\\f1\\fcharset2 " + font + ";}}\\f1 "
        + escapes + "\\f0 b\\par}";
    QCOMPARE(ReadBody(rtf), expected + QStringLiteral("b"));
    // The symbol font would look the converted characters up by its own codes and miss.
    TReportDocument document;
    QByteArray data = rtf;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    TRTFReader().Read(buffer, document);
    QTextCursor cursor(&document.Body());
    cursor.setPosition(1);
    const bool converted = expected.at(0) != QLatin1Char('a');
    QCOMPARE(
        cursor.charFormat().fontFamilies().toStringList().value(0) == QString::fromLatin1(font), !converted);
}

QTEST_GUILESS_MAIN(TestCodePages)
#include "testcodepages.moc"
