#pragma once

#include <QStringList>
#include <functional>
#include <initializer_list>

namespace vmr::testing {

// A string list from UTF-8 literals, for data tables.
QStringList Strings(std::initializer_list<const char*> items);

// The message of the common::Exception that call raises; empty when it raises none.
QString ErrorMessage(const std::function<void()>& call);

} // namespace vmr::testing
