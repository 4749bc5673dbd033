#pragma once

#include <QString>

// The text helpers of the request and response documents. Elements are found by plain,
// case-sensitive text search; only the tag scanner used for the files list checks nesting.
namespace vmr::server {

QString XMLEscape(const QString& text);
QString XMLUnescape(const QString& text);

// The text between the first "<name>" and the first "</name>"; empty when the opening tag
// is missing or does not come before the closing one.
QString XMLElementText(const QString& name, const QString& text);
QString XMLGetText(const QString& name, const QString& text, const QString& defaultValue);
int XMLGetInt(const QString& name, const QString& text, int defaultValue);
bool XMLGetBool(const QString& name, const QString& text, bool defaultValue);
// "Y", "YES" or "TRUE", trimmed and in any case.
bool IsTrueText(const QString& text);

enum class TTagResult {
    Opening = 1,
    Closing = 2,
    EmptyText = 3,
    EndOfText = 4,
    RightBeforeLeft = 5,
    LeftBeforeRight = 7,
    NameTooLong = 8,
};

inline constexpr int MaxTagLength = 256;
inline constexpr int MaxTagName = 255;

struct TTag {
    TTagResult Result = TTagResult::EmptyText;
    QString Name; // trimmed, upper-cased, at most MaxTagName characters
    int Start = 0; // position of "<", counted from 1
    int End = 0; // position of ">"
};

// Scans the next tag from position (counted from 1) and moves position past it; on a
// failure position tells where the scan stopped.
TTag XMLNextTag(const QString& text, int& position);

struct TElement {
    QString TagName;
    QString Content;
    QString Status; // "OK" or what went wrong
    QString Rest; // the text after the element's closing tag
};

inline constexpr int MaxParseSteps = 50000;

// Takes the first element off the text, checking that its tags nest.
TElement XMLParseElement(const QString& text);

} // namespace vmr::server
