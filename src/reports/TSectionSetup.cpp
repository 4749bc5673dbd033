#include "TSectionSetup.h"

#include "DocumentProperties.h"

#include <algorithm>

namespace vmr::reports {

void TSectionSetup::SetPage(const TPageHeader& header)
{
    PageWidth = header.PageWidth;
    PageHeight = header.PageHeight;
    Landscape = header.Landscape;
    LeftMargin = header.LeftMargin;
    RightMargin = header.RightMargin;
    TopMargin = header.TopMargin;
    BottomMargin = header.BottomMargin;
    MarginHeader = header.MarginHeader;
    MarginFooter = header.MarginFooter;
}

std::optional<TSectionSetup> TSectionSetup::Of(const QTextFormat& format)
{
    if (!format.hasProperty(Prop::SectionBreak))
        return std::nullopt;
    TSectionSetup setup;
    setup.Break = static_cast<TSectionBreak>(std::clamp(format.intProperty(Prop::SectionBreak),
        static_cast<int>(TSectionBreak::Continuous), static_cast<int>(TSectionBreak::Odd)));
    const auto read = [&format](int property, int& value) {
        if (format.hasProperty(property))
            value = format.intProperty(property);
    };
    read(Prop::SectionPageWidth, setup.PageWidth);
    read(Prop::SectionPageHeight, setup.PageHeight);
    setup.Landscape = format.boolProperty(Prop::SectionLandscape);
    read(Prop::SectionMarginLeft, setup.LeftMargin);
    read(Prop::SectionMarginRight, setup.RightMargin);
    read(Prop::SectionMarginTop, setup.TopMargin);
    read(Prop::SectionMarginBottom, setup.BottomMargin);
    read(Prop::SectionHeaderY, setup.MarginHeader);
    read(Prop::SectionFooterY, setup.MarginFooter);
    setup.TitlePage = format.boolProperty(Prop::SectionTitlePage);
    setup.ReadColumns(format);
    return setup;
}

void TSectionSetup::Store(QTextFormat& format) const
{
    format.setProperty(Prop::SectionBreak, static_cast<int>(Break));
    format.setProperty(Prop::SectionPageWidth, PageWidth);
    format.setProperty(Prop::SectionPageHeight, PageHeight);
    format.setProperty(Prop::SectionLandscape, Landscape);
    format.setProperty(Prop::SectionMarginLeft, LeftMargin);
    format.setProperty(Prop::SectionMarginRight, RightMargin);
    format.setProperty(Prop::SectionMarginTop, TopMargin);
    format.setProperty(Prop::SectionMarginBottom, BottomMargin);
    format.setProperty(Prop::SectionHeaderY, MarginHeader);
    format.setProperty(Prop::SectionFooterY, MarginFooter);
    format.setProperty(Prop::SectionTitlePage, TitlePage);
    StoreColumns(format);
}

void TSectionSetup::Clear(QTextFormat& format)
{
    for (int property = Prop::SectionBreak; property <= Prop::SectionColumnSpaces; ++property)
        format.clearProperty(property);
}

void TSectionSetup::ReadColumns(const QTextFormat& format)
{
    if (format.hasProperty(Prop::SectionColumns))
        Columns = std::clamp(format.intProperty(Prop::SectionColumns), 1, MaxColumns);
    if (format.hasProperty(Prop::SectionColumnGap))
        ColumnGap = std::max(format.intProperty(Prop::SectionColumnGap), 0);
    LineBetween = format.boolProperty(Prop::SectionLineBetween);
    ColumnWidths = format.property(Prop::SectionColumnWidths).value<QList<int>>();
    ColumnSpaces = format.property(Prop::SectionColumnSpaces).value<QList<int>>();
}

bool TSectionSetup::OwnWidths() const
{
    return Columns > 1 && ColumnWidths.size() >= Columns
        && std::all_of(
            ColumnWidths.begin(), ColumnWidths.begin() + Columns, [](int width) { return width > 0; });
}

void TSectionSetup::StoreColumns(QTextFormat& format) const
{
    format.setProperty(Prop::SectionColumns, Columns);
    format.setProperty(Prop::SectionColumnGap, ColumnGap);
    format.setProperty(Prop::SectionLineBetween, LineBetween);
    // Set even when empty: the set-up replaces one stored before it.
    format.setProperty(Prop::SectionColumnWidths, QVariant::fromValue(ColumnWidths));
    format.setProperty(Prop::SectionColumnSpaces, QVariant::fromValue(ColumnSpaces));
}

} // namespace vmr::reports
