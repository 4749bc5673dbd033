#pragma once

#include "reports/model/TReportDocument.h"

#include <QColor>
#include <QTextEdit>
#include <QTimer>
#include <functional>

namespace vmr::reports {
class TPictureObject;
}

namespace vmr::ui {

class TTextObjectEditor;

// The word-processing component: a text editor over a report document that shows the body
// at its page width. The report's texts belong to the component.
//
// The body is laid out as it prints, in the printed page's units and measure, and painted
// scaled to the screen: its lines break where they break on paper, at every zoom, and at zoom
// 100 one inch of the report is the screen's logical inch, indents, tab stops, tables,
// pictures and the page's margins included.
class TWPRichText : public QTextEdit {
    Q_OBJECT

public:
    enum class TLayoutMode { wplayNormal, wpWordWrapView, wplayFullLayout };

    explicit TWPRichText(QWidget* parent = nullptr);
    ~TWPRichText() override;

    reports::TReportDocument& Report() { return FReport; }
    const reports::TReportDocument& Report() const { return FReport; }

    // Runs change, which may replace the report's texts (clear, load), with the editor
    // detached from them, and shows the body again afterwards.
    void ChangeReport(const std::function<void(reports::TReportDocument&)>& change);
    // While the editor shows the body, the lengths Qt reads as 96-dpi pixels (tab stops, fixed
    // line heights, table lengths) are in Qt's measure, so that they show at true size, and
    // lengths set in points are brought into it. Runs use with them in points, as the report
    // stores them (to write the report out); the editor's measure returns afterwards, without
    // a step to undo.
    void UseReportInPoints(const std::function<void(reports::TReportDocument&)>& use);

    TLayoutMode LayoutMode() const { return FLayoutMode; }
    void SetLayoutMode(TLayoutMode mode);
    bool ShowInvisibleText() const { return FShowInvisibleText; }
    void SetShowInvisibleText(bool show);
    QColor ProtectedTextColor() const { return FProtectedTextColor; }
    void SetProtectedTextColor(const QColor& color);
    QColor HiddenTextColor() const { return FHiddenTextColor; }
    void SetHiddenTextColor(const QColor& color);
    bool CaretShown() const { return FCaretShown; }
    void SetCaretShown(bool shown);
    void SetSelectionEnabled(bool enabled);
    bool SelectionEnabled() const { return FSelectionEnabled; }
    // Pictures and text boxes may be selected, moved, resized and deleted with mouse and keys.
    bool ObjectEditing() const;
    void SetObjectEditing(bool on);
    TTextObjectEditor& Objects() { return *FObjects; }

    // Percent, 10 to 500.
    int Zoom() const { return FZoom; }
    void SetZoom(int percent);
    // Screen pixels per unit of the layout.
    qreal Scale() const;
    // Screen pixels per point and per inch of the page at the current zoom.
    qreal PixelsPerPoint() const;
    qreal PixelsPerInch() const { return PixelsPerPoint() * 72.0; }
    // Between the viewport's pixels and the layout's units.
    QPointF MapToLayout(const QPointF& viewportPosition) const;
    QPointF MapToViewport(const QPointF& layoutPosition) const;
    QRectF MapToViewport(const QRectF& layoutRect) const;
    // The text position under a viewport point.
    QTextCursor CursorAt(const QPointF& viewportPosition) const;
    // The caret's rectangle in viewport pixels.
    QRect CaretRect() const;
    // Scrolls so that the caret is in view (the scaled painting's own reckoning).
    void ensureCursorVisible();

    // Lays the body out again for the page set-up and the display attributes, and repaints.
    void ReformatAll();

    // Asked before a picture is pasted; returning false discards the paste.
    std::function<bool()> OnBeforePasteImage;

protected:
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    void AttachBody();
    void BodyChanged(int position, int removed, int added);
    void ShowInQtMeasure(int from, int to);
    void ShowChangesInQtMeasure();
    // How many points narrower than the text shown each paragraph of the main flow prints: a
    // later section's page and margins, or columns. Empty when none is.
    std::function<qreal(const QTextBlock&)> SectionNarrowing() const;
    // The space above or below a paragraph the editor shows at most, in points.
    qreal MostSpacing(qreal pageHeight) const;
    void UpdateTextMarks();
    void UpdateInteraction();
    void AdjustScrollBars();
    void UpdateWrapWidth();
    int TextWidthUnits() const;
    void RestartBlink();
    void UpdateCaretWidth();
    // Page Up and Page Down by the viewport's height in the layout.
    void MovePage(int direction, QTextCursor::MoveMode mode);
    QMouseEvent Unscaled(const QMouseEvent& event) const;
    // The layout position at the viewport's top left corner.
    QPointF ScrollOffset() const;

    reports::TReportDocument FReport;
    QTextDocument FDetached;
    TLayoutMode FLayoutMode = TLayoutMode::wplayNormal;
    bool FShowInvisibleText = false;
    bool FSelectionEnabled = true;
    QColor FProtectedTextColor = Qt::black;
    QColor FHiddenTextColor = Qt::red;
    int FZoom = 100;
    // Layout units of the page's left margin shown inside the viewport, so that what lies left
    // of the text (a table's left offset, a hanging label) shows as it prints.
    qreal FGutter = 0;
    // Layout units of the page's top and bottom margins above and below the text: they
    // scroll with it, as the sheet does.
    qreal FTopGutter = 0;
    qreal FBottomGutter = 0;
    // And of its right margin, right of the text: a window narrower than the sheet scrolls to it.
    qreal FRightGutter = 0;
    QTimer FBlink;
    bool FCaretOn = true;
    bool FCaretShown = true;
    TTextObjectEditor* FObjects = nullptr;
    reports::TPictureObject* FPictures = nullptr;
    // The part of the body changed since it was last brought into Qt's measure (-1: none).
    int FChangedFrom = -1;
    int FChangedTo = -1;
    bool FConverting = false;
    qreal FMostSpacing = 0;
    // Whether a section or column of the body lays out narrower than the text shown.
    bool FSectionsNarrower = false;
};

} // namespace vmr::ui
