#include "TFootnoteLayout.h"

#include "TPaginator.h"
#include "reports/model/DocumentProperties.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <algorithm>

namespace vmr::reports {

namespace {

// Marks the first paragraph of each note in the notes' text.
constexpr int NoteStart = QTextFormat::UserProperty + 901;

struct TReference {
    int Note;
    qreal Y;
};

// The top of the line that holds position in a laid-out text.
qreal LineTop(const QTextDocument& text, const QTextBlock& block, int position)
{
    const QTextLayout* layout = block.layout();
    const QRectF rect = text.documentLayout()->blockBoundingRect(block);
    if (!layout || layout->lineCount() == 0)
        return rect.top();
    const QTextLine line = layout->lineForTextPosition(position - block.position());
    return line.isValid() ? LinesOrigin(block) + line.y() : rect.top();
}

// The references to notes of that kind in the text, in the text's order.
std::vector<TReference> References(const TReportDocument& document, const QTextDocument& text, TNoteKind kind)
{
    std::vector<TReference> references;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.hasProperty(Prop::NoteRef))
                continue;
            const int note = format.intProperty(Prop::NoteRef);
            if (note < 0 || note >= document.NoteCount() || document.NoteKind(note) != kind)
                continue;
            if (!references.empty() && references.back().Note == note)
                continue; // one reference in several runs
            references.push_back({note, -1});
        }
    return references;
}

void AppendNote(QTextCursor& cursor, const QTextDocument& note, bool first)
{
    if (!first)
        cursor.insertBlock();
    cursor.insertFragment(QTextDocumentFragment(&note));
}

} // namespace

TFootnoteLayout::TFootnoteLayout(
    const TReportDocument& document, const QTextDocument& body, bool leaveOutHidden, qreal defaultTab)
{
    std::vector<TReference> references = References(document, body, TNoteKind::Footnote);
    if (references.empty())
        return;
    LayOutWhole(body);
    for (QTextBlock block = body.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().hasProperty(Prop::NoteRef))
                continue;
            const int note = fragment.charFormat().intProperty(Prop::NoteRef);
            for (TReference& reference : references)
                if (reference.Note == note && reference.Y < 0)
                    reference.Y = LineTop(body, block, fragment.position());
        }

    QTextDocument source;
    source.setDefaultFont(document.DefaultFont());
    QTextCursor cursor(&source);
    for (size_t i = 0; i < references.size(); ++i) {
        if (i > 0)
            cursor.insertBlock();
        const int start = cursor.position();
        AppendNote(cursor, document.Note(references[i].Note), true);
        QTextCursor mark(&source);
        mark.setPosition(start);
        QTextBlockFormat format;
        format.setProperty(NoteStart, static_cast<int>(i));
        mark.mergeBlockFormat(format);
    }
    FText = PrepareText(source, body.textWidth() / UnitsPerPoint(body), leaveOutHidden, 0, 0, defaultTab);
    QAbstractTextDocumentLayout& layout = *FText->documentLayout();
    LayOutWhole(*FText);
    FHeight = layout.documentSize().height();

    std::vector<qreal> starts(references.size(), -1);
    for (QTextBlock block = FText->begin(); block.isValid(); block = block.next()) {
        const QRectF rect = layout.blockBoundingRect(block);
        if (block.blockFormat().hasProperty(NoteStart)) {
            const auto index = static_cast<size_t>(block.blockFormat().intProperty(NoteStart));
            if (index < starts.size() && starts[index] < 0)
                starts[index] = rect.top();
        }
        const QTextLayout* lines = block.layout();
        if (!lines)
            continue;
        const qreal origin = LinesOrigin(block);
        for (int i = 0; i < lines->lineCount(); ++i)
            FLineEnds.push_back(origin + lines->lineAt(i).y() + lines->lineAt(i).height());
    }
    FLineEnds.push_back(FHeight);
    std::sort(FLineEnds.begin(), FLineEnds.end());
    // A note whose start was lost (all of it hidden) ends where the next one starts.
    qreal end = FHeight;
    for (size_t i = references.size(); i-- > 0;) {
        FAnchors.push_back({references[i].Y, end});
        if (starts[i] >= 0)
            end = starts[i];
    }
    std::sort(FAnchors.begin(), FAnchors.end(), [](const TAnchor& a, const TAnchor& b) { return a.Y < b.Y; });
}

TFootnoteLayout::~TFootnoteLayout() = default;

qreal TFootnoteLayout::AreaHeight(qreal from, qreal to)
{
    return to > from + 0.01 ? to - from + SeparatorSpace * TPaginator::UnitsPerPoint : 0;
}

qreal TFootnoteLayout::NotesEnd(qreal bottom, qreal from) const
{
    qreal end = from;
    for (const TAnchor& anchor : FAnchors) {
        if (anchor.Y >= bottom - 0.01)
            break;
        end = std::max(end, anchor.NoteEnd);
    }
    return end;
}

qreal TFootnoteLayout::Cut(qreal from, qreal limit) const
{
    const auto after = std::upper_bound(FLineEnds.begin(), FLineEnds.end(), limit + 0.01);
    if (after == FLineEnds.begin())
        return from;
    const qreal end = *std::prev(after);
    return end > from + 0.01 ? end : from;
}

void TFootnoteLayout::AppendEndnotes(
    const TReportDocument& document, QTextDocument& body, bool leaveOutHidden, qreal defaultTab)
{
    const std::vector<TReference> references = References(document, body, TNoteKind::Endnote);
    if (references.empty())
        return;
    // The body is in Qt's measure on its layout device.
    const qreal units = UnitsPerPoint(body);
    const qreal qt = PointsPerQtLength(body);
    const qreal width = body.textWidth();
    const QSizeF pageSize = body.pageSize();
    // A cursor at the end of a text of some width lays all of it out first, and Qt's layout of
    // a body longer than one layout holds does not end: the notes go in while it has none.
    body.setPageSize(QSizeF(0, 0));
    QTextCursor cursor(&body);
    cursor.movePosition(QTextCursor::End);
    QTextBlockFormat separator;
    separator.setTopMargin(SeparatorSpace / 2 / qt);
    separator.setBottomMargin(SeparatorSpace / 2 / qt);
    separator.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
        QTextLength(QTextLength::FixedLength, SeparatorLength * units));
    cursor.insertBlock(separator, QTextCharFormat());
    for (const TReference& reference : references) {
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        const auto note
            = PrepareText(document.Note(reference.Note), width / units, leaveOutHidden, 0, 0, defaultTab);
        AppendNote(cursor, *note, true);
    }
    body.setPageSize(pageSize);
}

} // namespace vmr::reports
