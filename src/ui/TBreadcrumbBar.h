#pragma once

#include <QFrame>
#include <QList>
#include <QString>

class QHBoxLayout;
class QToolButton;

namespace vmr::ui {

// Shows a folder as a row of clickable parts, from the root of the file system to the
// folder itself. Clicking a part asks to go there; typing a path is not offered. When the
// row is too wide, the leading parts fold into a menu behind "…".
class TBreadcrumbBar : public QFrame {
    Q_OBJECT

public:
    explicit TBreadcrumbBar(QWidget* parent = nullptr);

    void SetPath(const QString& folder);
    QString Path() const { return FPath; }

    // The folders of the parts, root first.
    QStringList PartPaths() const;

    // The button of part index (root = 0), for tests and accessibility.
    QToolButton* PartButton(int index) const;

    QSize minimumSizeHint() const override;

signals:
    void PathClicked(const QString& folder);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct TPart {
        QString Folder;
        QToolButton* Button = nullptr;
        QWidget* Separator = nullptr;
    };

    void Rebuild();
    void FoldToWidth();

    QString FPath;
    QList<TPart> FParts;
    QToolButton* FOverflow;
    QHBoxLayout* FRow;
};

} // namespace vmr::ui
