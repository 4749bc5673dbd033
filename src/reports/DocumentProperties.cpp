#include "DocumentProperties.h"

#include <QUrl>
#include <atomic>
#include <cmath>

namespace vmr::reports {

TFieldKind FieldKindOf(const QString& instruction)
{
    const QString word = instruction.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
    if (word == QLatin1String("PAGE"))
        return TFieldKind::Page;
    if (word == QLatin1String("NUMPAGES") || word == QLatin1String("SECTIONPAGES"))
        return TFieldKind::NumPages;
    if (word == QLatin1String("DATE") || word == QLatin1String("CREATEDATE")
        || word == QLatin1String("SAVEDATE") || word == QLatin1String("PRINTDATE"))
        return TFieldKind::Date;
    if (word == QLatin1String("TIME"))
        return TFieldKind::Time;
    if (word == QLatin1String("HYPERLINK"))
        return TFieldKind::Hyperlink;
    if (word == QLatin1String("INCLUDEPICTURE"))
        return TFieldKind::IncludePicture;
    return TFieldKind::Other;
}

QString AddImageResource(QTextDocument& document, const QImage& image)
{
    static std::atomic<int> next{0};
    const QString key = QStringLiteral("velmora-image:%1").arg(++next);
    document.addResource(QTextDocument::ImageResource, QUrl(key), image);
    return key;
}

QString NoteNumberText(int value, int format)
{
    if (value <= 0 || value > 3999)
        return QString::number(value);
    switch (format) {
    case 1:
    case 2: {
        static const char* const ones[] = {"", "i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix"};
        static const char* const tens[] = {"", "x", "xx", "xxx", "xl", "l", "lx", "lxx", "lxxx", "xc"};
        static const char* const hundreds[] = {"", "c", "cc", "ccc", "cd", "d", "dc", "dcc", "dccc", "cm"};
        QString text = QString(value / 1000, QLatin1Char('m')) + QLatin1String(hundreds[value / 100 % 10])
            + QLatin1String(tens[value / 10 % 10]) + QLatin1String(ones[value % 10]);
        return format == 1 ? text.toUpper() : text;
    }
    case 3:
    case 4: {
        // a..z, then aa..zz, aaa..: the letter repeated, as word processors count.
        const QChar letter(char16_t((format == 3 ? u'A' : u'a') + (value - 1) % 26));
        return QString((value - 1) / 26 + 1, letter);
    }
    default:
        return QString::number(value);
    }
}

int PointsToTwips(double points)
{
    const double twips = std::round(points * 20.0);
    if (!(twips > -2e9))
        return -2000000000;
    if (twips > 2e9)
        return 2000000000;
    return static_cast<int>(twips);
}

} // namespace vmr::reports
