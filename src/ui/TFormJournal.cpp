/*
 * Shows one day of the print journal in a table, narrowed by name, state and printer, and lets a
 * report be printed again or the view be saved as CSV. A change in a filter control runs Reload,
 * which turns the controls into a query through Filter, keeps the result in FRows and fills the
 * table from it in the same order. A table row number is therefore also an index into FRows, which
 * ReprintPath relies on. UpdateButtons runs after each reload and each change of selection.
 */
#include "ui/TFormJournal.h"

#include "common/TUserInterface.h"
#include "ui/Icons.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vmr::ui {

namespace {

// The header captions in CreateControls and the cells list in Reload follow this order and must
// change with it. ColumnCount stays last, so that it equals the number of columns, here 6.
enum TColumn { ColTime, ColKind, ColName, ColPrinter, ColState, ColDetail, ColumnCount };

QString KindCaption(const QString& kind)
{
    static const QHash<QString, QString> captions{
        {QStringLiteral("received"), QStringLiteral("Attachment received")},
        {QStringLiteral("decrypted"), QStringLiteral("Decrypted")},
        {QStringLiteral("extracted"), QStringLiteral("Report unpacked")},
        {QStringLiteral("erased"), QStringLiteral("Attachment erased")},
        {QStringLiteral("previewed"), QStringLiteral("Previewed")},
        {QStringLiteral("edited"), QStringLiteral("Edited")},
        {QStringLiteral("backup"), QStringLiteral("Moved to backup")},
        {QStringLiteral("deleted"), QStringLiteral("Deleted")},
        {QStringLiteral("failed"), QStringLiteral("Failed")},
        {QStringLiteral("print"), QStringLiteral("Print")},
    };
    // A kind without a caption is shown by its raw name rather than left blank.
    return captions.value(kind, kind);
}

} // namespace

// The journal is held by reference and must outlive the dialog. ShowDay comes last because it
// triggers the first Reload, which needs the controls.
TFormJournal::TFormJournal(data::TPrintJournal& journal, QStringList folders, QWidget* parent)
    : QDialog(parent), FJournal(journal), FFolders(std::move(folders))
{
    setObjectName(QStringLiteral("FormJournal"));
    setWindowTitle(QStringLiteral("Print History"));
    CreateControls();
    resize(980, 560);
    ShowDay(QDate::currentDate());
}

void TFormJournal::CreateControls()
{
    btnPreviousDay = new QToolButton(this);
    btnPreviousDay->setObjectName(QStringLiteral("btnPreviousDay"));
    btnPreviousDay->setIcon(ThemeIcon(QStringLiteral("go-previous"), QStyle::SP_ArrowLeft));
    btnPreviousDay->setToolTip(QStringLiteral("Previous day"));
    edtDay = new QDateEdit(this);
    edtDay->setObjectName(QStringLiteral("edtDay"));
    edtDay->setCalendarPopup(true);
    edtDay->setDisplayFormat(QStringLiteral("ddd yyyy-MM-dd"));
    btnNextDay = new QToolButton(this);
    btnNextDay->setObjectName(QStringLiteral("btnNextDay"));
    btnNextDay->setIcon(ThemeIcon(QStringLiteral("go-next"), QStyle::SP_ArrowRight));
    btnNextDay->setToolTip(QStringLiteral("Next day"));
    btnToday = new QPushButton(QStringLiteral("&Today"), this);
    btnToday->setObjectName(QStringLiteral("btnToday"));
    btnToday->setAutoDefault(false);
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setPlaceholderText(QStringLiteral("Report or attachment name"));
    edtName->setClearButtonEnabled(true);
    cboState = new QComboBox(this);
    cboState->setObjectName(QStringLiteral("cboState"));
    cboState->addItem(QStringLiteral("All states"), QString());
    for (const char* state : {"printed", "failed", "pending", "queued", "unknown"})
        cboState->addItem(QString::fromLatin1(state), QString::fromLatin1(state));
    cboPrinter = new QComboBox(this);
    cboPrinter->setObjectName(QStringLiteral("cboPrinter"));
    cboPrinter->addItem(QStringLiteral("All printers"), QString());
    // Read once, when the dialog is built: a printer first used later appears here only in a new
    // dialog.
    for (const QString& printer : FJournal.Printers())
        cboPrinter->addItem(printer, printer);

    auto* filters = new QHBoxLayout;
    filters->addWidget(btnPreviousDay);
    filters->addWidget(edtDay);
    filters->addWidget(btnNextDay);
    filters->addWidget(btnToday);
    filters->addSpacing(12);
    auto* nameLabel = new QLabel(QStringLiteral("&Name:"), this);
    nameLabel->setBuddy(edtName);
    filters->addWidget(nameLabel);
    filters->addWidget(edtName, 1);
    filters->addWidget(cboState);
    filters->addWidget(cboPrinter);

    grdRows = new QTableWidget(0, ColumnCount, this);
    grdRows->setObjectName(QStringLiteral("grdRows"));
    grdRows->setHorizontalHeaderLabels(
        {QStringLiteral("Time"), QStringLiteral("What"), QStringLiteral("Name"), QStringLiteral("Printer"),
            QStringLiteral("State"), QStringLiteral("Details")});
    grdRows->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdRows->setSelectionMode(QAbstractItemView::SingleSelection);
    grdRows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdRows->setAlternatingRowColors(true);
    grdRows->verticalHeader()->hide();
    grdRows->horizontalHeader()->setStretchLastSection(true);
    grdRows->setWordWrap(false);

    lblSummary = new QLabel(this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lblSummary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    btnReprint = new QPushButton(ThemeIcon(QStringLiteral("document-print"), QStyle::SP_DialogApplyButton),
        QStringLiteral("&Reprint"), this);
    btnReprint->setObjectName(QStringLiteral("btnReprint"));
    btnReprint->setAutoDefault(false);
    btnExport = new QPushButton(ThemeIcon(QStringLiteral("document-save-as"), QStyle::SP_DialogSaveButton),
        QStringLiteral("E&xport CSV..."), this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnExport->setAutoDefault(false);
    btnClose = new QPushButton(ThemeIcon(QStringLiteral("window-close"), QStyle::SP_DialogCloseButton),
        QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblSummary, 1);
    buttons->addWidget(btnReprint);
    buttons->addWidget(btnExport);
    buttons->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(grdRows, 1);
    layout->addLayout(buttons);

    // Connected last, since filling a combo box already emits currentIndexChanged and Reload would
    // run before the table exists. The day buttons only pick the date; the reload follows from
    // ShowDay.
    connect(btnPreviousDay, &QToolButton::clicked, this, [this] { ShowDay(Day().addDays(-1)); });
    connect(btnNextDay, &QToolButton::clicked, this, [this] { ShowDay(Day().addDays(1)); });
    connect(btnToday, &QPushButton::clicked, this, [this] { ShowDay(QDate::currentDate()); });
    connect(edtDay, &QDateEdit::dateChanged, this, &TFormJournal::Reload);
    connect(edtName, &QLineEdit::textChanged, this, &TFormJournal::Reload);
    connect(cboState, &QComboBox::currentIndexChanged, this, &TFormJournal::Reload);
    connect(cboPrinter, &QComboBox::currentIndexChanged, this, &TFormJournal::Reload);
    connect(grdRows, &QTableWidget::itemSelectionChanged, this, &TFormJournal::UpdateButtons);
    connect(btnReprint, &QPushButton::clicked, this, &TFormJournal::Reprint);
    connect(btnExport, &QPushButton::clicked, this, &TFormJournal::ExportClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

// Ends in a reload either way. setDate emits dateChanged, and so runs Reload, only when the date
// really changes; for the day already shown Reload is called directly, so the Today button also
// serves as a refresh.
void TFormJournal::ShowDay(const QDate& day)
{
    if (edtDay->date() == day)
        Reload();
    else
        edtDay->setDate(day);
}

QDate TFormJournal::Day() const
{
    return edtDay->date();
}

// Covers the chosen day from its start to the start of the next. For 5 March that is 5 March 00:00
// to 6 March 00:00; adding a day rather than 24 hours keeps this right when the clocks change.
// Limit is not set here, so Reload's cap does not apply to the export.
data::TJournalFilter TFormJournal::Filter() const
{
    data::TJournalFilter filter;
    filter.From = Day().startOfDay();
    filter.To = Day().addDays(1).startOfDay();
    filter.Name = edtName->text().trimmed();
    filter.State = cboState->currentData().toString();
    filter.Printer = cboPrinter->currentData().toString();
    return filter;
}

void TFormJournal::Reload()
{
    data::TJournalFilter filter = Filter();
    // One row more than is shown is asked for, only to learn whether there are more. With PageRows
    // at 5000, a result of 5001 sets more and is cut to 5000; a result of exactly 5000 does not.
    filter.Limit = PageRows + 1;
    FRows = FJournal.Rows(filter);
    const bool more = FRows.size() > PageRows;
    if (more)
        FRows.resize(PageRows);
    grdRows->setUpdatesEnabled(false);
    // Also drops the selection, so after a reload no report is chosen for reprint.
    grdRows->clearContents();
    grdRows->setRowCount(int(FRows.size()));
    int received = 0;
    int unpacked = 0;
    int printed = 0;
    int failed = 0;
    int open = 0;
    for (int i = 0; i < FRows.size(); ++i) {
        const data::TJournalRow& row = FRows.at(i);
        const QStringList cells{row.At.toString(QStringLiteral("HH:mm:ss")), KindCaption(row.Kind), row.Name,
            row.Printer, row.State, row.Detail};
        for (int column = 0; column < ColumnCount; ++column)
            grdRows->setItem(i, column, new QTableWidgetItem(cells.at(column)));
        grdRows->item(i, ColName)->setToolTip(QDir::toNativeSeparators(row.Path));
        grdRows->item(i, ColDetail)->setToolTip(row.Detail);
        // Each comparison adds 0 or 1. A failed state counts for rows of any kind, while printed
        // and open count only print rows: three prints in the states printed, failed and queued
        // give 1 printed, 1 failed and 1 not confirmed.
        received += row.Kind == QLatin1String("received");
        unpacked += row.Kind == QLatin1String("extracted");
        failed += row.State == QLatin1String("failed");
        if (row.Kind == QLatin1String("print")) {
            printed += row.State == QLatin1String("printed");
            open += row.State != QLatin1String("printed") && row.State != QLatin1String("failed");
        }
    }
    grdRows->resizeColumnsToContents();
    grdRows->setUpdatesEnabled(true);
    QString summary
        = QStringLiteral("Attachments received: %1   Reports unpacked: %2   Printed: %3   Failed: %4   "
                         "Not confirmed: %5")
              .arg(received)
              .arg(unpacked)
              .arg(printed)
              .arg(failed)
              .arg(open);
    if (more)
        summary += QStringLiteral("   (the newest %1 rows are shown; narrow the filters or export the day)")
                       .arg(PageRows);
    // Replaces the counts, which would otherwise make an unreadable journal look like a day with
    // nothing in it.
    if (!FJournal.Available())
        summary = QStringLiteral("The print journal is unavailable: ") + FJournal.FaultText();
    lblSummary->setText(summary);
    // Needed even if the selection did not change, because the export button depends on FRows.
    UpdateButtons();
}

// Looks for the row's name in each folder in turn, and the first match wins. The path kept in the
// row is not used, as the report may have been moved since. Only names ending in .rtf, in upper or
// lower case, count: Daily.RTF passes, daily.zip gives an empty result.
QString TFormJournal::ReprintPath() const
{
    const int row = grdRows->currentRow();
    // A row can be current without being selected, so both are tested. The range test comes first,
    // as currentRow is -1 without a current cell.
    if (row < 0 || row >= FRows.size() || !grdRows->item(row, 0)->isSelected())
        return {};
    const QString name = FRows.at(row).Name;
    if (name.isEmpty() || !name.endsWith(QLatin1String(".rtf"), Qt::CaseInsensitive))
        return {};
    for (const QString& folder : FFolders) {
        const QString path = QDir(folder).filePath(name);
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

void TFormJournal::UpdateButtons()
{
    const QString path = ReprintPath();
    btnReprint->setEnabled(!path.isEmpty() && OnReprint != nullptr);
    btnReprint->setToolTip(path.isEmpty()
            ? QStringLiteral("Choose a report that is still in the reports or backup folder")
            : QStringLiteral("Print ") + QDir::toNativeSeparators(path) + QStringLiteral(" again"));
    btnExport->setEnabled(!FRows.isEmpty());
}

void TFormJournal::Reprint()
{
    // Looked up again, because the file may have gone since the button was enabled, and this slot
    // can be called without the button.
    const QString path = ReprintPath();
    if (path.isEmpty() || !OnReprint)
        return;
    OnReprint(path);
    Reload();
}

void TFormJournal::ExportClick()
{
    const QString fileName = QFileDialog::getSaveFileName(this, QStringLiteral("Export the view as CSV"),
        QDir::home().filePath(QStringLiteral("print-journal-%1.csv").arg(Day().toString(Qt::ISODate))),
        QStringLiteral("CSV files (*.csv)"));
    if (!fileName.isEmpty())
        ExportCsv(fileName);
}

// QSaveFile writes to a temporary file and puts it in place only on commit. Leaving without a
// commit discards it, so a failure keeps an existing file as it was.
bool TFormJournal::ExportCsv(const QString& fileName)
{
    QSaveFile file(fileName);
    if (file.open(QIODevice::WriteOnly)) {
        FJournal.ExportCsv(Filter(), file);
        // The journal is tested after the export, as reading can fail midway; a partial CSV must
        // not be committed.
        if (FJournal.Available() && file.commit())
            return true;
    }
    // Either the journal or the file can fail; the text comes from the one that did.
    common::UI().MessageBox(common::TMessageType::Error,
        QStringLiteral("The journal could not be written to %1: %2")
            .arg(QDir::toNativeSeparators(fileName),
                FJournal.Available() ? file.errorString() : FJournal.FaultText()));
    return false;
}

} // namespace vmr::ui
