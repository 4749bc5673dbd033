#pragma once

#include "data/TFieldDef.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

namespace vmr::data {

// An index expression of the forms this client builds keys for: segments joined by "+"
// (or ";", the ADT form), each a field name or UPPER(), DTOS(), STR(field[,len[,dec]]) or
// LEFT(segment, n) around one. Keys are texts, compared byte by byte in UTF-8: a field
// stands for itself padded to its length (blanks; character 0 in ADT tables, as their raw
// keys carry), a date as yyyymmdd, a number right-aligned as STR() writes it, a logical as
// T or F. Any other expression is refused with the expression named.
class TIndexExpression {
public:
    // Raises EADSDatabaseError (Unsupported) for another expression or an unknown field.
    TIndexExpression(const QString& expression, const QList<TFieldDef>& fields, bool adt);
    ~TIndexExpression();
    TIndexExpression(TIndexExpression&&) noexcept;
    TIndexExpression& operator=(TIndexExpression&&) noexcept;

    // Indexes of the fields the segments read, in order of first use (FindKey's values).
    const QList<int>& KeyFields() const { return FKeyFields; }
    int SegmentCount() const;

    // The key of a record (values in field order); with segments > 0 only that many
    // leading segments.
    QString KeyText(const QList<QVariant>& values, int segments = 0) const;
    QByteArray Key(const QList<QVariant>& values, int segments = 0) const
    {
        return KeyText(values, segments).toUtf8();
    }

private:
    struct TNode;
    friend class TIndexExpressionParser;
    QString NodeText(const TNode& node, const QList<QVariant>& values) const;
    QChar Pad() const { return FAdt ? QChar(0) : QLatin1Char(' '); }

    std::vector<std::unique_ptr<TNode>> FSegments;
    QList<int> FKeyFields;
    QList<TFieldDef> FFields;
    bool FAdt = false;
};

} // namespace vmr::data
