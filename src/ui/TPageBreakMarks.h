#pragma once

#include <QList>
#include <QTimer>
#include <QWidget>

namespace vmr::ui {

class TWPRichText;

// Lies over the editor's text and draws a line where each printed page begins, found with
// the print layout a moment after the text changes.
class TPageBreakMarks : public QWidget {
    Q_OBJECT

public:
    explicit TPageBreakMarks(TWPRichText& editor);

    // Y positions in the text's layout where pages 2, 3, ... begin.
    const QList<int>& PageStarts() const { return FPageStarts; }
    void Update();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TWPRichText& FEditor;
    QList<int> FPageStarts;
    QTimer FTimer;
};

} // namespace vmr::ui
