#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace vmr::data {

enum class TFieldType { AutoInc, Binary, Char, Date, Double, Integer, Logical, Memo, Numeric, TimeStamp };

// One field of a table as the client's table creation text lists it: "NAME,Type,length,decimals".
class TFieldDef {
public:
    QString Name;
    TFieldType Type = TFieldType::Char;
    int Length = 0;
    int Decimals = 0;

    // The type's name in a field definition text ("Char", "Numeric", ...).
    static QString TypeName(TFieldType type);
    // Raises EADSDatabaseError for an unknown type name, a bad length or a field name
    // outside the allowed pattern.
    static QList<TFieldDef> ParseList(const QString& definition);

    // The value as it is stored: texts cut to the field's length, numbers rounded to its
    // decimals, dates and logicals in their own types. Raises for a value that cannot fit.
    QVariant Normalized(const QVariant& value) const;
    // A stored value read back from an engine, in the field's own type (null stays null).
    QVariant FromStored(const QVariant& stored) const;
};

} // namespace vmr::data
