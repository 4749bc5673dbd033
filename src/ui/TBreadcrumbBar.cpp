#include "ui/TBreadcrumbBar.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QToolButton>

namespace vmr::ui {

TBreadcrumbBar::TBreadcrumbBar(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    FRow = new QHBoxLayout(this);
    FRow->setContentsMargins(3, 1, 3, 1);
    FRow->setSpacing(0);

    auto* icon = new QLabel(this);
    const int size = style()->pixelMetric(QStyle::PM_SmallIconSize);
    icon->setPixmap(style()->standardIcon(QStyle::SP_DirIcon).pixmap(size, size));
    icon->setContentsMargins(2, 0, 4, 0);
    FRow->addWidget(icon);

    FOverflow = new QToolButton(this);
    FOverflow->setText(QStringLiteral("…"));
    FOverflow->setAutoRaise(true);
    FOverflow->setPopupMode(QToolButton::InstantPopup);
    FOverflow->setMenu(new QMenu(FOverflow));
    FOverflow->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    FOverflow->hide();
    FRow->addWidget(FOverflow);
    FRow->addStretch(1);
}

void TBreadcrumbBar::SetPath(const QString& folder)
{
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    if (clean == FPath && !FParts.isEmpty())
        return;
    FPath = clean;
    Rebuild();
}

QStringList TBreadcrumbBar::PartPaths() const
{
    QStringList paths;
    for (const TPart& part : FParts)
        paths.append(part.Folder);
    return paths;
}

QToolButton* TBreadcrumbBar::PartButton(int index) const
{
    return index >= 0 && index < FParts.size() ? FParts[index].Button : nullptr;
}

QSize TBreadcrumbBar::minimumSizeHint() const
{
    const QSize hint = QFrame::minimumSizeHint();
    return {FOverflow->sizeHint().width() * 3, hint.height()};
}

void TBreadcrumbBar::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    FoldToWidth();
}

void TBreadcrumbBar::Rebuild()
{
    for (const TPart& part : FParts) {
        delete part.Button;
        delete part.Separator;
    }
    FParts.clear();

    QStringList folders;
    for (QDir dir(FPath);;) {
        folders.prepend(dir.absolutePath());
        if (dir.isRoot() || !dir.cdUp())
            break;
    }
    int position = FRow->indexOf(FOverflow) + 1;
    for (int i = 0; i < folders.size(); ++i) {
        TPart part;
        part.Folder = folders[i];
        if (i > 0) {
            auto* separator = new QLabel(QStringLiteral("›"), this);
            separator->setForegroundRole(QPalette::PlaceholderText);
            separator->setContentsMargins(1, 0, 1, 0);
            part.Separator = separator;
            FRow->insertWidget(position++, separator);
        }
        auto* button = new QToolButton(this);
        const QString name = QDir(part.Folder).dirName();
        button->setText(name.isEmpty() || QDir(part.Folder).isRoot() ? QDir::rootPath() : name);
        button->setToolTip(QDir::toNativeSeparators(part.Folder));
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        if (i == folders.size() - 1) {
            QFont font = button->font();
            font.setBold(true);
            button->setFont(font);
        }
        const QString target = part.Folder;
        connect(button, &QToolButton::clicked, this, [this, target] { emit PathClicked(target); });
        part.Button = button;
        FRow->insertWidget(position++, button);
        FParts.append(part);
    }
    FoldToWidth();
}

void TBreadcrumbBar::FoldToWidth()
{
    for (const TPart& part : FParts) {
        part.Button->show();
        if (part.Separator)
            part.Separator->show();
    }
    FOverflow->hide();
    QMenu* menu = FOverflow->menu();
    menu->clear();

    const QMargins margins = contentsMargins() + FRow->contentsMargins();
    const int available = width() - margins.left() - margins.right();
    auto needed = [this] {
        int total = FRow->itemAt(0)->sizeHint().width();
        if (FOverflow->isVisibleTo(this))
            total += FOverflow->sizeHint().width();
        for (const TPart& part : FParts) {
            if (part.Button->isVisibleTo(this))
                total += part.Button->sizeHint().width();
            if (part.Separator && part.Separator->isVisibleTo(this))
                total += part.Separator->sizeHint().width();
        }
        return total;
    };
    // Keep the folder itself always; fold from the root onwards.
    for (int i = 0; i + 1 < FParts.size() && needed() > available; ++i) {
        FParts[i].Button->hide();
        if (FParts[i + 1].Separator)
            FParts[i + 1].Separator->hide();
        FOverflow->show();
        const QString target = FParts[i].Folder;
        menu->addAction(FParts[i].Button->text(), this, [this, target] { emit PathClicked(target); });
    }
}

} // namespace vmr::ui
