#pragma once

#include <QString>

namespace vmr::reports {

// The names of the values are the ones the report variables and callers use.
enum class TPrintHeaderFooter { wprOnAllPages, wprNotOnFirstPage, wprOnlyOnFirstPage, wprNever };

// How a report is printed. The paper sources are printer bin numbers, 0 = printer default;
// they are kept in the report as \binfsxn and \binsxn.
struct TPrintParameter {
    TPrintHeaderFooter PrintHeaderFooter = TPrintHeaderFooter::wprOnAllPages;
    int FirstPagePaperSource = 0;
    int AllPagePaperSource = 0;
    QString PrintTitle;
    bool RespectPhysicalMargins = false;

    bool operator==(const TPrintParameter&) const = default;
};

} // namespace vmr::reports
