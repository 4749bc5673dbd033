#pragma once

#include "reports/model/TReportDocument.h"

#include <QTextDocument>
#include <memory>
#include <vector>

namespace vmr::reports {

// The footnotes of a laid-out body text, as one text laid out at the body's width: the notes
// in the order of their references, so that the notes of one page are one slice of it and a
// long note goes on in the slice of the next page. Endnotes go after the body's end.
class TFootnoteLayout {
public:
    // Space the separator line takes above the notes of a page, and its length, in points.
    // Every other length is in layout units.
    static constexpr qreal SeparatorSpace = 12;
    static constexpr qreal SeparatorLength = 144;

    // body is the prepared copy the paginator lays out; the notes are prepared alike.
    TFootnoteLayout(
        const TReportDocument& document, const QTextDocument& body, bool leaveOutHidden, qreal defaultTab);
    ~TFootnoteLayout();
    TFootnoteLayout(const TFootnoteLayout&) = delete;
    TFootnoteLayout& operator=(const TFootnoteLayout&) = delete;

    bool IsEmpty() const { return !FText; }
    // Hands the laid-out notes over to their keeper; nullptr when there are none.
    std::unique_ptr<QTextDocument> TakeText() { return std::move(FText); }
    qreal Height() const { return FHeight; }
    // Where the notes referenced above bottom in the body end in the notes' text, from at least.
    qreal NotesEnd(qreal bottom, qreal from) const;
    // The last line end of the notes' text at or above limit (and below from, from itself).
    qreal Cut(qreal from, qreal limit) const;
    // The height the notes [from, to) take on a page, separator included, in layout units;
    // 0 when empty.
    static qreal AreaHeight(qreal from, qreal to);

    // Appends the report's endnotes, after a separator, to the end of a prepared body.
    static void AppendEndnotes(
        const TReportDocument& document, QTextDocument& body, bool leaveOutHidden, qreal defaultTab);

private:
    struct TAnchor {
        qreal Y;
        qreal NoteEnd;
    };

    std::unique_ptr<QTextDocument> FText;
    std::vector<TAnchor> FAnchors; // by Y
    std::vector<qreal> FLineEnds; // ascending
    qreal FHeight = 0;
};

} // namespace vmr::reports
