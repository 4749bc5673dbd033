#pragma once

#include <QDialog>
#include <QList>
#include <QTextOption>

class QComboBox;
class QDoubleSpinBox;
class QListWidget;
class QTextEdit;

namespace vmr::ui {

// The tab stops of the selected paragraphs, in inches.
class TDlgTabStops : public QDialog {
    Q_OBJECT

public:
    TDlgTabStops(int defaultTabTwips, QWidget* parent = nullptr);

    static bool Execute(QTextEdit& editor, int defaultTabTwips);

    void SetTabs(const QList<QTextOption::Tab>& tabs);
    QList<QTextOption::Tab> Tabs() const { return FTabs; }
    void AddTab(double inches, QTextOption::TabType type);

    QDoubleSpinBox* edtPosition;
    QComboBox* cboKind;
    QListWidget* lstTabs;

private:
    void Refresh();

    QList<QTextOption::Tab> FTabs;
};

} // namespace vmr::ui
