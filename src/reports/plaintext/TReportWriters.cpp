#include "TReportWriters.h"

#include "TWPVmrWriter.h"
#include "TWPVmrWriterSR.h"

#include <vector>

namespace vmr::reports {

namespace {

struct TEntry {
    QString Name;
    TReportWriters::TFactory Factory;
};

std::vector<TEntry>& Entries()
{
    static std::vector<TEntry> entries{
        {QStringLiteral("TWPVmrWriter"), [] { return std::make_unique<TWPVmrWriter>(); }},
        {QStringLiteral("TWPVmrWriterSR"), [] { return std::make_unique<TWPVmrWriterSR>(); }},
    };
    return entries;
}

} // namespace

void TReportWriters::Register(const QString& className, TFactory factory)
{
    for (TEntry& entry : Entries())
        if (entry.Name.compare(className, Qt::CaseInsensitive) == 0) {
            entry.Factory = std::move(factory);
            return;
        }
    Entries().push_back({className, std::move(factory)});
}

std::unique_ptr<TWPTextWriter> TReportWriters::Create(const QString& className)
{
    for (const TEntry& entry : Entries())
        if (entry.Name.compare(className, Qt::CaseInsensitive) == 0)
            return entry.Factory();
    return nullptr;
}

QStringList TReportWriters::Names()
{
    QStringList names;
    for (const TEntry& entry : Entries())
        names.append(entry.Name);
    return names;
}

} // namespace vmr::reports
