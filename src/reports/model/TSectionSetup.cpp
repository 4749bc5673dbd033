#include "TSectionSetup.h"

#include "DocumentProperties.h"

#include <algorithm>

namespace vmr::reports {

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
    setup.Number = std::max(format.intProperty(Prop::SectionNumber), 0);
    read(Prop::SectionPageWidth, setup.Page.PageWidth);
    read(Prop::SectionPageHeight, setup.Page.PageHeight);
    setup.Page.Landscape = format.boolProperty(Prop::SectionLandscape);
    read(Prop::SectionMarginLeft, setup.Page.LeftMargin);
    read(Prop::SectionMarginRight, setup.Page.RightMargin);
    read(Prop::SectionMarginTop, setup.Page.TopMargin);
    read(Prop::SectionMarginBottom, setup.Page.BottomMargin);
    read(Prop::SectionHeaderY, setup.Page.MarginHeader);
    read(Prop::SectionFooterY, setup.Page.MarginFooter);
    setup.TitlePage = format.boolProperty(Prop::SectionTitlePage);
    setup.ReadColumns(format);
    return setup;
}

void TSectionSetup::Store(QTextFormat& format) const
{
    format.setProperty(Prop::SectionBreak, static_cast<int>(Break));
    format.setProperty(Prop::SectionNumber, Number);
    format.setProperty(Prop::SectionPageWidth, Page.PageWidth);
    format.setProperty(Prop::SectionPageHeight, Page.PageHeight);
    format.setProperty(Prop::SectionLandscape, Page.Landscape);
    format.setProperty(Prop::SectionMarginLeft, Page.LeftMargin);
    format.setProperty(Prop::SectionMarginRight, Page.RightMargin);
    format.setProperty(Prop::SectionMarginTop, Page.TopMargin);
    format.setProperty(Prop::SectionMarginBottom, Page.BottomMargin);
    format.setProperty(Prop::SectionHeaderY, Page.MarginHeader);
    format.setProperty(Prop::SectionFooterY, Page.MarginFooter);
    format.setProperty(Prop::SectionTitlePage, TitlePage);
    StoreColumns(format);
}

void TSectionSetup::Clear(QTextFormat& format)
{
    for (int property = Prop::SectionBreak; property <= Prop::SectionNumber; ++property)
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
