#include "ui/TDlgSymbol.h"

#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vmr::ui {

namespace {
constexpr int Columns = 16;
constexpr int FirstCode = 32;
constexpr int LastCode = 255;
} // namespace

TDlgSymbol::TDlgSymbol(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Symbol"));
    cboFont = new QFontComboBox(this);
    grdSymbols = new QTableWidget((LastCode - FirstCode + 1 + Columns - 1) / Columns, Columns, this);
    grdSymbols->horizontalHeader()->hide();
    grdSymbols->verticalHeader()->hide();
    grdSymbols->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grdSymbols->horizontalHeader()->setDefaultSectionSize(28);
    grdSymbols->verticalHeader()->setDefaultSectionSize(28);
    grdSymbols->setSelectionMode(QAbstractItemView::SingleSelection);
    grdSymbols->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdSymbols->setMinimumSize(Columns * 28 + 4, 8 * 28);
    lblCode = new QLabel(this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(cboFont, &QFontComboBox::currentFontChanged, this, [this] { Fill(); });
    connect(grdSymbols, &QTableWidget::currentCellChanged, this, [this] {
        const QChar c = Symbol();
        lblCode->setText(c.isNull() ? QString() : QStringLiteral("Character code: %1").arg(c.unicode()));
    });
    connect(grdSymbols, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(cboFont);
    layout->addWidget(grdSymbols);
    layout->addWidget(lblCode);
    layout->addWidget(buttons);
    Fill();
}

void TDlgSymbol::Fill()
{
    QFont font = cboFont->currentFont();
    font.setPointSize(12);
    for (int code = FirstCode; code <= LastCode; ++code) {
        auto* item = new QTableWidgetItem(QString(QChar(code)));
        item->setTextAlignment(Qt::AlignCenter);
        item->setFont(font);
        grdSymbols->setItem((code - FirstCode) / Columns, (code - FirstCode) % Columns, item);
    }
}

void TDlgSymbol::SetFamily(const QString& family)
{
    if (!family.isEmpty())
        cboFont->setCurrentFont(QFont(family));
}

QChar TDlgSymbol::Symbol() const
{
    const QTableWidgetItem* item = grdSymbols->currentItem();
    return item ? item->text().at(0) : QChar();
}

bool TDlgSymbol::Execute(QWidget* parent, QString& family, QChar& symbol)
{
    TDlgSymbol dialog(parent);
    dialog.SetFamily(family);
    if (dialog.exec() != QDialog::Accepted || dialog.Symbol().isNull())
        return false;
    family = dialog.cboFont->currentFont().family();
    symbol = dialog.Symbol();
    return true;
}

} // namespace vmr::ui
