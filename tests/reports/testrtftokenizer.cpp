#include "reports/rtf/TRTFTokenizer.h"

#include <QBuffer>
#include <QTest>

using namespace vmr::reports;

namespace {

// The tokens of input, one word each: { } \word \wordN \'xx "text", and the refused counts
// when there are any.
QString Tokens(const QByteArray& input)
{
    QByteArray data = input;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    TRTFTokenizer tokens(buffer);
    QStringList out;
    for (TRTFToken token = tokens.Next(); token.Kind != TRTFToken::TKind::End; token = tokens.Next()) {
        switch (token.Kind) {
        case TRTFToken::TKind::GroupOpen:
            out << QStringLiteral("{");
            break;
        case TRTFToken::TKind::GroupClose:
            out << QStringLiteral("}");
            break;
        case TRTFToken::TKind::ControlWord:
            out << QLatin1Char('\\') + QString::fromLatin1(token.Word)
                    + (token.HasParameter ? QString::number(token.Parameter) : QString());
            break;
        case TRTFToken::TKind::ControlSymbol:
            out << QLatin1Char('\\') + QString::fromLatin1(token.Word);
            break;
        case TRTFToken::TKind::Text:
            out << QLatin1Char('"') + QString::fromLatin1(token.Text) + QLatin1Char('"');
            break;
        case TRTFToken::TKind::HexByte:
            out << QStringLiteral("\\'%1").arg(token.Byte, 2, 16, QLatin1Char('0'));
            break;
        case TRTFToken::TKind::End:
            break;
        }
    }
    if (tokens.RefusedWords() > 0)
        out << QStringLiteral("refused=%1").arg(tokens.RefusedWords());
    if (tokens.BadHexEscapes() > 0)
        out << QStringLiteral("badhex=%1").arg(tokens.BadHexEscapes());
    return out.join(QLatin1Char(' '));
}

} // namespace

class TestRtfTokenizer : public QObject {
    Q_OBJECT

private slots:
    void tokens_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("groups and text") << QByteArray("{\\rtf1 ab}") << QStringLiteral("{ \\rtf1 \"ab\" }");
        QTest::newRow("space ends a word") << QByteArray("\\b a") << QStringLiteral("\\b \"a\"");
        QTest::newRow("digit ends the parameter") << QByteArray("\\fs24x") << QStringLiteral("\\fs24 \"x\"");
        QTest::newRow("negative parameter") << QByteArray("\\li-360 x") << QStringLiteral("\\li-360 \"x\"");
        QTest::newRow("hyphen without digits") << QByteArray("\\b-x") << QStringLiteral("\\b \"-x\"");
        QTest::newRow("control symbols")
            << QByteArray("\\~\\-\\_\\{\\}\\\\") << QStringLiteral("\\~ \\- \\_ \\{ \\} \\\\");
        QTest::newRow("star") << QByteArray("{\\*\\x y}") << QStringLiteral("{ \\* \\x \"y\" }");
        QTest::newRow("hex escape") << QByteArray("\\'e9\\'C4") << QStringLiteral("\\'e9 \\'c4");
        QTest::newRow("bad hex escape") << QByteArray("\\'zz.") << QStringLiteral("\"zz.\" badhex=1");
        QTest::newRow("line breaks dropped") << QByteArray("a\r\nb\nc") << QStringLiteral("\"abc\"");
        QTest::newRow("escaped line break is a paragraph")
            << QByteArray("a\\\nb") << QStringLiteral("\"a\" \\par \"b\"");
        QTest::newRow("long word refused")
            << QByteArray("\\") + QByteArray(40, 'a') + " x" << QStringLiteral("\"x\" refused=1");
        QTest::newRow("backslash at the end") << QByteArray("a\\") << QStringLiteral("\"a\"");
        QTest::newRow("empty") << QByteArray() << QString();
    }

    void tokens()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, expected);
        QCOMPARE(Tokens(input), expected);
    }

    // Long text comes in runs of at most MaxTextRun bytes.
    void longTextIsCutIntoRuns()
    {
        QByteArray data(TRTFTokenizer::MaxTextRun * 2 + 5, 'x');
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        TRTFTokenizer tokens(buffer);
        qsizetype total = 0;
        for (TRTFToken token = tokens.Next(); token.Kind != TRTFToken::TKind::End; token = tokens.Next()) {
            QCOMPARE(token.Kind, TRTFToken::TKind::Text);
            QVERIFY(token.Text.size() <= TRTFTokenizer::MaxTextRun);
            total += token.Text.size();
        }
        QCOMPARE(total, data.size());
    }

    // \bin data is taken as it is, braces and backslashes included.
    void binaryData()
    {
        QByteArray data("\\bin4 {\\}ab");
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        TRTFTokenizer tokens(buffer);
        const TRTFToken bin = tokens.Next();
        QCOMPARE(bin.Word, QByteArray("bin"));
        QByteArray sink;
        QCOMPARE(tokens.ReadBinary(bin.Parameter, &sink), qint64(4));
        QCOMPARE(sink, QByteArray("{\\}a"));
        QCOMPARE(tokens.Next().Text, QByteArray("b"));
        QCOMPARE(tokens.ReadBinary(10, nullptr), qint64(0));
    }
};

QTEST_GUILESS_MAIN(TestRtfTokenizer)
#include "testrtftokenizer.moc"
