#pragma once

#include "reports/TReportDocument.h"

#include <QColor>
#include <QTextEdit>
#include <functional>

namespace vmr::ui {

// The word-processing component: a text editor over a report document that shows the body
// at its page width. The report's texts belong to the component.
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

    TLayoutMode LayoutMode() const { return FLayoutMode; }
    void SetLayoutMode(TLayoutMode mode);
    bool ShowInvisibleText() const { return FShowInvisibleText; }
    void SetShowInvisibleText(bool show);
    QColor ProtectedTextColor() const { return FProtectedTextColor; }
    void SetProtectedTextColor(const QColor& color);
    QColor HiddenTextColor() const { return FHiddenTextColor; }
    void SetHiddenTextColor(const QColor& color);
    bool CaretShown() const { return cursorWidth() > 0; }
    void SetCaretShown(bool shown);
    void SetSelectionEnabled(bool enabled);
    bool SelectionEnabled() const { return FSelectionEnabled; }

    // Lays the body out again for the page set-up and the display attributes, and repaints.
    void ReformatAll();

    // Asked before a picture is pasted; returning false discards the paste.
    std::function<bool()> OnBeforePasteImage;

protected:
    void insertFromMimeData(const QMimeData* source) override;
    void changeEvent(QEvent* event) override;

private:
    void AttachBody();
    void UpdateTextMarks();
    void UpdateInteraction();

    reports::TReportDocument FReport;
    QTextDocument FDetached;
    TLayoutMode FLayoutMode = TLayoutMode::wplayNormal;
    bool FShowInvisibleText = false;
    bool FSelectionEnabled = true;
    QColor FProtectedTextColor = Qt::black;
    QColor FHiddenTextColor = Qt::red;
};

} // namespace vmr::ui
