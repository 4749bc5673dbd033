/*
 * Handles the small part of XML the request and answer documents need. XMLElementText and the
 * XMLGet functions search a text for one named element; XMLNextTag and XMLParseElement walk it tag
 * by tag and check nesting, which suits lists with repeated names. Tag positions count from 1 and
 * string indexes from 0, so the conversions between them must stay in step.
 */
#include "server/XMLText.h"

#include <QStringList>
#include <array>
#include <utility>

namespace vmr::server {

namespace {

using TEntity = std::pair<QLatin1String, QLatin1String>;

// Escaping replaces "&" first and unescaping "&amp;" last, so "&amp;lt;" survives a round trip.
constexpr std::array<TEntity, 5> kEntities = {{
    {QLatin1String("&"), QLatin1String("&amp;")},
    {QLatin1String("<"), QLatin1String("&lt;")},
    {QLatin1String(">"), QLatin1String("&gt;")},
    {QLatin1String("\""), QLatin1String("&quot;")},
    {QLatin1String("'"), QLatin1String("&apos;")},
}};

} // namespace

QString XMLEscape(const QString& text)
{
    QString result = text;
    for (const auto& [character, entity] : kEntities)
        result.replace(character, entity);
    return result;
}

QString XMLUnescape(const QString& text)
{
    QString result = text;
    for (auto it = kEntities.rbegin(); it != kEntities.rend(); ++it)
        result.replace(it->second, it->first);
    return result;
}

// Takes the first opening and the first closing tag of that exact spelling and returns the text
// between them, still escaped.
QString XMLElementText(const QString& name, const QString& text)
{
    const QString open = QLatin1Char('<') + name + QLatin1Char('>');
    const qsizetype start = text.indexOf(open);
    const qsizetype end = text.indexOf(QStringLiteral("</") + name + QLatin1Char('>'));
    // A missing tag, a closing tag ahead of the opening one and an empty element all give an empty
    // string, so callers cannot tell them apart.
    if (start < 0 || end < start + open.size())
        return QString();
    return text.mid(start + open.size(), end - start - open.size());
}

QString XMLGetText(const QString& name, const QString& text, const QString& defaultValue)
{
    // Unescaping comes after the search, since unescaped text could hold brackets that look like
    // tags.
    const QString value = XMLUnescape(XMLElementText(name, text));
    return value.isEmpty() ? defaultValue : value;
}

// Missing, non-decimal and out-of-range text all give the default.
int XMLGetInt(const QString& name, const QString& text, int defaultValue)
{
    bool ok = false;
    const int value = XMLElementText(name, text).trimmed().toInt(&ok, 10);
    return ok ? value : defaultValue;
}

// The default stands in only for missing or empty text; other unknown text, such as "1" or "no",
// gives false.
bool XMLGetBool(const QString& name, const QString& text, bool defaultValue)
{
    const QString value = XMLElementText(name, text);
    return value.isEmpty() ? defaultValue : IsTrueText(value);
}

bool IsTrueText(const QString& text)
{
    const QString value = text.trimmed().toUpper();
    return value == QLatin1String("Y") || value == QLatin1String("YES") || value == QLatin1String("TRUE");
}

// Searches from the 1-based position and moves it past the tag found, or to the place of the
// error. Plain text before a tag is skipped.
TTag XMLNextTag(const QString& text, int& position)
{
    TTag tag;
    const qsizetype length = text.size();
    if (length == 0)
        return tag;
    qsizetype i = std::max(position - 1, 0);
    for (; i < length && text.at(i) != QLatin1Char('<'); ++i) {
        if (text.at(i) == QLatin1Char('>')) {
            position = int(i + 1);
            tag.Result = TTagResult::RightBeforeLeft;
            return tag;
        }
    }
    if (i >= length) {
        position = int(length + 1);
        tag.Result = TTagResult::EndOfText;
        return tag;
    }
    const qsizetype start = i;
    qsizetype j = start + 1;
    for (; j < length && text.at(j) != QLatin1Char('>'); ++j) {
        if (text.at(j) == QLatin1Char('<')) {
            position = int(j + 1);
            tag.Result = TTagResult::LeftBeforeRight;
            return tag;
        }
    }
    if (j >= length) {
        position = int(length + 1);
        tag.Result = TTagResult::EndOfText;
        return tag;
    }
    if (j - start - 1 > MaxTagLength) {
        position = int(start + 1);
        tag.Result = TTagResult::NameTooLong;
        return tag;
    }
    QString inner = text.mid(start + 1, j - start - 1);
    if (inner.startsWith(QLatin1Char('/'))) {
        tag.Result = TTagResult::Closing;
        inner.remove(0, 1);
    } else {
        tag.Result = TTagResult::Opening;
    }
    // Everything between the brackets, less a leading slash, counts as the name; upper case lets
    // opening and closing tags match in any letter case.
    tag.Name = inner.left(MaxTagName).trimmed().toUpper();
    // For a three-character tag at the very start, Start is 1, End is 3 and position becomes 4.
    tag.Start = int(start + 1);
    tag.End = int(j + 1);
    position = tag.End + 1;
    return tag;
}

// Reads the first element of text with all that is nested in it. The names of open tags form a
// stack, and the element is complete when the stack empties.
TElement XMLParseElement(const QString& text)
{
    TElement element;
    int position = 1;
    const TTag first = XMLNextTag(text, position);
    if (first.Result != TTagResult::Opening) {
        element.Status = QStringLiteral("No Opening ATag");
        return element;
    }
    QStringList open{first.Name};
    const int contentStart = first.End; // index of the character after ">"
    // Each round reads one tag, so MaxParseSteps bounds the work on long input.
    for (int step = 0; step < MaxParseSteps; ++step) {
        const TTag tag = XMLNextTag(text, position);
        const QString at = QString::number(position);
        switch (tag.Result) {
        case TTagResult::Opening:
            open.append(tag.Name);
            continue;
        case TTagResult::Closing:
            // The stack is never empty here, because the function returns as soon as its last name
            // is removed.
            if (tag.Name != open.last()) {
                element.Status = QStringLiteral("Un Matched Tags, Open:") + open.last()
                    + QStringLiteral(" Close:") + tag.Name;
                return element;
            }
            open.removeLast();
            if (!open.isEmpty())
                continue;
            element.TagName = tag.Name;
            // With an opening tag at 1 to 3, two characters of content and a closing tag starting
            // at 6, contentStart is 3 and the length is 6 - 1 - 3 = 2.
            element.Content = text.mid(contentStart, tag.Start - 1 - contentStart);
            element.Rest = text.mid(tag.End);
            element.Status = QStringLiteral("OK");
            return element;
        case TTagResult::EndOfText:
            element.Status = QStringLiteral("AXML End Of File ");
            return element;
        case TTagResult::RightBeforeLeft:
            element.Status = QStringLiteral("AXML Right Before Left Error at ") + at;
            return element;
        case TTagResult::LeftBeforeRight:
            element.Status = QStringLiteral("AXML Left Before Right ") + at;
            return element;
        case TTagResult::NameTooLong:
            element.Status = QStringLiteral("AXML Name To Long ") + at;
            return element;
        default:
            element.Status = QStringLiteral("AXML Parse Error at ") + at;
            return element;
        }
    }
    element.Status = QStringLiteral("Infinite Loop:") + QString::number(MaxParseSteps);
    return element;
}

} // namespace vmr::server
