#pragma once

#include <QHash>
#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QToolButton;

namespace vmr::intake {
class TInboxWatch;
}
namespace vmr::reports {
class TPaginator;
}

namespace vmr::ui {

class TBreadcrumbBar;
class TFolderList;
class TfrmAbout;
class TfrmPrintDialog;
class TVmrRTFFile;

// The program's working window: the encrypted attachments of the inbox above, the reports
// below, and the commands on them. Every command works on the folder its list shows.
class TFormQVPrint : public QMainWindow {
    Q_OBJECT

public:
    // rootPath: the e-mail root; empty gives DefaultRootPath().
    explicit TFormQVPrint(const QString& rootPath, QWidget* parent = nullptr);

    // The root given by "/Path=" among the parameters, else the one saved in the Settings
    // window, else DefaultRootPath(); always with a trailing separator.
    static QString RootFromParameters(const QStringList& parameters);
    static QString DefaultRootPath();

    // The about window to show; without one the window makes its own when first asked.
    void SetAboutWindow(TfrmAbout* about);
    // The printer selection dialog to show; without one the window makes its own when first
    // asked. It is reused, so it keeps the last choices.
    void SetPrintDialog(TfrmPrintDialog* dialog);
    TfrmPrintDialog& PrintDialog();
    // The one report document that every print, preview and edit uses.
    TVmrRTFFile& ReportFile() { return *FReportFile; }

    const QString& RootPath() const { return FRootPath; }
    // Works in the e-mail folders under rootPath from now on, creating them when missing.
    void SetRootPath(const QString& rootPath);
    // Shows the settings window; true when the user saved.
    bool ShowSettings();
    const QString& ReportsPath() const { return FReportsPath; }
    const QString& InboxPath() const { return FInboxPath; }
    const QString& BackupPath() const { return FBackupPath; }
    const QString& TempPath() const { return FTempPath; }

    bool IsReportSelected() const;
    // Puts the message into the status bar and lets it show at once; empty clears it.
    void ShowStatusBar(const QString& message);
    QString StatusBarText() const;

    TFolderList* cxShellEmail;
    TBreadcrumbBar* dxShellBreadcrumbEmail;
    QToolButton* btnEmailNavUp;
    QPushButton* btnEmailProcess;
    QPushButton* btnEmailDelete;
    QPushButton* btnEmailRefresh;
    // Processes every attachment that arrives in the inbox; remembered in the user's settings.
    QCheckBox* chkWatchInbox;
    TFolderList* cxShellReports;
    TBreadcrumbBar* dxShellBreadcrumbReports;
    QToolButton* btnReportsNavUp;
    // Shows the reports with their dates and sizes in sortable columns.
    QToolButton* btnReportsDetails;
    QPushButton* btnReportPrint;
    // Prints the new reports with their print profiles, after a summary of trays and sheets.
    QPushButton* btnReportPrintNew;
    QPushButton* btnReportEdit;
    QPushButton* btnReportPreview;
    QPushButton* btnReportRefresh;
    QPushButton* btnReportSelectAll;
    QPushButton* btnReportUnselectAll;
    QPushButton* btnReportDelete;
    QPushButton* btnReportBackup;
    QPushButton* btnAbout;
    QPushButton* btnSettings;
    QPushButton* btnClose;
    QPushButton* btnHistory;
    // What the print journal knows of a report in the lower list ("Printed", "Print failed",
    // "Not confirmed as printed", "Not printed yet"; empty without a journal).
    static constexpr int ReportMarkRole = Qt::UserRole + 20;
    QMenu* popEmail;
    QMenu* popReports;

public slots:
    // The number of report files unpacked; -1 when no attachment was processed.
    int ProcessEmail();
    void DeleteEmail();
    void PrintReports();
    void PrintNewReports();
    void EditReport();
    void PreviewReport();
    void DeleteReports();
    void BackupReports();
    void SelectAllReports();
    void UnselectAllReports();

    // Process, then the number of reports unpacked in the status bar.
    void btnEmailProcessClick();
    void btnReportBackupClick();
    void btnEmailRefreshClick();
    void btnEmailNavUpClick();
    void btnReportRefreshClick();
    void btnReportsNavUpClick();
    void btnAboutClick();
    void btnSettingsClick();
    // The print history window, from the print journal.
    void btnHistoryClick();
    // Prints one report through the printer selection dialog, as Print does, without the
    // move to backup.
    void ReprintReport(const QString& path);
    // Marks each report of the lower list with what the journal knows of its content.
    void MarkReports();

    // Starts or ends the inbox watch and remembers the choice. When another process watches
    // the inbox already, the message names it and the switch stays off.
    void SetWatchInbox(bool on);

    // Copies dropped attachment files into the inbox.
    void CopyIntoInbox(const QStringList& paths);

private:
    void CreateControls();
    void CreateFolders();
    void CopyProgramImages();

    // Paths of the lower list's selected reports, last item first.
    QStringList SelectedReportPaths() const;
    // upperExtension without its dot, e.g. "RTF".
    static bool HasExtension(const QString& path, const QString& upperExtension);
    static void GoUp(TFolderList* list);
    // The file names for a question, one a line, the first few when there are many.
    static QString NamesForQuestion(const QStringList& lastFirst);
    // Copies, replacing the target, and returns only when the copy is complete on disk.
    static bool CopyAndFlush(const QString& source, const QString& target);
    // False when the report still has jobs queued from an earlier print and the user does
    // not want it printed again.
    bool MayPrintAgain(const QString& path, const QByteArray& hash, const QString& printer);
    // Prints the reports in order with the dialog's choices; the ones CUPS confirmed.
    QStringList PrintPaths(const QStringList& paths);
    // The preview's Print button: the previewed pages through the printer selection dialog.
    // Returns what was sent, empty when the dialog was cancelled.
    QString PrintPreviewedPages(const reports::TPaginator& pages);
    // Starts the watch on the current folders; false, with the reason told, when it cannot.
    bool StartWatch();
    void StopWatch();

    QString FRootPath;
    QString FReportsPath;
    QString FInboxPath;
    QString FBackupPath;
    QString FTempPath;
    TfrmAbout* FAbout = nullptr;
    TfrmPrintDialog* FPrintDialog = nullptr;
    TVmrRTFFile* FReportFile = nullptr;
    intake::TInboxWatch* FWatch = nullptr;
    QString FPreviewPath;
    QLabel* FStatusText;
    QIcon FReportIcon;
    // The jobs of reports that were not confirmed as printed, by report path.
    QHash<QString, QList<int>> FQueuedJobs;
};

} // namespace vmr::ui
