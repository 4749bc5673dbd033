#include "common/TextUtils.h"

#include "common/Exception.h"

#include <QCoreApplication>
#include <QLocale>
#include <QVector>
#include <algorithm>
#include <cmath>

namespace vmr::common {

namespace {

constexpr int MaxReplacePasses = 1001;
constexpr int MaxFieldSeparators = 1024;

QByteArray gScrambleKey;

bool IsBlankChar(QChar c)
{
    return c.unicode() <= 32;
}

// Removes blank characters; mode L start, R end, B both.
QString TrimBlanks(const QString& text, bool start, bool end)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    if (start) {
        while (first < last && IsBlankChar(text.at(first)))
            ++first;
    }
    if (end) {
        while (last > first && IsBlankChar(text.at(last - 1)))
            --last;
    }
    return text.mid(first, last - first);
}

} // namespace

QString TrimRightText(const QString& text)
{
    return TrimBlanks(text, false, true);
}

QString TrimLeftText(const QString& text)
{
    return TrimBlanks(text, true, false);
}

QString TrimBoth(const QString& text)
{
    return TrimBlanks(text, true, true);
}

bool IsBlank(const QString& text)
{
    for (QChar c : text) {
        if (!IsBlankChar(c) && c != QLatin1Char('_'))
            return false;
    }
    return true;
}

bool ContainsText(const QString& part, const QString& text)
{
    return text.contains(part, Qt::CaseInsensitive);
}

bool IsLowerLetter(QChar c)
{
    return c >= QLatin1Char('a') && c <= QLatin1Char('z');
}

QString YesNo(bool value)
{
    return value ? QStringLiteral("Y") : QStringLiteral("N");
}

QString RightChars(const QString& text, int count)
{
    if (count <= 0)
        return QString();
    return text.right(count);
}

QString PrintableOnly(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() >= 32 && c.unicode() < 128)
            result.append(c);
    }
    return result;
}

void ReplaceChar(QString& text, QChar oldChar, QChar newChar)
{
    text.replace(oldChar, newChar);
}

void ReplaceAll(QString& text, const QString& find, const QString& replacement)
{
    if (find.isEmpty())
        return;
    if (replacement.contains(find, Qt::CaseInsensitive)) {
        text.replace(find, replacement, Qt::CaseInsensitive);
        return;
    }
    // Repeating removes occurrences that a replacement creates anew ("  " -> " ").
    int passes = 0;
    do {
        text.replace(find, replacement, Qt::CaseInsensitive);
        ++passes;
    } while (passes < MaxReplacePasses && text.contains(find, Qt::CaseSensitive));
}

QString StripChar(const QString& mode, QChar c, const QString& text)
{
    if (TrimRightText(text).isEmpty())
        return QString();
    const QString upper = mode.toUpper();
    QString result = text;
    if (upper == QLatin1String("A")) {
        result.remove(c);
    } else if (upper == QLatin1String("B") || upper == QLatin1String("L") || upper == QLatin1String("R")) {
        qsizetype first = 0;
        qsizetype last = result.size();
        if (upper != QLatin1String("R")) {
            while (first < last && result.at(first) == c)
                ++first;
        }
        if (upper != QLatin1String("L")) {
            while (last > first && result.at(last - 1) == c)
                --last;
        }
        result = result.mid(first, last - first);
    }
    return result;
}

QString RepeatChar(QChar c, int count)
{
    return count <= 0 ? QString() : QString(count, c);
}

QString LeftJustify(const QString& text, int width, QChar fill)
{
    if (width <= 0)
        return text;
    return text.left(width).leftJustified(width, fill);
}

QString RightJustify(const QString& text, int width, QChar fill)
{
    if (width <= 0)
        return text;
    return text.left(width).rightJustified(width, fill);
}

QString CenterText(const QString& text, int width, QChar fill)
{
    if (width <= 0)
        return text;
    if (text.isEmpty())
        return RepeatChar(fill, width);
    if (text.size() > width)
        return text;
    const int before = (width - static_cast<int>(text.size())) / 2;
    return (RepeatChar(fill, before) + text).leftJustified(width, fill);
}

int StrToIntSafe(const QString& text)
{
    const QString trimmed = TrimBoth(text);
    if (trimmed.isEmpty())
        return 0;
    bool ok = false;
    const int value = trimmed.toInt(&ok, 10);
    return ok ? value : 0;
}

double StrToFloatSafe(const QString& text)
{
    QString s = TrimBoth(text);
    if (s.isEmpty())
        return 0;
    if (s.startsWith(QLatin1Char('.')))
        s.prepend(QLatin1Char('0'));
    else if (s.startsWith(QLatin1String("-.")))
        s.insert(1, QLatin1Char('0'));
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = c.toDouble(s, &ok);
    return ok && std::isfinite(value) ? value : 0;
}

QString FloatToText(int decimals, double value)
{
    QString result = QString::number(value, 'f', qBound(0, decimals, 255));
    // A value that rounds to zero carries no sign.
    if (result.startsWith(QLatin1Char('-'))) {
        const QString digits = result.mid(1);
        if (std::all_of(digits.begin(), digits.end(),
                [](QChar c) { return c == QLatin1Char('0') || c == QLatin1Char('.'); }))
            return digits;
    }
    return result;
}

QString HexText(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

QString FieldOf(const QString& text, int n, QChar separator)
{
    if (TrimRightText(text).isEmpty() || n < 1 || n > MaxFieldSeparators)
        return QString();
    QVector<qsizetype> separators;
    for (qsizetype i = 0; i < text.size() && separators.size() < MaxFieldSeparators; ++i) {
        if (text.at(i) == separator)
            separators.append(i);
    }
    if (separators.size() + 1 < n)
        return QString();
    const qsizetype start = n == 1 ? 0 : separators.at(n - 2) + 1;
    const qsizetype end = n <= separators.size() ? separators.at(n - 1) : text.size();
    return text.mid(start, end - start);
}

void ParseDelimited(const QString& line, int& count, QStringList& fields, QChar delimiter)
{
    count = 0;
    fields = QStringList(MaxDelimitedFields, QString());
    QString accumulator;
    bool inQuotes = false;
    const auto endField = [&] {
        ++count;
        if (count <= MaxDelimitedFields)
            fields[count - 1] = StripChar(QStringLiteral("B"), QLatin1Char(' '), accumulator);
        accumulator.clear();
    };
    for (QChar c : line) {
        if (c == QLatin1Char('"'))
            inQuotes = !inQuotes;
        else if (c != delimiter || inQuotes)
            accumulator.append(c);
        else
            endField();
    }
    endField();
    if (count > MaxDelimitedFields)
        count = MaxDelimitedFields + 1;
}

bool CommandLineValue(const QString& key, QString& value)
{
    QStringList parameters;
    if (QCoreApplication::instance())
        parameters = QCoreApplication::arguments().mid(1);
    return CommandLineValue(key, value, parameters);
}

bool CommandLineValue(const QString& key, QString& value, const QStringList& parameters)
{
    value.clear();
    for (const QString& parameter : parameters) {
        const qsizetype at = parameter.indexOf(key, 0, Qt::CaseInsensitive);
        if (at >= 0) {
            value = parameter.mid(at + key.size());
            return true;
        }
    }
    return false;
}

void SetScrambleKey(const QByteArray& key)
{
    if (key.size() != ScrambleKeyLength) {
        throw Exception(QStringLiteral("The scramble key must be %1 characters long (it has %2).")
                            .arg(ScrambleKeyLength)
                            .arg(key.size()));
    }
    gScrambleKey = key;
}

bool ScrambleKeySet()
{
    return gScrambleKey.size() == ScrambleKeyLength;
}

QByteArray Scramble(const QByteArray& text)
{
    if (!ScrambleKeySet()) {
        throw Exception(QStringLiteral("The scramble key is not set: the installation settings "
                                       "file ads.ini needs ScrambleKey in the section [velmora]."));
    }
    QByteArray result = text;
    for (qsizetype i = 0; i < result.size(); ++i) {
        const char keyChar = gScrambleKey.at((i + 1) % ScrambleKeyLength);
        result[i] = static_cast<char>(result.at(i) ^ ~keyChar);
    }
    return result;
}

} // namespace vmr::common
