#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vmr::ui {

// "Printer Selection": the printer, the paper source of page 1 and of the other pages,
// and the copies for a print run. Made once at program start and shown again each time,
// so it keeps the last choices. When it closes with OK the chosen printer is the current
// printer of the application. The printer list is read again each time it opens; the
// last printer and each printer's trays and copies are remembered in the user's settings.
class TfrmPrintDialog : public QDialog {
    Q_OBJECT

public:
    explicit TfrmPrintDialog(QWidget* parent = nullptr);

    // Reads the installed printers again and opens the dialog.
    int exec() override;
    // The next exec offers the print profile that matches this report's file name (or the
    // default profile) instead of the remembered choice of the printer.
    void OfferProfileFor(const QString& reportFileName);

    // The choices of the last OK.
    const QString& PrinterName() const { return FPrinterName; }
    const QString& PaperSource1() const { return FPaperSource1; } // may be empty
    const QString& PaperSource2() const { return FPaperSource2; } // may be empty
    int Copies() const { return FCopies; }

    QGroupBox* pnlBase;
    QLabel* lblPrinter;
    QComboBox* cboPrinter;
    QToolButton* btnRefresh;
    QLabel* lblNoPrinters;
    QLabel* lblBin1;
    QComboBox* cboBin1;
    QLabel* lblBin2;
    QComboBox* cboBin2;
    QLabel* lblCopies;
    QLineEdit* edtCopies;
    QPushButton* btnProfiles;
    QPushButton* btnSaveProfile;
    QPushButton* btnOK;
    QPushButton* btnCancel;

public slots:
    // Makes the chosen printer current and fills both tray lists with its trays.
    void cboPrinterChange();
    // Raises "Please select a printer" when none is chosen; the dialog stays open.
    void btnOKClick();
    void btnCancelClick();
    // Opens the print profiles window with the choice shown here as a new profile.
    void btnSaveProfileClick();
    void btnProfilesClick();
    // Reads the installed printers again, keeping the chosen printer, trays and copies
    // while that printer is still installed. Raises EPrinterError when CUPS does not answer.
    void RefreshPrinters();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void FillBins(QComboBox* list);
    // The printer to offer: kept, else the remembered one, else the current one.
    QString PrinterToOffer(const QString& kept) const;
    void ApplyRememberedChoice(const QString& printer);
    void ApplyProfile(const QString& reportFileName);
    static void ChooseText(QComboBox* list, const QString& text);
    void ShowProfiles(const QString& newProfileName);

    QString FPrinterName;
    QString FPaperSource1;
    QString FPaperSource2;
    int FCopies = 1;
    QByteArray FPlacement;
    QString FProfileReport;
};

} // namespace vmr::ui
