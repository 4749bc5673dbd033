#pragma once

#include "reports/layout/TPaginator.h"
#include "reports/render/TPageRenderer.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;
class QToolButton;

namespace vmr::ui {

// The print preview: the laid-out pages one at a time, with zoom and page navigation. The
// wheel and Page Up/Down scroll through a page and on into the next or previous one.
class TFormPreview : public QDialog {
    Q_OBJECT

public:
    // Zoom values that follow the window rather than a fixed percentage.
    static constexpr int PageWidth = 0;
    static constexpr int WholePage = -1;
    // The user ini section of the window's placement.
    static const QString Section;

    // printPages is the Print button's action and returns what was sent (empty when
    // nothing was); without it there is no Print button.
    TFormPreview(const reports::TPaginator& pages, const reports::TPageRenderer& renderer,
        std::function<QString(const reports::TPaginator&)> printPages, QWidget* parent = nullptr);

    int CurrentPage() const { return FPage; }
    void ShowPage(int page);
    // Percent of the page's real size, or PageWidth or WholePage.
    void SetZoom(int percent);
    int Zoom() const { return FZoom; }
    // The text after the last print from the preview.
    QString SentText() const;

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Redraw();
    void PrintNow();
    // Scrolls by step (negative: up); at a page's end it goes on to the next or previous page.
    void ScrollBy(int step);
    void PlaceOnScreen();

    const reports::TPaginator& FPages;
    const reports::TPageRenderer& FRenderer;
    std::function<QString(const reports::TPaginator&)> FPrint;
    int FPage = 1;
    int FZoom = PageWidth;
    QScrollArea* FScroll;
    QLabel* FImage;
    QSpinBox* FPageBox;
    QComboBox* FZoomBox;
    QLabel* FSent;
};

} // namespace vmr::ui
