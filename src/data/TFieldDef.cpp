#include "data/TFieldDef.h"

#include "data/AdsErrorCodes.h"
#include "data/Identifiers.h"
#include "data/SqlErrors.h"

#include <QDate>
#include <QDateTime>
#include <cmath>

namespace vmr::data {

namespace {

struct TTypeName {
    TFieldType Type;
    const char* Name;
};

constexpr TTypeName kTypeNames[] = {
    {TFieldType::AutoInc, "AutoInc"},
    {TFieldType::Binary, "Binary"},
    {TFieldType::Char, "Char"},
    {TFieldType::Date, "Date"},
    {TFieldType::Double, "Double"},
    {TFieldType::Integer, "Integer"},
    {TFieldType::Logical, "Logical"},
    {TFieldType::Memo, "Memo"},
    {TFieldType::Numeric, "Numeric"},
    {TFieldType::TimeStamp, "TimeStamp"},
};

[[noreturn]] void BadValue(const TFieldDef& field, const QVariant& value)
{
    RaiseAdsError(AdsErrorCodes::BadFieldValue,
        QStringLiteral("The value \"%1\" does not fit the field %2 (%3)")
            .arg(value.toString(), field.Name, TFieldDef::TypeName(field.Type)));
}

QDate DateOf(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::QDate) {
        return value.toDate();
    }
    if (value.metaType().id() == QMetaType::QDateTime) {
        return value.toDateTime().date();
    }
    const QString text = value.toString().trimmed();
    for (const char* format : {"yyyy-MM-dd", "MM/dd/yyyy", "yyyyMMdd"}) {
        const QDate date = QDate::fromString(text, QLatin1String(format));
        if (date.isValid()) {
            return date;
        }
    }
    return {};
}

} // namespace

QString TFieldDef::TypeName(TFieldType type)
{
    for (const auto& entry : kTypeNames) {
        if (entry.Type == type) {
            return QLatin1String(entry.Name);
        }
    }
    return {};
}

QList<TFieldDef> TFieldDef::ParseList(const QString& definition)
{
    QList<TFieldDef> fields;
    const QStringList entries = definition.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& entry : entries) {
        const QStringList parts = entry.split(QLatin1Char(','));
        if (parts.size() != 4) {
            RaiseAdsError(AdsErrorCodes::Unsupported,
                QStringLiteral("Field definition \"%1\" is not NAME,Type,length,decimals").arg(entry));
        }
        TFieldDef field;
        field.Name = parts[0].trimmed().toUpper();
        CheckIdentifier(field.Name, QStringLiteral("field"));
        bool known = false;
        for (const auto& typeName : kTypeNames) {
            if (parts[1].trimmed().compare(QLatin1String(typeName.Name), Qt::CaseInsensitive) == 0) {
                field.Type = typeName.Type;
                known = true;
            }
        }
        bool lengthOk = false;
        bool decimalsOk = false;
        field.Length = parts[2].trimmed().toInt(&lengthOk);
        field.Decimals = parts[3].trimmed().toInt(&decimalsOk);
        if (!known || !lengthOk || !decimalsOk || field.Length < 0 || field.Length > 255 || field.Decimals < 0
            || field.Decimals > 255 || (field.Type == TFieldType::Char && field.Length == 0)) {
            RaiseAdsError(AdsErrorCodes::Unsupported,
                QStringLiteral("Field definition \"%1\" has an unknown type or a bad length").arg(entry));
        }
        for (const TFieldDef& other : std::as_const(fields)) {
            if (other.Name == field.Name) {
                RaiseAdsError(
                    AdsErrorCodes::Unsupported, QStringLiteral("Field %1 is defined twice").arg(field.Name));
            }
        }
        fields.append(field);
    }
    if (fields.isEmpty()) {
        RaiseAdsError(AdsErrorCodes::Unsupported, QStringLiteral("A table needs at least one field"));
    }
    return fields;
}

QVariant TFieldDef::Normalized(const QVariant& value) const
{
    if (value.isNull()) {
        return QVariant();
    }
    bool ok = true;
    switch (Type) {
    case TFieldType::Char:
        return value.toString().left(Length);
    case TFieldType::Memo:
        return value.toString();
    case TFieldType::Binary:
        return value.toByteArray();
    case TFieldType::Logical:
        if (value.metaType().id() == QMetaType::QString) {
            const QString text = value.toString().trimmed().toUpper();
            return text == QLatin1String("T") || text == QLatin1String("TRUE") || text == QLatin1String("Y")
                || text == QLatin1String("1");
        }
        return value.toBool();
    case TFieldType::AutoInc:
    case TFieldType::Integer: {
        const qlonglong number = value.toLongLong(&ok);
        if (!ok) {
            const double real = value.toDouble(&ok);
            if (ok && std::isfinite(real) && std::abs(real) < 9.2e18) {
                return static_cast<qlonglong>(std::llround(real));
            }
            BadValue(*this, value);
        }
        return number;
    }
    case TFieldType::Double:
    case TFieldType::Numeric: {
        double number = value.toDouble(&ok);
        if (!ok || !std::isfinite(number)) {
            BadValue(*this, value);
        }
        if (Type == TFieldType::Numeric) {
            const double scale = std::pow(10.0, Decimals);
            number = std::round(number * scale) / scale;
        }
        return number;
    }
    case TFieldType::Date: {
        if (value.toString().trimmed().isEmpty()) {
            return QVariant();
        }
        const QDate date = DateOf(value);
        if (!date.isValid()) {
            BadValue(*this, value);
        }
        return date;
    }
    case TFieldType::TimeStamp: {
        QDateTime stamp = value.toDateTime();
        if (!stamp.isValid()) {
            stamp = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
        }
        if (!stamp.isValid()) {
            BadValue(*this, value);
        }
        return stamp;
    }
    }
    return value;
}

QVariant TFieldDef::FromStored(const QVariant& stored) const
{
    if (stored.isNull()) {
        return QVariant();
    }
    switch (Type) {
    case TFieldType::Char:
    case TFieldType::Memo:
        return stored.toString();
    case TFieldType::Binary:
        return stored.toByteArray();
    case TFieldType::Logical:
        return stored.toBool();
    case TFieldType::AutoInc:
    case TFieldType::Integer:
        return stored.toLongLong();
    case TFieldType::Double:
    case TFieldType::Numeric:
        return stored.toDouble();
    case TFieldType::Date:
        return DateOf(stored);
    case TFieldType::TimeStamp: {
        const QDateTime stamp = stored.toDateTime();
        return stamp.isValid() ? stamp : QDateTime::fromString(stored.toString(), Qt::ISODateWithMs);
    }
    }
    return stored;
}

} // namespace vmr::data
