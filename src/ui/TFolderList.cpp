#include "ui/TFolderList.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileIconProvider>
#include <QFileSystemWatcher>
#include <QMimeData>
#include <QSet>
#include <QTimer>
#include <QUrl>

namespace vmr::ui {

namespace {

constexpr int kIsFolderRole = Qt::UserRole + 1;

// Changes on disk come in bursts (a copy writes many times); one re-read follows them.
constexpr int kFollowDelayMs = 150;

} // namespace

TFolderList::TFolderList(QString mask, QWidget* parent)
    : QListWidget(parent),
      FMask(std::move(mask)),
      FWatcher(new QFileSystemWatcher(this)),
      FRefreshTimer(new QTimer(this))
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
    const QFileInfoList entries = dir.entryInfoList({FMask},
        QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase | QDir::DirsFirst);

    const bool blocked = blockSignals(true);
    clear();
    for (const QFileInfo& entry : entries) {
        auto* item = new QListWidgetItem(entry.isDir() ? FFolderIcon : FFileIcon, entry.fileName(), this);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        item->setData(kIsFolderRole, entry.isDir());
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
