#include "TestReports.h"
#include "reports/layout/TPaginator.h"
#include "reports/model/DocumentProperties.h"
#include "reports/rtf/TRTFReader.h"
#include "reports/rtf/TRTFWriter.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QTest>
#include <QTextBlock>
#include <memory>

using namespace vmr::reports;
using vmr::testing::ReadRtf;

namespace {

// Layout units of one point.
constexpr qreal Units = TPaginator::UnitsPerPoint;

QByteArray Paragraphs(int count, const char* word)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += QByteArray(word) + ' ' + QByteArray::number(i) + "\\par ";
    return out;
}

} // namespace

class TestFootnoteLayout : public QObject {
    Q_OBJECT

private slots:
    void notesAreKeptAndWrittenBack();
    void footnoteLandsOnThePageOfItsReference();
    void longNoteGoesOnOnTheNextPage();
    void eachPageShowsTheNotesOfItsReferences();
    void evenPagesTakeTheEvenHeaderWithFacingPages();
    void endnotesFollowABodyTallerThanOneLayout();
};

void TestFootnoteLayout::notesAreKeptAndWrittenBack()
{
    const auto document
        = ReadRtf("{\\rtf1\\ftnstart3\\aftnnrlc A{\\super\\chftn}{\\footnote{\\super\\chftn} First note.}"
                  " B*{\\footnote * Own mark.} C{\\super\\chftn}{\\footnote\\ftnalt{\\super\\chftn} End.}"
                  "\\par}");
    QCOMPARE(document->NoteCount(), 3);
    QCOMPARE(document->Note(0).toPlainText(), QStringLiteral("3 First note."));
    QCOMPARE(document->NoteKind(2), TNoteKind::Endnote);
    QCOMPARE(document->Note(2).toPlainText(), QStringLiteral("i End."));
    // The automatic number shows in the text; an author's mark keeps its own text.
    QCOMPARE(document->Body().toPlainText(), QString::fromUtf16(u"A3 B*\u2060 Ci"));

    const auto again = ReadRtf(TRTFWriter().Write(*document));
    QCOMPARE(again->NoteCount(), 3);
    QCOMPARE(again->Body().toPlainText(), document->Body().toPlainText());
    for (int note = 0; note < 3; ++note) {
        QCOMPARE(again->Note(note).toPlainText(), document->Note(note).toPlainText());
        QCOMPARE(again->NoteKind(note), document->NoteKind(note));
    }
    QCOMPARE(again->EndnoteNumbering, document->EndnoteNumbering);
    QCOMPARE(again->FootnoteNumbering.Start, 3);
}

void TestFootnoteLayout::footnoteLandsOnThePageOfItsReference()
{
    // The reference is on page 2: its note is there, at the foot, and not on page 1.
    const auto document = ReadRtf("{\\rtf1\\paperw12240\\paperh7200\\margt720\\margb720 "
        + Paragraphs(20, "Line") + "Here{\\super\\chftn}{\\footnote{\\super\\chftn} The note.}\\par "
        + Paragraphs(3, "After") + "}");
    const TPaginator pages(*document);
    QVERIFY(pages.PageCount() >= 2);
    int notePage = 0;
    for (int number = 1; number <= pages.PageCount(); ++number) {
        const TLaidOutPage& page = pages.Page(number);
        if (!page.Notes)
            continue;
        QCOMPARE(notePage, 0);
        notePage = number;
        QVERIFY(page.NotesOrigin.y()
            > page.BodyOrigin().y() + (page.BodyBottom() - page.BodyTop()) / Units - 0.5);
        QVERIFY(page.NotesOrigin.y() + (page.NotesBottom - page.NotesTop) / Units
            <= pages.PageSize().height() - 36 + 0.5);
    }
    QVERIFY(notePage > 0);
    const TLaidOutPage& page = pages.Page(notePage);
    const int position = page.Body()->toPlainText().indexOf(QStringLiteral("Here"));
    const QTextBlock block = page.Body()->findBlock(position);
    const qreal y = page.Body()->documentLayout()->blockBoundingRect(block).top();
    QVERIFY(y >= page.BodyTop() - 0.5 && y < page.BodyBottom());
}

void TestFootnoteLayout::eachPageShowsTheNotesOfItsReferences()
{
    const auto document = ReadRtf("{\\rtf1 A{\\super\\chftn}{\\footnote{\\super\\chftn} Note A.}\\par\\page "
                                  "B{\\super\\chftn}{\\footnote{\\super\\chftn} Note B.}\\par\\page "
                                  "C{\\super\\chftn}{\\footnote{\\super\\chftn} Note C.}\\par}");
    const TPaginator pages(*document);
    QCOMPARE(pages.PageCount(), 3);
    for (int number = 1; number <= 3; ++number) {
        const TLaidOutPage& page = pages.Page(number);
        QVERIFY(page.Notes);
        QStringList shown;
        for (QTextBlock block = page.Notes->begin(); block.isValid(); block = block.next()) {
            const qreal top = page.Notes->documentLayout()->blockBoundingRect(block).top();
            if (top >= page.NotesTop - 0.01 && top < page.NotesBottom - 0.01)
                shown << block.text();
        }
        QCOMPARE(shown.join(QLatin1Char('|')),
            QStringLiteral("%1 Note %2.").arg(number).arg(QChar(u'A' + number - 1)));
    }
}

void TestFootnoteLayout::longNoteGoesOnOnTheNextPage()
{
    QByteArray note;
    for (int i = 0; i < 40; ++i)
        note += "note line " + QByteArray::number(i) + "\\par ";
    const auto document
        = ReadRtf("{\\rtf1\\paperw12240\\paperh7200\\margt720\\margb720 Text{\\super\\chftn}{\\footnote "
            + note + "end of note}\\par}");
    const TPaginator pages(*document);
    QVERIFY(pages.PageCount() >= 2);
    qreal shown = 0;
    qreal last = 0;
    for (int number = 1; number <= pages.PageCount(); ++number) {
        const TLaidOutPage& page = pages.Page(number);
        QVERIFY(page.Notes);
        QCOMPARE(page.NotesTop, last); // each page goes on where the one before stopped
        shown += page.NotesBottom - page.NotesTop;
        last = page.NotesBottom;
    }
    QVERIFY(shown > 0);
    QVERIFY(qAbs(last - pages.Page(1).Notes->documentLayout()->documentSize().height()) < 0.5);
}

void TestFootnoteLayout::evenPagesTakeTheEvenHeaderWithFacingPages()
{
    const QByteArray body
        = Paragraphs(3, "x") + "\\page " + Paragraphs(1, "y") + "\\page " + Paragraphs(1, "z");
    for (const bool facing : {false, true}) {
        const auto document = ReadRtf(QByteArray("{\\rtf1") + (facing ? "\\facingp" : "") + "\\titlepg"
            + "{\\headerl Even}{\\headerr Odd}{\\headerf First}" + body + "}");
        const TPaginator pages(*document);
        QCOMPARE(pages.PageCount(), 3);
        QCOMPARE(pages.Page(1).HeaderText->toPlainText(), QStringLiteral("First"));
        QCOMPARE(
            pages.Page(2).HeaderText->toPlainText(), facing ? QStringLiteral("Even") : QStringLiteral("Odd"));
        QCOMPARE(pages.Page(3).HeaderText->toPlainText(), QStringLiteral("Odd"));
    }
}

void TestFootnoteLayout::endnotesFollowABodyTallerThanOneLayout()
{
    // 45,000 lines of 72 pt type: the body is taller than the 2^25 units one Qt layout holds.
    const auto document = ReadRtf("{\\rtf1\\paperh31680\\fs144 Text{\\super\\chftn}{\\footnote\\ftnalt "
                                  "{\\super\\chftn} The endnote.}\\par "
        + Paragraphs(45000, "x") + "}");
    const TPaginator pages(*document);
    QVERIFY(pages.PageCount() > 2000);
    const TLaidOutPage& last = pages.Page(pages.PageCount());
    const QString text = last.Body()->toPlainText();
    QVERIFY(text.contains(QLatin1String("The endnote.")));
    QVERIFY(text.indexOf(QLatin1String("x 44999")) < text.indexOf(QLatin1String("The endnote.")));
}

QTEST_MAIN(TestFootnoteLayout)
#include "testfootnotelayout.moc"
