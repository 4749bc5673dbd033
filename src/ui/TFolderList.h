#pragma once

#include <QIcon>
#include <QListWidget>
#include <QString>
#include <QStringList>

class QFileSystemWatcher;
class QTimer;

namespace vmr::ui {

// A read-only list of one folder: its sub-folders, then its files that match a mask, each
// group sorted by name. It follows the file system by itself; Refresh re-reads at once.
// Double-clicking a sub-folder goes into it; double-clicking a file does nothing. Files
// cannot be dragged out; when drops are accepted, local files with the mask's extension
// are offered through FilesDropped.
class TFolderList : public QListWidget {
    Q_OBJECT

public:
    explicit TFolderList(QString mask, QWidget* parent = nullptr);

    void SetFolder(const QString& folder);
    // The folder shown, without a trailing separator (except for the root).
    QString Folder() const { return FFolder; }

    void SetAcceptFileDrops(bool accept);
    // The icon of the files (folders have the folder icon).
    void SetFileIcon(const QIcon& icon);

    void Refresh();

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

private:
    QStringList DroppableFiles(const QMimeData* data) const;
    void ItemActivated(QListWidgetItem* item);
    void FolderChangedOnDisk();

    QString FMask;
    QIcon FFileIcon;
    QIcon FFolderIcon;
    QString FFolder;
    bool FAcceptFileDrops = false;
    int FSuspended = 0;
    bool FChangedWhileSuspended = false;
    QFileSystemWatcher* FWatcher;
    QTimer* FRefreshTimer;
};

} // namespace vmr::ui
