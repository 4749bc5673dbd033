#include "TestFiles.h"
#include "TestImages.h"
#include "TestReports.h"
#include "common/StartupSettings.h"
#include "reports/plaintext/TReportWriters.h"
#include "reports/plaintext/TWPVmrWriter.h"
#include "reports/plaintext/TWPVmrWriterSR.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using vmr::reports::TReportDocument;
using vmr::reports::TReportWriters;
using vmr::reports::TWPVmrWriter;
using vmr::testing::ReadRtf;

namespace {

const QByteArray ListTable = R"({\*\listtable{\list\listtemplateid1{\listlevel\levelnfc0\levelstartat1)"
                             R"({\leveltext\'02\'00.;}{\levelnumbers\'01;}\fi-360\li720}\listid1})"
                             R"({\list\listtemplateid2{\listlevel\levelnfc23{\leveltext\'01\u8226 ?;})"
                             R"({\levelnumbers;}\fi-360\li720}\listid2}})"
                             R"({\*\listoverridetable{\listoverride\listid1\listoverridecount0\ls1})"
                             R"({\listoverride\listid2\listoverridecount0\ls2}})";

QByteArray Plain(const QByteArray& body, int lineWidth = vmr::common::DefaultTextLineWidth)
{
    const auto document
        = ReadRtf(R"({\rtf1\ansi\deff0{\fonttbl{\f0 Courier New;}})" + ListTable + body + "}");
    TWPVmrWriter writer;
    writer.SetLineWidth(lineWidth);
    return writer.Write(*document);
}

QByteArray Row(const QList<QByteArray>& cells)
{
    QByteArray row = R"(\trowd)";
    for (int i = 0; i < cells.size(); ++i)
        row += R"(\cellx)" + QByteArray::number(1000 * (i + 1));
    for (const QByteArray& cell : cells)
        row += R"(\pard\intbl )" + cell + R"(\cell)";
    return row + R"(\row)";
}

QByteArray Rows(int count)
{
    QByteArray rows;
    for (int i = 1; i <= count; ++i)
        rows += Row({"r" + QByteArray::number(i)});
    return rows;
}

QByteArray Lines(const QList<QByteArray>& lines)
{
    QByteArray text;
    for (const QByteArray& line : lines)
        text += line + "\r\n";
    return text;
}

} // namespace

class TestPlainTextWriter : public QObject {
    Q_OBJECT

private slots:
    void paragraphs_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("indent 720 is 5 blanks")
            << QByteArray(R"(\pard\li720 Short\par)") << Lines({"     Short"});
        QTest::newRow("first-line indent adds to left")
            << QByteArray(R"(\pard\li1440\fi-720 Hang\par)") << Lines({"     Hang"});
        QTest::newRow("halves round to even")
            << QByteArray(R"(\pard\li360 a\par\pard\li1080 b\par)") << Lines({"  a", "        b"});
        QTest::newRow("tab to 6 then 9") << QByteArray(R"(\pard abc\tab\tab x\par)") << Lines({"abc      x"});
        QTest::newRow("tab after text to next stop")
            << QByteArray(R"(\pard abc\tab def\tab g\par)") << Lines({"abc   def   g"});
        QTest::newRow("tab under left indent")
            << QByteArray(R"(\pard\li2160\fi-2160 Plan:\tab rest\par)") << Lines({"Plan:          rest"});
        QTest::newRow("centred title")
            << QByteArray(R"(\pard\qc Title\par)") << Lines({QByteArray(35, ' ') + "Title"});
        QTest::newRow("centred empty") << QByteArray(R"(\pard\qc\par)") << Lines({QByteArray(37, ' ') + " "});
        QTest::newRow("numbering restarts") << QByteArray(
            R"(\pard\ls1\li720\fi-360 One\par Two\par\pard Plain\par\pard\ls1\li720\fi-360 Three\par)")
                                            << Lines({"  1. One", "  2. Two", "Plain", "  1. Three"});
        QTest::newRow("bullets are not numbered")
            << QByteArray(R"(\pard\ls2\li720\fi-360 Dot\par)") << Lines({"  Dot"});
        QTest::newRow("dropped characters")
            << QByteArray(R"(\pard a^b~c\u8364?d\{e\}\par)") << Lines({"abcd{e}"});
        QTest::newRow("accents dropped, letters kept")
            << QByteArray(R"(\pard M\'e9ni\'e8re\par)") << Lines({"Meniere"});
        QTest::newRow("dashes and quotes in plain form")
            << QByteArray(R"(\pard 5\endash 10 mg, \lquote a\rquote  \ldblquote b\rdblquote  \u8722?2\par)")
            << Lines({"5-10 mg, 'a' \"b\" -2"});
        QTest::newRow("non-breaking space is a blank") << QByteArray(R"(\pard a\~b\par)") << Lines({"a b"});
        QTest::newRow("trailing blanks removed") << QByteArray(R"(\pard word   \par)") << Lines({"word"});
        QTest::newRow("hidden text left out")
            << QByteArray(R"(\pard seen{\v  unseen}\par)") << Lines({"seen"});
        QTest::newRow("table columns aligned") << QByteArray(
            R"(\pard\par)" + Row({"A", R"(\qr BB)"}) + Row({"CCC", R"(\qr D)"}) + R"(\pard after\par)")
                                               << Lines({"", "A    BB  ", "CCC   D  ", "after"});
        QTest::newRow("table centred column")
            << QByteArray(R"(\pard\par)" + Row({R"(\qc x)"}) + Row({R"(\qc wide)"}) + R"(\pard\par)")
            << Lines({"", " x    ", "wide  ", ""});
        QTest::newRow("paragraphs in one cell stack")
            << QByteArray(R"(\pard\par)" + Row({R"(one\par two)", "z"}) + R"(\pard\par)")
            << Lines({"", "one  z  ", "two     ", ""});
        QTest::newRow("quotes kept in cells")
            << QByteArray("\\pard\\par" + Row({"5'10\" tall\\par \"x\""}) + "\\pard\\par")
            << Lines({"", "5'10\" tall  ", "\"x\"         ", ""});
    }

    void paragraphs()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QByteArray, expected);
        QCOMPARE(Plain(rtf), expected);
    }

    void wrappedLinesKeepIndent()
    {
        const QByteArray words = QByteArray("word ").repeated(60);
        const QList<QByteArray> lines = Plain(R"(\pard\li720 )" + words + R"(\par)").split('\n');
        QVERIFY(lines.size() > 3);
        for (const QByteArray& line : lines.mid(0, lines.size() - 1)) {
            QVERIFY(line.startsWith("     word"));
            QVERIFY(line.size() <= vmr::common::DefaultTextLineWidth + 10);
            QVERIFY(line.endsWith('\r'));
        }
    }

    void everyParagraphOfALongReport_data()
    {
        QTest::addColumn<QByteArray>("prefix");
        QTest::newRow("plain") << QByteArray();
        // Taller than one layout holds, were the spacing and pictures laid out.
        QTest::newRow("space beyond a page") << QByteArray(R"(\sb31680\sa31680\sl-31680 )");
        QTest::newRow("pictures beyond a page") << vmr::testing::RtfPicture(100, 31680);
    }

    void everyParagraphOfALongReport()
    {
        QFETCH(QByteArray, prefix);
        QByteArray rtf;
        QList<QByteArray> expected;
        for (int i = 1; i <= 3000; ++i) {
            rtf += R"(\pard )" + prefix + "Line " + QByteArray::number(i) + R"(\par)";
            expected.append("Line " + QByteArray::number(i));
        }
        QCOMPARE(Plain(rtf), Lines(expected));
    }

    void wideTableWrapsCells()
    {
        const QByteArray sixty = "alpha beta gamma delta epsilon zeta eta theta iota kappa lam";
        QCOMPARE(sixty.size(), 60);
        const QByteArray text
            = Plain(R"(\pard start\par)" + Row({sixty, QByteArray("x").repeated(30)}) + R"(\pard end\par)");
        const QList<QByteArray> lines = text.split('\n');
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[1],
            "alpha beta gamma delta epsilon zeta eta theta" + QByteArray(5 + 2, ' ')
                + QByteArray("x").repeated(30) + "  \r");
        QCOMPARE(lines[2], "iota kappa lam" + QByteArray(36 + 2 + 30 + 2, ' ') + "\r");
        QCOMPARE(lines[3], "end\r");
    }

    void longWordInCutCellStaysWhole()
    {
        const QByteArray word = QByteArray("y").repeated(70);
        const QByteArray text = Plain(R"(\pard a\par\trowd\cellx7000\cellx8000\pard\intbl )" + word
            + R"(\cell\pard\intbl b\cell\row\pard\par)");
        QVERIFY2(text.contains(word + "  b"), text.constData());
    }

    void tableLimitsSkipOnlyTheirParagraph_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QByteArray>("lastCell");
        QTest::newRow("81 rows") << Rows(81) << 80 << QByteArray("r80");
        QTest::newRow("11 columns") << Row({"c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10",
            "c11"}) << 1 << QByteArray("c10");
    }

    void tableLimitsSkipOnlyTheirParagraph()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(int, rows);
        QFETCH(QByteArray, lastCell);
        const QList<QByteArray> lines = Plain(R"(\pard before\par)" + rtf + R"(\pard after\par)").split('\n');
        QCOMPARE(lines.size(), rows + 3);
        QVERIFY(lines[rows].trimmed().endsWith(lastCell));
        QVERIFY(!lines[rows].contains(lastCell + "1"));
        QCOMPARE(lines[rows + 1], "after\r");
    }

    void continuousVariant()
    {
        const QByteArray words = QByteArray("word ").repeated(60);
        const QByteArray text = Plain(R"(\pard )" + words + R"(\par\pard\qc Mid\par\pard b\par)", 99);
        const QList<QByteArray> lines = text.split('\n');
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0].count("word"), 60);
        QCOMPARE(lines[1], QByteArray(48, ' ') + "Mid\r");
        QCOMPARE(lines[2], "b \r");
    }

    void writersByClassName()
    {
        for (const QString& name : {QStringLiteral("TWPVmrWriter"), QStringLiteral("twpvmrwritersr")})
            QVERIFY(TReportWriters::Create(name));
        QVERIFY(dynamic_cast<vmr::reports::TWPVmrWriterSR*>(
            TReportWriters::Create(QStringLiteral("TWPVmrWriterSR")).get()));
        QVERIFY(!TReportWriters::Create(QStringLiteral("TWPNoSuchWriter")));
    }

    // Reports with tables, through the command line, against their expected text.
    void reportsMatchExpected_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("referral") << QStringLiteral("referral");
        QTest::newRow("labs") << QStringLiteral("labs");
    }

    void reportsMatchExpected()
    {
        QFETCH(QString, name);
        const QDir data(QStringLiteral(VELMORA_TEST_DATA "/reports/plain"));
        QTemporaryDir folder;
        const QString out = folder.filePath(name + QStringLiteral(".txt"));
        QProcess tool;
        tool.start(QStringLiteral(VELMORA_TOOL),
            {QStringLiteral("convert"), data.filePath(name + QStringLiteral(".rtf")), out,
                QStringLiteral("--plain")});
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 0);
        QCOMPARE(
            vmr::testing::ReadAll(out), vmr::testing::ReadAll(data.filePath(name + QStringLiteral(".txt"))));
    }
};

QTEST_MAIN(TestPlainTextWriter)
#include "testplaintextwriter.moc"
