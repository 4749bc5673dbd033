#pragma once

#include <QStringList>
#include <initializer_list>

namespace vmr::testing {

// A string list from UTF-8 literals, for data tables.
QStringList Strings(std::initializer_list<const char*> items);

} // namespace vmr::testing
