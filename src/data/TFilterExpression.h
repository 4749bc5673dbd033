#pragma once

#include "data/TFieldDef.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace vmr::data {

// A filter text turned into an SQL condition whose values are all bound parameters.
// Accepted: comparisons (=, ==, <>, !=, #, <, <=, >, >=) between a field, UPPER(field) and
// literals ('text', "text", numbers, .T., .F.), joined with AND, OR, NOT (or .AND., .OR.,
// .NOT.) and parentheses. A literal compared with a field is read as that field's type.
// Anything else is refused with the filter named.
class TFilterExpression {
public:
    // Raises EADSDatabaseError (Unsupported).
    TFilterExpression(const QString& filter, const QList<TFieldDef>& fields);

    const QString& Sql() const { return FSql; }
    const QList<QVariant>& Values() const { return FValues; }

private:
    QString FSql;
    QList<QVariant> FValues;
};

} // namespace vmr::data
