#include "TRTFVariables.h"

namespace vmr::reports {

qsizetype TRTFVariables::IndexOf(const QString& name) const
{
    for (qsizetype i = 0; i < FEntries.size(); ++i)
        if (FEntries[i].first.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool TRTFVariables::Contains(const QString& name) const
{
    return IndexOf(name) >= 0;
}

QString TRTFVariables::Value(const QString& name) const
{
    const qsizetype i = IndexOf(name);
    return i >= 0 ? FEntries[i].second : QString();
}

void TRTFVariables::Set(const QString& name, const QString& value)
{
    const qsizetype i = IndexOf(name);
    if (i >= 0)
        FEntries[i].second = value;
    else
        FEntries.append({name, value});
}

bool TRTFVariables::Remove(const QString& name)
{
    const qsizetype i = IndexOf(name);
    if (i < 0)
        return false;
    FEntries.removeAt(i);
    return true;
}

} // namespace vmr::reports
