#pragma once

#include "data/TPrintJournal.h"

#include <QDate>
#include <QDialog>
#include <QStringList>
#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace vmr::ui {

// The print journal by day: what arrived, what was unpacked, and every print with its
// printer, trays, jobs and outcome, so that a morning's run can be accounted for. A report
// still in the reports or backup folder can be printed again from here.
class TFormJournal : public QDialog {
    Q_OBJECT

public:
    // folders: where a report may still be found for a reprint, in the order looked in.
    TFormJournal(data::TPrintJournal& journal, QStringList folders, QWidget* parent = nullptr);

    // Prints the report again, as the main window prints.
    std::function<void(const QString& path)> OnReprint;

    void ShowDay(const QDate& day);
    QDate Day() const;
    data::TJournalFilter Filter() const;
    // The file of the chosen row in the folders; empty when it is gone or no row is chosen.
    QString ReprintPath() const;
    // Writes the view as CSV; false (after telling the user) when the file cannot be written.
    bool ExportCsv(const QString& fileName);

    QToolButton* btnPreviousDay;
    QDateEdit* edtDay;
    QToolButton* btnNextDay;
    QPushButton* btnToday;
    QLineEdit* edtName;
    QComboBox* cboState;
    QComboBox* cboPrinter;
    QTableWidget* grdRows;
    QLabel* lblSummary;
    QPushButton* btnReprint;
    QPushButton* btnExport;
    QPushButton* btnClose;

    // Rows shown at most; the summary says when a day has more.
    static constexpr int PageRows = 5000;

public slots:
    void Reload();
    void Reprint();
    void ExportClick();

private:
    void CreateControls();
    void UpdateButtons();

    data::TPrintJournal& FJournal;
    QStringList FFolders;
    QList<data::TJournalRow> FRows;
};

} // namespace vmr::ui
