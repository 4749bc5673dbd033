#include "ui/TFolderList.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileIconProvider>
#include <QFileSystemWatcher>
#include <QHeaderView>
#include <QLocale>
#include <QMimeData>
#include <QPainter>
#include <QSet>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QUrl>
#include <algorithm>

namespace vmr::ui {

namespace {

constexpr int kIsFolderRole = Qt::UserRole + 1;
constexpr int kModifiedRole = Qt::UserRole + 2;
constexpr int kSizeRole = Qt::UserRole + 3;

// Draws a row of the details view in the columns of the list's header.
class TDetailsDelegate : public QStyledItemDelegate {
public:
    explicit TDetailsDelegate(TFolderList& list) : QStyledItemDelegate(&list), FList(list) { }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!FList.DetailsView()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QHeaderView* header = FList.Header();
        const QListWidgetItem* item = FList.item(index.row());
        QStyleOptionViewItem row = option;
        initStyleOption(&row, index);
        row.rect.setWidth(std::max(option.rect.width(), header->length()));
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        // The whole row is selected, the name with its icon in the first column.
        QStyleOptionViewItem background = row;
        background.text.clear();
        background.icon = QIcon();
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);
        QStyleOptionViewItem name = row;
        name.rect.setWidth(header->sectionSize(0));
        name.backgroundBrush = Qt::NoBrush;
        name.state &= ~QStyle::State_Selected;
        name.palette.setBrush(QPalette::Text,
            (option.state & QStyle::State_Selected) ? option.palette.highlightedText()
                                                    : option.palette.text());
        name.showDecorationSelected = false;
        painter->save();
        painter->setClipRect(name.rect);
        style->drawControl(QStyle::CE_ItemViewItem, &name, painter, widget);
        painter->restore();
        painter->setPen(name.palette.color(QPalette::Text));
        const auto cell = [&](int section, const QString& text, Qt::Alignment align) {
            const QRect rect(option.rect.left() + header->sectionPosition(section) + 4, option.rect.top(),
                header->sectionSize(section) - 8, option.rect.height());
            painter->drawText(rect, int(align | Qt::AlignVCenter), text);
        };
        cell(1, TFolderList::ModifiedText(item), Qt::AlignLeft);
        cell(2, TFolderList::SizeText(item), Qt::AlignRight);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (FList.DetailsView())
            size.setWidth(FList.Header()->length());
        return size;
    }

private:
    const TFolderList& FList;
};

// Changes on disk come in bursts (a copy writes many times); one re-read follows them.
constexpr int kFollowDelayMs = 150;

} // namespace

TFolderList::TFolderList(QString mask, QWidget* parent)
    : QListWidget(parent),
      FMask(std::move(mask)),
      FWatcher(new QFileSystemWatcher(this)),
      FRefreshTimer(new QTimer(this)),
      FColumns(new QStandardItemModel(0, 3, this)),
      FHeader(new QHeaderView(Qt::Horizontal, this))
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setViewMode(QListView::ListMode);
    setFlow(QListView::TopToBottom);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setSpacing(1);
    setSortingEnabled(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    const QFileIconProvider icons;
    FFolderIcon = icons.icon(QFileIconProvider::Folder);
    FFileIcon = icons.icon(QFileIconProvider::File);

    FRefreshTimer->setSingleShot(true);
    FRefreshTimer->setInterval(kFollowDelayMs);
    connect(FRefreshTimer, &QTimer::timeout, this, &TFolderList::Refresh);
    connect(FWatcher, &QFileSystemWatcher::directoryChanged, this, &TFolderList::FolderChangedOnDisk);
    connect(this, &QListWidget::itemActivated, this, &TFolderList::ItemActivated);

    FColumns->setHorizontalHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Modified"), QStringLiteral("Size")});
    FHeader->setModel(FColumns);
    FHeader->setSectionsClickable(true);
    FHeader->setSortIndicatorShown(true);
    FHeader->setSortIndicator(0, Qt::AscendingOrder);
    FHeader->setStretchLastSection(false);
    FHeader->resizeSection(0, 260);
    FHeader->resizeSection(1, 150);
    FHeader->resizeSection(2, 90);
    FHeader->hide();
    connect(FHeader, &QHeaderView::sectionClicked, this, &TFolderList::HeaderClicked);
    connect(FHeader, &QHeaderView::sectionResized, viewport(), qOverload<>(&QWidget::update));
    setItemDelegate(new TDetailsDelegate(*this));
}

void TFolderList::SetDetailsView(bool on)
{
    if (on == FDetails)
        return;
    FDetails = on;
    setWrapping(!on);
    setSpacing(on ? 0 : 1);
    FHeader->setVisible(on);
    PlaceHeader();
    // Rows are measured again for the new view.
    Refresh();
}

void TFolderList::SetSort(TSortKey key, Qt::SortOrder order)
{
    FSortKey = key;
    FSortOrder = order;
    FHeader->setSortIndicator(static_cast<int>(key), order);
    Refresh();
}

void TFolderList::HeaderClicked(int section)
{
    const auto key = static_cast<TSortKey>(section);
    // A click on the sorted column turns the order round; a new column starts with the
    // order that suits it (names A-Z, newest and largest first).
    Qt::SortOrder order = key == TSortKey::Name ? Qt::AscendingOrder : Qt::DescendingOrder;
    if (key == FSortKey)
        order = FSortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    SetSort(key, order);
}

void TFolderList::PlaceHeader()
{
    const int height = FDetails ? FHeader->sizeHint().height() : 0;
    setViewportMargins(0, height, 0, 0);
    const QRect inner = contentsRect();
    FHeader->setGeometry(inner.left(), inner.top(), inner.width(), height);
}

void TFolderList::resizeEvent(QResizeEvent* event)
{
    QListWidget::resizeEvent(event);
    PlaceHeader();
}

QString TFolderList::ModifiedText(const QListWidgetItem* item)
{
    if (IsFolderItem(item))
        return QString();
    return QLocale().toString(item->data(kModifiedRole).toDateTime(), QLocale::ShortFormat);
}

QString TFolderList::SizeText(const QListWidgetItem* item)
{
    if (IsFolderItem(item))
        return QString();
    return QLocale().formattedDataSize(
        item->data(kSizeRole).toLongLong(), 1, QLocale::DataSizeTraditionalFormat);
}

void TFolderList::SetFolder(const QString& folder)
{
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    if (!FFolder.isEmpty())
        FWatcher->removePath(FFolder);
    FFolder = clean;
    FWatcher->addPath(FFolder);
    clear();
    Refresh();
    emit FolderChanged(FFolder);
}

void TFolderList::SetAcceptFileDrops(bool accept)
{
    FAcceptFileDrops = accept;
    setAcceptDrops(accept);
    viewport()->setAcceptDrops(accept);
}

void TFolderList::SetFileIcon(const QIcon& icon)
{
    FFileIcon = icon;
    Refresh();
}

void TFolderList::Refresh()
{
    FRefreshTimer->stop();
    if (FFolder.isEmpty())
        return;
    if (FSuspended > 0) {
        FChangedWhileSuspended = true;
        return;
    }
    // A folder that was removed and made again is no longer watched.
    if (!FWatcher->directories().contains(FFolder))
        FWatcher->addPath(FFolder);

    QSet<QString> selected;
    for (const QListWidgetItem* item : selectedItems())
        selected.insert(item->text());
    const QString current = currentItem() ? currentItem()->text() : QString();

    const QDir dir(FFolder);
    QFileInfoList entries = dir.entryInfoList({FMask}, QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot,
        QDir::Name | QDir::IgnoreCase | QDir::DirsFirst);
    if (FSortKey != TSortKey::Name || FSortOrder != Qt::AscendingOrder) {
        const auto firstFile = std::find_if(
            entries.begin(), entries.end(), [](const QFileInfo& entry) { return !entry.isDir(); });
        const bool descending = FSortOrder == Qt::DescendingOrder;
        std::stable_sort(
            firstFile, entries.end(), [this, descending](const QFileInfo& a, const QFileInfo& b) {
                const QFileInfo& first = descending ? b : a;
                const QFileInfo& second = descending ? a : b;
                switch (FSortKey) {
                case TSortKey::Modified:
                    return first.lastModified() < second.lastModified();
                case TSortKey::Size:
                    return first.size() < second.size();
                case TSortKey::Name:
                    break;
                }
                return first.fileName().compare(second.fileName(), Qt::CaseInsensitive) < 0;
            });
    }

    const bool blocked = blockSignals(true);
    clear();
    for (const QFileInfo& entry : entries) {
        auto* item = new QListWidgetItem(entry.isDir() ? FFolderIcon : FFileIcon, entry.fileName(), this);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        item->setData(kIsFolderRole, entry.isDir());
        item->setData(kModifiedRole, entry.lastModified());
        item->setData(kSizeRole, entry.size());
        item->setToolTip(QDir::toNativeSeparators(entry.filePath()));
        if (selected.contains(entry.fileName()))
            item->setSelected(true);
        if (entry.fileName() == current)
            setCurrentItem(item, QItemSelectionModel::NoUpdate);
    }
    blockSignals(blocked);
    emit itemSelectionChanged();
    emit Refreshed();
}

QString TFolderList::ItemPath(const QListWidgetItem* item) const
{
    return QDir(FFolder).filePath(item->text());
}

bool TFolderList::IsFolderItem(const QListWidgetItem* item)
{
    return item->data(kIsFolderRole).toBool();
}

QListWidgetItem* TFolderList::FindItem(const QString& name) const
{
    const QList<QListWidgetItem*> found = findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    return found.isEmpty() ? nullptr : found.first();
}

QStringList TFolderList::Names() const
{
    QStringList names;
    for (int i = 0; i < count(); ++i)
        names.append(item(i)->text());
    return names;
}

void TFolderList::SuspendFollowing(bool suspend)
{
    FSuspended += suspend ? 1 : -1;
    if (FSuspended == 0 && FChangedWhileSuspended) {
        FChangedWhileSuspended = false;
        FRefreshTimer->start();
    }
}

void TFolderList::dragEnterEvent(QDragEnterEvent* event)
{
    if (FAcceptFileDrops && !DroppableFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFolderList::dragMoveEvent(QDragMoveEvent* event)
{
    if (FAcceptFileDrops && !DroppableFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFolderList::dropEvent(QDropEvent* event)
{
    const QStringList files = FAcceptFileDrops ? DroppableFiles(event->mimeData()) : QStringList();
    if (files.isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit FilesDropped(files);
}

QStringList TFolderList::DroppableFiles(const QMimeData* data) const
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    const QString suffix = FMask.mid(FMask.lastIndexOf(QLatin1Char('.')));
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (path.endsWith(suffix, Qt::CaseInsensitive) && QFileInfo(path).isFile())
            files.append(path);
    }
    return files;
}

void TFolderList::ItemActivated(QListWidgetItem* item)
{
    if (item && IsFolderItem(item))
        SetFolder(ItemPath(item));
}

void TFolderList::FolderChangedOnDisk()
{
    FRefreshTimer->start();
}

} // namespace vmr::ui
