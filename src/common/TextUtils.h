#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

// Helpers on texts for fixed-width columns, delimited lines, safe number conversion,
// case-insensitive search and replace and command-line switches. None of them raises
// except Scramble without its key: bad input gives an empty text, 0 or the input unchanged.
// Positions are counted from 1; blank characters are those with a code of 32 or less.
namespace vmr::common {

// Slots of a ParseDelimited field list; a count of MaxDelimitedFields + 1 marks a line
// with too many fields.
inline constexpr int MaxDelimitedFields = 254;

QString TrimRightText(const QString& text);
QString TrimLeftText(const QString& text);
QString TrimBoth(const QString& text);
// True when nothing but blanks and "_" is left.
bool IsBlank(const QString& text);
bool ContainsText(const QString& part, const QString& text);
bool IsLowerLetter(QChar c);
QString YesNo(bool value);
QString RightChars(const QString& text, int count);
// Drops control characters and everything from code 128 up.
QString PrintableOnly(const QString& text);

void ReplaceChar(QString& text, QChar oldChar, QChar newChar);
// Replaces every occurrence, letter case ignored, and repeats until none is left (at most
// 1,001 passes) unless the replacement itself contains the find text.
void ReplaceAll(QString& text, const QString& find, const QString& replacement);
// Mode "A" all, "B" both ends, "L" start, "R" end; the empty text for a blank text.
QString StripChar(const QString& mode, QChar c, const QString& text);
QString RepeatChar(QChar c, int count);

QString LeftJustify(const QString& text, int width, QChar fill);
QString RightJustify(const QString& text, int width, QChar fill);
QString CenterText(const QString& text, int width, QChar fill);

int StrToIntSafe(const QString& text);
double StrToFloatSafe(const QString& text);
QString FloatToText(int decimals, double value);
// Two lower-case hexadecimal digits per byte.
QString HexText(const QByteArray& bytes);

// Field n (from 1) of a text split at a separator; empty when there is no such field.
QString FieldOf(const QString& text, int n, QChar separator);
// Splits a line at the delimiter outside double quotes. fields gets exactly
// MaxDelimitedFields entries, fields[i - 1] being field i; count is the number of fields,
// MaxDelimitedFields + 1 when the line has more.
void ParseDelimited(const QString& line, int& count, QStringList& fields, QChar delimiter);
// The text after the key in the first program parameter that contains the key, letter
// case ignored.
bool CommandLineValue(const QString& key, QString& value);
bool CommandLineValue(const QString& key, QString& value, const QStringList& parameters);

// The scramble key is a setting shared with the product's server: start-up sets it from
// the installation settings. It must be ScrambleKeyLength bytes long.
inline constexpr int ScrambleKeyLength = 63;
void SetScrambleKey(const QByteArray& key);
bool ScrambleKeySet();
// Symmetric: scrambling twice gives the original bytes. Raises when no key is set.
QByteArray Scramble(const QByteArray& text);

} // namespace vmr::common
