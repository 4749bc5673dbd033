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

// The print preview: the laid-out pages one at a time, with zoom and page navigation.
class TFormPreview : public QDialog {
    Q_OBJECT

public:
    // printPages is the Print button's action; without it there is no Print button.
    TFormPreview(const reports::TPaginator& pages, const reports::TPageRenderer& renderer,
        std::function<void(const reports::TPaginator&)> printPages, QWidget* parent = nullptr);

    int CurrentPage() const { return FPage; }
    void ShowPage(int page);
    // Percent of the page's real size; 0 fits the page's width into the window.
    void SetZoom(int percent);
    int Zoom() const { return FZoom; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Redraw();

    const reports::TPaginator& FPages;
    const reports::TPageRenderer& FRenderer;
    std::function<void(const reports::TPaginator&)> FPrint;
    int FPage = 1;
    int FZoom = 0;
    QScrollArea* FScroll;
    QLabel* FImage;
    QSpinBox* FPageBox;
    QComboBox* FZoomBox;
};

} // namespace vmr::ui
