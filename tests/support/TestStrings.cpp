#include "TestStrings.h"
#include "common/Exception.h"

namespace vmr::testing {

QStringList Strings(std::initializer_list<const char*> items)
{
    QStringList list;
    for (const char* item : items)
        list.append(QString::fromUtf8(item));
    return list;
}

QString ErrorMessage(const std::function<void()>& call)
{
    try {
        call();
    } catch (const common::Exception& error) {
        return error.Message();
    }
    return {};
}

} // namespace vmr::testing
