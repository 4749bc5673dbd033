#include "TTurnedCellText.h"

#include "reports/model/DocumentProperties.h"

#include <QAbstractTextDocumentLayout>
#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>
#include <vector>

namespace vmr::reports {

namespace {

// On a cell of a layout copy: the number of the text of its own that holds its content.
constexpr int TurnedText = QTextFormat::UserProperty + 901;
// Its vertical alignment, which places the turned lines across the cell; the emptied cell
// itself stands at the top of its row.
constexpr int TurnedAlign = QTextFormat::UserProperty + 902;

constexpr QLatin1String TextPrefix("velmora-turned:");

QString TextName(int number)
{
    return TextPrefix + QString::number(number);
}

std::vector<QTextTable*> Tables(const QTextDocument& text)
{
    std::vector<QTextTable*> tables;
    for (QTextFrame* frame : AllFrames(text))
        if (auto* table = qobject_cast<QTextTable*>(frame))
            tables.push_back(table);
    return tables;
}

bool HoldsFrames(const QTextTableCell& cell)
{
    for (auto it = cell.begin(); !it.atEnd(); ++it)
        if (it.currentFrame())
            return true;
    return false;
}

} // namespace

void TTurnedCellText::Prepare(QTextDocument& text, QPaintDevice* device)
{
    const qreal scale = QtLengthScale(text);
    const qreal units = UnitsPerPoint(text);
    int number = 0;
    for (QTextTable* table : Tables(text))
        for (int row = 0; row < table->rows(); ++row)
            for (int column = 0; column < table->columns(); ++column) {
                QTextTableCell cell = table->cellAt(row, column);
                if (cell.row() != row || cell.column() != column)
                    continue;
                QTextTableCellFormat format = cell.format().toTableCellFormat();
                const auto flow = static_cast<TCellTextFlow>(format.intProperty(Prop::CellTextFlow));
                if ((flow != TCellTextFlow::TopToBottom && flow != TCellTextFlow::BottomToTop)
                    || cell.firstPosition() >= cell.lastPosition() || HoldsFrames(cell))
                    continue;
                QTextCursor cursor(&text);
                cursor.setPosition(cell.firstPosition());
                cursor.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
                auto* turned = new QTextDocument(&text);
                turned->setObjectName(TextName(number));
                turned->setUseDesignMetrics(true);
                turned->documentLayout()->setPaintDevice(device);
                turned->setDocumentMargin(0);
                turned->setDefaultFont(text.defaultFont());
                QTextCursor(turned).insertFragment(cursor.selection());
                // Lines as long as the row is high: its stated height, else the longest line.
                // In layout units.
                const qreal padding = (format.topPadding() + format.bottomPadding()) * scale;
                const int height = format.intProperty(Prop::RowHeight);
                qreal length = TwipsToPoints(std::min(std::abs(height), MaxLengthTwips)) * units - padding;
                if (height == 0) {
                    turned->setTextWidth(-1);
                    length = turned->idealWidth();
                }
                length = std::max<qreal>(length, 12 * units);
                turned->setTextWidth(length);
                if (height >= 0)
                    format.setProperty(
                        Prop::RowHeight, std::max(height, PointsToTwips((length + padding) / units)));
                format.setProperty(TurnedText, number++);
                format.setProperty(TurnedAlign, static_cast<int>(format.verticalAlignment()));
                format.setVerticalAlignment(QTextCharFormat::AlignTop);
                cursor.removeSelectedText();
                cell.setFormat(format);
            }
}

void TTurnedCellText::Paint(QPainter& painter, const QTextDocument& text, const QRectF& slice)
{
    QHash<QString, const QTextDocument*> texts;
    for (const QTextDocument* turned :
        text.findChildren<QTextDocument*>(QString(), Qt::FindDirectChildrenOnly))
        texts.insert(turned->objectName(), turned);
    if (texts.isEmpty())
        return;
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    for (QTextTable* table : Tables(text))
        for (int row = 0; row < table->rows(); ++row)
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                const QTextTableCellFormat format = cell.format().toTableCellFormat();
                if (cell.row() != row || cell.column() != column || !format.hasProperty(TurnedText))
                    continue;
                const QTextDocument* turned = texts.value(TextName(format.intProperty(TurnedText)));
                if (!turned)
                    continue;
                // The cell's empty paragraph spans its width at the top of its text area.
                const QRectF area
                    = text.documentLayout()->blockBoundingRect(text.findBlock(cell.firstPosition()));
                const qreal length = turned->textWidth();
                const qreal depth = turned->size().height();
                if (!slice.isNull() && (area.top() + length <= slice.top() || area.top() >= slice.bottom()))
                    continue;
                // Where the lines stand across the cell follows the cell's vertical alignment.
                const auto align
                    = static_cast<QTextCharFormat::VerticalAlignment>(format.intProperty(TurnedAlign));
                const qreal free = area.width() - depth;
                const qreal shift = align == QTextCharFormat::AlignMiddle ? free / 2
                    : align == QTextCharFormat::AlignBottom               ? free
                                                                          : 0;
                painter.save();
                if (static_cast<TCellTextFlow>(format.intProperty(Prop::CellTextFlow))
                    == TCellTextFlow::TopToBottom) {
                    painter.translate(area.right() - shift, area.top());
                    painter.rotate(90);
                } else {
                    painter.translate(area.left() + shift, area.top() + length);
                    painter.rotate(-90);
                }
                turned->documentLayout()->draw(&painter, context);
                painter.restore();
            }
}

void TTurnedCellText::Copy(const QTextDocument& source, QTextDocument& copy)
{
    for (const QTextDocument* turned :
        source.findChildren<QTextDocument*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!turned->objectName().startsWith(TextPrefix))
            continue;
        QTextDocument* clone = turned->clone(&copy);
        clone->setObjectName(turned->objectName());
        clone->setUseDesignMetrics(true);
        clone->documentLayout()->setPaintDevice(turned->documentLayout()->paintDevice());
        clone->setDocumentMargin(0);
        clone->setTextWidth(turned->textWidth());
    }
}

} // namespace vmr::reports
