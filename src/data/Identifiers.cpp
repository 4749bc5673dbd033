#include "data/Identifiers.h"

#include "data/AdsErrorCodes.h"
#include "data/SqlErrors.h"

#include <QRegularExpression>

namespace vmr::data {

bool IsValidIdentifier(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    return pattern.match(name).hasMatch();
}

void CheckIdentifier(const QString& name, const QString& what)
{
    if (!IsValidIdentifier(name)) {
        RaiseAdsError(AdsErrorCodes::InvalidName,
            QStringLiteral("The %1 name \"%2\" is not allowed: use letters, digits and \"_\", "
                           "starting with a letter, at most 63 characters")
                .arg(what, name));
    }
}

QString QuoteIdentifier(const QString& name)
{
    // Checked names hold no quote; the quoting keeps their case and keeps keywords apart.
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace vmr::data
