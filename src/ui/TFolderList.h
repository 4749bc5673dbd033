#pragma once

#include <QIcon>
#include <QListWidget>
#include <QString>
#include <QStringList>

class QFileSystemWatcher;
class QHeaderView;
class QStandardItemModel;
class QTimer;

namespace vmr::ui {

// A read-only list of one folder: its sub-folders, then its files that match a mask, each
// group sorted by name. It follows the file system by itself; Refresh re-reads at once.
// Double-clicking a sub-folder goes into it; double-clicking a file does nothing. Files
// cannot be dragged out; when drops are accepted, local files with the mask's extension
// are offered through FilesDropped. A details view shows each file's date and size in
// columns whose headers sort the list.
class TFolderList : public QListWidget {
    Q_OBJECT

public:
    enum class TSortKey { Name, Modified, Size };

    explicit TFolderList(QString mask, QWidget* parent = nullptr);

    void SetFolder(const QString& folder);
    // The folder shown, without a trailing separator (except for the root).
    QString Folder() const { return FFolder; }

    void SetAcceptFileDrops(bool accept);
    // The icon of the files (folders have the folder icon).
    void SetFileIcon(const QIcon& icon);

    void Refresh();

    void SetDetailsView(bool on);
    bool DetailsView() const { return FDetails; }
    // Sub-folders stay first; files are ordered by the key. Name ascending is the default.
    void SetSort(TSortKey key, Qt::SortOrder order);
    TSortKey SortKey() const { return FSortKey; }
    Qt::SortOrder SortOrder() const { return FSortOrder; }
    QHeaderView* Header() const { return FHeader; }
    // The date and size columns of a details row, as shown.
    static QString ModifiedText(const QListWidgetItem* item);
    static QString SizeText(const QListWidgetItem* item);

    // The folder shown + separator + the item's name.
    QString ItemPath(const QListWidgetItem* item) const;
    static bool IsFolderItem(const QListWidgetItem* item);

    QListWidgetItem* FindItem(const QString& name) const;
    QStringList Names() const;

    // While held, changes on disk wait; commands that walk the items hold it.
    void SuspendFollowing(bool suspend);

signals:
    void FolderChanged(const QString& folder);
    void FilesDropped(const QStringList& paths);
    // The items were read again from the folder.
    void Refreshed();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QStringList DroppableFiles(const QMimeData* data) const;
    void ItemActivated(QListWidgetItem* item);
    void FolderChangedOnDisk();
    void PlaceHeader();
    void HeaderClicked(int section);

    QString FMask;
    QIcon FFileIcon;
    QIcon FFolderIcon;
    QString FFolder;
    bool FAcceptFileDrops = false;
    int FSuspended = 0;
    bool FChangedWhileSuspended = false;
    QFileSystemWatcher* FWatcher;
    QTimer* FRefreshTimer;
    bool FDetails = false;
    TSortKey FSortKey = TSortKey::Name;
    Qt::SortOrder FSortOrder = Qt::AscendingOrder;
    QStandardItemModel* FColumns;
    QHeaderView* FHeader;
};

} // namespace vmr::ui
