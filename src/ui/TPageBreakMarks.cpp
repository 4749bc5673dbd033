#include "ui/TPageBreakMarks.h"

#include "reports/layout/TPaginator.h"
#include "ui/TWPRichText.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

namespace vmr::ui {

TPageBreakMarks::TPageBreakMarks(TWPRichText& editor) : QWidget(editor.viewport()), FEditor(editor)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    FTimer.setSingleShot(true);
    FTimer.setInterval(400);
    connect(&FTimer, &QTimer::timeout, this, &TPageBreakMarks::Update);
    connect(&editor, &QTextEdit::textChanged, this, [this] { FTimer.start(); });
    connect(editor.verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
    editor.viewport()->installEventFilter(this);
    setGeometry(editor.viewport()->rect());
    show();
}

bool TPageBreakMarks::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FEditor.viewport() && event->type() == QEvent::Resize) {
        setGeometry(FEditor.viewport()->rect());
        FTimer.start();
    }
    return QWidget::eventFilter(watched, event);
}

// Where the print layout starts each page, mapped into the editor's own layout (both keep the
// hidden text, so positions agree).
void TPageBreakMarks::Update()
{
    FPageStarts.clear();
    reports::TLayoutOptions options;
    options.LeaveOutHidden = false;
    const reports::TPaginator pages(FEditor.Report(), options);
    QTextDocument& text = *FEditor.document();
    QAbstractTextDocumentLayout* own = text.documentLayout();
    for (int number = 2; number <= pages.PageCount(); ++number) {
        const reports::TLaidOutPage& page = pages.Page(number);
        // A body continued in a layout of another width counts its positions from where it
        // was cut; only the first layout's agree with the editor's.
        if (page.Body() != pages.Page(1).Body())
            continue;
        const int position
            = page.Body()->documentLayout()->hitTest(QPointF(1, page.BodyTop() + 0.5), Qt::FuzzyHit);
        const QTextBlock block = text.findBlock(position);
        if (position < 0 || !block.isValid())
            continue;
        qreal y = own->blockBoundingRect(block).top();
        if (const QTextLayout* layout = block.layout()) {
            const QTextLine line = layout->lineForTextPosition(position - block.position());
            if (line.isValid())
                y += line.y();
        }
        FPageStarts.append(static_cast<int>(y));
    }
    update();
}

void TPageBreakMarks::paintEvent(QPaintEvent*)
{
    if (FPageStarts.isEmpty())
        return;
    QPainter painter(this);
    painter.setPen(QPen(QColor(110, 110, 110), 1, Qt::DashLine));
    QFont small = font();
    small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.8));
    painter.setFont(small);
    for (int i = 0; i < FPageStarts.size(); ++i) {
        const int y = qRound(FEditor.MapToViewport(QPointF(0, FPageStarts.at(i))).y()) - 1;
        if (y < -20 || y > height() + 20)
            continue;
        painter.drawLine(0, y, width(), y);
        painter.drawText(QRect(0, y - 14, width() - 4, 13), Qt::AlignRight | Qt::AlignBottom,
            QStringLiteral("Page %1").arg(i + 2));
    }
}

} // namespace vmr::ui
