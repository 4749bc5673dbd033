#include "reports/layout/TPaginator.h"
#include "reports/model/DocumentProperties.h"
#include "ui/TReportEditingCommands.h"
#include "ui/TVmrRTFBase.h"

#include <QAbstractTextDocumentLayout>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <memory>

using vmr::ui::TReportEditingCommands;
using vmr::ui::TVmrRTFBase;
namespace Prop = vmr::reports::Prop;

namespace {

constexpr int T = 360;

// A shown editor document in the editor's view mode, filled with paragraphs.
struct TEditor {
    QWidget Window;
    TVmrRTFBase* RTF;

    explicit TEditor(const QStringList& paragraphs = {})
    {
        Window.resize(900, 700);
        RTF = new TVmrRTFBase(&Window);
        RTF->resize(880, 680);
        RTF->Init(false);
        QTextCursor cursor(RTF->document());
        for (qsizetype i = 0; i < paragraphs.size(); ++i) {
            if (i > 0)
                cursor.insertBlock();
            cursor.insertText(paragraphs.at(i));
        }
        RTF->SetViewMode(3, 0);
        RTF->SetModified(false);
        Window.show();
        RTF->setFocus();
    }

    TReportEditingCommands& Commands() { return RTF->Commands(); }
    QTextBlock Block(int n) const { return RTF->document()->findBlockByNumber(n); }
    QString Text() const { return RTF->document()->toPlainText(); }
    void Place(int position, int anchor = -1)
    {
        QTextCursor cursor(RTF->document());
        cursor.setPosition(anchor < 0 ? position : anchor);
        if (anchor >= 0)
            cursor.setPosition(position, QTextCursor::KeepAnchor);
        RTF->setTextCursor(cursor);
    }
    bool Run(int command)
    {
        bool handled = false;
        RTF->ExecuteCommand(command, handled);
        return handled;
    }
};

int Left(const QTextBlock& block)
{
    return vmr::reports::PointsToTwips(block.blockFormat().leftMargin());
}

int First(const QTextBlock& block)
{
    return vmr::reports::PointsToTwips(block.blockFormat().textIndent());
}

void SetIndent(QTextBlock block, int left, int first, bool numbered)
{
    QTextCursor cursor(block);
    QTextBlockFormat format = cursor.blockFormat();
    format.setLeftMargin(vmr::reports::TwipsToPoints(left));
    format.setTextIndent(vmr::reports::TwipsToPoints(first));
    cursor.setBlockFormat(format);
    if (numbered) {
        QTextListFormat list;
        list.setStyle(QTextListFormat::ListDecimal);
        cursor.createList(list);
        QTextBlockFormat indents;
        indents.setLeftMargin(format.leftMargin());
        indents.setTextIndent(format.textIndent());
        cursor.mergeBlockFormat(indents);
    }
}

} // namespace

class TestEditingCommands : public QObject {
    Q_OBJECT

private slots:
    void unknownCommandIsNotHandled()
    {
        TEditor editor({QStringLiteral("x")});
        QVERIFY(!editor.Run(999));
        QVERIFY(editor.Run(417));
        QVERIFY(!editor.RTF->Report().Modified());
    }

    void markerIsHiddenRedAndTypingAfterItIsVisible()
    {
        TEditor editor({QStringLiteral("Name ")});
        editor.Place(5);
        QVERIFY(editor.Run(211));
        QTest::keyClicks(editor.RTF, QStringLiteral("Ann"));
        QCOMPARE(editor.Text(), QStringLiteral("Name *START*Ann"));
        QTextCursor cursor(editor.RTF->document());
        cursor.setPosition(6);
        QVERIFY(cursor.charFormat().boolProperty(Prop::Hidden));
        QCOMPARE(cursor.charFormat().foreground().color(), QColor(255, 0, 0));
        cursor.setPosition(13);
        QVERIFY(!cursor.charFormat().boolProperty(Prop::Hidden));
        QVERIFY(!cursor.charFormat().hasProperty(QTextFormat::ForegroundBrush));
        QVERIFY(editor.RTF->Report().Modified());
    }

    void backquoteJumpsToThePlaceholderAndTypingThereIsVisible()
    {
        TEditor editor({QStringLiteral("Patient: "), QStringLiteral("Doctor: ")});
        editor.Place(editor.Block(1).position() + 8);
        editor.Run(201);
        editor.Place(0);
        QTest::keyClick(editor.RTF, Qt::Key_QuoteLeft);
        QVERIFY(!editor.Text().contains(QLatin1Char('`')));
        QCOMPARE(editor.RTF->textCursor().selectionStart(), editor.Block(1).position() + 8);

        QTest::keyClicks(editor.RTF, QStringLiteral("Lee"));
        QCOMPARE(editor.Block(1).text(), QStringLiteral("Doctor: Lee"));
        QTextCursor cursor(editor.Block(1));
        cursor.setPosition(editor.Block(1).position() + 9);
        QVERIFY(!cursor.charFormat().boolProperty(Prop::Hidden));
        QVERIFY(!cursor.charFormat().hasProperty(QTextFormat::ForegroundBrush));
    }

    void enterAtHiddenTextOnlyMakesTypingVisible()
    {
        TEditor editor({QStringLiteral("A")});
        editor.Place(1);
        editor.Run(201);
        QTextCharFormat hidden = editor.RTF->currentCharFormat();
        hidden.merge(TReportEditingCommands::MarkerFormat());
        editor.RTF->setCurrentCharFormat(hidden);
        QTest::keyClick(editor.RTF, Qt::Key_Return);
        QCOMPARE(editor.RTF->document()->blockCount(), 1);
        QVERIFY(!editor.RTF->currentCharFormat().boolProperty(Prop::Hidden));
    }

    void backquoteWithoutPlaceholderLeavesTheCursor()
    {
        TEditor editor({QStringLiteral("no marks here")});
        editor.Place(3);
        QTest::keyClick(editor.RTF, Qt::Key_QuoteLeft);
        QCOMPARE(editor.Text(), QStringLiteral("no marks here"));
        QCOMPARE(editor.RTF->textCursor().position(), 3);
    }

    void replaceAllText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("marker is literal")
            << QStringLiteral("A*START*B xSTARTy START") << QStringLiteral("*START*") << QString()
            << QStringLiteral("AB xSTARTy START") << true;
        QTest::newRow("wildcard inside")
            << QStringLiteral("the patient is well") << QStringLiteral("PAT*NT") << QStringLiteral("man")
            << QStringLiteral("the man is well") << true;
        QTest::newRow("every occurrence, any case")
            << QStringLiteral("Dr X and dr x") << QStringLiteral("dr x") << QStringLiteral("Dr Y")
            << QStringLiteral("Dr Y and Dr Y") << true;
        QTest::newRow("nothing found") << QStringLiteral("abcde") << QStringLiteral("*END*") << QString()
                                       << QStringLiteral("abcde") << false;
    }

    void replaceAllText()
    {
        QFETCH(QString, text);
        QFETCH(QString, find);
        QFETCH(QString, replacement);
        QFETCH(QString, expected);
        QFETCH(bool, replaced);
        TEditor editor({text});
        editor.Place(4);
        QCOMPARE(editor.Commands().ReplaceAllText(find, replacement), replaced);
        QCOMPARE(editor.Text(), expected);
        QCOMPARE(editor.RTF->textCursor().position(), 0);
    }

    void removeMarkersDeletesEveryMarker()
    {
        TEditor editor({QStringLiteral("a^b"), QStringLiteral("*START*end*END*")});
        editor.Run(122);
        QCOMPARE(editor.Text(), QStringLiteral("ab\nend"));
    }

    void indentOperations_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("first");
        QTest::addColumn<bool>("numbered");
        QTest::addColumn<int>("expectedLeft");
        QTest::addColumn<int>("expectedFirst");
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<int>("tabsAdded");

        QTest::newRow("407 from zero") << 407 << 0 << 0 << false << T << 0 << false << 0;
        QTest::newRow("407 hanging") << 407 << T << -T << false << 2 * T << -T << false << 0;
        QTest::newRow("408 at zero") << 408 << 0 << 0 << false << 0 << 0 << false << 0;
        QTest::newRow("408 numbered at one stop") << 408 << T << -T << true << T << -T << true << 0;
        QTest::newRow("408 left equals hanging")
            << 408 << 2 * T << -2 * T << false << 2 * T << -2 * T << false << 0;
        QTest::newRow("408 plain") << 408 << 2 * T << 0 << false << T << 0 << false << 0;
        QTest::newRow("408 first clamped") << 408 << 2 * T << -T - 100 << false << T << -T << false << 0;
        QTest::newRow("405 plain inserts tab") << 405 << 0 << 0 << false << T << -T << false << 1;
        QTest::newRow("405 numbered") << 405 << T << -T << true << 2 * T << -2 * T << false << 0;
        QTest::newRow("406 no hanging") << 406 << T << 0 << false << T << 0 << false << 0;
        QTest::newRow("406 hanging") << 406 << 2 * T << -2 * T << false << T << -T << false << 0;
        QTest::newRow("410 reset") << 410 << 2 * T << -T << true << 0 << 0 << false << 0;
    }

    void indentOperations()
    {
        QFETCH(int, command);
        QFETCH(int, left);
        QFETCH(int, first);
        QFETCH(bool, numbered);
        QFETCH(int, expectedLeft);
        QFETCH(int, expectedFirst);
        QFETCH(bool, stopped);
        QFETCH(int, tabsAdded);
        TEditor editor({QStringLiteral("Findings")});
        SetIndent(editor.Block(0), left, first, numbered);
        editor.Place(0);
        QVERIFY(editor.Run(command));
        QCOMPARE(Left(editor.Block(0)), expectedLeft);
        QCOMPARE(First(editor.Block(0)), expectedFirst);
        QCOMPARE(editor.Commands().FStopParagraphRun, stopped);
        QCOMPARE(editor.Block(0).text().count(QLatin1Char('\t')), tabsAdded);
        if (command == 410)
            QVERIFY(!editor.Block(0).textList());
    }

    void numberedStopEndsTheRunOverTheSelection()
    {
        TEditor editor({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
        SetIndent(editor.Block(0), 2 * T, 0, false);
        SetIndent(editor.Block(1), T, -T, true);
        SetIndent(editor.Block(2), 2 * T, 0, false);
        const int end = editor.Block(2).position() + 5;
        editor.Place(end, 0);
        editor.Run(408);
        QCOMPARE(Left(editor.Block(0)), T);
        QCOMPARE(Left(editor.Block(1)), T);
        QCOMPARE(Left(editor.Block(2)), 2 * T);
        QCOMPARE(editor.RTF->textCursor().selectionStart(), 0);
        QCOMPARE(editor.RTF->textCursor().selectionEnd(), end);
    }

    void hangingIndentOverSelectionKeepsTheSelectionWithItsTabs()
    {
        TEditor editor({QStringLiteral("alpha"), QStringLiteral("beta")});
        const int end = editor.Block(1).position() + 4;
        editor.Place(end, 0);
        editor.Run(405);
        QCOMPARE(editor.Text(), QStringLiteral("\talpha\n\tbeta"));
        QCOMPARE(editor.RTF->textCursor().selectionEnd(), end + 2);
        QCOMPARE(Left(editor.Block(1)), T);
        QCOMPARE(First(editor.Block(1)), -T);
    }

    void boldLabels()
    {
        TEditor editor({QStringLiteral("DIAGNOSIS: FLU"), QStringLiteral("Plan: rest"),
            QStringLiteral(" INDENTED: NO"), QStringLiteral("CENTRED: NO"), QStringLiteral("HISTORY:\t^")});
        QTextCursor centre(editor.Block(3));
        QTextBlockFormat format;
        format.setAlignment(Qt::AlignHCenter);
        centre.mergeBlockFormat(format);
        editor.Run(111);
        auto boldAt = [&](int block, int offset) {
            QTextCursor cursor(editor.RTF->document());
            cursor.setPosition(editor.Block(block).position() + offset + 1);
            return cursor.charFormat().fontWeight() > QFont::Normal;
        };
        QVERIFY(boldAt(0, 0));
        QVERIFY(boldAt(0, 9));
        QVERIFY(boldAt(0, 10));
        QVERIFY(!boldAt(0, 11));
        QVERIFY(!boldAt(1, 0));
        QVERIFY(!boldAt(2, 1));
        QVERIFY(!boldAt(3, 0));
        QVERIFY(boldAt(4, 8));
        QVERIFY(!boldAt(4, 9));
        QCOMPARE(editor.RTF->textCursor().position(), 0);
        QVERIFY(editor.RTF->Report().Modified());
    }

    void letterCase()
    {
        TEditor editor({QStringLiteral("abc Def \u00e9z")});
        editor.Place(editor.Block(0).length() - 1, 0);
        editor.Run(112);
        QCOMPARE(editor.Text(), QStringLiteral("ABC DEF \u00e9Z"));
        editor.Place(7, 0);
        editor.Run(113);
        QCOMPARE(editor.Text(), QStringLiteral("abc def \u00e9Z"));
        QCOMPARE(editor.RTF->textCursor().position(), 0);
    }

    void orphanControlMovesTheClosingBlockToANewPage()
    {
        // The body of a Letter page with 1" margins holds some 50 lines of 12-point text; find
        // a filler length that leaves the marker on page 1 and the closing lines on page 2.
        for (int filler = 30; filler < 80; ++filler) {
            QStringList paragraphs;
            for (int i = 0; i < filler; ++i)
                paragraphs.append(QStringLiteral("Finding line %1").arg(i));
            paragraphs << QString() << QStringLiteral("Sincerely,") << QStringLiteral("Dr Ann Lee")
                       << QStringLiteral("Radiology") << QString() << QString();
            TEditor editor(paragraphs);
            QTextCharFormat font;
            font.setFontFamilies({QStringLiteral("DejaVu Sans")});
            font.setFontPointSize(12);
            QTextCursor all(editor.RTF->document());
            all.select(QTextCursor::Document);
            all.mergeCharFormat(font);
            editor.RTF->Report().Header.TopMargin = 1440;
            editor.RTF->Report().Header.BottomMargin = 1440;
            editor.Place(editor.Block(filler).position());
            editor.Run(211);
            const auto pageOf = [&](const QString& text) {
                vmr::reports::TLayoutOptions options;
                options.LeaveOutHidden = false;
                const vmr::reports::TPaginator pages(editor.RTF->Report(), options);
                for (int page = 1; page <= pages.PageCount(); ++page) {
                    const vmr::reports::TLaidOutPage& laid = pages.Page(page);
                    const QTextCursor found = laid.Body()->find(text);
                    if (found.isNull())
                        continue;
                    const qreal y = laid.Body()->documentLayout()->blockBoundingRect(found.block()).top();
                    if (y >= laid.BodyTop() && y < laid.BodyBottom())
                        return page;
                }
                return 0;
            };
            if (pageOf(QStringLiteral("Sincerely,")) != 1 || pageOf(QStringLiteral("Radiology")) != 2)
                continue;

            QVERIFY(editor.Commands().EnforceOrphanControl());
            QVERIFY(!editor.Text().contains(QStringLiteral("*START*")));
            QVERIFY(!editor.Text().endsWith(QLatin1Char('\n')));
            QCOMPARE(pageOf(QStringLiteral("Sincerely,")), 2);
            QCOMPARE(pageOf(QStringLiteral("Radiology")), 2);
            QCOMPARE(pageOf(QStringLiteral("Finding line %1").arg(filler - 1)), 2);
            QCOMPARE(pageOf(QStringLiteral("Finding line 0")), 1);
            QVERIFY(editor.RTF->Report().Modified());

            // A report that already has a forced page break is left alone.
            const QString before = editor.Text();
            QVERIFY(editor.Commands().EnforceOrphanControl());
            QCOMPARE(editor.Text(), before);
            return;
        }
        QFAIL("no filler length puts the closing block across a page end");
    }

    void orphanControlWithoutMarkerOnOnePage()
    {
        TEditor editor({QStringLiteral("short"), QString(), QString()});
        QVERIFY(editor.Commands().EnforceOrphanControl());
        QCOMPARE(editor.Text(), QStringLiteral("short"));
    }

    void textBoxBorderAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("changed");
        QTest::newRow("2pt") << QStringLiteral("2pt") << 2.0 << true;
        QTest::newRow("none") << QStringLiteral("None") << 0.0 << true;
        QTest::newRow("dotted is unknown") << QStringLiteral("dotted") << 0.75 << false;
    }

    void textBoxBorderAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(qreal, width);
        QFETCH(bool, changed);
        TEditor editor({QStringLiteral("x")});
        editor.RTF->SetViewMode(5, 0);
        editor.Commands().InsertTextBox(0, 0, 0, 0);
        QTextFrame* box = nullptr;
        for (QTextFrame* frame : editor.RTF->document()->rootFrame()->childFrames())
            if (frame->frameFormat().boolProperty(Prop::TextBox))
                box = frame;
        QVERIFY(box);
        QTextFrameFormat format = box->frameFormat();
        format.setBorder(0.75);
        box->setFrameFormat(format);
        QCOMPARE(TReportEditingCommands::ApplyTextBoxBorder(*box, answer), changed);
        QCOMPARE(box->frameFormat().border(), width);
    }

    void pageBreakAndTables()
    {
        TEditor editor({QStringLiteral("before")});
        editor.Place(6);
        editor.Run(200);
        QCOMPARE(editor.RTF->document()->blockCount(), 2);
        QVERIFY(editor.Block(1).blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
        QTextCursor cursor = editor.RTF->textCursor();
        QTextTable* table = cursor.insertTable(2, 2);
        editor.RTF->setTextCursor(table->cellAt(0, 0).firstCursorPosition());
        editor.Run(502);
        QCOMPARE(table->rows(), 3);
        editor.Run(504);
        QCOMPARE(table->columns(), 3);
        editor.Run(505);
        editor.Run(503);
        QCOMPARE(table->rows(), 2);
        QCOMPARE(table->columns(), 2);
    }
};

QTEST_MAIN(TestEditingCommands)
#include "testeditingcommands.moc"
