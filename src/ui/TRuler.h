#pragma once

#include <QTextOption>
#include <QWidget>

class QToolButton;

namespace vmr::ui {

class TWPRichText;

// The ruler over the report editor: inches from the left margin, the tab selector, the tab
// stops of the cursor's paragraph and its first-line, left and right indent markers. Clicking
// sets a tab stop of the selected kind; tab stops and indent markers can be dragged, and a tab
// stop dragged off the ruler is removed.
class TRuler : public QWidget {
    Q_OBJECT

public:
    explicit TRuler(TWPRichText& editor, QWidget* parent = nullptr);

    QSize sizeHint() const override;

    QTextOption::TabType TabKind() const { return FTabKind; }
    void SetTabKind(QTextOption::TabType kind);

    // The ruler's x of a length from the left margin in points, and back.
    double XOfPoints(double points) const;
    double PointsOfX(double x) const;

    QToolButton* btnTabKind;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class TDrag { None, First, Left, Right, Tab };

    double TextLeft() const;
    double PixelsPerTwip() const;
    double PixelsPerPoint() const;
    double TextWidthPoints() const;
    void Apply(double x, bool remove);

    TWPRichText& FEditor;
    QTextOption::TabType FTabKind = QTextOption::LeftTab;
    TDrag FDrag = TDrag::None;
    int FDragTab = -1;
};

} // namespace vmr::ui
