#pragma once

#include <QDialog>

class QFontComboBox;
class QLabel;
class QTableWidget;

namespace vmr::ui {

// Picks one character of a font.
class TDlgSymbol : public QDialog {
    Q_OBJECT

public:
    explicit TDlgSymbol(QWidget* parent = nullptr);

    static bool Execute(QWidget* parent, QString& family, QChar& symbol);

    void SetFamily(const QString& family);
    QChar Symbol() const;

    QFontComboBox* cboFont;
    QTableWidget* grdSymbols;
    QLabel* lblCode;

private:
    void Fill();
};

} // namespace vmr::ui
