#include "TBorderSides.h"

#include "DocumentProperties.h"

namespace vmr::reports {

int TBorderSides::Property(int first, int side)
{
    if (side < Sides)
        return first + side;
    return Prop::ParaBorderLines + (side - Sides) * 4 + (first - Prop::ParaBorderWidth) / Sides;
}

TBorderSides::TSide TBorderSides::Side(const QTextBlockFormat& format, int side)
{
    TSide border;
    if (side < 0 || side >= Lines || !format.hasProperty(Property(Prop::ParaBorderWidth, side)))
        return border;
    border.Width = format.doubleProperty(Property(Prop::ParaBorderWidth, side));
    border.Style = static_cast<QTextFrameFormat::BorderStyle>(
        format.intProperty(Property(Prop::ParaBorderStyle, side)));
    if (format.hasProperty(Property(Prop::ParaBorderColor, side)))
        border.Color = format.colorProperty(Property(Prop::ParaBorderColor, side));
    border.Space = format.intProperty(Property(Prop::ParaBorderSpace, side));
    return border;
}

void TBorderSides::SetSide(QTextBlockFormat& format, int side, const TSide& border)
{
    if (side < 0 || side >= Lines)
        return;
    for (const int property :
        {Prop::ParaBorderWidth, Prop::ParaBorderStyle, Prop::ParaBorderColor, Prop::ParaBorderSpace})
        format.clearProperty(Property(property, side));
    if (!border.Visible())
        return;
    format.setProperty(Property(Prop::ParaBorderWidth, side), border.Width);
    format.setProperty(Property(Prop::ParaBorderStyle, side), static_cast<int>(border.Style));
    if (border.Color.isValid())
        format.setProperty(Property(Prop::ParaBorderColor, side), border.Color);
    if (border.Space != 0)
        format.setProperty(Property(Prop::ParaBorderSpace, side), border.Space);
}

bool TBorderSides::Any(const QTextBlockFormat& format)
{
    for (int side = 0; side < Lines; ++side)
        if (format.hasProperty(Property(Prop::ParaBorderWidth, side)))
            return true;
    return false;
}

} // namespace vmr::reports
