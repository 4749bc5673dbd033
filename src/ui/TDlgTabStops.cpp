#include "ui/TDlgTabStops.h"

#include "reports/layout/TabStops.h"
#include "reports/model/DocumentProperties.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

namespace vmr::ui {

namespace {
const QTextOption::TabType Kinds[]
    = {QTextOption::LeftTab, QTextOption::CenterTab, QTextOption::RightTab, QTextOption::DelimiterTab};
const char* const KindNames[] = {"Left", "Centre", "Right", "Decimal"};
} // namespace

TDlgTabStops::TDlgTabStops(int defaultTabTwips, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Tab Stops"));
    edtPosition = new QDoubleSpinBox(this);
    edtPosition->setRange(0, 22);
    edtPosition->setDecimals(2);
    edtPosition->setSingleStep(0.25);
    edtPosition->setSuffix(QStringLiteral(" in"));
    cboKind = new QComboBox(this);
    for (const char* name : KindNames)
        cboKind->addItem(QString::fromLatin1(name));
    lstTabs = new QListWidget(this);
    auto* add = new QPushButton(QStringLiteral("&Set"), this);
    auto* remove = new QPushButton(QStringLiteral("&Clear"), this);
    auto* clear = new QPushButton(QStringLiteral("Clear &All"), this);
    connect(add, &QPushButton::clicked, this,
        [this] { AddTab(edtPosition->value(), Kinds[cboKind->currentIndex()]); });
    connect(remove, &QPushButton::clicked, this, [this] {
        const int row = lstTabs->currentRow();
        if (row >= 0) {
            FTabs.removeAt(row);
            Refresh();
        }
    });
    connect(clear, &QPushButton::clicked, this, [this] {
        FTabs.clear();
        Refresh();
    });
    connect(lstTabs, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row < FTabs.size())
            edtPosition->setValue(FTabs.at(row).position / 72.0);
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Tab stop &position:"), this), 0, 0);
    grid->addWidget(edtPosition, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("&Alignment:"), this), 0, 1);
    grid->addWidget(cboKind, 1, 1);
    grid->addWidget(lstTabs, 2, 0, 4, 1);
    grid->addWidget(add, 2, 1);
    grid->addWidget(remove, 3, 1);
    grid->addWidget(clear, 4, 1);
    grid->addWidget(
        new QLabel(QStringLiteral("Default tab stops: %1 in").arg(defaultTabTwips / 1440.0, 0, 'f', 2), this),
        6, 0, 1, 2);
    grid->addWidget(buttons, 7, 0, 1, 2);
}

void TDlgTabStops::SetTabs(const QList<QTextOption::Tab>& tabs)
{
    FTabs = tabs;
    Refresh();
}

void TDlgTabStops::AddTab(double inches, QTextOption::TabType type)
{
    const qreal position = reports::TwipsToPoints(reports::PointsToTwips(inches * 72.0));
    FTabs.removeIf([position](const QTextOption::Tab& tab) { return qFuzzyCompare(tab.position, position); });
    FTabs.append(
        QTextOption::Tab(position, type, type == QTextOption::DelimiterTab ? QLatin1Char('.') : QChar()));
    std::sort(FTabs.begin(), FTabs.end(),
        [](const QTextOption::Tab& a, const QTextOption::Tab& b) { return a.position < b.position; });
    Refresh();
}

void TDlgTabStops::Refresh()
{
    lstTabs->clear();
    for (const QTextOption::Tab& tab : FTabs) {
        const auto kind = std::find(std::begin(Kinds), std::end(Kinds), tab.type) - std::begin(Kinds);
        lstTabs->addItem(QStringLiteral("%1 in  %2")
                             .arg(tab.position / 72.0, 0, 'f', 2)
                             .arg(QString::fromLatin1(KindNames[kind < 4 ? kind : 0])));
    }
}

bool TDlgTabStops::Execute(QTextEdit& editor, int defaultTabTwips)
{
    TDlgTabStops dialog(defaultTabTwips, editor.window());
    QTextCursor cursor = editor.textCursor();
    dialog.SetTabs(reports::BlockFormatInPoints(cursor.blockFormat()).tabPositions());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    QTextBlockFormat format;
    format.setTabPositions(dialog.Tabs());
    cursor.mergeBlockFormat(format);
    return true;
}

} // namespace vmr::ui
