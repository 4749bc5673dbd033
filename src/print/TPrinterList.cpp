#include "print/TPrinterList.h"

#include "print/EPrinterError.h"
#include "print/TCupsSession.h"

namespace vmr::print {

void TPrinterList::Refresh()
{
    QString defaultName;
    QStringList names;
    {
        TCupsSession session;
        names = session.PrinterNames(defaultName);
    }
    FNames = names;
    FDefault = defaultName;
    FLoaded = true;
    if (!FNames.contains(FCurrent))
        FCurrent = !FDefault.isEmpty() ? FDefault : FNames.value(0);
}

void TPrinterList::EnsureLoaded()
{
    if (FLoaded)
        return;
    try {
        Refresh();
    } catch (const EPrinterError&) {
        FNames.clear();
        FDefault.clear();
        FCurrent.clear();
    }
}

const QStringList& TPrinterList::Names()
{
    EnsureLoaded();
    return FNames;
}

QString TPrinterList::DefaultName()
{
    EnsureLoaded();
    return FDefault;
}

QString TPrinterList::CurrentName()
{
    EnsureLoaded();
    return FCurrent;
}

void TPrinterList::SetCurrent(const QString& name)
{
    EnsureLoaded();
    if (FNames.contains(name))
        FCurrent = name;
}

TPrinterList& Printers()
{
    static TPrinterList printers;
    return printers;
}

} // namespace vmr::print
