#pragma once

#include "reports/model/TPageHeader.h"

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;

namespace vmr::ui {

// Paper size, orientation and margins of a report, in inches.
class TDlgPageProperties : public QDialog {
    Q_OBJECT

public:
    explicit TDlgPageProperties(QWidget* parent = nullptr);

    static bool Execute(QWidget* parent, reports::TPageHeader& header);

    void Load(const reports::TPageHeader& header);
    void Store(reports::TPageHeader& header) const;

    QDoubleSpinBox* edtWidth;
    QDoubleSpinBox* edtHeight;
    QCheckBox* chkLandscape;
    QDoubleSpinBox* edtLeft;
    QDoubleSpinBox* edtRight;
    QDoubleSpinBox* edtTop;
    QDoubleSpinBox* edtBottom;
    QDoubleSpinBox* edtHeader;
    QDoubleSpinBox* edtFooter;
};

} // namespace vmr::ui
