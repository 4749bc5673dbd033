#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vmr::ui {

// "Printer Selection": the printer, the paper source of page 1 and of the other pages,
// and the copies for a print run. Made once at program start and shown again each time,
// so it keeps the last choices. When it closes with OK the chosen printer is the current
// printer of the application.
class TfrmPrintDialog : public QDialog {
    Q_OBJECT

public:
    explicit TfrmPrintDialog(QWidget* parent = nullptr);

    // The choices of the last OK.
    const QString& PrinterName() const { return FPrinterName; }
    const QString& PaperSource1() const { return FPaperSource1; } // may be empty
    const QString& PaperSource2() const { return FPaperSource2; } // may be empty
    int Copies() const { return FCopies; }

    QGroupBox* pnlBase;
    QLabel* lblPrinter;
    QComboBox* cboPrinter;
    QLabel* lblBin1;
    QComboBox* cboBin1;
    QLabel* lblBin2;
    QComboBox* cboBin2;
    QLabel* lblCopies;
    QLineEdit* edtCopies;
    QPushButton* btnOK;
    QPushButton* btnCancel;

public slots:
    // Makes the chosen printer current and fills both tray lists with its trays.
    void cboPrinterChange();
    // Raises "Please select a printer" when none is chosen; the dialog stays open.
    void btnOKClick();
    void btnCancelClick();

private:
    void FillBins(QComboBox* list);

    QString FPrinterName;
    QString FPaperSource1;
    QString FPaperSource2;
    int FCopies = 1;
};

} // namespace vmr::ui
