#include "TListLabels.h"

#include "reports/model/DocumentProperties.h"
#include "reports/text/CodePages.h"

#include <QTextDocument>
#include <QTextList>
#include <algorithm>

namespace vmr::reports {

namespace {

constexpr int MaxLabelLength = 64;
constexpr int BulletFormat = 23;
constexpr int NoNumberFormat = 255;

QString Roman(int value, bool upper)
{
    static const struct {
        int Value;
        const char* Text;
    } digits[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
        {40, "xl"}, {10, "x"}, {9, "ix"}, {5, "v"}, {4, "iv"}, {1, "i"}};
    QString text;
    for (const auto& digit : digits)
        while (value >= digit.Value) {
            text += QLatin1String(digit.Text);
            value -= digit.Value;
        }
    return upper ? text.toUpper() : text;
}

QString Letters(int value, bool upper)
{
    // a..z, then aa..zz, aaa..: the letter repeats, as word processors count.
    const QChar letter(static_cast<char16_t>((upper ? u'A' : u'a') + (value - 1) % 26));
    return QString(std::min((value - 1) / 26 + 1, 8), letter);
}

QString OrdinalSuffix(int value)
{
    const int lastTwo = value % 100;
    if (lastTwo >= 11 && lastTwo <= 13)
        return QStringLiteral("th");
    switch (value % 10) {
    case 1:
        return QStringLiteral("st");
    case 2:
        return QStringLiteral("nd");
    case 3:
        return QStringLiteral("rd");
    default:
        return QStringLiteral("th");
    }
}

// Number format and label text of a list Qt made (the editor's), in RTF terms.
int FormatOfStyle(QTextListFormat::Style style)
{
    switch (style) {
    case QTextListFormat::ListUpperRoman:
        return 1;
    case QTextListFormat::ListLowerRoman:
        return 2;
    case QTextListFormat::ListUpperAlpha:
        return 3;
    case QTextListFormat::ListLowerAlpha:
        return 4;
    case QTextListFormat::ListDisc:
    case QTextListFormat::ListCircle:
    case QTextListFormat::ListSquare:
        return BulletFormat;
    case QTextListFormat::ListStyleUndefined:
        return NoNumberFormat;
    default:
        return 0;
    }
}

QString QtLevelText(const QTextListFormat& format, int level)
{
    const QString bullet = format.stringProperty(Prop::ListBullet);
    switch (format.style()) {
    case QTextListFormat::ListDisc:
        return bullet.isEmpty() ? QString(QChar(0x2022)) : bullet;
    case QTextListFormat::ListCircle:
        return bullet.isEmpty() ? QString(QChar(0x25E6)) : bullet;
    case QTextListFormat::ListSquare:
        return bullet.isEmpty() ? QString(QChar(0x25AA)) : bullet;
    case QTextListFormat::ListStyleUndefined:
        return QString();
    default: {
        const QString suffix
            = format.hasProperty(QTextFormat::ListNumberSuffix) ? format.numberSuffix() : QStringLiteral(".");
        return format.numberPrefix() + QChar(static_cast<char16_t>(level)) + suffix;
    }
    }
}

int ListAt(const QList<int>& values, int index, int fallback)
{
    return index < values.size() ? values.at(index) : fallback;
}

} // namespace

QString TListLabels::LevelText(const QTextListFormat& format)
{
    if (format.hasProperty(Prop::ListLevelText))
        return format.stringProperty(Prop::ListLevelText);
    return QtLevelText(format, std::clamp(format.intProperty(Prop::ListLevel), 0, 8));
}

int TListLabels::NumberFormat(const QTextListFormat& format)
{
    return format.hasProperty(Prop::ListNumberFormat) ? format.intProperty(Prop::ListNumberFormat)
                                                      : FormatOfStyle(format.style());
}

QString TListLabels::NumberText(int value, int format)
{
    switch (format) {
    case 1:
    case 2:
        if (value > 0 && value < 4000)
            return Roman(value, format == 1);
        break;
    case 3:
    case 4:
        if (value > 0)
            return Letters(value, format == 3);
        break;
    case 5:
        return QString::number(value) + OrdinalSuffix(value);
    case 22:
        return value >= 0 && value < 10 ? QLatin1Char('0') + QString::number(value) : QString::number(value);
    case BulletFormat:
    case NoNumberFormat:
        return QString();
    default:
        break;
    }
    return QString::number(value);
}

QString TListLabels::BulletText(const QString& text, const QString& fontName)
{
    if (text.size() != 1)
        return text;
    if (const QString drawn = SymbolFontText(text, fontName); drawn != text)
        return drawn;
    char16_t code = text.at(0).unicode();
    const bool symbolic = code >= 0xF000 && code <= 0xF0FF;
    if (symbolic)
        code -= 0xF000;
    if (code == 0xB7)
        return QString(QChar(0x2022));
    return symbolic ? QString(QChar(code)) : text;
}

QString TListLabels::Next(const QTextBlock& block)
{
    const QTextList* list = block.textList();
    if (!list)
        return QString();
    const QTextListFormat format = list->format();
    const int level = std::clamp(format.intProperty(Prop::ListLevel), 0, 8);
    const QString text = LevelText(format);
    const int ownFormat = NumberFormat(format);
    const int ownStart = format.hasProperty(Prop::ListStart) ? format.intProperty(Prop::ListStart) : 1;
    const QList<int> formats = format.property(Prop::ListLevelFormats).value<QList<int>>();
    const QList<int> starts = format.property(Prop::ListLevelStarts).value<QList<int>>();
    const auto formatOf = [&](int at) { return at == level ? ownFormat : ListAt(formats, at, 0); };
    const auto startOf = [&](int at) { return at == level ? ownStart : ListAt(starts, at, 1); };

    const std::pair<int, quintptr> key = format.hasProperty(Prop::ListId)
        ? std::pair<int, quintptr>(
            0, static_cast<quintptr>(static_cast<quint32>(format.intProperty(Prop::ListId))))
        : std::pair<int, quintptr>(1, reinterpret_cast<quintptr>(list));
    TCounters& counters = FCounters[key];
    if (counters.Set[level]) {
        if (counters.Values[level] < 0x7FFFFFF)
            ++counters.Values[level];
    } else {
        counters.Values[level] = startOf(level);
        counters.Set[level] = true;
    }
    for (int deeper = level + 1; deeper < 9; ++deeper)
        counters.Set[deeper] = false;

    QString label;
    for (const QChar c : text) {
        if (label.size() >= MaxLabelLength)
            break;
        const int placeholder = c.unicode();
        if (placeholder >= 9) {
            label += c;
        } else if (placeholder <= level) {
            const int value = counters.Set[placeholder] ? counters.Values[placeholder] : startOf(placeholder);
            label += NumberText(value, formatOf(placeholder));
        }
    }
    if (label.isEmpty())
        return label;
    switch (format.hasProperty(Prop::ListFollow) ? format.intProperty(Prop::ListFollow) : 0) {
    case 1:
        return label + QLatin1Char(' ');
    case 2:
        return label;
    default:
        return label + QLatin1Char('\t');
    }
}

QTextBlockFormat TListLabels::LabelledFormat(const QTextBlock& block, QTextBlockFormat format)
{
    const QTextList* list = block.textList();
    if (!list)
        return format;
    const QTextListFormat listFormat = list->format();
    if (listFormat.indent() > 0 && block.document()) {
        // Qt indents its own lists; the label hangs in that indent.
        const qreal indent = listFormat.indent() * IndentWidthInPoints(*block.document());
        format.setLeftMargin(format.leftMargin() + indent);
        if (format.textIndent() >= 0)
            format.setTextIndent(-std::min(indent, 18.0));
    }
    if (const qreal stop = AlignedStop(block, format); stop > 0) {
        const auto type
            = listFormat.intProperty(Prop::ListAlign) == 1 ? QTextOption::CenterTab : QTextOption::RightTab;
        // Stops before the label's would catch its tab; no text reaches them anyway.
        QList<QTextOption::Tab> tabs = format.tabPositions();
        tabs.removeIf([stop](const QTextOption::Tab& tab) { return tab.position <= stop; });
        tabs.prepend(QTextOption::Tab(stop, type));
        format.setTabPositions(tabs);
        format.setTextIndent(-format.leftMargin());
    }
    if (format.textIndent() < 0) {
        // The left indent is a tab stop of a hanging paragraph, so the text starts there.
        QList<QTextOption::Tab> tabs = format.tabPositions();
        const qreal left = format.leftMargin();
        const bool present = std::any_of(tabs.cbegin(), tabs.cend(),
            [left](const QTextOption::Tab& tab) { return qAbs(tab.position - left) < 0.5; });
        if (!present) {
            tabs.append(QTextOption::Tab(left, QTextOption::LeftTab));
            std::sort(tabs.begin(), tabs.end(),
                [](const QTextOption::Tab& a, const QTextOption::Tab& b) { return a.position < b.position; });
            format.setTabPositions(tabs);
        }
    }
    return format;
}

qreal TListLabels::AlignedStop(const QTextBlock& block, const QTextBlockFormat& format)
{
    const QTextList* list = block.textList();
    if (!list || list->format().intProperty(Prop::ListAlign) == 0)
        return 0;
    return std::max<qreal>(format.leftMargin() + format.textIndent(), 0);
}

QTextCharFormat TListLabels::LabelFormat(const QTextBlock& block)
{
    QTextCharFormat format = block.charFormat();
    if (const QTextList* list = block.textList()) {
        const qreal size = list->format().doubleProperty(Prop::ListLabelSize);
        if (size > 0)
            format.setFontPointSize(size);
    }
    return format;
}

QString TListLabels::Placed(const QTextBlock& block, const QString& label)
{
    if (label.isEmpty() || AlignedStop(block, block.blockFormat()) <= 0)
        return label;
    return QLatin1Char('\t') + label;
}

} // namespace vmr::reports
