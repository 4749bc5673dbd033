#include "ui/TFormQVPrint.h"

#include "common/BackupFolder.h"
#include "common/DesktopNotifications.h"
#include "common/Exception.h"
#include "common/FileUtils.h"
#include "common/MachineInfo.h"
#include "common/Messages.h"
#include "common/TJournalSink.h"
#include "common/TUserInterface.h"
#include "common/TemporaryFiles.h"
#include "common/TextUtils.h"
#include "common/UserSettings.h"
#include "intake/IntakeSettings.h"
#include "intake/ProcessAttachment.h"
#include "intake/TInboxWatch.h"
#include "print/JobFollowUp.h"
#include "print/Printers.h"
#include "printing/PrintChecks.h"
#include "printing/TDeliveryRecord.h"
#include "printing/TPrintNew.h"
#include "ui/Icons.h"
#include "ui/ReportFileActions.h"
#include "ui/TBreadcrumbBar.h"
#include "ui/TFolderList.h"
#include "ui/TFormJournal.h"
#include "ui/TFormSettings.h"
#include "ui/TVmrRTFFile.h"
#include "ui/TfrmAbout.h"
#include "ui/TfrmPrintDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <memory>
#include <unistd.h>
#include <utility>

namespace vmr::ui {

using namespace vmr::common;

namespace {

// Holds a list's following of the disk while a command walks its items.
class THoldList {
public:
    explicit THoldList(TFolderList* list) : FList(list) { FList->SuspendFollowing(true); }
    ~THoldList() { FList->SuspendFollowing(false); }
    THoldList(const THoldList&) = delete;
    THoldList& operator=(const THoldList&) = delete;

private:
    TFolderList* FList;
};

QPushButton* CommandButton(
    const QString& caption, const QString& objectName, const QIcon& icon, QWidget* parent)
{
    auto* button = new QPushButton(icon, caption, parent);
    button->setObjectName(objectName);
    button->setMinimumWidth(120);
    button->setAutoDefault(false);
    return button;
}

QToolButton* UpButton(const QString& objectName, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setText(QStringLiteral("Up one level"));
    button->setToolTip(QStringLiteral("Up one level"));
    button->setIcon(ThemeIcon(QStringLiteral("go-up"), QStyle::SP_FileDialogToParent));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    return button;
}

} // namespace

TFormQVPrint::TFormQVPrint(const QString& rootPath, QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FormQVPrint"));
    setWindowTitle(QStringLiteral("Velmora Zudar Ovora Vedezev"));
    setWindowIcon(ProgramIcon());

    CreateControls();
    {
        const QSignalBlocker blocker(chkWatchInbox);
        try {
            chkWatchInbox->setChecked(common::WatchInboxSaved());
        } catch (const std::exception&) {
            // Without a settings folder nothing was remembered.
        }
    }
    SetRootPath(rootPath);
    // A hidden print engine, owned by the window.
    FReportFile = new TVmrRTFFile(this);
    FReportFile->hide();
    FReportFile->Init(false);
    FReportFile->OnPreviewPrint
        = [this](const reports::TPaginator& pages) { return PrintPreviewedPages(pages); };

    setMinimumSize(700, 550);
    resize(948, 521);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFormQVPrint::SetRootPath(const QString& rootPath)
{
    FRootPath = AddBackslash(rootPath.isEmpty() ? DefaultRootPath() : rootPath);
    FReportsPath = FRootPath + QStringLiteral("email/reports/");
    FInboxPath = FRootPath + QStringLiteral("email/inbox/");
    FBackupPath = FRootPath + QStringLiteral("email/backup/");
    FTempPath = FRootPath + QStringLiteral("email/temp/");
    CreateFolders();
    intake::RemoveOrphanedWorkFiles({FTempPath, FReportsPath});
    for (const QString& folder : {FInboxPath, FBackupPath})
        RemoveOrphanedTemporaries(folder);
    cxShellReports->SetFolder(FReportsPath);
    cxShellEmail->SetFolder(FInboxPath);
    CopyProgramImages();
    // The watch follows the window to its new inbox.
    StopWatch();
    if (chkWatchInbox->isChecked() && !StartWatch()) {
        const QSignalBlocker blocker(chkWatchInbox);
        chkWatchInbox->setChecked(false);
    }
}

bool TFormQVPrint::StartWatch()
{
    try {
        FWatch = new intake::TInboxWatch(FInboxPath, {FTempPath, FReportsPath}, this);
    } catch (const common::Exception& e) {
        common::UI().MessageBox(TMessageType::Warning,
            e.Message()
                + QStringLiteral(" This window does not watch it; processing with Process still works."));
        return false;
    }
    connect(FWatch, &intake::TInboxWatch::Processed, this,
        [this](const QString& attachment, const intake::TProcessResult& result) {
            ShowStatusBar(intake::TInboxWatch::ProcessedText(attachment, result));
        });
    connect(FWatch, &intake::TInboxWatch::Failed, this,
        [this](const QString& attachment, const QString& message) {
            const QString text = intake::TInboxWatch::FailedText(attachment, message);
            ShowStatusBar(text);
            common::NotifyDesktop(intake::TInboxWatch::FailedSummary, text);
        });
    FWatch->Start();
    return true;
}

void TFormQVPrint::StopWatch()
{
    // Asked for while the watch tells what it did: it goes once that has returned.
    if (intake::TInboxWatch* watch = std::exchange(FWatch, nullptr)) {
        watch->Stop();
        watch->deleteLater();
    }
}

void TFormQVPrint::SetWatchInbox(bool on)
{
    if (on == (FWatch != nullptr))
        return;
    StopWatch();
    const bool watching = on && StartWatch();
    if (watching != on) {
        const QSignalBlocker blocker(chkWatchInbox);
        chkWatchInbox->setChecked(false);
        return;
    }
    try {
        common::SaveWatchInbox(on);
    } catch (const common::Exception&) {
        // Remembering is a convenience: the switch works for this run.
    }
}

QString TFormQVPrint::RootFromParameters(const QStringList& parameters)
{
    QString root;
    if (!CommandLineValue(QStringLiteral("/Path="), root, parameters) || root.isEmpty()) {
        try {
            root = SavedEmailRoot();
        } catch (const std::exception&) {
            // Without a settings folder there is no saved root either.
        }
    }
    if (root.isEmpty())
        root = DefaultRootPath();
    return AddBackslash(root);
}

QString TFormQVPrint::DefaultRootPath()
{
#ifdef Q_OS_WIN
    return QStringLiteral("c:\\velmora\\");
#else
    return AddBackslash(QDir::homePath()) + QStringLiteral("velmora/");
#endif
}

void TFormQVPrint::SetAboutWindow(TfrmAbout* about)
{
    FAbout = about;
}

void TFormQVPrint::SetPrintDialog(TfrmPrintDialog* dialog)
{
    FPrintDialog = dialog;
}

TfrmPrintDialog& TFormQVPrint::PrintDialog()
{
    if (!FPrintDialog)
        FPrintDialog = new TfrmPrintDialog(this);
    return *FPrintDialog;
}

void TFormQVPrint::CreateControls()
{
    auto* central = new QWidget(this);
    setCentralWidget(central);

    // Upper panel: the attachments of the inbox.
    auto* grpEmail = new QGroupBox(QStringLiteral("Email attachment files to process"), central);
    btnEmailNavUp = UpButton(QStringLiteral("btnEmailNavUp"), grpEmail);
    dxShellBreadcrumbEmail = new TBreadcrumbBar(grpEmail);
    dxShellBreadcrumbEmail->setObjectName(QStringLiteral("dxShellBreadcrumbEmail"));
    cxShellEmail = new TFolderList(QStringLiteral("*.bfe"), grpEmail);
    cxShellEmail->setObjectName(QStringLiteral("cxShellEmail"));
    cxShellEmail->setSelectionMode(QAbstractItemView::SingleSelection);
    cxShellEmail->SetAcceptFileDrops(true);
    cxShellEmail->SetFileIcon(ThemeIcon(QStringLiteral("mail-attachment"), QStyle::SP_FileIcon));
    btnEmailProcess = CommandButton(QStringLiteral("Pr&ocess"), QStringLiteral("btnEmailProcess"),
        ThemeIcon(QStringLiteral("mail-send-receive"), QStyle::SP_ArrowForward), grpEmail);
    btnEmailDelete = CommandButton(QStringLiteral("&Delete"), QStringLiteral("btnEmailDelete"),
        ThemeIcon(QStringLiteral("edit-delete"), QStyle::SP_TrashIcon), grpEmail);
    btnEmailRefresh = CommandButton(QStringLiteral("&Refresh"), QStringLiteral("btnEmailRefresh"),
        ThemeIcon(QStringLiteral("view-refresh"), QStyle::SP_BrowserReload), grpEmail);

    auto* emailButtons = new QVBoxLayout;
    emailButtons->addWidget(btnEmailProcess);
    emailButtons->addWidget(btnEmailDelete);
    emailButtons->addWidget(btnEmailRefresh);
    emailButtons->addStretch(1);
    chkWatchInbox = new QCheckBox(QStringLiteral("&Watch inbox"), grpEmail);
    chkWatchInbox->setObjectName(QStringLiteral("chkWatchInbox"));
    chkWatchInbox->setToolTip(QStringLiteral("Process every attachment that arrives in the inbox, "
                                             "as soon as it is completely saved"));
    emailButtons->addWidget(chkWatchInbox);
    auto* emailGrid = new QGridLayout(grpEmail);
    emailGrid->addWidget(btnEmailNavUp, 0, 0);
    emailGrid->addWidget(dxShellBreadcrumbEmail, 0, 1);
    emailGrid->addWidget(cxShellEmail, 1, 0, 1, 2);
    emailGrid->addLayout(emailButtons, 1, 2);
    emailGrid->setColumnStretch(1, 1);
    grpEmail->setFixedHeight(190);

    // Lower panel: the reports.
    auto* grpReports = new QGroupBox(QStringLiteral("Reports to be printed"), central);
    btnReportsNavUp = UpButton(QStringLiteral("btnReportsNavUp"), grpReports);
    dxShellBreadcrumbReports = new TBreadcrumbBar(grpReports);
    dxShellBreadcrumbReports->setObjectName(QStringLiteral("dxShellBreadcrumbReports"));
    cxShellReports = new TFolderList(QStringLiteral("*.rtf"), grpReports);
    cxShellReports->setObjectName(QStringLiteral("cxShellReports"));
    cxShellReports->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FReportIcon = ThemeIcon(QStringLiteral("x-office-document"), QStyle::SP_FileIcon);
    cxShellReports->SetFileIcon(FReportIcon);
    btnReportsDetails = new QToolButton(grpReports);
    btnReportsDetails->setObjectName(QStringLiteral("btnReportsDetails"));
    btnReportsDetails->setText(QStringLiteral("Detai&ls"));
    btnReportsDetails->setToolTip(
        QStringLiteral("Show the reports' dates and sizes; click a column to sort"));
    btnReportsDetails->setIcon(
        ThemeIcon(QStringLiteral("view-list-details"), QStyle::SP_FileDialogDetailedView));
    btnReportsDetails->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnReportsDetails->setCheckable(true);
    btnReportsDetails->setAutoRaise(true);
    connect(btnReportsDetails, &QToolButton::toggled, cxShellReports, &TFolderList::SetDetailsView);
    btnReportPrint = CommandButton(QStringLiteral("&Print"), QStringLiteral("btnReportPrint"),
        ThemeIcon(QStringLiteral("document-print"), QStyle::SP_DialogApplyButton), grpReports);
    btnReportPrintNew = CommandButton(QStringLiteral("Print &New"), QStringLiteral("btnReportPrintNew"),
        ThemeIcon(QStringLiteral("document-print"), QStyle::SP_DialogApplyButton), grpReports);
    btnReportPrintNew->setToolTip(
        QStringLiteral("Print, oldest first and each with its print profile, every "
                       "report unpacked since Print New was first used that has not "
                       "printed yet"));
    btnReportEdit = CommandButton(QStringLiteral("&Edit"), QStringLiteral("btnReportEdit"),
        ThemeIcon(QStringLiteral("accessories-text-editor"), QStyle::SP_FileDialogContentsView), grpReports);
    btnReportPreview = CommandButton(QStringLiteral("Pre&view"), QStringLiteral("btnReportPreview"),
        ThemeIcon(QStringLiteral("document-print-preview"), QStyle::SP_FileDialogInfoView), grpReports);
    btnReportRefresh = CommandButton(QStringLiteral("Re&fresh"), QStringLiteral("btnReportRefresh"),
        ThemeIcon(QStringLiteral("view-refresh"), QStyle::SP_BrowserReload), grpReports);
    btnReportSelectAll = CommandButton(QStringLiteral("&Select All"), QStringLiteral("btnReportSelectAll"),
        ThemeIcon(QStringLiteral("edit-select-all"), QStyle::SP_DialogYesButton), grpReports);
    btnReportUnselectAll
        = CommandButton(QStringLiteral("&Unselect All"), QStringLiteral("btnReportUnselectAll"),
            ThemeIcon(QStringLiteral("edit-clear"), QStyle::SP_DialogNoButton), grpReports);
    btnReportDelete = CommandButton(QStringLiteral("Dele&te"), QStringLiteral("btnReportDelete"),
        ThemeIcon(QStringLiteral("edit-delete"), QStyle::SP_TrashIcon), grpReports);
    btnReportDelete->setToolTip(QStringLiteral("Delete the selected reports (Delete key)"));
    btnReportBackup = CommandButton(QStringLiteral("Move to &Backup"), QStringLiteral("btnReportBackup"),
        ThemeIcon(QStringLiteral("document-save-as"), QStyle::SP_DialogSaveButton), grpReports);
    btnReportBackup->setToolTip(QStringLiteral("Move the selected reports to the backup folder"));

    auto* reportButtons = new QVBoxLayout;
    reportButtons->addWidget(btnReportPrint);
    reportButtons->addWidget(btnReportPrintNew);
    reportButtons->addWidget(btnReportEdit);
    reportButtons->addWidget(btnReportPreview);
    reportButtons->addWidget(btnReportRefresh);
    reportButtons->addSpacing(8);
    reportButtons->addWidget(btnReportSelectAll);
    reportButtons->addWidget(btnReportUnselectAll);
    reportButtons->addSpacing(8);
    reportButtons->addWidget(btnReportDelete);
    reportButtons->addWidget(btnReportBackup);
    reportButtons->addStretch(1);
    auto* reportGrid = new QGridLayout(grpReports);
    reportGrid->addWidget(btnReportsNavUp, 0, 0);
    reportGrid->addWidget(dxShellBreadcrumbReports, 0, 1);
    reportGrid->addWidget(btnReportsDetails, 0, 2);
    reportGrid->addWidget(cxShellReports, 1, 0, 1, 2);
    reportGrid->addLayout(reportButtons, 1, 2);
    reportGrid->setColumnStretch(1, 1);
    reportGrid->setRowStretch(1, 1);

    btnAbout = CommandButton(QStringLiteral("About"), QStringLiteral("btnAbout"),
        ThemeIcon(QStringLiteral("help-about"), QStyle::SP_MessageBoxInformation), central);
    btnSettings = CommandButton(QStringLiteral("Settings"), QStringLiteral("btnSettings"),
        ThemeIcon(QStringLiteral("preferences-system"), QStyle::SP_FileDialogDetailedView), central);
    btnClose = CommandButton(QStringLiteral("Exit"), QStringLiteral("btnClose"),
        ThemeIcon(QStringLiteral("application-exit"), QStyle::SP_DialogCloseButton), central);
    btnHistory = CommandButton(QStringLiteral("&History"), QStringLiteral("btnHistory"),
        ThemeIcon(QStringLiteral("document-open-recent"), QStyle::SP_FileDialogListView), central);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btnHistory);
    bottom->addStretch(1);
    bottom->addWidget(btnSettings);
    bottom->addWidget(btnAbout);
    bottom->addWidget(btnClose);

    auto* layout = new QVBoxLayout(central);
    layout->addWidget(grpEmail);
    layout->addWidget(grpReports, 1);
    layout->addLayout(bottom);

    FStatusText = new QLabel(this);
    FStatusText->setObjectName(QStringLiteral("dxStatusBar"));
    FStatusText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar()->addWidget(FStatusText, 1);
    statusBar()->setSizeGripEnabled(true);

    popEmail = new QMenu(this);
    popEmail->setObjectName(QStringLiteral("popEmail"));
    popEmail->addAction(
        btnEmailProcess->icon(), QStringLiteral("Process Email"), this, &TFormQVPrint::btnEmailProcessClick);
    popEmail->addAction(
        btnEmailDelete->icon(), QStringLiteral("Delete Email"), this, &TFormQVPrint::DeleteEmail);

    popReports = new QMenu(this);
    popReports->setObjectName(QStringLiteral("popReports"));
    popReports->addAction(
        btnReportPrint->icon(), QStringLiteral("Print Reports"), this, &TFormQVPrint::PrintReports);
    popReports->addAction(
        btnReportEdit->icon(), QStringLiteral("Edit Report"), this, &TFormQVPrint::EditReport);
    popReports->addAction(
        btnReportPreview->icon(), QStringLiteral("Preview Report"), this, &TFormQVPrint::PreviewReport);
    popReports->addSeparator();
    popReports->addAction(QStringLiteral("Select All Reports"), this, &TFormQVPrint::SelectAllReports);
    popReports->addAction(QStringLiteral("Unselect All Reports"), this, &TFormQVPrint::UnselectAllReports);
    popReports->addSeparator();
    popReports->addAction(ThemeIcon(QStringLiteral("edit-delete"), QStyle::SP_TrashIcon),
        QStringLiteral("Delete Reports"), this, &TFormQVPrint::DeleteReports);
    popReports->addAction(
        QStringLiteral("Move Reports to Backup Folder"), this, &TFormQVPrint::BackupReports);

    connect(cxShellEmail, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& at) { popEmail->popup(cxShellEmail->viewport()->mapToGlobal(at)); });
    connect(cxShellReports, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& at) { popReports->popup(cxShellReports->viewport()->mapToGlobal(at)); });
    connect(cxShellEmail, &TFolderList::FolderChanged, dxShellBreadcrumbEmail, &TBreadcrumbBar::SetPath);
    connect(cxShellReports, &TFolderList::FolderChanged, dxShellBreadcrumbReports, &TBreadcrumbBar::SetPath);
    connect(dxShellBreadcrumbEmail, &TBreadcrumbBar::PathClicked, cxShellEmail, &TFolderList::SetFolder);
    connect(dxShellBreadcrumbReports, &TBreadcrumbBar::PathClicked, cxShellReports, &TFolderList::SetFolder);
    connect(cxShellEmail, &TFolderList::FilesDropped, this, &TFormQVPrint::CopyIntoInbox);

    connect(btnEmailProcess, &QPushButton::clicked, this, &TFormQVPrint::btnEmailProcessClick);
    connect(btnReportDelete, &QPushButton::clicked, this, &TFormQVPrint::DeleteReports);
    connect(btnReportBackup, &QPushButton::clicked, this, &TFormQVPrint::btnReportBackupClick);
    auto* deleteReports = new QShortcut(QKeySequence::Delete, cxShellReports);
    deleteReports->setContext(Qt::WidgetShortcut);
    connect(deleteReports, &QShortcut::activated, this, &TFormQVPrint::DeleteReports);
    auto* deleteEmail = new QShortcut(QKeySequence::Delete, cxShellEmail);
    deleteEmail->setContext(Qt::WidgetShortcut);
    connect(deleteEmail, &QShortcut::activated, this, &TFormQVPrint::DeleteEmail);
    connect(btnEmailDelete, &QPushButton::clicked, this, &TFormQVPrint::DeleteEmail);
    connect(btnEmailRefresh, &QPushButton::clicked, this, &TFormQVPrint::btnEmailRefreshClick);
    connect(chkWatchInbox, &QCheckBox::toggled, this, &TFormQVPrint::SetWatchInbox);
    connect(btnEmailNavUp, &QToolButton::clicked, this, &TFormQVPrint::btnEmailNavUpClick);
    connect(btnReportPrint, &QPushButton::clicked, this, &TFormQVPrint::PrintReports);
    connect(btnReportPrintNew, &QPushButton::clicked, this, &TFormQVPrint::PrintNewReports);
    connect(btnReportEdit, &QPushButton::clicked, this, &TFormQVPrint::EditReport);
    connect(btnReportPreview, &QPushButton::clicked, this, &TFormQVPrint::PreviewReport);
    connect(btnReportRefresh, &QPushButton::clicked, this, &TFormQVPrint::btnReportRefreshClick);
    connect(btnReportSelectAll, &QPushButton::clicked, this, &TFormQVPrint::SelectAllReports);
    connect(btnReportUnselectAll, &QPushButton::clicked, this, &TFormQVPrint::UnselectAllReports);
    connect(btnReportsNavUp, &QToolButton::clicked, this, &TFormQVPrint::btnReportsNavUpClick);
    connect(btnAbout, &QPushButton::clicked, this, &TFormQVPrint::btnAboutClick);
    connect(btnSettings, &QPushButton::clicked, this, &TFormQVPrint::btnSettingsClick);
    connect(btnHistory, &QPushButton::clicked, this, &TFormQVPrint::btnHistoryClick);
    connect(cxShellReports, &TFolderList::Refreshed, this, &TFormQVPrint::MarkReports);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
}

void TFormQVPrint::CreateFolders()
{
    for (const QString& folder : {FReportsPath, FInboxPath, FBackupPath, FTempPath})
        EnsureDirectory(folder);
}

void TFormQVPrint::CopyProgramImages()
{
    const QString programFolder = AddBackslash(QCoreApplication::applicationDirPath());
    for (const QString& pattern : {QStringLiteral("*.jpg"), QStringLiteral("*.bmp")}) {
        QStringList names;
        ListFiles(programFolder, pattern, QStringLiteral("NAME"), false, names);
        for (const QString& name : names) {
            if (FileFound(FReportsPath + name))
                continue;
            try {
                CopyFileChecked(programFolder + name, FReportsPath + name);
            } catch (const std::exception&) {
                // A picture that cannot be copied is not worth stopping the start for.
            }
        }
    }
}

bool TFormQVPrint::HasExtension(const QString& path, const QString& upperExtension)
{
    return UpperExtension(path) == upperExtension;
}

bool TFormQVPrint::IsReportSelected() const
{
    for (const QListWidgetItem* item : cxShellReports->selectedItems()) {
        if (!TFolderList::IsFolderItem(item)
            && HasExtension(cxShellReports->ItemPath(item), QStringLiteral("RTF")))
            return true;
    }
    return false;
}

QStringList TFormQVPrint::SelectedReportPaths() const
{
    QStringList paths;
    for (int i = cxShellReports->count() - 1; i >= 0; --i) {
        const QListWidgetItem* item = cxShellReports->item(i);
        const QString path = cxShellReports->ItemPath(item);
        if (item->isSelected() && !TFolderList::IsFolderItem(item)
            && HasExtension(path, QStringLiteral("RTF")))
            paths.append(path);
    }
    return paths;
}

void TFormQVPrint::ShowStatusBar(const QString& message)
{
    FStatusText->setText(message);
    FStatusText->repaint();
    QCoreApplication::processEvents();
}

QString TFormQVPrint::StatusBarText() const
{
    return FStatusText->text();
}

int TFormQVPrint::ProcessEmail()
{
    if (cxShellEmail->count() == 0) {
        ShowStatusBar(QStringLiteral("No email attachments found to process"));
        return -1;
    }
    QString attachment;
    for (int i = 0; i < cxShellEmail->count(); ++i) {
        const QListWidgetItem* item = cxShellEmail->item(i);
        const QString path = cxShellEmail->ItemPath(item);
        if (item->isSelected() && !TFolderList::IsFolderItem(item)
            && HasExtension(path, QStringLiteral("BFE"))) {
            attachment = path;
            break;
        }
    }
    if (attachment.isEmpty()) {
        ShowStatusBar(QStringLiteral("No attachment selected for processing"));
        return -1;
    }
    if (intake::AttachmentKeySource().isEmpty()) {
        if (!common::ConfirmYesNo(
                QStringLiteral("No attachment key is set, so the attachment cannot be decrypted."
                               "|Enter the key shared with the senders in the Settings "
                               "window.|Open the Settings window now?"))
            || !ShowSettings() || intake::AttachmentKeySource().isEmpty())
            return -1;
    }

    const intake::TProcessResult result
        = intake::ProcessAttachment(attachment, {FTempPath, FReportsPath}, intake::TExistingReport::Ask);
    cxShellEmail->Refresh();
    if (!result.Notes.isEmpty())
        ShowStatusBar(result.Notes.join(QStringLiteral("; ")));
    return int(result.Reports.size());
}

void TFormQVPrint::btnEmailProcessClick()
{
    ShowStatusBar(QString());
    const int unpacked = ProcessEmail();
    if (unpacked < 0)
        return;
    QString text = unpacked == 1 ? QStringLiteral("1 report unpacked")
                                 : QStringLiteral("%1 reports unpacked").arg(unpacked);
    // What the run had to say about single entries follows the count.
    if (!StatusBarText().isEmpty())
        text += QStringLiteral("; ") + StatusBarText();
    ShowStatusBar(text);
}

void TFormQVPrint::DeleteEmail()
{
    if (!common::ConfirmYesNo(
            QStringLiteral("Are you sure you want to delete the selected attachment file?")))
        return;
    const QList<QListWidgetItem*> selected = cxShellEmail->selectedItems();
    if (selected.isEmpty())
        return;
    EraseFile(cxShellEmail->ItemPath(selected.first()));
    cxShellEmail->Refresh();
}

void TFormQVPrint::PrintReports()
{
    if (!IsReportSelected()) {
        ShowStatusBar(QStringLiteral("No reports selected for printing"));
        return;
    }
    QStringList paths = SelectedReportPaths();
    std::reverse(paths.begin(), paths.end());
    TfrmPrintDialog& dialog = PrintDialog();
    dialog.OfferProfileFor(FileNameOnly(paths.first()));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QStringList printed = PrintPaths(paths);
    // The list stays usable while printing: a report selected meanwhile was not printed and
    // must not be moved with the others.
    QStringList selected = SelectedReportPaths();
    std::reverse(selected.begin(), selected.end());
    if (printed.isEmpty() || selected != paths)
        return;
    for (int i = 0; i < cxShellReports->count(); ++i) {
        QListWidgetItem* item = cxShellReports->item(i);
        if (item->isSelected() && !printed.contains(cxShellReports->ItemPath(item)))
            item->setSelected(false);
    }
    BackupReports();
}

QStringList TFormQVPrint::PrintPaths(const QStringList& paths)
{
    TfrmPrintDialog& dialog = PrintDialog();
    // Only what CUPS confirms as printed is offered for the move to backup; the run stops at
    // the first report that did not print.
    QStringList printed;
    QString notPrinted;
    const QString printer = print::CurrentPrinterName();
    if (!printing::MayPrintWithoutMedia(printer))
        return printed;
    try {
        for (const QString& path : paths) {
            const QString title = FileNameOnly(path);
            printing::TDeliveryRecord record(
                path, printer, dialog.PaperSource1(), dialog.PaperSource2(), dialog.Copies());
            if (!MayPrintAgain(path, record.Hash(), printer))
                continue;
            const QList<int> jobs = record.Send([&](int& pages) {
                return PrintReportFile(*FReportFile, path, title, dialog.PaperSource1(),
                    dialog.PaperSource2(), dialog.Copies(), &pages);
            });
            ShowStatusBar(QStringLiteral("Printing:  ") + path);
            const print::TFollowResult result
                = print::FollowJobs(jobs, title, print::TStoppedJobs::Ask, print::ConfirmSeconds());
            record.Finished(result);
            FQueuedJobs.remove(path);
            if (result.Outcome == print::TPrintOutcome::Printed) {
                printed.append(path);
                continue;
            }
            if (result.Outcome == print::TPrintOutcome::Pending)
                FQueuedJobs.insert(path, jobs);
            notPrinted = print::OutcomeText(result, title);
            break;
        }
    } catch (...) {
        ShowStatusBar(QString());
        MarkReports();
        throw;
    }
    ShowStatusBar(QString());
    MarkReports();
    if (!notPrinted.isEmpty())
        common::UI().MessageBox(TMessageType::Warning, notPrinted);
    return printed;
}

void TFormQVPrint::PrintNewReports()
{
    const printing::TPrintNew run(FReportsPath, QString());
    printing::TNewReports found;
    try {
        printing::TPrintNew::SwitchedOnSince(common::UserIniFileName());
        found = run.Find();
    } catch (const common::Exception& e) {
        common::UI().MessageBox(TMessageType::Warning, e.Message());
        return;
    }
    const QString notes
        = found.Notes.isEmpty() ? QString() : QStringLiteral("\n\n") + found.Notes.join(QLatin1Char('\n'));
    if (found.Reports.isEmpty()) {
        common::UI().MessageBox(
            TMessageType::Information, QStringLiteral("There are no new reports to print.") + notes);
        return;
    }
    if (!common::ConfirmYesNo(
            printing::TPrintNew::SummaryText(found.Reports) + notes + QStringLiteral("|Print them?")))
        return;
    QStringList toBackup;
    QString failure;
    printing::TPrintNewHooks hooks;
    const auto tell = [this](const QString& text) {
        ShowStatusBar(text);
        common::UI().UpdateStatus(text);
    };
    hooks.Paused = [tell](const QString& text) {
        tell(text);
        common::NotifyDesktop(QStringLiteral("Printing paused"), text);
    };
    hooks.Resumed = tell;
    hooks.Printed = [&](const QString& path) {
        tell(QStringLiteral("Printed:  ") + path);
        for (const printing::TNewReport& report : std::as_const(found.Reports))
            if (report.Path == path && report.Profile.MoveToBackup)
                toBackup.append(path);
    };
    hooks.Stop = [] { return common::UI().StatusCancelled(); };
    hooks.Wait = [](int ms) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < ms) {
            common::UI().ProcessEvents();
            QThread::msleep(20);
        }
    };
    common::UI().ShowStatus(QStringLiteral("Printing new reports..."));
    try {
        run.Run(found.Reports, hooks);
    } catch (const common::Exception& e) {
        failure = e.Message();
    }
    common::UI().CloseStatus();
    ShowStatusBar(QString());
    MarkReports();
    if (!failure.isEmpty()) {
        common::NotifyDesktop(QStringLiteral("Report not printed"), failure);
        common::UI().MessageBox(TMessageType::Warning, failure);
    }
    // The profile's move to backup, for the reports that printed.
    if (toBackup.isEmpty())
        return;
    cxShellReports->clearSelection();
    for (int i = 0; i < cxShellReports->count(); ++i) {
        QListWidgetItem* item = cxShellReports->item(i);
        item->setSelected(toBackup.contains(cxShellReports->ItemPath(item)));
    }
    BackupReports();
}

void TFormQVPrint::ReprintReport(const QString& path)
{
    PrintDialog().OfferProfileFor(FileNameOnly(path));
    if (PrintDialog().exec() == QDialog::Accepted)
        PrintPaths({path});
}

void TFormQVPrint::MarkReports()
{
    data::TPrintJournal* journal = data::PrintJournal();
    if (journal)
        printing::FollowUpQueuedPrints(*journal);
    for (int i = 0; i < cxShellReports->count(); ++i) {
        QListWidgetItem* item = cxShellReports->item(i);
        const QString path = cxShellReports->ItemPath(item);
        if (TFolderList::IsFolderItem(item) || !HasExtension(path, QStringLiteral("RTF")))
            continue;
        bool found = false;
        const data::TDeliveryState state = journal && journal->Available()
            ? journal->LatestState(FileSha256(path), found)
            : data::TDeliveryState::Unknown;
        QString mark = QStringLiteral("Not printed yet");
        QIcon icon = FReportIcon;
        if (!journal || !journal->Available()) {
            mark.clear();
        } else if (found && state == data::TDeliveryState::Printed) {
            mark = QStringLiteral("Printed");
            icon = ThemeIcon(QStringLiteral("emblem-default"), QStyle::SP_DialogApplyButton);
        } else if (found && state == data::TDeliveryState::Failed) {
            mark = QStringLiteral("Print failed");
            icon = ThemeIcon(QStringLiteral("dialog-error"), QStyle::SP_MessageBoxCritical);
        } else if (found) {
            mark = QStringLiteral("Not confirmed as printed");
            icon = ThemeIcon(QStringLiteral("dialog-warning"), QStyle::SP_MessageBoxWarning);
        }
        item->setIcon(icon);
        item->setData(ReportMarkRole, mark);
        item->setToolTip(mark.isEmpty() ? QDir::toNativeSeparators(path)
                                        : QDir::toNativeSeparators(path) + QStringLiteral("\n") + mark);
    }
}

void TFormQVPrint::btnHistoryClick()
{
    data::TPrintJournal* journal = data::PrintJournal();
    if (!journal || !journal->Available()) {
        common::UI().MessageBox(TMessageType::Warning,
            QStringLiteral("The print journal is unavailable")
                + (journal ? QStringLiteral(": ") + journal->FaultText() : QStringLiteral("."))
                + QStringLiteral(
                    "|The history is kept again once the program is started with a working journal."));
        return;
    }
    TFormJournal history(*journal, {FReportsPath, FBackupPath}, this);
    history.OnReprint = [this](const QString& path) { ReprintReport(path); };
    history.exec();
}

bool TFormQVPrint::MayPrintAgain(const QString& path, const QByteArray& hash, const QString& printer)
{
    // The journal knows every earlier print; without it only this run's queued jobs are known.
    if (const data::TPrintJournal* journal = data::PrintJournal(); journal && journal->Available())
        return printing::MayPrintAgain(FileNameOnly(path), hash, printer);
    const auto queued = FQueuedJobs.constFind(path);
    if (queued == FQueuedJobs.constEnd())
        return true;
    if (!print::JobsLive(*queued)) {
        FQueuedJobs.remove(path);
        return true;
    }
    return common::ConfirmYesNo(QStringLiteral("Report \"") + FileNameOnly(path)
        + QStringLiteral("\" still has print jobs queued at the printer; they print when the printer is "
                         "ready.|Print it again?"));
}

void TFormQVPrint::EditReport()
{
    if (!IsReportSelected()) {
        ShowStatusBar(QStringLiteral("No reports selected for editing"));
        return;
    }
    // Only the first selected report; the paths run from the end of the list.
    const QString path = SelectedReportPaths().last();
    TJournalEvent edited = FileEvent(TJournalKind::Edited, path);
    edited.Hash = FileSha256(path);
    EditReportFile(*FReportFile, path);
    edited.HashAfter = FileSha256(path);
    if (edited.HashAfter != edited.Hash)
        RecordJournalEvent(edited);
}

void TFormQVPrint::PreviewReport()
{
    if (!IsReportSelected()) {
        ShowStatusBar(QStringLiteral("No reports selected for preview"));
        return;
    }
    FPreviewPath = SelectedReportPaths().constLast();
    TJournalEvent previewed = FileEvent(TJournalKind::Previewed, FPreviewPath);
    previewed.Hash = FileSha256(FPreviewPath);
    PreviewReportFile(*FReportFile, FPreviewPath);
    RecordJournalEvent(previewed);
}

QString TFormQVPrint::PrintPreviewedPages(const reports::TPaginator& pages)
{
    TfrmPrintDialog& dialog = PrintDialog();
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    FReportFile->Report().PrintParameter.PrintTitle = FileNameOnly(FPreviewPath);
    FReportFile->SetPaperBin(1, dialog.PaperSource1());
    FReportFile->SetPaperBin(2, dialog.PaperSource2());
    const QString printer = print::CurrentPrinterName();
    if (!printing::MayPrintWithoutMedia(printer))
        return QString();
    printing::TDeliveryRecord record(
        FPreviewPath, printer, dialog.PaperSource1(), dialog.PaperSource2(), dialog.Copies());
    if (!MayPrintAgain(FPreviewPath, record.Hash(), printer))
        return QString();
    // The preview does not wait for the printer: the delivery stays queued in the journal
    // until the report list or the history window follows its jobs up.
    record.Send([&](int& count) {
        count = pages.PageCount();
        return FReportFile->PrintPages(pages, dialog.Copies());
    });
    const QString sent = QStringLiteral("Sent to %1: %2, %3 page(s), %4 cop%5")
                             .arg(dialog.PrinterName(), FileNameOnly(FPreviewPath))
                             .arg(pages.PageCount())
                             .arg(dialog.Copies())
                             .arg(dialog.Copies() == 1 ? QStringLiteral("y") : QStringLiteral("ies"));
    ShowStatusBar(sent);
    return sent;
}

void TFormQVPrint::DeleteReports()
{
    if (!IsReportSelected()) {
        ShowStatusBar(QStringLiteral("No reports selected for deletion"));
        return;
    }
    const QStringList paths = SelectedReportPaths();
    if (!common::ConfirmYesNoDefaultNo(
            QStringLiteral("Are you sure you want to delete the selected report files?|")
            + NamesForQuestion(paths)))
        return;
    {
        THoldList hold(cxShellReports);
        for (const QString& path : paths) {
            TJournalEvent deleted = FileEvent(TJournalKind::Deleted, path);
            deleted.Hash = FileSha256(path);
            if (EraseFile(path))
                RecordJournalEvent(deleted);
        }
    }
    cxShellReports->Refresh();
}

QString TFormQVPrint::NamesForQuestion(const QStringList& lastFirst)
{
    constexpr int shown = 5;
    QStringList names;
    for (auto it = lastFirst.crbegin(); it != lastFirst.crend() && names.size() < shown; ++it)
        names.append(FileNameOnly(*it));
    if (lastFirst.size() > shown)
        names.append(
            QStringLiteral("and %1 more (%2 files)").arg(lastFirst.size() - shown).arg(lastFirst.size()));
    return names.join(QLatin1Char('|'));
}

void TFormQVPrint::btnReportBackupClick()
{
    if (!IsReportSelected()) {
        ShowStatusBar(QStringLiteral("No reports selected for the backup folder"));
        return;
    }
    if (AddBackslash(cxShellReports->Folder()).compare(FReportsPath, Qt::CaseInsensitive) != 0) {
        ShowStatusBar(QStringLiteral("Only reports of the reports folder are moved to the backup folder"));
        return;
    }
    BackupReports();
}

void TFormQVPrint::BackupReports()
{
    if (!IsReportSelected())
        return;
    if (AddBackslash(cxShellReports->Folder()).compare(FReportsPath, Qt::CaseInsensitive) != 0)
        return;
    if (!common::ConfirmYesNo(QStringLiteral("OK to move selected report(s) to the BACKUP folder?")))
        return;
    {
        THoldList hold(cxShellReports);
        for (const QString& path : SelectedReportPaths()) {
            ShowStatusBar(QStringLiteral("Backing up ") + path);
            common::MoveToBackupFolder(path, FBackupPath);
        }
    }
    cxShellReports->Refresh();
}

bool TFormQVPrint::CopyAndFlush(const QString& source, const QString& target)
{
    if (!CopyFileChecked(source, target))
        return false;
    // The source may be erased next: the copy must be whole and on the disk first.
    QFile copy(target);
    if (!copy.open(QIODevice::ReadOnly) || copy.size() != QFileInfo(source).size())
        return false;
    return ::fsync(copy.handle()) == 0;
}

void TFormQVPrint::SelectAllReports()
{
    for (int i = 0; i < cxShellReports->count(); ++i) {
        QListWidgetItem* item = cxShellReports->item(i);
        if (!TFolderList::IsFolderItem(item)
            && HasExtension(cxShellReports->ItemPath(item), QStringLiteral("RTF")))
            item->setSelected(true);
    }
}

void TFormQVPrint::UnselectAllReports()
{
    for (int i = 0; i < cxShellReports->count(); ++i) {
        QListWidgetItem* item = cxShellReports->item(i);
        if (!TFolderList::IsFolderItem(item)
            && HasExtension(cxShellReports->ItemPath(item), QStringLiteral("RTF")))
            item->setSelected(false);
    }
}

void TFormQVPrint::btnEmailRefreshClick()
{
    cxShellEmail->Refresh();
}

void TFormQVPrint::btnEmailNavUpClick()
{
    GoUp(cxShellEmail);
}

void TFormQVPrint::btnReportRefreshClick()
{
    cxShellReports->Refresh();
}

void TFormQVPrint::btnReportsNavUpClick()
{
    GoUp(cxShellReports);
}

void TFormQVPrint::GoUp(TFolderList* list)
{
    QDir dir(list->Folder());
    if (dir.cdUp())
        list->SetFolder(dir.absolutePath());
    list->setFocus();
}

void TFormQVPrint::btnAboutClick()
{
    if (!FAbout)
        FAbout = new TfrmAbout(this);
    FAbout->exec();
}

void TFormQVPrint::btnSettingsClick()
{
    ShowSettings();
}

bool TFormQVPrint::ShowSettings()
{
    TFormSettings settings(FRootPath, this);
    if (settings.exec() != QDialog::Accepted)
        return false;
    if (settings.EmailRoot() != FRootPath)
        SetRootPath(settings.EmailRoot());
    return true;
}

void TFormQVPrint::CopyIntoInbox(const QStringList& paths)
{
    for (const QString& path : paths) {
        if (!HasExtension(path, QStringLiteral("BFE")))
            continue;
        const QString target = FInboxPath + FileNameOnly(path);
        if (QFileInfo(path).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
            continue;
        if (FileFound(target)
            && !common::ConfirmYesNo(QStringLiteral("The inbox already holds ") + FileNameOnly(path)
                + QStringLiteral(".|Replace it with the dropped file?")))
            continue;
        if (!CopyAndFlush(path, target))
            throw EVmrError(QStringLiteral("Error copying ") + path + QStringLiteral(" to the inbox"));
    }
    cxShellEmail->Refresh();
}

} // namespace vmr::ui
