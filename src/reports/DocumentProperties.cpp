#include "DocumentProperties.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintDevice>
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

qreal QtLengthScale(const QTextDocument& text)
{
    constexpr qreal QtDpi = 96.0;
    const QPaintDevice* device = text.documentLayout()->paintDevice();
    return device ? device->logicalDpiY() / QtDpi : 1.0;
}

QString AddImageResource(QTextDocument& document, const QImage& image)
{
    static std::atomic<int> next{0};
    const QString key = QStringLiteral("velmora-image:%1").arg(++next);
    document.addResource(QTextDocument::ImageResource, QUrl(key), image);
    return key;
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
