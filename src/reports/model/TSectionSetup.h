#pragma once

#include "TPageHeader.h"

#include <QList>
#include <QTextFormat>
#include <optional>

namespace vmr::reports {

// How a section starts: continuous, in a new column, on a new page, on an even or odd page.
enum class TSectionBreak { Continuous, Column, Page, Even, Odd };

// The page set-up and columns of one section, in twips. The first paragraph or table of
// each later section carries it in its format (the Prop::Section... properties); the first
// section's page set-up is the page header record, its columns are on the body's first
// paragraph or table (the column properties without SectionBreak).
struct TSectionSetup {
    TSectionBreak Break = TSectionBreak::Page;
    // Names the section's headers and footers in the report; 0 is the first section.
    int Number = 0;
    // Page size, margins, header and footer distances; its DefaultTabstop is not used (tab
    // stops are the document's).
    TPageHeader Page;
    bool TitlePage = false;
    int Columns = 1;
    int ColumnGap = 720;
    bool LineBetween = false;
    // Columns of their own widths (\colw) and spaces after them (\colsr), by column; empty
    // or short lists leave the columns equal.
    QList<int> ColumnWidths;
    QList<int> ColumnSpaces;

    static constexpr int MaxColumns = 20;

    bool operator==(const TSectionSetup&) const = default;

    bool HasColumns() const
    {
        return Columns > 1 || LineBetween || ColumnGap != 720 || !ColumnWidths.isEmpty();
    }
    // Whether every column has its own width.
    bool OwnWidths() const;

    // The set-up a later section's first paragraph or table carries; none when it starts no
    // section.
    static std::optional<TSectionSetup> Of(const QTextFormat& format);
    void Store(QTextFormat& format) const;
    // Takes a section start, its columns and a column break off the format.
    static void Clear(QTextFormat& format);
    // The columns of the first section (a format without a section start).
    void ReadColumns(const QTextFormat& format);
    void StoreColumns(QTextFormat& format) const;
};

} // namespace vmr::reports
