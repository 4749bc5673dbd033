#pragma once

#include <QString>

// Names that become SQL identifiers: tables, schemas and fields. Only these patterns are
// accepted, and they are always written quoted.
namespace vmr::data {

bool IsValidIdentifier(const QString& name);
// Raises EADSDatabaseError (InvalidName) naming what the name is for.
void CheckIdentifier(const QString& name, const QString& what);
QString QuoteIdentifier(const QString& name);

} // namespace vmr::data
