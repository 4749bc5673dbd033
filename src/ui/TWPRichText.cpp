#include "TWPRichText.h"

#include "reports/DocumentProperties.h"

#include <QEvent>
#include <QMimeData>
#include <QTextBlock>

namespace vmr::ui {

TWPRichText::TWPRichText(QWidget* parent) : QTextEdit(parent)
{
    setAcceptRichText(true);
    AttachBody();
    connect(this, &QTextEdit::textChanged, this, &TWPRichText::UpdateTextMarks);
}

TWPRichText::~TWPRichText()
{
    // The editor must let go of the report's body before the report goes.
    setDocument(&FDetached);
}

void TWPRichText::AttachBody()
{
    setDocument(&FReport.Body());
    ReformatAll();
}

void TWPRichText::ChangeReport(const std::function<void(reports::TReportDocument&)>& change)
{
    setDocument(&FDetached);
    try {
        change(FReport);
    } catch (...) {
        AttachBody();
        throw;
    }
    AttachBody();
}

void TWPRichText::SetLayoutMode(TLayoutMode mode)
{
    FLayoutMode = mode;
    ReformatAll();
}

void TWPRichText::SetShowInvisibleText(bool show)
{
    FShowInvisibleText = show;
    UpdateTextMarks();
}

void TWPRichText::SetProtectedTextColor(const QColor& color)
{
    FProtectedTextColor = color;
    UpdateTextMarks();
}

void TWPRichText::SetHiddenTextColor(const QColor& color)
{
    FHiddenTextColor = color;
    UpdateTextMarks();
}

void TWPRichText::SetCaretShown(bool shown)
{
    setCursorWidth(shown ? 1 : 0);
}

void TWPRichText::SetSelectionEnabled(bool enabled)
{
    FSelectionEnabled = enabled;
    UpdateInteraction();
}

void TWPRichText::UpdateInteraction()
{
    Qt::TextInteractionFlags flags = isReadOnly() ? Qt::NoTextInteraction : Qt::TextEditorInteraction;
    if (FSelectionEnabled)
        flags |= Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
    else
        flags &= ~(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    if (CaretShown() && isReadOnly())
        flags |= Qt::TextSelectableByKeyboard;
    setTextInteractionFlags(flags);
}

void TWPRichText::ReformatAll()
{
    const reports::TPageHeader& page = FReport.Header;
    const int dpi = logicalDpiX();
    const auto pixels = [dpi](int twips) { return qRound(twips / 1440.0 * dpi); };
    int width = page.Landscape ? std::max(page.PageWidth, page.PageHeight) : page.PageWidth;
    width = std::max(pixels(width - page.LeftMargin - page.RightMargin), 50);
    if (FLayoutMode == TLayoutMode::wpWordWrapView) {
        setLineWrapMode(QTextEdit::WidgetWidth);
        setViewportMargins(0, 0, 0, 0);
    } else {
        setLineWrapMode(QTextEdit::FixedPixelWidth);
        setLineWrapColumnOrWidth(width);
        if (FLayoutMode == TLayoutMode::wplayFullLayout)
            setViewportMargins(pixels(page.LeftMargin), pixels(page.TopMargin), pixels(page.RightMargin), 0);
        else
            setViewportMargins(0, 0, 0, 0);
    }
    UpdateInteraction();
    UpdateTextMarks();
    viewport()->update();
}

// Hidden and protected text get their display colours without changing the report.
void TWPRichText::UpdateTextMarks()
{
    QList<ExtraSelection> marks;
    QTextDocument* text = document();
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            const bool hidden = format.boolProperty(reports::Prop::Hidden);
            const bool protectedText = format.boolProperty(reports::Prop::Protected);
            if (!hidden && !protectedText)
                continue;
            ExtraSelection mark;
            mark.cursor = QTextCursor(text);
            mark.cursor.setPosition(fragment.position());
            mark.cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            if (hidden)
                mark.format.setForeground(FShowInvisibleText ? FHiddenTextColor : QColor(Qt::lightGray));
            else
                mark.format.setForeground(FProtectedTextColor);
            marks.append(mark);
        }
    setExtraSelections(marks);
}

void TWPRichText::insertFromMimeData(const QMimeData* source)
{
    if (source->hasImage() && OnBeforePasteImage && !OnBeforePasteImage())
        return;
    QTextEdit::insertFromMimeData(source);
}

void TWPRichText::changeEvent(QEvent* event)
{
    // The editor's font must not become the report's default font.
    if (event->type() == QEvent::FontChange) {
        QAbstractScrollArea::changeEvent(event);
        return;
    }
    QTextEdit::changeEvent(event);
}

} // namespace vmr::ui
