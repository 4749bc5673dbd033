#include "ReportFonts.h"

#include <QFontMetricsF>
#include <QHash>
#include <QRawFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QtEndian>
#include <algorithm>
#include <mutex>
#include <optional>

namespace vmr::reports {

namespace {

int Signed16(const QByteArray& table, int offset)
{
    return offset + 2 <= table.size() ? qFromBigEndian<qint16>(table.constData() + offset) : 0;
}

int Unsigned16(const QByteArray& table, int offset)
{
    return offset + 2 <= table.size() ? qFromBigEndian<quint16>(table.constData() + offset) : 0;
}

qreal MeasureRatio(QFont font)
{
    // Large, so that no rounding counts.
    font.setPixelSize(1000);
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid())
        return 1;
    const QByteArray os2 = raw.fontTable("OS/2");
    const QByteArray hhea = raw.fontTable("hhea");
    const int unitsPerEm = Unsigned16(raw.fontTable("head"), 18);
    const int winAscent = Unsigned16(os2, 74);
    const int winDescent = Unsigned16(os2, 76);
    const qreal natural = raw.ascent() + raw.descent() + raw.leading();
    if (os2.size() < 78 || hhea.size() < 10 || unitsPerEm < 16 || winAscent + winDescent <= 0 || natural <= 0)
        return 1;
    const int hheaHeight = Signed16(hhea, 4) - Signed16(hhea, 6);
    const int lineGap = std::max(0, Signed16(hhea, 8));
    const int extra = std::max(0, lineGap - (winAscent + winDescent - hheaHeight));
    const qreal wanted = qreal(winAscent + winDescent + extra) / unitsPerEm * raw.pixelSize();
    return std::clamp(wanted / natural, 0.5, 2.0);
}

} // namespace

void InstallFontSubstitutes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QFont::insertSubstitution(QStringLiteral("Helvetica"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Times"), QStringLiteral("Liberation Serif"));
        QFont::insertSubstitution(QStringLiteral("Courier"), QStringLiteral("Liberation Mono"));
    });
}

qreal LineHeightRatio(const QFont& font)
{
    static std::mutex guard;
    static QHash<QString, qreal> known;
    const QString key = font.family() + QLatin1Char('/') + QString::number(font.weight()) + QLatin1Char('/')
        + QString::number(int(font.style()));
    const std::lock_guard<std::mutex> lock(guard);
    const auto found = known.constFind(key);
    if (found != known.constEnd())
        return *found;
    return *known.insert(key, MeasureRatio(font));
}

void UseWordProcessorLineHeights(QTextDocument& text)
{
    QTextCursor cursor(&text);
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        const int type = format.lineHeightType();
        if (type != QTextBlockFormat::SingleHeight && type != QTextBlockFormat::ProportionalHeight)
            continue;
        // Qt's line takes the height of its tallest font.
        QFont largest = block.charFormat().font().resolve(text.defaultFont());
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QFont font = it.fragment().charFormat().font().resolve(text.defaultFont());
            if (font.pointSizeF() > largest.pointSizeF() || it == block.begin())
                largest = font;
        }
        const qreal ratio = LineHeightRatio(largest);
        if (std::abs(ratio - 1) < 0.005)
            continue;
        const qreal percent = type == QTextBlockFormat::ProportionalHeight ? format.lineHeight() : 100;
        format.setLineHeight(percent * ratio, QTextBlockFormat::ProportionalHeight);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
}

QString DrawableText(const QString& text, const QFont& font, QHash<QString, bool>& cache)
{
    QString shown = text;
    std::optional<QFontMetricsF> metrics;
    const QString fontKey = font.key() + QLatin1Char('|');
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QChar c = shown[i];
        if (c.unicode() < 0x80)
            continue;
        const bool pair = c.isHighSurrogate() && i + 1 < shown.size() && shown[i + 1].isLowSurrogate();
        if (c.isSurrogate() && !pair) {
            shown[i] = QChar::ReplacementCharacter;
            continue;
        }
        const char32_t code = pair ? QChar::surrogateToUcs4(c, shown[i + 1]) : c.unicode();
        // Pictures and other objects stand in the text as this character.
        if (code == QChar::ObjectReplacementCharacter)
            continue;
        switch (QChar::category(code)) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
        case QChar::Separator_Space:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Other_NotAssigned:
            // Marks, spaces, controls and format characters are not drawn on their own.
            i += pair ? 1 : 0;
            continue;
        default:
            break;
        }
        const QString key = fontKey + QString::number(code);
        auto found = cache.constFind(key);
        if (found == cache.constEnd()) {
            if (!metrics)
                metrics.emplace(font);
            found = cache.insert(key, metrics->inFontUcs4(code));
        }
        if (!*found) {
            shown[i] = QChar(0x25A1);
            if (pair)
                shown[i + 1] = QChar(0x2060);
        }
        i += pair ? 1 : 0;
    }
    return shown;
}

} // namespace vmr::reports
